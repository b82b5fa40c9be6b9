#include "base/shares/NFSFile.h"

#include <algorithm>
#include <cinttypes>

#include "base/http/DNSNameCache.h"
#include "base/platform/LastError.h"
#include "base/utils/Log.h"

namespace zantofs {

using namespace zantobase;
using Nfs = DllLibNfsInterface;

namespace {

constexpr int kReadOnly = 0;
constexpr int kReadWrite = 2;
constexpr int kNewFileMode = 0600;
/// libnfs asks for the whole of a read at once, and gathers it in a buffer of its own.
constexpr uint64_t kLargestRead = 4 << 20;
constexpr uint64_t kLargestWrite = 32768;

/// Moves a mode's folder and file bits to where an attribute word has them.
constexpr int kModeToAttributesShift = 10;

bool CanBeFile(const std::string& fileName) {
    return fileName.find('/') != std::string::npos && !fileName.ends_with("/.") && !fileName.ends_with("/..");
}

/// With a slash at its end, the path of a link would name the link's target.
CURL WithoutSlashAtEnd(CURL url) {
    std::string fileName = url.GetFileName();
    while (fileName.size() > 1 && fileName.back() == '/') {
        fileName.pop_back();
    }
    url.SetFileName(fileName);
    return url;
}

}  // namespace

bool CNFSFile::Open(const CURL& url) {
    Close();
    if (!CanBeFile(url.GetFileName())) {
        QMSLog::Log(kLogNotice, "NFS: Bad URL : '%s'", url.GetFileName().c_str());
        return false;
    }
    const CScopedLock lock = m_cache.Lock();
    std::string path;
    if (!m_cache.Connect(url, path)) {
        return false;
    }
    if (!OpenHandle(url, path, kReadOnly)) {
        QMSLog::Log(kLogInfo, "CNFSFile::Open: Unable to open file : '%s'  error : '%s'",
                    url.GetRedacted().c_str(), m_cache.GetContext()->GetError());
        return false;
    }
    return FetchSize();
}

bool CNFSFile::OpenForWrite(const CURL& url, bool overwrite) {
    if (!CanBeFile(url.GetFileName())) {
        return false;
    }
    Close();
    const CScopedLock lock = m_cache.Lock();
    std::string path;
    if (!m_cache.Connect(url, path)) {
        return false;
    }
    CNFSContext& context = *m_cache.GetContext();
    if (overwrite) {
        QMSLog::Log(kLogWarning, "FileNFS::OpenForWrite() called with overwriting enabled! - %s",
                    url.GetRedacted().c_str());
        if (nfsfh* created = nullptr;
            context.Call(&Nfs::nfs_creat, path.c_str(), kNewFileMode, &created) == 0) {
            context.Call(&Nfs::nfs_close, created);
        }
    }
    if (!OpenHandle(url, path, kReadWrite)) {
        QMSLog::Log(kLogWarning, "CNFSFile::Open: Unable to open file : '%s' error : '%s'",
                    url.GetRedacted().c_str(), context.GetError());
        return false;
    }
    // Creating a file that exists does not empty it.
    if (overwrite && Truncate(0) != 0) {
        Close();
        return false;
    }
    return overwrite || FetchSize();
}

bool CNFSFile::OpenHandle(const CURL& url, const std::string& path, int flags) {
    nfsfh* handle = nullptr;
    if (m_cache.GetContext()->Call(&Nfs::nfs_open, path.c_str(), flags, &handle) != 0 || handle == nullptr) {
        return false;
    }
    m_context = m_cache.GetContext();
    m_handle = handle;
    m_url = url;
    return true;
}

bool CNFSFile::FetchSize() {
    FileStat status;
    if (Stat(&status) != 0) {
        Close();
        return false;
    }
    // libnfs opens a folder as if it were a file; a read of it then fails, and the mount goes with it.
    if (status.IsDirectory()) {
        Close();
        platform::SetLastError(platform::kErrorAccessDenied);
        return false;
    }
    m_size = status.size;
    return true;
}

void CNFSFile::Close() {
    if (m_handle == nullptr) {
        return;
    }
    const CScopedLock lock = m_cache.Lock();
    if (m_context->Call(&Nfs::nfs_close, m_handle) < 0) {
        QMSLog::Log(kLogWarning, "Failed to close(%s) - %s\n", m_url.GetFileName().c_str(),
                    m_context->GetError());
    }
    m_handle = nullptr;
    m_context.reset();
    m_url.Reset();
    m_size = 0;
}

bool CNFSFile::Exists(const CURL& url) {
    return url.GetFileName().empty() || Stat(url, nullptr) == 0;
}

int CNFSFile::Stat(const CURL& url, FileStat* status) {
    const CScopedLock lock = m_cache.Lock();
    std::string path;
    if (!m_cache.Connect(url, path)) {
        return -1;
    }
    FileStat unwanted;
    const int result = m_cache.GetContext()->Stat(path, status != nullptr ? *status : unwanted);
    if (result != 0 && status != nullptr) {
        QMSLog::Log(kLogWarning, "NFS: Failed to stat(%s) %s\n", url.GetFileName().c_str(),
                    m_cache.GetContext()->GetError());
        return -1;
    }
    return result;
}

bool CNFSFile::GetAttributes(const CURL& url, uint32_t* attributes) {
    const CScopedLock lock = m_cache.Lock();
    FileStat status;
    std::string path;
    if (Stat(url, &status) != 0 || !m_cache.Connect(WithoutSlashAtEnd(url), path)) {
        return false;
    }
    *attributes = status.mode >> kModeToAttributesShift;
    if (m_cache.GetContext()->IsLink(path)) {
        *attributes |= platform::kAttributeLink;
    }
    return true;
}

int32_t CNFSFile::Read(void* buffer, int64_t size) {
    if (m_handle == nullptr) {
        return 0;
    }
    const CScopedLock lock = m_cache.Lock();
    const int count = m_context->Call(&Nfs::nfs_read, m_handle,
                                      std::min<uint64_t>(CountOfOneCall(size), kLargestRead), buffer);
    if (count < 0) {
        QMSLog::Log(kLogWarning, "%s - Error( %d, %s )", "zantofs::CNFSFile::Read", count,
                    m_context->GetError());
        return 0;
    }
    return count;
}

int32_t CNFSFile::Write(const void* bytes, int64_t size) {
    if (m_handle == nullptr) {
        return -1;
    }
    const CScopedLock lock = m_cache.Lock();
    const uint64_t chunkSize = std::min(m_context->Call(&Nfs::nfs_get_writemax), kLargestWrite);
    const uint64_t total = CountOfOneCall(size);
    uint64_t written = 0;
    int count = 1;
    while (written < total && count > 0) {
        count = m_context->Call(&Nfs::nfs_write, m_handle, std::min(total - written, chunkSize),
                                static_cast<const char*>(bytes) + written);
        written += std::max(count, 0);
    }
    if (count < 0) {
        QMSLog::Log(kLogWarning, "Failed to pwrite(%s) %s\n", m_url.GetFileName().c_str(),
                    m_context->GetError());
    }
    if (written == 0) {
        return std::min(count, 0);
    }
    m_size = std::max(m_size, GetPosition());
    return static_cast<int32_t>(written);
}

int64_t CNFSFile::Seek(int64_t offset, int whence) {
    if (m_handle == nullptr) {
        return -1;
    }
    const CScopedLock lock = m_cache.Lock();
    uint64_t position = 0;
    if (m_context->Call(&Nfs::nfs_lseek, m_handle, offset, whence, &position) < 0) {
        QMSLog::Log(kLogWarning, "%s - Error( seekpos: %" PRId64 ", whence: %i, fsize: %" PRId64 ", %s)",
                    "zantofs::CNFSFile::Seek", offset, whence, m_size, m_context->GetError());
        return -1;
    }
    return static_cast<int64_t>(position);
}

int64_t CNFSFile::GetPosition() {
    if (m_handle == nullptr) {
        return 0;
    }
    const CScopedLock lock = m_cache.Lock();
    uint64_t position = 0;
    if (m_context->Call(&Nfs::nfs_lseek, m_handle, 0, SEEK_CUR, &position) < 0) {
        QMSLog::Log(kLogWarning, "NFS: Failed to lseek(%s)", m_context->GetError());
        return 0;
    }
    return static_cast<int64_t>(position);
}

int CNFSFile::Truncate(int64_t length) {
    if (m_handle == nullptr) {
        return -1;
    }
    const CScopedLock lock = m_cache.Lock();
    if (m_context->Call(&Nfs::nfs_ftruncate, m_handle, length) < 0) {
        QMSLog::Log(kLogWarning, "%s - Error( ftruncate: %" PRId64 ", fsize: %" PRId64 ", %s)",
                    "zantofs::CNFSFile::Truncate", length, m_size, m_context->GetError());
        return -1;
    }
    m_size = length;
    return 0;
}

bool CNFSFile::Delete(const CURL& url) {
    const CScopedLock lock = m_cache.Lock();
    std::string path;
    if (!m_cache.Connect(WithoutSlashAtEnd(url), path)) {
        return false;
    }
    CNFSContext& context = *m_cache.GetContext();
    return context.Call(&Nfs::nfs_unlink, path.c_str()) == 0 ||
           context.LogFailure("zantofs::CNFSFile::Delete");
}

bool CNFSFile::Rename(const CURL& url, const CURL& newUrl) {
    const CScopedLock lock = m_cache.Lock();
    std::string path;
    if (!m_cache.Connect(url, path)) {
        return false;
    }
    std::string newServer;
    std::string newExport;
    std::string newPath;
    if (newUrl.GetProtocol() != url.GetProtocol() ||
        !CDNSNameCache::Lookup(newUrl.GetHostName(), newServer) || newServer != m_cache.GetServer() ||
        !m_cache.MatchExport(newUrl, newExport, newPath) || newExport != m_cache.GetExport()) {
        platform::SetLastError(platform::kErrorNotSameDevice);
        return false;
    }
    CNFSContext& context = *m_cache.GetContext();
    return context.Call(&Nfs::nfs_rename, path.c_str(), newPath.c_str()) == 0 ||
           context.LogFailure("zantofs::CNFSFile::Rename");
}

}  // namespace zantofs
