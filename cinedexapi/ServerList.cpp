#include "cinedexapi/ServerList.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/platform/Sockets.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace {

bool IsMediaServer(const ssdp::Service& service) {
    return service.servicetype == "qms-box" || service.servicetype == "hms-box";
}

/// Labels of letters, digits and hyphens that do not spell an address, as "127.1" and "0x7f000001" do.
bool IsHostName(const std::string& text) {
    const auto isAllowed = [](char c) { return StringUtils::IsAlnum(c) || c == '-' || c == '.'; };
    return std::all_of(text.begin(), text.end(), isAllowed) &&
           std::any_of(text.begin(), text.end(), StringUtils::IsAlpha) &&
           StringUtils::IsAlnum(text.front()) && text.find("..") == std::string::npos &&
           !platform::NormalizeIPv4(text);
}

/// As the host and the entries see it: a C text ends at a zero byte.
std::string UuidOf(const DeviceIdentity& device) {
    return device.uuid.c_str();
}

void LogChange(const char* change, const DeviceIdentity& device) {
    QMSLog::Log(kLogNotice, "%s ip = %s,name = %s uuid = %s", change, device.ip.c_str(), device.name.c_str(),
                device.uuid.c_str());
}

}  // namespace

int32_t CServerList::GetCount() const {
    const std::lock_guard lock(m_lock);
    return static_cast<int32_t>(m_servers.size());
}

IServerInfo* CServerList::Get(int32_t index) const {
    const std::lock_guard lock(m_lock);
    return index >= 0 && index < std::ssize(m_servers) ? m_servers[index].get() : nullptr;
}

void CServerList::Clear() {
    const std::lock_guard lock(m_lock);
    m_servers.clear();
}

bool CServerList::Update(const DeviceIdentity& device) {
    const std::string uuid = UuidOf(device);
    for (const auto& server : m_servers) {
        if (server->GetUUID() == uuid) {
            server->SetIP(device.ip.c_str());
            server->SetName(device.name.c_str());
            return true;
        }
    }
    return false;
}

void CServerList::AddServerFromSsdp(const ssdp::Service& service) {
    if (!IsMediaServer(service) || !platform::IsDottedIPv4(service.servicehostip)) {
        return;
    }
    const DeviceIdentity device{.ip = service.servicehostip,
                                .name = service.devicename,
                                .uuid = service.deviceuuid,
                                .port = ConvertStringToInt(service.servicehostport)};
    if (const std::lock_guard lock(m_lock); Update(device)) {
        return;
    }
    std::unique_ptr<IServerInfo> server = CreateServerInfo(device);
    if (!server) {
        return;
    }
    // Another thread may have added the device during the probe.
    if (const std::lock_guard lock(m_lock); !Update(device)) {
        m_servers.push_back(std::move(server));
        LogChange("+++ add server from ssdp", device);
    }
}

std::vector<std::unique_ptr<IServerInfo>> CServerList::ProbeCloudDevices(
    const std::vector<DeviceIdentity>& devices) const {
    std::set<std::string> covered;
    {
        const std::lock_guard lock(m_lock);
        for (const auto& server : m_servers) {
            if (!server->IsFromCloud()) {
                covered.insert(server->GetUUID());
            }
        }
    }
    std::vector<std::unique_ptr<IServerInfo>> probed;
    for (const DeviceIdentity& device : devices) {
        if (probed.emplace_back(covered.contains(UuidOf(device)) ? nullptr : CreateServerInfo(device))) {
            covered.insert(UuidOf(device));
        }
    }
    return probed;
}

void CServerList::ReplaceCloudServers(std::vector<DeviceIdentity> devices) {
    std::erase_if(devices, [](const DeviceIdentity& device) {
        return !platform::IsDottedIPv4(device.ip) && !IsHostName(device.ip);
    });
    std::vector<std::unique_ptr<IServerInfo>> probed = ProbeCloudDevices(devices);

    const std::lock_guard lock(m_lock);
    std::erase_if(m_servers, [](const auto& server) { return server->IsFromCloud(); });
    for (size_t i = 0; i < devices.size(); ++i) {
        if (Update(devices[i])) {
            LogChange("change server info from cloud", devices[i]);
        } else if (probed[i]) {
            m_servers.push_back(std::move(probed[i]));
            LogChange("add server from cloud", devices[i]);
        }
    }
}
