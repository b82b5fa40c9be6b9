#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/IServerInfo.h"
#include "cinedexapi/DeviceClient.h"
#include "ssdp/ISsdp.h"

/// The known devices in the order they came, at most one for each uuid. Any thread may call it; devices are
/// probed outside its lock, so GetCount() and Get() never wait for the network.
class CServerList {
public:
    int32_t GetCount() const;

    /// Null when the index is out of range. The entry lives until Clear() or, if it is from the cloud, until
    /// ReplaceCloudServers().
    IServerInfo* Get(int32_t index) const;

    void Clear();

    /// Updates the address and name of a known device, or probes a new one and appends it if it answers.
    /// Ignores a service that is no media server or whose address is not dotted IPv4.
    void AddServerFromSsdp(const ssdp::Service& service);

    /// Replaces the cloud entries by those of `devices` that answer their probe. A device that discovery has
    /// found keeps its entry and takes the address and name. Ignores a device whose address is neither dotted
    /// IPv4 nor a host name.
    void ReplaceCloudServers(std::vector<DeviceIdentity> devices);

private:
    std::vector<std::unique_ptr<IServerInfo>> ProbeCloudDevices(
        const std::vector<DeviceIdentity>& devices) const;
    /// False when the device has no entry. With m_lock held.
    bool Update(const DeviceIdentity& device);

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<IServerInfo>> m_servers;
};

/// Feeds a server list, which must outlive the engine's threads, from discovery.
class EventImp final : public ssdp::ISsdpEvent {
public:
    explicit EventImp(CServerList& servers) : m_servers(servers) {}

    void OnServiceAdded(const ssdp::Service& service) override { m_servers.AddServerFromSsdp(service); }
    /// The entry stays, since the host may be using it.
    void OnServiceRemoved(const ssdp::Service&) override {}

private:
    CServerList& m_servers;
};
