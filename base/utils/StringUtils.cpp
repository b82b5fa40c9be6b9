#include "base/utils/StringUtils.h"

#include <algorithm>

#include "base/platform/LastError.h"

namespace zantobase {
namespace StringUtils {

void ToLower(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(), LowerCase);
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    ToLower(lowered);
    return lowered;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerCase(x) == LowerCase(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

int CompareNoCase(const char* a, const char* b) {
    for (; *a != '\0' && LowerCase(*a) == LowerCase(*b); ++a) {
        ++b;
    }
    return static_cast<signed char>(LowerCase(*a)) - static_cast<signed char>(LowerCase(*b));
}

std::string Left(std::string_view text, size_t count) {
    return std::string(text.substr(0, count));
}

std::string Mid(std::string_view text, size_t first, size_t count) {
    return std::string(text.substr(std::min(first, text.size()), count));
}

std::string Right(std::string_view text, size_t count) {
    return std::string(text.substr(text.size() - std::min(count, text.size())));
}

std::u16string DrivePrefixW(std::u16string_view root) {
    return std::u16string(root.substr(0, 2));
}

std::string& TrimLeft(std::string& text) {
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), IsSpace));
    return text;
}

std::string& TrimRight(std::string& text) {
    text.erase(std::find_if_not(text.rbegin(), text.rend(), IsSpace).base(), text.end());
    return text;
}

std::string& TrimRight(std::string& text, std::string_view characters) {
    return text.erase(text.find_last_not_of(characters) + 1);
}

std::string& Trim(std::string& text) {
    return TrimLeft(TrimRight(text));
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

uint32_t Replace(std::string& text, std::string_view from, std::string_view to) {
    size_t found = from.empty() ? std::string::npos : text.find(from);
    if (found == std::string::npos) {
        return 0;
    }
    // Built anew: replacing in place would take quadratic time.
    std::string result;
    size_t position = 0;
    uint32_t count = 0;
    for (; found != std::string::npos; found = text.find(from, position)) {
        result.append(text, position, found - position).append(to);
        position = found + from.size();
        ++count;
    }
    text = std::move(result.append(text, position));
    return count;
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        text.append(i > 0 ? separator : "").append(pieces[i]);
    }
    return text;
}

uint32_t SplitInto(std::string_view text, std::string_view delimiter, std::vector<std::string>& pieces) {
    pieces.clear();
    if (delimiter.empty()) {
        return 0;
    }
    for (size_t start = text.find_first_not_of(delimiter); start < text.size();) {
        const size_t end = std::min(text.find(delimiter, start), text.size());
        if (end > start) {
            pieces.emplace_back(text.substr(start, end - start));
        }
        start = end + delimiter.size();
    }
    return pieces.size();
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    SplitInto(text, delimiter, pieces);
    return pieces;
}

void Tokenize(std::string_view text, std::vector<std::string>& tokens, std::string_view delimiters) {
    for (size_t start = text.find_first_not_of(delimiters); start < text.size();) {
        const size_t end = text.find_first_of(delimiters, start);
        tokens.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}

}  // namespace StringUtils

int ConvertStringToInt(std::string_view text) {
    return StringUtils::ParseLeadingNumber<int>(text).value_or(0);
}

std::string GetLastErrorText() {
    return platform::ErrorText(platform::GetLastError());
}

}  // namespace zantobase
