#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The longest payload that fits into the 4096 bytes of a frame.
inline constexpr size_t kMaxPushPayloadSize = 4035;

/// The 32 bytes of a token of 64 hexadecimal digits, with any blanks after a pair; otherwise nothing.
std::optional<std::string> DecodeDeviceToken(std::string_view text);

/// One notification of Apple's binary provider interface (command 2), for a decoded token.
std::string BuildPushNotificationFrame(std::string_view token, std::string_view payload, uint32_t identifier);
