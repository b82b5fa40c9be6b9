#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/filesystem/IFile.h"
#include "base/platform/Files.h"

namespace zantofs {

/// A file of the local disk, named by a plain path or a "file" URL. A failure leaves its cause in
/// the thread's last error. A protocol whose files the platform layer reaches too derives from it
/// and overrides GetPath().
class CHDFile : public IFile {
public:
    bool Open(const zantobase::CURL& url) override;
    bool OpenForWrite(const zantobase::CURL& url, bool overwrite) override;
    /// False for a folder.
    bool Exists(const zantobase::CURL& url) override;
    int Stat(FileStat* status) override;
    int Stat(const zantobase::CURL& url, FileStat* status) override;
    /// A failure stores `platform::kInvalidAttributes`.
    bool GetAttributes(const zantobase::CURL& url, uint32_t* attributes) override;
    int32_t Read(void* buffer, int64_t size) override;
    int32_t Write(const void* bytes, int64_t size) override;
    int64_t Seek(int64_t offset, int whence) override;
    void Close() override;
    int64_t GetPosition() override { return m_position; }
    int64_t GetLength() override;
    void Flush() override;
    int Truncate(int64_t length) override;
    bool Delete(const zantobase::CURL& url) override;
    bool Rename(const zantobase::CURL& url, const zantobase::CURL& newUrl) override;
    bool SetHiddenAttribute(const zantobase::CURL& url, bool hidden) override;

    /// The path that a plain path or a "file" URL names.
    static std::string GetLocalPath(const zantobase::CURL& url);
    /// True for a plain path and a "file" URL.
    static bool IsLocal(const zantobase::CURL& url);

protected:
    /// The path under which the platform layer finds `url`.
    virtual std::string GetPath(const zantobase::CURL& url) const { return GetLocalPath(url); }

private:
    bool OpenAs(const zantobase::CURL& url, platform::OpenMode mode);

    std::unique_ptr<platform::File> m_file;
    int64_t m_position = 0;
};

}  // namespace zantofs
