#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zantobase {

/// Conversions between UTF-8, UTF-16, UTF-32 and the system code page. Any thread may call them.
///
/// Each gives false and an empty output when it fails. With `stopOnInvalid` an invalid sequence is such a
/// failure; without it the sequence is left out.
class CCharsetConverter {
public:
    /// The table entry that converts UTF-8 to the system code page.
    static constexpr int kUtf8ToSystemEntry = 13;

    /// The paragraph direction of a line that is put into display order.
    enum class BaseDirection { FirstStrongLetter, LeftToRight, RightToLeft };

    struct CInnerConverter {
        /// Puts each line into display order and removes the direction marks. A line that cannot be reordered
        /// is left out, or fails the call with `stopOnFailure`. Also false when nothing is left of the input.
        static bool logicalToVisualBiDi(std::u32string_view logical, std::u32string& visual,
                                        BaseDirection direction, bool stopOnFailure);
    };

    /// The process-wide object. All operations are static, so nobody has to hold it.
    static std::shared_ptr<CCharsetConverter> GetSharedInstance();

    static bool Utf8ToWideDirect(std::string_view utf8, std::u16string& wide, bool stopOnInvalid = false);
    static bool WideToUtf8(std::u16string_view wide, std::string& utf8, bool stopOnInvalid = false);
    static bool Utf8ToUtf32(std::string_view utf8, std::u32string& utf32, bool stopOnInvalid = false);
    static bool Utf32ToWide(std::u32string_view utf32, std::u16string& wide, bool stopOnInvalid = false);

    /// With `rightToLeft`, the result is in display order.
    static bool Utf8ToWide(std::string_view utf8, std::u16string& wide, bool rightToLeft,
                           bool stopOnInvalid = false);
    static std::u16string Utf8ToWideBiDi(std::string_view utf8);

    /// Copies the text without its invalid sequences.
    static bool Utf8ToUtf8(std::string_view utf8, std::string& valid);

    /// Converts in place, leaving out what the code page cannot hold.
    static bool Utf8ToSystemCharset(std::string& text);

    /// Converts bytes to bytes through entry 0 to 14 of the table; false for any other index.
    static bool ConvertWith(int entry, std::string_view input, std::string& output);
};

}  // namespace zantobase
