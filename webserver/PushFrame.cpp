#include "webserver/PushFrame.h"

#include <algorithm>

#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace {

constexpr size_t kTokenSize = 32;
constexpr char kNotificationCommand = 2;
// A date in 1970, not a lifetime: the gateway tries once, and keeps nothing for a device that is off.
constexpr uint32_t kExpirationDate = 3600;
constexpr uint32_t kSendAtOnce = 10;

enum class ItemId : char { DeviceToken = 1, Payload, Identifier, ExpirationDate, Priority };

std::string BigEndian(size_t value, size_t byteCount) {
    std::string bytes;
    while (byteCount-- > 0) {
        bytes += static_cast<char>(value >> (8 * byteCount));
    }
    return bytes;
}

std::string Item(ItemId id, std::string_view content) {
    return static_cast<char>(id) + BigEndian(content.size(), 2).append(content);
}

}  // namespace

std::optional<std::string> DecodeDeviceToken(std::string_view text) {
    std::string token;
    while (text.size() >= 2) {
        const int high = StringUtils::HexDigitValue(text[0]);
        const int low = StringUtils::HexDigitValue(text[1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        token += static_cast<char>(high * 16 + low);
        text.remove_prefix(std::min(text.find_first_not_of(' ', 2), text.size()));
    }
    if (!text.empty() || token.size() != kTokenSize) {
        return std::nullopt;
    }
    return token;
}

std::string BuildPushNotificationFrame(std::string_view token, std::string_view payload,
                                       uint32_t identifier) {
    std::string items = Item(ItemId::DeviceToken, token);
    items += Item(ItemId::Payload, payload);
    items += Item(ItemId::Identifier, BigEndian(identifier, 4));
    items += Item(ItemId::ExpirationDate, BigEndian(kExpirationDate, 4));
    items += Item(ItemId::Priority, BigEndian(kSendAtOnce, 1));
    return kNotificationCommand + BigEndian(items.size(), 4) + items;
}
