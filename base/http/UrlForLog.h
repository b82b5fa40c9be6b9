#pragma once

#include <string>

namespace zantobase {

/// `url` as the log may show it: user name and password are redacted, the secrets of the query are
/// masked (see MaskQuerySecrets), and the request headers behind a "|" are left out.
std::string UrlForLog(const std::string& url);

/// `text` with "***" for the value of every query parameter named "api_key", "t" or "PW".
/// For a text that holds a URL somewhere, such as a request line.
std::string MaskQuerySecrets(std::string text);

}  // namespace zantobase
