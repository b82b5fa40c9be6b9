#include <memory>
#include <utility>

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"
#include "cinedexapi/CinedexAPIImp.h"
#include "cinedexapi/LogPurge.h"

using namespace zantobase;

namespace {

constexpr char kDeviceServiceName[] = "_lorvimex-web._tcp";

void SetUpLog(const char* logDir, const char* logName) {
    QMSLog::SetFileMode(QMSLog::FileMode::Single);
    QMSLog::Init(logDir, logName);
    PurgeOldLogs(logDir);
    QMSLog::EnableDebugLevel();
}

}  // namespace

bool CinedexAPIImp::Init(const char* workDir, const char* logDir, const char* logName, const char* user,
                         const char* password) try {
    if (workDir == nullptr) {
        return false;
    }
    m_workDir = workDir;
    // An empty text names no folder; with a separator added it would name the root of the file system.
    if (!m_workDir.empty()) {
        UrlUtils::AddSlashAtEnd(m_workDir);
    }
    if (logDir != nullptr && logName != nullptr) {
        SetUpLog(logDir, logName);
    }
    m_ssdp.Stop();
    m_ssdp.SetEventHandler(std::make_shared<EventImp>(m_servers));
    m_ssdp.Start(ssdp::Mode::Client);
    m_hasDiscovery = true;
    m_account.SetLogin(StringUtils::OrEmpty(user), StringUtils::OrEmpty(password));
    return true;
} catch (...) {
    return false;
}

bool CinedexAPIImp::Uninit() try {
    m_ssdp.Stop();
    m_servers.Clear();
    return true;
} catch (...) {
    return false;
}

bool CinedexAPIImp::IsDiscoveryStarted() {
    return m_ssdp.IsStarted();
}

int32_t CinedexAPIImp::GetServerCount() {
    return m_servers.GetCount();
}

IServerInfo* CinedexAPIImp::GetServer(int32_t index) {
    return m_servers.Get(index);
}

bool CinedexAPIImp::FreshCloudSsdpServers(int32_t timeoutSeconds) try {
    std::optional<std::vector<DeviceIdentity>> devices = m_account.FetchDevices(timeoutSeconds);
    if (!devices) {
        return true;
    }
    if (!devices->empty()) {
        m_servers.ReplaceCloudServers(std::move(*devices));
    }
    if (m_hasDiscovery) {
        m_ssdp.Search(kDeviceServiceName);
    }
    return true;
} catch (...) {
    return true;
}
