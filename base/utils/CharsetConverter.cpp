#include "base/utils/CharsetConverter.h"

#include <fribidi.h>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/utils/Log.h"

namespace zantobase {
namespace {

static_assert(std::endian::native == std::endian::little,
              "wide strings are converted as UTF-16LE and UTF-32LE");

/// Named outright: iconv's own name for it, the empty one, means ASCII unless the host has set a locale.
constexpr char kSystemCharset[] = "UTF-8";

constexpr char kConvertName[] = "zantobase::CCharsetConverter::CInnerConverter::convert";
constexpr auto kIconvFailed = static_cast<size_t>(-1);

/// iconv may go over all the input that it is offered, and is called anew behind every invalid unit.
constexpr size_t kChunkBytes = 256;

/// One pair of character sets, opened on first use.
class CConverterType {
public:
    /// `maxLength` is the number of output units that one input unit usually needs at most.
    constexpr CConverterType(const char* source, const char* target, size_t maxLength)
        : m_source(source), m_target(target), m_maxLength(maxLength) {}

    template <class In, class Out>
    bool Convert(std::basic_string_view<In> input, std::basic_string<Out>& output, bool stopOnInvalid) {
        // Not straight into `output`, which `input` may be a view of.
        std::basic_string<Out> converted(input.size() * m_maxLength, Out());
        const bool succeeded = input.empty() || Run(input, converted, stopOnInvalid);
        output = succeeded ? std::move(converted) : std::basic_string<Out>();
        return succeeded;
    }

private:
    struct Closer {
        void operator()(iconv_t handle) const { iconv_close(handle); }
    };

    /// Null, and tried again next time, when iconv does not know the pair.
    iconv_t GetConverter() {
        if (m_handle) {
            return m_handle.get();
        }
        const iconv_t handle = iconv_open(m_target, m_source);
        if (reinterpret_cast<size_t>(handle) == kIconvFailed) {
            QMSLog::Log(kLogWarning, "%s: iconv_open() for \"%s\" -> \"%s\" failed, errno = %d (%s)",
                        "zantobase::CConverterType::GetConverter", m_source, m_target, errno,
                        std::strerror(errno));
            return nullptr;
        }
        m_handle.reset(handle);
        return handle;
    }

    template <class In, class Out>
    bool Run(std::basic_string_view<In> input, std::basic_string<Out>& output, bool stopOnInvalid) {
        const std::lock_guard lock(m_lock);
        const iconv_t handle = GetConverter();
        if (!handle) {
            return false;
        }
        // Resetting first also cleans up after a conversion that failed or threw half-way.
        if (iconv(handle, nullptr, nullptr, nullptr, nullptr) == kIconvFailed) {
            QMSLog::Log(kLogWarning, "%s failed cleanup errno=%d(%s)", kConvertName, errno,
                        std::strerror(errno));
        }

        char* in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
        size_t inLeft = input.size() * sizeof(In);
        size_t written = 0;
        while (inLeft > 0) {
            char* out = reinterpret_cast<char*>(output.data() + written);
            size_t outLeft = (output.size() - written) * sizeof(Out);
            const size_t heldBack = inLeft - std::min(inLeft, kChunkBytes);
            size_t chunkLeft = inLeft - heldBack;
            const int error = iconv(handle, &in, &chunkLeft, &out, &outLeft) == kIconvFailed ? errno : 0;
            inLeft = chunkLeft + heldBack;
            written = output.size() - outLeft / sizeof(Out);
            if (error == EINVAL && heldBack > 0) {
                continue;  // The end of the chunk cut a character in two.
            }
            if (error == E2BIG) {
                output.resize(output.size() * 2);
            } else if (error == EILSEQ || error == EINVAL) {
                if (stopOnInvalid) {
                    return false;
                }
                in += sizeof(In);
                inLeft -= sizeof(In);
            } else if (error != 0) {
                QMSLog::Log(kLogWarning, "%s: iconv() failed, errno=%d (%s)", kConvertName, error,
                            std::strerror(error));
                return false;
            }
        }
        output.resize(written);
        return true;
    }

