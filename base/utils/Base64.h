#pragma once

#include <string>
#include <string_view>

namespace zantobase {

class CBase64 {
public:
    /// The bytes of a text in the standard alphabet (RFC 4648), read up to its first "=". Never fails: any
    /// other character, a blank or a line break too, counts as "/".
    static std::string Decode(std::string_view text);
};

}  // namespace zantobase
