#pragma once

#include <string_view>

#include "base/http/CurlSupport.h"

namespace zantofs::Curl {

/// libcurl's debug callback: calls LogTrace() when the setting "logLevel" is 3 or more.
int Debug(zantobase::XCURL::EasyHandle* easy, curl_infotype kind, char* data, size_t size, void* user);

/// Logs libcurl's remarks and the headers line by line, at debug level and without their secrets.
void LogTrace(curl_infotype kind, std::string_view text);

}  // namespace zantofs::Curl
