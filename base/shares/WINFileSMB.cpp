#include "base/shares/WINFileSMB.h"

#include "base/filesystem/Win32Path.h"
#include "base/platform/LastError.h"
#include "base/shares/WINSMBDirectory.h"
#include "base/utils/Log.h"

namespace zantofs {

using namespace platform;
using namespace zantobase;

namespace {

bool Connect(const CURL& url) {
    return CWINSMBDirectory().ConnectToShare(url) == 0;
}

}  // namespace

std::string CWINFileSMB::GetUncPath(const CURL& url) {
    if (url.GetProtocol() != "smb" || url.GetHostName().empty()) {
        return url.GetFileName();
    }
    return R"(\\?\UNC\)" + url.GetHostName() + '\\' + url.GetFileName();
}

std::string CWINFileSMB::GetLongPath(const CURL& url) {
    return Win32Path::ConvertToLongPath(GetUncPath(url));
}

bool CWINFileSMB::Open(const CURL& url) {
    if (const bool opened = CHDFile::Open(url); opened || GetLastError() == kErrorFileNotFound) {
        return opened;
    }
    Connect(url);
    if (!CHDFile::Open(url)) {
        QMSLog::Log(kLogWarning, "Unable to open file %s Error: %d", url.GetRedacted().c_str(),
                    GetLastError());
        return false;
    }
    return true;
}

bool CWINFileSMB::OpenForWrite(const CURL& url, bool overwrite) {
    if (const bool opened = CHDFile::OpenForWrite(url, overwrite);
        opened || GetLastError() == kErrorFileNotFound) {
        return opened;
    }
    Connect(url);
    if (!CHDFile::OpenForWrite(url, overwrite)) {
        QMSLog::Log(kLogWarning, "%s: Unable to open file for writing '%s' Error '%d'",
                    "CWINFileSMB::OpenForWrite", url.GetRedacted().c_str(), GetLastError());
        return false;
    }
    return true;
}

bool CWINFileSMB::Exists(const CURL& url) {
    uint32_t attributes = 0;
    return GetAttributes(url, &attributes) && (attributes & kAttributeDirectory) == 0;
}

bool CWINFileSMB::GetAttributes(const CURL& url, uint32_t* attributes) {
    return CHDFile::GetAttributes(url, attributes) ||
           (GetLastError() == kErrorAccessDenied && Connect(url) && CHDFile::GetAttributes(url, attributes));
}

int CWINFileSMB::Stat(const CURL& url, FileStat* status) {
    if (CHDFile::Stat(url, status) == 0) {
        return 0;
    }
    const bool isMissing = GetLastError() == kErrorFileNotFound || GetLastError() == kErrorPathNotFound;
    return !isMissing && Connect(url) ? CHDFile::Stat(url, status) : -1;
}

int64_t CWINFileSMB::Seek(int64_t offset, int whence) {
    // Asking for the position, as every line read does, need not cost the round trip for the length.
    const int64_t origin = whence == SEEK_CUR ? GetPosition() : 0;
    if (whence != SEEK_END && offset != 0) {
        const int64_t length = GetLength();
        if (length != 0 && offset > length - origin) {
            return -1;
        }
    }
    return CHDFile::Seek(offset, whence);
}

}  // namespace zantofs
