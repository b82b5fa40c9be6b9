#pragma once

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantobase {

/// Functions over UTF-8 texts. They work on bytes, fold only ASCII letters and ignore the host's locale.
namespace StringUtils {

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsAlnum(char c) {
    return IsDigit(c) || IsAlpha(c);
}
constexpr bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
/// 0 to 15, or -1 when `c` is not a hexadecimal digit.
constexpr int HexDigitValue(char c) {
    const char lower = LowerCase(c);
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return IsDigit(c) ? c - '0' : -1;
}

/// A C string from outside, where null counts as the empty text.
inline const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

/// printf into a string of any length. A null format gives the empty text.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatV(const char* format, va_list args);
/// The same for wide text, with "%s" taking a `const char16_t*` and "%c" a `char16_t`; widths and
/// precisions of both count wide characters.
std::u16string FormatW(const char16_t* format, ...);

void ToLower(std::string& text);
/// A lower-cased copy.
[[nodiscard]] std::string Lowered(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
/// Negative, 0 or positive. Bytes compare as signed, so non-ASCII orders first.
int CompareNoCase(const char* a, const char* b);

/// Sub-strings; positions and counts beyond the end are clipped.
std::string Left(std::string_view text, size_t count);
std::string Mid(std::string_view text, size_t first, size_t count = std::string::npos);
std::string Right(std::string_view text, size_t count);
/// The first two characters: the letter and colon of a drive root.
std::u16string DrivePrefixW(std::u16string_view root);

/// Remove white space, or the bytes of `characters`, in place.
std::string& TrimLeft(std::string& text);
std::string& TrimRight(std::string& text);
std::string& TrimRight(std::string& text, std::string_view characters);
std::string& Trim(std::string& text);

bool EndsWith(std::string_view text, std::string_view suffix);
bool Contains(std::string_view text, std::string_view part);

/// Replaces every `from` without searching the replacements again; returns how many there were.
uint32_t Replace(std::string& text, std::string_view from, std::string_view to);
std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

/// The non-empty pieces between occurrences of the whole `delimiter`. Leading bytes that occur anywhere in
/// the delimiter are skipped first. An empty delimiter gives no pieces.
uint32_t SplitInto(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces);
std::vector<std::string> Split(std::string_view text, std::string_view delimiter);
/// Appends the non-empty runs between any of the `delimiters` characters.
void Tokenize(std::string_view text, std::vector<std::string>& tokens, std::string_view delimiters);
/// One string per character, up to the first broken sequence.
std::vector<std::string> SplitUtf8Chars(std::string_view text);

/// Appends a title's non-ASCII stretches to `native` and its ASCII stretches to `latin`, with punctuation as
/// blanks. True when the script changes at most once, that is when both halves are likely whole titles.
bool SplitLatinAndNative(std::string_view title, std::string& native, std::string& latin);

/// The offset of the first word that begins with "folder" in any case, or -1.
int FindWordFolder(std::string_view text);

/// The decimal number at the start of the text, after any white space and with an optional sign.
/// Nothing when there is none or it is out of range.
template <typename Integer>
std::optional<Integer> ParseLeadingNumber(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    if (text.starts_with('+') && !text.starts_with("+-")) {
        text.remove_prefix(1);
    }
    Integer value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? std::optional(value) : std::nullopt;
}

}  // namespace StringUtils

/// The decimal number at the start of the text, after any white space; 0 without one or when out of range.
int ConvertStringToInt(std::string_view text);

/// The text of the calling thread's last error (`platform::GetLastError`).
std::string GetLastErrorText();

}  // namespace zantobase
