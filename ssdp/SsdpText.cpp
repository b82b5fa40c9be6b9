#include "ssdp/SsdpText.h"

#include <algorithm>
#include <cstdint>

namespace ssdp {
namespace {

constexpr char kWhiteSpace[] = " \n\r\t";

}  // namespace

std::string TrimLeft(std::string& text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first != std::string::npos) {
        text.erase(0, first);
    }
    return text;
}

std::string TrimRight(std::string& text) {
    const size_t last = text.find_last_not_of(kWhiteSpace);
    if (last != std::string::npos) {
        text.erase(last + 1);
    }
    return text;
}

std::string Trim(std::string& text) {
    TrimRight(text);
    return TrimLeft(text);
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        if (end > start) {
            Trim(pieces.emplace_back(text.substr(start, end - start)));
        }
        start = end + 1;
    }
    return pieces;
}

std::string PortToString(unsigned port) {
    return std::to_string(port <= UINT16_MAX ? port : 0);
}

}  // namespace ssdp
