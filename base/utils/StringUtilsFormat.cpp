#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include "base/platform/Locale.h"
#include "base/utils/StringUtils.h"

namespace zantobase::StringUtils {
namespace {

/// Formats one conversion other than a text or a character, such as "%08llx", from the next argument.
std::string FormatNumber(const std::string& conversion, va_list* args) {
    const char* format = conversion.c_str();
    if (conversion.find_first_of("aAeEfFgG") != std::string::npos) {
        if (conversion.find('L') != std::string::npos) {
            return Format(format, va_arg(*args, long double));
        }
        return Format(format, va_arg(*args, double));
    }
    // The C library reads a long long for 'L' and 'q' too, when the kind is a whole number.
    if (conversion.find_first_of("lLqzjtp") != std::string::npos) {
        return Format(format, va_arg(*args, long long));
    }
    return Format(format, va_arg(*args, int));
}

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kSizes = "hlLqjzt";
constexpr std::string_view kNumberKinds = "diouxXpaAeEfFgG";

/// One conversion of a wide format, read up to and with its kind.
struct Conversion {
    std::string narrow = "%";  ///< the same conversion, with the arguments of a `*` written out
    char kind = '\0';          ///< none when the format ends before the kind
    size_t length = 1;         ///< the wide characters it takes in the format
    bool left = false;         ///< padded on the right
    size_t width = 0;
    std::optional<size_t> precision;
};

/// The ASCII character `c`, or 0 for any other, which no part of a conversion is.
char Ascii(char16_t c) {
    return c < 0x80 ? static_cast<char>(c) : '\0';
}

/// A width or precision, given in the format or as the next argument. Only an argument can be negative.
int ReadCount(const char16_t* format, va_list* args, Conversion& conversion) {
    if (Ascii(format[conversion.length]) == '*') {
        ++conversion.length;
        return va_arg(*args, int);
    }
    int count = 0;
    for (char digit; IsDigit(digit = Ascii(format[conversion.length])); ++conversion.length) {
        count = count * 10 + (digit - '0');
    }
    return count;
}

/// Appends to the conversion the characters of `format` that are in `set`, from where it stands.
void ReadAll(const char16_t* format, std::string_view set, Conversion& conversion) {
    for (char c; (c = Ascii(format[conversion.length])) != '\0' && set.find(c) != set.npos;
         ++conversion.length) {
        conversion.narrow += c;
    }
}

/// Reads the conversion at the start of `format`, a '%' in a text that ends in 0.
Conversion ReadConversion(const char16_t* format, va_list* args) {
    Conversion conversion;
    ReadAll(format, kFlags, conversion);
    // As in printf, a negative width from an argument stands for the flag '-' ...
    if (const int width = ReadCount(format, args, conversion); width != 0) {
        conversion.width = static_cast<size_t>(std::abs(width));
        conversion.narrow += std::to_string(width);
    }
    conversion.left = conversion.narrow.find('-') != std::string::npos;
    if (Ascii(format[conversion.length]) == '.') {
        ++conversion.length;
        // ... and a negative precision from one stands for none.
        if (const int precision = ReadCount(format, args, conversion); precision >= 0) {
            conversion.precision = precision;
            conversion.narrow += "." + std::to_string(precision);
        }
    }
    ReadAll(format, kSizes, conversion);
    conversion.kind = Ascii(format[conversion.length]);
    if (conversion.kind != '\0') {
        conversion.narrow += conversion.kind;
        ++conversion.length;
    }
    return conversion;
}

void AppendPadded(std::u16string& text, std::u16string_view value, const Conversion& conversion) {
    const size_t fill = conversion.width > value.size() ? conversion.width - value.size() : 0;
    text.append(conversion.left ? 0 : fill, u' ').append(value).append(conversion.left ? fill : 0, u' ');
}

/// The characters that a "%s" takes: up to the end of the text, or the precision, whichever comes first.
std::u16string_view TextArgument(const char16_t* value, const Conversion& conversion) {
    if (value == nullptr) {
        // What the C library prints for a null text, rather than reading through it.
        value = !conversion.precision || *conversion.precision >= 6 ? u"(null)" : u"";
    }
    size_t length = 0;
    while ((!conversion.precision || length < *conversion.precision) && value[length] != u'\0') {
        ++length;
    }
    return {value, length};
}

}  // namespace

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        return {};
    }
    const platform::ScopedClassicLocale classic;
    char buffer[2048];
    va_list copy;
    va_copy(copy, args);
    const int result = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    const size_t length = std::max(result, 0);

    try {
        if (length < sizeof buffer) {
            return {buffer, length};
        }
        std::string text(length, '\0');
        va_copy(copy, args);
        std::vsnprintf(text.data(), length + 1, format, copy);
        va_end(copy);
        return text;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// The C library's wide printf works in 32-bit units, so the format is walked here.
std::u16string FormatW(const char16_t* format, ...) {
    std::u16string text;
    va_list args;
    va_start(args, format);
    for (std::u16string_view rest = format != nullptr ? format : u""; !rest.empty();) {
        if (rest[0] != u'%') {
            text += rest[0];
            rest.remove_prefix(1);
            continue;
        }
        const Conversion conversion = ReadConversion(rest.data(), &args);
        if (conversion.kind == 's') {
            AppendPadded(text, TextArgument(va_arg(args, const char16_t*), conversion), conversion);
        } else if (conversion.kind == 'c') {
            const auto character = static_cast<char16_t>(va_arg(args, int));
            AppendPadded(text, {&character, 1}, conversion);
        } else if (conversion.kind == '%') {
            text += u'%';
        } else if (conversion.kind != '\0' && kNumberKinds.find(conversion.kind) != kNumberKinds.npos) {
            const std::string digits = FormatNumber(conversion.narrow, &args);
            text.append(digits.begin(), digits.end());
        } else {
            // An unknown conversion stands as it is, as printf leaves it.
            text.append(rest.substr(0, conversion.length));
        }
        rest.remove_prefix(conversion.length);
    }
    va_end(args);
    return text;
}

}  // namespace zantobase::StringUtils
