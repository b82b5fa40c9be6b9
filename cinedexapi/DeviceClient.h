#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/IServerInfo.h"
#include "base/utils/JsonValue.h"

/// What a device is called and where it is reached.
struct DeviceIdentity {
    std::string ip;  ///< goes into URLs as it is: dotted IPv4 or a host name
    std::string name;
    std::string uuid;
    int32_t port = 0;
    bool fromCloud = false;
};

/// The JSON-RPC client of one media-server device; the generations differ only in their method names.
/// Any thread may call it, and a text that it hands out stays readable until it is destroyed.
class CDeviceClient : public IServerInfo {
public:
    void LoadSharePaths() override;
    const char* GetIP() override;
    int32_t GetPort() override { return m_port; }
    const char* GetName() override;
    const char* GetSharePath(int32_t index) override;
    const char* GetUUID() override { return m_uuid.c_str(); }
    bool GetServerInfo() override;
    int64_t GetDiskFreeSpace(int32_t index) override;
    bool IsDiskExist() override;
    bool IsFromCloud() override { return m_fromCloud; }
    int32_t GetSharePathCount() override;
    const char* GetVersion() override;
    void SetIP(const char* ip) override;
    void SetName(const char* name) override;

    /// Appends the paths of the device's storage drives. False, with a line in the log, when it gives none.
    bool GetLocalDirvers(std::vector<std::string>& paths);

protected:
    struct Methods {
        const char* serverInfo;
        const char* diskFreeSpace;
        const char* localDrivers;
        const char* version;
    };

    CDeviceClient(const DeviceIdentity& identity, const Methods& methods);

private:
    struct Share {
        const char* url = "";
        const char* dir = "";  ///< what the device calls it
    };

    /// The "result" of the answer, if it has one. A null `params` is not sent.
    std::optional<zantobase::CJsonValue> Call(const char* method, zantobase::CJsonValue params,
                                              uint32_t timeoutSeconds);
    bool QueryDrives(const char* operation, std::vector<std::string>& paths);
    /// An empty share when the index is out of range.
    Share GetShare(int32_t index);
    /// A copy that lives as long as this object. With m_lock held.
    const char* Keep(std::string text);

    const Methods m_methods;
    const std::string m_uuid;
    const int32_t m_port;
    const bool m_fromCloud;

    std::mutex m_lock;  // guards the rest; never held during a request
    // The host may be reading a text while a discovery thread replaces it, so none is ever freed.
    std::set<std::string> m_texts;
    const char* m_ip;
    const char* m_name;
    std::vector<Share> m_shares;
    bool m_sharesLoaded = false;
};

/// A device with a version above 7000.
class ServerInfoImp final : public CDeviceClient {
public:
    explicit ServerInfoImp(const DeviceIdentity& identity)
        : CDeviceClient(identity, {.serverInfo = "Server.GetServerInfo",
                                   .diskFreeSpace = "Server.GetDiskFreeSpace",
                                   .localDrivers = "Server.GetLocalDrivers",
                                   .version = "Server.GetVersion"}) {}
};

/// A device with a version of 7000 or below.
class ZantoMeInfoImp final : public CDeviceClient {
public:
    explicit ZantoMeInfoImp(const DeviceIdentity& identity)
        : CDeviceClient(identity, {.serverInfo = "ZantoMe.GetServerInfo2",
                                   .diskFreeSpace = "ZantoMe.GetDiskFreeSpace",
                                   .localDrivers = "ZantoMe.GetLocalDrivers",
                                   .version = "ZantoMe.GetVersion"}) {}
};

/// Asks the device for its version, which takes up to two seconds, and makes the client of its generation.
/// Null when the device gives no version that begins with a number.
std::unique_ptr<IServerInfo> CreateServerInfo(const DeviceIdentity& identity);
