#include "webserver/WebServerAPIImp.h"

#include <vector>

#include "base/utils/DiskId.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/Log.h"
#include "base/utils/SystemInfo.h"
#include "base/utils/UrlUtils.h"
#include "webserver/MessageManager.h"
#include "webserver/PushClient.h"
#include "webserver/TcpServerCmd.h"

using namespace zantobase;

namespace {

constexpr char kServiceName[] = "_helvok-web._tcp";

ssdp::Service DescribeService(const char* deviceName, const char* version, int port) {
    return {
        .devicename = deviceName,
        .deviceuuid = GetDiskSerialId(),
        .servicehostport = std::to_string(port),
        .servicetype = "helvok-win",
        .servicename = kServiceName,
        .txts = {{"protocol", "1-0-0"}, {"version", version}},
    };
}

CJsonValue TextPairsToJson(const ssdp::Service& service) {
    CJsonValue object;
    for (const auto& [key, value] : service.txts) {
        object[key] = value;
    }
    return object;
}

}  // namespace

IWebServerAPI* GetWebServerApiInstance() {
    return &WebServerAPIImp::GetInstance();
}

WebServerAPIImp& WebServerAPIImp::GetInstance() {
    static WebServerAPIImp instance;
    return instance;
}

WebServerAPIImp::WebServerAPIImp() {
    CPushClient::InitOpenSsl();
}

WebServerAPIImp::~WebServerAPIImp() {
    Stop();
}

bool WebServerAPIImp::Init(const char* appPath, const char* logDir, const char* logName,
                           const char* pushCertFile) try {
    if (appPath == nullptr) {
        return false;
    }
    const CScopedLock lock(m_lock);
    m_appPath = appPath;
    UrlUtils::AddSlashAtEnd(m_appPath);
    if (logDir != nullptr && logName != nullptr) {
        QMSLog::Init(logDir, logName);
        if (pushCertFile != nullptr) {
            CPushClient::SetCertFile(pushCertFile);
        }
        QMSLog::EnableDebugLevel();
    }
    return true;
} catch (...) {
    return false;
}

bool WebServerAPIImp::Reserved() {
    const CScopedLock lock(m_lock);
    return false;
}

bool WebServerAPIImp::Start(const char* deviceName, const char* version, int* port,
                            WebServerRequestCallback callback) try {
    if (deviceName == nullptr || version == nullptr || port == nullptr || *port < 0) {
        return false;
    }
    const CScopedLock lock(m_lock);
    // The engine would keep an earlier record of the same name, and go on announcing its port.
    m_ssdp.Stop();
    m_ssdp.Rmv(kServiceName);
    m_tcpServer.Stop();
    if (!m_tcpServer.InitListenSocket(*port, *port)) {
        return false;
    }
    tcpservercmd::g_requestCallback = callback;
    m_service = DescribeService(deviceName, version, *port);
    m_tcpServer.StartThreads();
    m_ssdp.Add(m_service);
    m_ssdp.Start(ssdp::Mode::Server);
    return true;
} catch (...) {
    return false;
}

bool WebServerAPIImp::Stop() try {
    const CScopedLock lock(m_lock);
    m_ssdp.Stop();
    m_tcpServer.Stop();
    // Last, because a worker that serves "IosLogin" would start it again.
    MessageManager::GetInstance().StopThread(true);
    return true;
} catch (...) {
    return false;
}

void WebServerAPIImp::PostMessage(const char* text) try {
    if (text == nullptr) {
        return;
    }
    const CScopedLock lock(m_lock);
    if (const std::string payload = BuildPushPayload(text); !payload.empty()) {
        MessageManager::GetInstance().QueuePush(payload);
    }
    MessageManager::GetInstance().AddMessage(text);
} catch (...) {
}

void WebServerAPIImp::ClearMessages() {
    MessageManager::GetInstance().ClearMessages();
}

int WebServerAPIImp::AddWorkItem(const char* data, uint32_t length) try {
    return MessageManager::GetInstance().AddWorkItem(data, length);
} catch (...) {
    return -1;
}

std::string WebServerAPIImp::BuildPushPayload(const char* text) const {
    const std::vector<std::string> addresses = GetLocalIPv4Addresses();
    if (addresses.empty()) {
        QMSLog::Log(kLogWarning, "Read ip failed!!!");
        return {};
    }
    CJsonValue payload;
    CJsonValue& aps = payload["aps"];
    for (const char* key : {"body", "subtitle", "title"}) {
        aps["alert"][key] = text;
    }
    aps["sound"] = "default";
    aps["badge"] = 1;

    CJsonValue& data = payload["data"] = TextPairsToJson(m_service);
    for (const std::string& address : addresses) {
        data["ipAdd"].Append(address);
    }
    data["port"] = m_service.servicehostport;
    data["uuid"] = m_service.deviceuuid;
    data["name"] = m_service.devicename;
    return CJsonWriter::Write(payload, /*compact=*/true);
}

std::string WebServerAPIImp::GetServiceInfoJson() const {
    CJsonValue info = TextPairsToJson(m_service);
    info["devicename"] = m_service.devicename;
    info["deviceuuid"] = m_service.deviceuuid;
    info["servicename"] = m_service.servicename;
    info["servicetype"] = m_service.servicetype;
    info["tcpport"] = "";
    info["vtxport"] = "";
    info["ret"] = true;
    return CJsonWriter::Write(info, /*compact=*/false);
}
