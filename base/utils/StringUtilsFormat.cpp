#include <algorithm>
#include <cstdio>
#include <new>

#include "base/platform/Locale.h"
#include "base/utils/StringUtils.h"

namespace zantobase::StringUtils {
namespace {

/// Formats one conversion other than a text, such as "%08llx", from the next argument.
std::string FormatNumber(const std::string& conversion, va_list* args) {
    const char* format = conversion.c_str();
    if (conversion == "%%") {
        return "%";
    }
    if (conversion.find_first_of("eEfgG") != std::string::npos) {
        return Format(format, va_arg(*args, double));
    }
    if (conversion.find_first_of("lzjtp") != std::string::npos) {
        return Format(format, va_arg(*args, long long));
    }
    return Format(format, va_arg(*args, int));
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
        const size_t last = rest[0] == u'%' ? rest.find_first_of(u"%sdiuoxXpeEfgG", 1) : 0;
        if (last == std::u16string_view::npos) {
            break;
        }
        if (last == 0) {
            text += rest[0];
        } else if (rest[last] == u's') {
            text += va_arg(args, const char16_t*);
        } else {
            const std::string digits = FormatNumber({rest.begin(), rest.begin() + last + 1}, &args);
            text.append(digits.begin(), digits.end());
        }
        rest.remove_prefix(last + 1);
    }
    va_end(args);
    return text;
}

}  // namespace zantobase::StringUtils
