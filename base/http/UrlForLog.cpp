#include "base/http/UrlForLog.h"

#include <string_view>

#include "base/utils/Url.h"

namespace zantobase {
namespace {

constexpr std::string_view kSecretParameters[] = {"api_key=", "t=", "PW="};

}  // namespace

std::string UrlForLog(const std::string& url) {
    CURL parsed(url);
    parsed.SetProtocolOptions("");
    return MaskQuerySecrets(parsed.GetRedacted());
}

std::string MaskQuerySecrets(std::string text) {
    for (size_t at = text.find_first_of("?&"); at != std::string::npos;
         at = text.find_first_of("?&", at + 1)) {
        for (const std::string_view name : kSecretParameters) {
            if (text.compare(at + 1, name.size(), name) == 0) {
                const size_t value = at + 1 + name.size();
                text.replace(value, text.find_first_of("& \r\n\"<", value) - value, "***");
            }
        }
    }
    return text;
}

}  // namespace zantobase
