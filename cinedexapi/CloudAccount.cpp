#include "cinedexapi/CloudAccount.h"

#include <algorithm>

#include "base/http/WebRequest.h"
#include "base/utils/JsonReader.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "base/utils/Url.h"

using namespace zantobase;

namespace {

constexpr int32_t kCloudDevicePort = 32080;

}  // namespace

void CCloudAccount::SetLogin(std::string_view user, std::string_view password) {
    m_user = CURL::Encode(user);
    m_password = CURL::Encode(password);
}

std::optional<std::vector<DeviceIdentity>> CCloudAccount::FetchDevices(int timeoutSeconds) const {
    std::vector<DeviceIdentity> devices;
    const std::string& host = Settings::Get().accountHost;
    if (host.empty()) {
        LogNotConfigured("the account service", "CINEDEX_ACCOUNT_HOST");
        return devices;
    }

    // The service takes the login only in the query, which therefore stays out of the log.
    const std::string url = "https://" + host + "/auth/movie_server/";
    CWebRequest request;
    request.m_url = url + "?a=ls&USER=" + m_user + "&PW=" + m_password;
    request.m_timeout = static_cast<uint32_t>(std::max(timeoutSeconds, 0));
    if (!request.PostJson("")) {
        QMSLog::Log(kLogError, "FreshCloudSsdpServers ret = %d,url = %s", 0, url.c_str());
        return std::nullopt;
    }

    const CJsonValue answer = CJsonReader::Parse(request.m_response.data());
    for (const CJsonValue& device : answer["result"].Elements()) {
        devices.push_back({.ip = device["IP"].AsString(),
                           .name = device["DN"].AsString(),
                           .uuid = device["product_uuid"].AsString(),
                           .port = kCloudDevicePort,
                           .fromCloud = true});
    }
    return devices;
}
