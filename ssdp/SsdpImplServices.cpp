#include <chrono>
#include <system_error>

#include "base/utils/StringUtils.h"
#include "ssdp/SsdpImpl.h"
#include "ssdp/SsdpLog.h"
#include "ssdp/SsdpMsg.h"

namespace ssdp {
namespace {

using namespace std::chrono_literals;

/// Datagrams get lost, so each record is sent this often.
constexpr int kSendPasses = 5;
constexpr auto kPublishPause = 50ms;
constexpr auto kAnswerTimeout = 2s;

// Anyone on the network can send records, so what they can cost is bounded.
constexpr size_t kMaxRunningAnswers = 16;
constexpr size_t kMaxSearchedServices = 1024;

std::string KeyOf(const Service& service) {
    return service.servicehostip + ":" + service.servicehostport + "\n" + service.servicename;
}

void LogChange(const char* change, const Service& service) {
    WriteLog(LogLevel::Notice, "%s: %s(%s:%s),uuid=%s,service_type=%s,service_name=%s.", change,
             service.devicename.c_str(), service.servicehostip.c_str(), service.servicehostport.c_str(),
             service.deviceuuid.c_str(), service.servicetype.c_str(), service.servicename.c_str());
}

}  // namespace

bool CSsdpImpl::Add(const Service& service) {
    SSDP_LOG(Info, "usr add service [dname:%s duuid:%s sname:%s sport:%s].", service.devicename.c_str(),
             service.deviceuuid.c_str(), service.servicename.c_str(), service.servicehostport.c_str());
    const std::lock_guard lock(m_publishedLock);
    m_publishedServices.try_emplace(service.servicename, service);
    return true;
}

bool CSsdpImpl::Rmv(const std::string& serviceName) {
    SSDP_LOG(Info, "usr rmv service [sname:%s].", serviceName.c_str());
    const std::lock_guard lock(m_publishedLock);
    m_publishedServices.erase(serviceName);
    return true;
}

ServiceMap CSsdpImpl::CopyPublishedServices() const {
    const std::lock_guard lock(m_publishedLock);
    return m_publishedServices;
}

void CSsdpImpl::DoPublished(const char* state) {
    SSDP_LOG(Debug, "begin.");
    if (CopyPublishedServices().empty()) {
        return;
    }
    for (int pass = 0; pass < kSendPasses; ++pass) {
        if (pass > 0) {
            std::this_thread::sleep_for(kPublishPause);
        }
        for (const auto& [name, service] : CopyPublishedServices()) {
            SendPublishMsg(service, state);
        }
    }
    SSDP_LOG(Debug, "end.");
}

void CSsdpImpl::SendPublishMsg(const Service& service, const char* state) {
    const std::lock_guard lock(m_sendLock);
    for (const auto& [socket, ip] : m_sendSockets) {
        const std::string text = CSsdpMsg::MakePublish(service, state, ip).ToString();
        WriteLog(LogLevel::Notice, "Publish:\n%s\n", text.c_str());
        SendMcastMsg(socket, text);
    }
}

bool CSsdpImpl::Search(const std::string& serviceName) {
    SSDP_LOG(Debug, "begin name[%s].", serviceName.c_str());
    if (serviceName.empty()) {
        return false;
    }
    {
        const std::lock_guard lock(m_searchedLock);
        m_searchName = serviceName;
        m_searchedServices.clear();
    }
    SendSearchMsg(serviceName);
    SSDP_LOG(Debug, "end.");
    return true;
}

void CSsdpImpl::SendSearchMsg(const std::string& serviceName) {
    const std::lock_guard lock(m_sendLock);
    const auto port = static_cast<unsigned>(m_listenPort);
    for (int pass = 0; pass < kSendPasses; ++pass) {
        for (const auto& [socket, ip] : m_sendSockets) {
            SendMcastMsg(socket, CSsdpMsg::MakeSearch(serviceName, ip, port).ToString());
        }
    }
}

int CSsdpImpl::GetSearchedServices(ServiceMap& services) const {
    const std::lock_guard lock(m_searchedLock);
    services = m_searchedServices;
    return static_cast<int>(services.size());
}

void CSsdpImpl::ProcessMsg(const CSsdpMsg& msg, const std::string& senderIp) {
    SSDP_LOG(Debug, "begin. msg[%s]", msg.ToString().c_str());
    if (m_mode == Mode::Client && msg.GetCmd() == kCmdPublish) {
        if (msg.GetState() == kStateAdd) {
            AddSearchedService(msg.ToService());
        }
        if (msg.GetState() == kStateRemove) {
            RmvSearchedService(msg.ToService());
        }
    } else if (m_mode == Mode::Server && msg.GetCmd() == kCmdSearch) {
        StartAnswer(msg, senderIp);
    }
    SSDP_LOG(Debug, "end.");
}

void CSsdpImpl::StartAnswer(const CSsdpMsg& search, const std::string& senderIp) {
    // A search that could name any address would make this machine connect there.
    const int port = zantobase::ConvertStringToInt(search.GetField("hostport"));
    if (search.GetField("hostip") != senderIp || port < 1 || port > UINT16_MAX) {
        return;
    }

    const ServiceMap published = CopyPublishedServices();
    const auto service = published.find(search.GetField("servicename"));
    if (service == published.end()) {
        return;
    }

    m_answers.remove_if([](const auto& answer) { return answer.wait_for(0s) == std::future_status::ready; });
    if (m_answers.size() >= kMaxRunningAnswers) {
        return;
    }
    try {
        const platform::Endpoint searcher{senderIp, static_cast<uint16_t>(port)};
        m_answers.push_back(
            std::async(std::launch::async, &CSsdpImpl::OnSearch, this, searcher, service->second));
    } catch (const std::system_error&) {
        // No thread to be had: the search is dropped like one beyond the limit.
    }
}

void CSsdpImpl::OnSearch(const platform::Endpoint& searcher, const Service& service) const {
    const platform::Socket socket = platform::Socket::CreateTcp();
    if (!socket.Connect(searcher, kAnswerTimeout, &*m_stopWaker)) {
        return;
    }
    const std::string text = CSsdpMsg::MakePublish(service, kStateAdd, socket.LocalEndpoint().ip).ToString();
    SSDP_LOG(Notice, "publish msg[%s].", text.c_str());
    socket.SendAll(text, kAnswerTimeout);
}

void CSsdpImpl::AddSearchedService(const Service& service) {
    SSDP_LOG(Info, "add service [dname:%s duuid:%s sip:%s sport:%s sname:%s].", service.devicename.c_str(),
             service.deviceuuid.c_str(), service.servicehostip.c_str(), service.servicehostport.c_str(),
             service.servicename.c_str());
    const std::string key = KeyOf(service);
    {
        const std::lock_guard lock(m_searchedLock);
        if (m_searchedServices.size() >= kMaxSearchedServices) {
            return;
        }
        if (!m_searchedServices.try_emplace(key, service).second) {
            return;
        }
        SSDP_LOG(Info, "Add services [%s].", key.c_str());
        if (!IsWanted(service)) {
            return;
        }
    }
    SSDP_LOG(Info, "Notify Add services [%s].", key.c_str());
    LogChange("Add", service);
    m_eventHandler->OnServiceAdded(service);
}

void CSsdpImpl::RmvSearchedService(const Service& service) {
    const std::string key = KeyOf(service);
    ServiceMap::node_type stored;
    {
        const std::lock_guard lock(m_searchedLock);
        stored = m_searchedServices.extract(key);
        if (stored.empty()) {
            return;
        }
        SSDP_LOG(Info, "Rmv services [%s].", key.c_str());
        if (!IsWanted(stored.mapped())) {
            return;
        }
    }
    SSDP_LOG(Info, "Notify services [%s].", key.c_str());
    LogChange("Rmv", stored.mapped());
    m_eventHandler->OnServiceRemoved(stored.mapped());
}

bool CSsdpImpl::IsWanted(const Service& service) const {
    // Before the first search the empty name would match a record that has none.
    if (!m_eventHandler || m_searchName.empty()) {
        return false;
    }
    return m_searchName == service.servicename || m_searchName == "all";
}

}  // namespace ssdp
