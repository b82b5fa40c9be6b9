#pragma once

#include <memory>
#include <string>

#include "base/filesystem/IFile.h"
#include "base/shares/NFSContextCache.h"

namespace zantofs {

/// A file on an NFS export: "nfs://host/export/path". An open file stays with the context that opened it.
class CNFSFile : public IFile {
public:
    CNFSFile() = default;
    CNFSFile(const CNFSFile&) = delete;
    CNFSFile& operator=(const CNFSFile&) = delete;
    ~CNFSFile() override { CNFSFile::Close(); }

    bool Open(const zantobase::CURL& url) override;
    /// Only with `overwrite` is a missing file created, and then for its owner alone.
    bool OpenForWrite(const zantobase::CURL& url, bool overwrite) override;
    /// True for a folder too, and for a URL without a path.
    bool Exists(const zantobase::CURL& url) override;
    int Stat(FileStat* status) override { return Stat(m_url, status); }
    /// Without a record, a failure is not logged and gives libnfs's negative result.
    int Stat(const zantobase::CURL& url, FileStat* status) override;
    bool GetAttributes(const zantobase::CURL& url, uint32_t* attributes) override;
    int32_t Read(void* buffer, int64_t size) override;
    /// Negative when not even the first piece could be written.
    int32_t Write(const void* bytes, int64_t size) override;
    int64_t Seek(int64_t offset, int whence) override;
    void Close() override;
    int64_t GetPosition() override;
    /// The length at opening, as this object has changed it since.
    int64_t GetLength() override { return m_size; }
    int Truncate(int64_t length) override;
    int GetBlockSize() override { return 1; }
    bool Delete(const zantobase::CURL& url) override;
    /// Replaces an existing target. False when the new name lies on another server or export.
    bool Rename(const zantobase::CURL& url, const zantobase::CURL& newUrl) override;

private:
    bool OpenHandle(const zantobase::CURL& url, const std::string& path, int flags);
    bool FetchSize();

    CNFSContextCache& m_cache = CNFSContextCache::GetInstance();
    zantobase::CURL m_url;
    int64_t m_size = 0;
    nfsfh* m_handle = nullptr;
    std::shared_ptr<CNFSContext> m_context;
};

}  // namespace zantofs
