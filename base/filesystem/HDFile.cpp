#include "base/filesystem/HDFile.h"

#include <algorithm>

#include "base/platform/LastError.h"
#include "base/utils/Log.h"

namespace zantofs {
namespace {

using zantobase::CURL;

int StoreStat(const std::optional<FileStat>& found, FileStat* status) {
    if (found && status != nullptr) {
        *status = *found;
    }
    return found ? 0 : -1;
}

}  // namespace

bool CHDFile::IsLocal(const CURL& url) {
    return url.GetProtocol().empty() || url.GetProtocol() == "file";
}

std::string CHDFile::GetLocalPath(const CURL& url) {
    if (url.GetProtocol() != "file") {
        return url.GetFileName();
    }
    const std::string& host = url.GetHostName();
    if (host.empty() || url.IsLocalHost()) {
        return "/" + url.GetFileName();
    }
    // The host is a drive letter; the parser has taken its colon for the start of a port.
    return host + ":/" + url.GetFileName();
}

bool CHDFile::OpenAs(const CURL& url, platform::OpenMode mode) {
    Close();
    m_file = platform::OpenFile(GetPath(url), mode);
    return m_file != nullptr;
}

bool CHDFile::Open(const CURL& url) {
    return OpenAs(url, platform::OpenMode::Read);
}

bool CHDFile::OpenForWrite(const CURL& url, bool overwrite) {
    return OpenAs(url, overwrite ? platform::OpenMode::Overwrite : platform::OpenMode::Update);
}

void CHDFile::Close() {
    m_file.reset();
    m_position = 0;
}

bool CHDFile::Exists(const CURL& url) {
    const auto attributes = platform::GetAttributes(GetPath(url));
    return attributes && (*attributes & platform::kAttributeDirectory) == 0;
}

bool CHDFile::GetAttributes(const CURL& url, uint32_t* attributes) {
    *attributes = platform::GetAttributes(GetPath(url)).value_or(platform::kInvalidAttributes);
    return *attributes != platform::kInvalidAttributes;
}

int CHDFile::Stat(FileStat* status) {
    return m_file ? StoreStat(m_file->Stat(), status) : -1;
}

int CHDFile::Stat(const CURL& url, FileStat* status) {
    return StoreStat(platform::StatPath(GetPath(url)), status);
}

int32_t CHDFile::Read(void* buffer, int64_t size) {
    const int64_t count = m_file ? std::max<int64_t>(m_file->Read(buffer, CountOfOneCall(size)), 0) : 0;
    m_position += count;
    return static_cast<int32_t>(count);
}

int32_t CHDFile::Write(const void* bytes, int64_t size) {
    const auto count = static_cast<int32_t>(m_file ? m_file->Write(bytes, CountOfOneCall(size)) : 0);
    m_position += count;
    return count;
}

int64_t CHDFile::Seek(int64_t offset, int whence) {
    if (!m_file || whence < SEEK_SET || whence > SEEK_END) {
        return -1;
    }
    const int64_t position = m_file->Seek(offset, whence);
    if (position >= 0) {
        m_position = position;
    }
    return position;
}

int64_t CHDFile::GetLength() {
    const int64_t length = m_file ? m_file->Size() : -1;
    if (length < 0) {
        zantobase::QMSLog::Log(zantobase::kLogWarning,
                               "CHDFile::GetLength - GetFileSizeEx failed with error %d",
                               m_file ? platform::GetLastError() : platform::kErrorInvalidHandle);
        return 0;
    }
    return length;
}

void CHDFile::Flush() {
    if (m_file) {
        m_file->Flush();
    }
}

int CHDFile::Truncate(int64_t length) {
    return m_file && m_file->Truncate(length) ? 0 : -1;
}

bool CHDFile::Delete(const CURL& url) {
    return platform::RemoveFile(GetPath(url));
}

bool CHDFile::Rename(const CURL& url, const CURL& newUrl) {
    // Without its protocol and host, the new name would be taken for a path of this file's protocol.
    if (IsLocal(url) ? !IsLocal(newUrl) : url.GetProtocol() != newUrl.GetProtocol()) {
        platform::SetLastError(platform::kErrorNotSameDevice);
        return false;
    }
    return platform::RenameFile(GetPath(url), GetPath(newUrl));
}

bool CHDFile::SetHiddenAttribute(const CURL& url, bool hidden) {
    return platform::SetHidden(GetPath(url), hidden);
}

}  // namespace zantofs
