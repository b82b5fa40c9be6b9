#include "ssdp/SsdpMsg.h"

#include "ssdp/SsdpText.h"

namespace ssdp {
namespace {

constexpr std::string_view kFirstLine = "#begin";
constexpr std::string_view kLastLine = "#end";
constexpr std::string_view kTxtPrefix = "txts_";
/// As much of the first line as marks the start of a record on a connection.
constexpr std::string_view kStartMark = "#beg";

constexpr struct {
    const char* key;
    std::string Service::*member;
} kServiceFields[] = {
    {"devicename", &Service::devicename},       {"deviceuuid", &Service::deviceuuid},
    {"servicehostip", &Service::servicehostip}, {"servicehostport", &Service::servicehostport},
    {"servicename", &Service::servicename},     {"servicetype", &Service::servicetype},
};

void AppendLines(std::string& text, std::string_view keyPrefix, const TextMap& pairs) {
    for (const auto& [key, value] : pairs) {
        text.append(keyPrefix).append(key).append("=").append(value).append("\n");
    }
}

}  // namespace

CSsdpMsg CSsdpMsg::MakePublish(const Service& service, const std::string& state, const std::string& hostIp) {
    CSsdpMsg msg;
    msg.m_fields = {{"cmd", kCmdPublish}, {"state", state}, {"servicehostip", hostIp}};
    for (const auto& field : kServiceFields) {
        msg.SetField(field.key, service.*field.member);
    }
    msg.SetTxts(service.txts);
    return msg;
}

CSsdpMsg CSsdpMsg::MakeSearch(const std::string& serviceName, const std::string& hostIp, unsigned hostPort) {
    CSsdpMsg msg;
    msg.m_fields = {{"cmd", kCmdSearch},
                    {"servicename", serviceName},
                    {"hostip", hostIp},
                    {"hostport", PortToString(hostPort)}};
    return msg;
}

void CSsdpMsg::SetField(const std::string& key, const std::string& value) {
    m_fields.try_emplace(key, value);
}

bool CSsdpMsg::GetField(const std::string& key, std::string& value) const {
    const auto field = m_fields.find(key);
    if (field == m_fields.end()) {
        return false;
    }
    value = field->second;
    return true;
}

std::string CSsdpMsg::GetField(const std::string& key) const {
    std::string value;
    GetField(key, value);
    return value;
}

void CSsdpMsg::SetTxts(const TextMap& txts) {
    m_txts.insert(txts.begin(), txts.end());
}

void CSsdpMsg::GetTxts(TextMap& txts) const {
    txts.insert(m_txts.begin(), m_txts.end());
}

Service CSsdpMsg::ToService() const {
    Service service;
    for (const auto& field : kServiceFields) {
        GetField(field.key, service.*field.member);
    }
    GetTxts(service.txts);
    return service;
}

std::string CSsdpMsg::ToString() const {
    std::string text(kFirstLine);
    text += '\n';
    AppendLines(text, "", m_fields);
    AppendLines(text, kTxtPrefix, m_txts);
    text += kLastLine;
    return text;
}

bool CSsdpMsg::Parse(std::string_view text) {
    const std::vector<std::string> lines = Split(text, "\n");
    if (lines.size() < 3 || lines.front() != kFirstLine || lines.back() != kLastLine) {
        return false;
    }

    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> pair = Split(lines[i], "=");
        if (pair.size() != 2) {
            continue;
        }
        if (pair[0].starts_with(kTxtPrefix)) {
            m_txts.try_emplace(pair[0].substr(kTxtPrefix.size()), pair[1]);
        } else {
            SetField(pair[0], pair[1]);
        }
    }
    return true;
}

bool CRecordCollector::Add(char byte) {
    if (m_text.size() < kStartMark.size() && byte != kStartMark[m_text.size()]) {
        m_text.clear();
        return false;
    }
    m_text += byte;
    return m_text.size() > kFirstLine.size() + kLastLine.size() && m_text.ends_with(kLastLine);
}

}  // namespace ssdp
