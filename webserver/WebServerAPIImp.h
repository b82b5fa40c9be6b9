#pragma once

#include <cstdint>
#include <string>

#include "api/IWebServerAPI.h"
#include "base/utils/LockSection.h"
#include "ssdp/Service.h"
#include "ssdp/SsdpImpl.h"
#include "webserver/TcpServer.h"

/// The object behind `GetWebServerApiInstance`: the TCP server, and its announcement on the local network.
class WebServerAPIImp final : public IWebServerAPI {
public:
    static WebServerAPIImp& GetInstance();

    bool Init(const char* appPath, const char* logDir, const char* logName,
              const char* pushCertFile) override;
    bool Reserved() override;
    bool Start(const char* deviceName, const char* version, int* port,
               WebServerRequestCallback callback) override;
    bool Stop() override;
    void PostMessage(const char* text) override;
    void ClearMessages() override;
    int AddWorkItem(const char* data, uint32_t length) override;

    /// The announced service as indented JSON. For the workers: it takes no lock, since the record changes
    /// only while they are stopped.
    std::string GetServiceInfoJson() const;

private:
    WebServerAPIImp();
    /// Stops everything, for a host that exits or unloads us without `Stop`.
    ~WebServerAPIImp() override;

    /// Empty when the machine has no address that a device could call back.
    std::string BuildPushPayload(const char* text) const;

    zantobase::CLockSection m_lock;
    std::string m_appPath;
    ssdp::Service m_service;  ///< empty until the first `Start` that succeeds
    ssdp::CSsdpImpl m_ssdp;
    CTcpServer m_tcpServer;
};
