#include "cinedexapi/DeviceClient.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/http/WebRequest.h"
#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace {

constexpr uint32_t kQuerySeconds = 2;
constexpr uint32_t kDriveQuerySeconds = 3;
constexpr int kLastZantoMeVersion = 7000;
constexpr int64_t kStorageDriveType = 1;
constexpr char kShareFolder[] = "Helvok";

/// The outcome of a drive query, by the number under which it is logged.
enum class DriveResult {
    Found = 0,
    Error102 = 1,
    Error201 = 2,
    NoAnswer = 4,
    OtherError = 5,
    NoStorageDrive = 6
};

constexpr uint32_t kFirstRpcId = 50;
std::atomic<uint32_t> g_nextRpcId = kFirstRpcId;

uint32_t TakeRpcId() {
    uint32_t next = g_nextRpcId;
    while (!g_nextRpcId.compare_exchange_weak(next, std::max(next, kFirstRpcId) + 1)) {
    }
    return std::max(next, kFirstRpcId);
}

DriveResult ReadDrives(const std::optional<CJsonValue>& result, std::vector<std::string>& paths) {
    if (!result) {
        return DriveResult::NoAnswer;
    }
    if (const int64_t error = (*result)["err_code"].AsInteger(); error != 0) {
        return error == 102   ? DriveResult::Error102
               : error == 201 ? DriveResult::Error201
                              : DriveResult::OtherError;
    }
    const size_t before = paths.size();
    for (const CJsonValue& drive : (*result)["drivers"].Elements()) {
        if (drive["type"].AsInteger() == kStorageDriveType) {
            paths.push_back(drive["path"].AsString());
        }
    }
    return paths.size() > before ? DriveResult::Found : DriveResult::NoStorageDrive;
}

std::string ReadVersion(const std::optional<CJsonValue>& result) {
    return result ? (*result)["version"].AsString() : "";
}

}  // namespace

CDeviceClient::CDeviceClient(const DeviceIdentity& identity, const Methods& methods)
    : m_methods(methods),
      m_uuid(identity.uuid),
      m_port(identity.port),
      m_fromCloud(identity.fromCloud),
      m_ip(Keep(identity.ip)),
      m_name(Keep(identity.name)) {}

const char* CDeviceClient::Keep(std::string text) {
    return m_texts.insert(std::move(text)).first->c_str();
}

const char* CDeviceClient::GetIP() {
    const std::lock_guard lock(m_lock);
    return m_ip;
}

const char* CDeviceClient::GetName() {
    const std::lock_guard lock(m_lock);
    return m_name;
}

void CDeviceClient::SetIP(const char* ip) try {
    const std::lock_guard lock(m_lock);
    m_ip = Keep(StringUtils::OrEmpty(ip));
} catch (...) {
    // Without memory for the new text the old one stays.
}

void CDeviceClient::SetName(const char* name) try {
    const std::lock_guard lock(m_lock);
    m_name = Keep(StringUtils::OrEmpty(name));
} catch (...) {
    // Likewise.
}

std::optional<CJsonValue> CDeviceClient::Call(const char* method, CJsonValue params,
                                              uint32_t timeoutSeconds) {
    CJsonValue call;
    call["jsonrpc"] = "2.0";
    call["method"] = method;
    call["id"] = TakeRpcId();
    if (!params.IsNull()) {
        call["params"] = std::move(params);
    }

    CWebRequest request;
    request.m_url = StringUtils::Format("http://%s:%d/jsonrpc", GetIP(), m_port);
    request.m_timeout = timeoutSeconds;
    if (!request.PostJson(CJsonWriter::Write(call, true))) {
        return std::nullopt;
    }
    const CJsonValue answer = CJsonReader::Parse(request.m_response.data());
    if (!answer.Members().contains("result")) {
        return std::nullopt;
    }
    return answer["result"];
}

bool CDeviceClient::GetServerInfo() try {
    return !ReadVersion(Call(m_methods.serverInfo, TypeObject, kQuerySeconds)).empty();
} catch (...) {
    return false;
}

const char* CDeviceClient::GetVersion() try {
    std::string version = ReadVersion(Call(m_methods.version, TypeObject, kQuerySeconds));
    const std::lock_guard lock(m_lock);
    return Keep(std::move(version));
} catch (...) {
    return "";
}

int64_t CDeviceClient::GetDiskFreeSpace(int32_t index) try {
    CJsonValue params;
    params["dir"] = GetShare(index).dir;
    const std::optional<CJsonValue> result = Call(m_methods.diskFreeSpace, std::move(params), kQuerySeconds);
    return result && (*result)["ret"].AsBoolean() ? (*result)["freespace"].AsInteger() : -1;
} catch (...) {
    return -1;
}

bool CDeviceClient::QueryDrives(const char* operation, std::vector<std::string>& paths) {
    const DriveResult result = ReadDrives(Call(m_methods.localDrivers, TypeNull, kDriveQuerySeconds), paths);
    if (result != DriveResult::Found) {
        QMSLog::Log(kLogNotice, "%s ret = %d", operation, static_cast<int>(result));
    }
    return result == DriveResult::Found;
}

bool CDeviceClient::IsDiskExist() try {
    std::vector<std::string> paths;
    return QueryDrives("IsDiskExist", paths);
} catch (...) {
    return false;
}

bool CDeviceClient::GetLocalDirvers(std::vector<std::string>& paths) {
    return QueryDrives("GetLocalDirvers", paths);
}

void CDeviceClient::LoadSharePaths() try {
    if (const std::lock_guard lock(m_lock); m_sharesLoaded) {
        return;
    }
    std::vector<std::string> drives;
    GetLocalDirvers(drives);

    const std::lock_guard lock(m_lock);
    m_shares.clear();
    for (const std::string& drive : drives) {
        // "/mnt/sda1" is shared as "/share/sda1/Helvok/", which the device calls "mnt/sda1/". The host stays
        // out of these rules: its name may hold any of their words.
        std::string path = drive + "/" + kShareFolder + "/";
        StringUtils::Replace(path, "mnt/", "");
        m_shares.push_back({.url = Keep(StringUtils::Format("smb://%s/share%s", m_ip, path.c_str())),
                            .dir = Keep("mnt" + path.substr(0, path.find(kShareFolder)))});
    }
    m_sharesLoaded = true;
} catch (...) {
    // The next call tries again.
}

CDeviceClient::Share CDeviceClient::GetShare(int32_t index) {
    const std::lock_guard lock(m_lock);
    return index >= 0 && index < std::ssize(m_shares) ? m_shares[index] : Share();
}

const char* CDeviceClient::GetSharePath(int32_t index) {
    return GetShare(index).url;
}

int32_t CDeviceClient::GetSharePathCount() {
    const std::lock_guard lock(m_lock);
    return static_cast<int32_t>(m_shares.size());
}

std::unique_ptr<IServerInfo> CreateServerInfo(const DeviceIdentity& identity) {
    // Devices of both generations answer the older method.
    auto older = std::make_unique<ZantoMeInfoImp>(identity);
    const std::optional<int> version = StringUtils::ParseLeadingNumber<int>(older->GetVersion());
    if (!version) {
        return nullptr;
    }
    if (*version > kLastZantoMeVersion) {
        return std::make_unique<ServerInfoImp>(identity);
    }
    return older;
}