    const char* m_source;
    const char* m_target;
    size_t m_maxLength;
    std::mutex m_lock;  ///< A handle has a shift state, so it serves one conversion at a time.
    std::unique_ptr<std::remove_pointer_t<iconv_t>, Closer> m_handle;
};

enum Entry { kUtf8ToUtf32 = 0, kUtf32ToWide = 2, kUtf8ToUtf8 = 5, kWideToUtf8 = 8, kUtf8ToWide = 12 };

// ConvertWith() reaches an entry by its place, so the order is fixed.
constinit CConverterType g_converters[] = {
    {"UTF-8", "UTF-32LE", 1},      // 0
    {"UTF-32LE", "UTF-8", 4},      // 1
    {"UTF-32LE", "UTF-16LE", 1},   // 2
    {"UTF-16LE", "UTF-32LE", 1},   // 3
    {"UTF-8", "UTF-16LE", 1},      // 4
    {"UTF-8", "UTF-8", 1},         // 5
    {"UTF-8", "UTF-8", 4},         // 6
    {"UTF-32LE", "UTF-8", 1},      // 7
    {"UTF-16LE", "UTF-8", 4},      // 8
    {"UTF-16LE", "UTF-16LE", 1},   // 9
    {"UTF-16BE", "UTF-8", 4},      // 10
    {"UTF-16LE", "UTF-8", 4},      // 11
    {"UTF-8", "UTF-16LE", 1},      // 12
    {"UTF-8", kSystemCharset, 1},  // 13
    {"UCS-2LE", "UTF-8", 4},       // 14
};

constinit std::mutex g_bidiLock;

FriBidiParType ToParagraphType(CCharsetConverter::BaseDirection direction) {
    if (direction == CCharsetConverter::BaseDirection::FirstStrongLetter) {
        return FRIBIDI_PAR_WLTR;
    }
    return direction == CCharsetConverter::BaseDirection::LeftToRight ? FRIBIDI_PAR_LTR : FRIBIDI_PAR_RTL;
}

/// Appends one line in display order; false, with nothing appended, when FriBidi fails.
bool AppendVisualLine(std::u32string_view line, FriBidiParType paragraphType, std::u32string& visual) {
    // The line feed stays out of it, or it would move to the front of a right-to-left line.
    const bool hasLineFeed = line.ends_with(U'\n');
    const std::vector<FriBidiChar> logical(line.begin(), line.end() - (hasLineFeed ? 1 : 0));
    std::vector<FriBidiChar> reordered(logical.size() + 1);
    auto length = static_cast<FriBidiStrIndex>(logical.size());
    if (length > 0) {
        const std::lock_guard lock(g_bidiLock);
        if (!fribidi_log2vis(logical.data(), length, &paragraphType, reordered.data(), nullptr, nullptr,
                             nullptr)) {
            return false;
        }
        length = fribidi_remove_bidi_marks(reordered.data(), length, nullptr, nullptr, nullptr);
        if (length < 0) {
            return false;
        }
    }
    visual.append(reordered.begin(), reordered.begin() + length);
    if (hasLineFeed) {
        visual += U'\n';
    }
    return true;
}

}  // namespace

bool CCharsetConverter::CInnerConverter::logicalToVisualBiDi(std::u32string_view logical,
                                                             std::u32string& visual, BaseDirection direction,
                                                             bool stopOnFailure) {
    visual.clear();
    for (std::u32string_view rest = logical; !rest.empty();) {
        const size_t lineFeed = rest.find(U'\n');
        const std::u32string_view line =
            lineFeed == std::u32string_view::npos ? rest : rest.substr(0, lineFeed + 1);
        if (!AppendVisualLine(line, ToParagraphType(direction), visual) && stopOnFailure) {
            visual.clear();
            return false;
        }
        rest.remove_prefix(line.size());
    }
    return logical.empty() || !visual.empty();
}

std::shared_ptr<CCharsetConverter> CCharsetConverter::GetSharedInstance() {
    static const auto instance = std::make_shared<CCharsetConverter>();
    return instance;
}

bool CCharsetConverter::Utf8ToWideDirect(std::string_view utf8, std::u16string& wide, bool stopOnInvalid) {
    return g_converters[kUtf8ToWide].Convert(utf8, wide, stopOnInvalid);
}

bool CCharsetConverter::WideToUtf8(std::u16string_view wide, std::string& utf8, bool stopOnInvalid) {
    return g_converters[kWideToUtf8].Convert(wide, utf8, stopOnInvalid);
}

bool CCharsetConverter::Utf8ToUtf32(std::string_view utf8, std::u32string& utf32, bool stopOnInvalid) {
    return g_converters[kUtf8ToUtf32].Convert(utf8, utf32, stopOnInvalid);
}

bool CCharsetConverter::Utf32ToWide(std::u32string_view utf32, std::u16string& wide, bool stopOnInvalid) {
    return g_converters[kUtf32ToWide].Convert(utf32, wide, stopOnInvalid);
}

bool CCharsetConverter::Utf8ToWide(std::string_view utf8, std::u16string& wide, bool rightToLeft,
                                   bool stopOnInvalid) {
    if (!rightToLeft) {
        return Utf8ToWideDirect(utf8, wide, stopOnInvalid);
    }
    wide.clear();
    std::u32string logical;
    std::u32string visual;
    return Utf8ToUtf32(utf8, logical, stopOnInvalid) &&
           CInnerConverter::logicalToVisualBiDi(logical, visual, BaseDirection::FirstStrongLetter,
                                                stopOnInvalid) &&
           Utf32ToWide(visual, wide, stopOnInvalid);
}

std::u16string CCharsetConverter::Utf8ToWideBiDi(std::string_view utf8) {
    std::u16string wide;
    Utf8ToWide(utf8, wide, true);
    return wide;
}

bool CCharsetConverter::Utf8ToUtf8(std::string_view utf8, std::string& valid) {
    return ConvertWith(kUtf8ToUtf8, utf8, valid);
}

bool CCharsetConverter::Utf8ToSystemCharset(std::string& text) {
    return ConvertWith(kUtf8ToSystemEntry, text, text);
}

bool CCharsetConverter::ConvertWith(int entry, std::string_view input, std::string& output) {
    if (entry < 0 || entry >= std::ssize(g_converters)) {
        output.clear();
        return false;
    }
    return g_converters[entry].Convert(input, output, false);
}

}  // namespace zantobase
