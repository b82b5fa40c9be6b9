#include "base/http/CurlTrace.h"

#include "base/http/UrlForLog.h"
#include "base/utils/GlobalSettings.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace zantofs::Curl {
namespace {

constexpr int kTraceLogLevel = 3;

bool CarriesCredentials(const std::string& line) {
    // Anywhere in the line: with HTTP/2, libcurl repeats the request's header among its remarks.
    return StringUtils::Lowered(line).find("authorization:") != std::string::npos ||
           line.starts_with("PASS ");
}

}  // namespace

int Debug(XCURL::EasyHandle*, curl_infotype kind, char* data, size_t size, void*) {
    if (CGlobalSettings::GetSetting("logLevel").AsInteger() >= kTraceLogLevel) {
        LogTrace(kind, {data, size});
    }
    return 0;
}

void LogTrace(curl_infotype kind, std::string_view text) {
    if (kind != CURLINFO_TEXT && kind != CURLINFO_HEADER_IN && kind != CURLINFO_HEADER_OUT) {
        return;
    }
    for (const std::string& line : StringUtils::Split(text, "\r\n")) {
        if (!CarriesCredentials(line)) {
            QMSLog::Log(kLogDebug, "Curl::Debug %s", MaskQuerySecrets(line).c_str());
        }
    }
}

}  // namespace zantofs::Curl
