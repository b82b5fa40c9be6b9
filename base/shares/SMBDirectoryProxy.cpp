#include "base/shares/SMBDirectoryProxy.h"

#include "base/shares/NetworkSources.h"
#include "base/utils/Log.h"

namespace zantofs {

using namespace zantobase;

namespace {

enum class OnMiss { Log, KeepQuiet };

CURL WithCredentials(const std::string& path, OnMiss onMiss = OnMiss::Log) {
    CURL url(path);
    if (!url.GetUserName().empty() || !url.GetPassword().empty()) {
        return url;
    }
    if (!CNetworkSources::GetInstance().GetCredentials(ShareType::Smb, url, url) && onMiss == OnMiss::Log) {
        QMSLog::Log(kLogDebug, "do not find the path: '%s'", path.c_str());
    }
    return url;
}

}  // namespace

int CSMBDirectoryProxy::GetDirectory(const std::string& path, CFileItemArray& items) {
    m_directory.SetFlags(GetFlags());
    const int result = m_directory.GetDirectory(WithCredentials(path), items);
    if (const CJsonValue& requirement = m_directory.GetRequirement(); !requirement.IsNull()) {
        RequireAuthentication(requirement["url"].AsString());
    }
    return result;
}

bool CSMBDirectoryProxy::Create(const std::string& path) {
    return m_directory.Create(WithCredentials(path));
}

bool CSMBDirectoryProxy::Exists(const std::string& path) {
    return m_directory.Exists(WithCredentials(path, OnMiss::KeepQuiet));
}

bool CSMBDirectoryProxy::Remove(const std::string& path) {
    return m_directory.Remove(WithCredentials(path));
}

}  // namespace zantofs
