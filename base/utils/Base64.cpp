#include "base/utils/Base64.h"

#include <algorithm>

namespace zantobase {

std::string CBase64::Decode(std::string_view text) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr int kBitsPerCharacter = 6;

    std::string bytes;
    size_t bits = 0;
    int bitCount = 0;
    for (const char c : text.substr(0, text.find('='))) {
        bits = (bits << kBitsPerCharacter) | std::min(kAlphabet.find(c), kAlphabet.size() - 1);
        bitCount += kBitsPerCharacter;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>(bits >> bitCount);
        }
    }
    // A lone last character still makes a byte; fewer bits than that are padding.
    if (bitCount == kBitsPerCharacter) {
        bytes += static_cast<char>(bits << (8 - kBitsPerCharacter));
    }
    return bytes;
}

}  // namespace zantobase
