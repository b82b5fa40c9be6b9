#pragma once

#include <string>

#include "base/filesystem/HDFile.h"

namespace zantofs {

/// A file on an SMB share. Where the share refuses an open or a question, it connects with the login in the
/// URL, or as the guest, and asks once more. Delete(), Rename() and SetHiddenAttribute() use the connection
/// that there is.
class CWINFileSMB : public CHDFile {
public:
    bool Open(const zantobase::CURL& url) override;
    bool OpenForWrite(const zantobase::CURL& url, bool overwrite) override;
    /// False for a folder.
    bool Exists(const zantobase::CURL& url) override;
    using CHDFile::Stat;
    int Stat(const zantobase::CURL& url, FileStat* status) override;
    bool GetAttributes(const zantobase::CURL& url, uint32_t* attributes) override;
    /// Unless the file is empty, only SEEK_END leads beyond its end.
    int64_t Seek(int64_t offset, int whence) override;

    /// `\\?\UNC\host\` and the file name; without a host, the file name alone.
    static std::string GetUncPath(const zantobase::CURL& url);
    /// The same as the platform layer takes it.
    static std::string GetLongPath(const zantobase::CURL& url);

protected:
    std::string GetPath(const zantobase::CURL& url) const override { return GetLongPath(url); }
};

}  // namespace zantofs
