#include "base/dllloader/emu/EmuOutput.h"

#include <string>

#include "base/dllloader/emu/EmuCommon.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace emu {

using namespace zantobase;

namespace {

constexpr size_t kMaxText = 2047;

template <typename Result, typename Console, typename Emulated, typename Real>
Result OnOutput(const char* name, Result refusal, FILE* stream, Console console, Emulated emulated,
                Real real) {
    if (const auto file = CEmuFileTable::Get().Find(stream)) {
        return emulated(*file);
    }
    switch (KindOf(stream)) {
        case StreamKind::Console:
            return console();
        case StreamKind::Other:
            return real();
        default:
            return Refuse(name, refusal);
    }
}

/// Gives the text's length.
int LogPrinted(int level, const std::string& text) {
    QMSLog::Log(level, "  msg: %s", text.c_str());
    return static_cast<int>(text.size());
}

void LogPut(const std::string& text) {
    if (!text.empty() && text.front() != '\0') {
        LogPrinted(kLogDebug, text.back() == '\n' ? text + '\n' : text);
    }
}

void LogDataLost(const char* name) {
    QMSLog::Log(kLogWarning, "%s: Data lost due to undersized buffer", name);
}

void ShowToDebugger(const std::string& text) {
    platform::WriteToDebugger(text + '\n');
}

std::string WithCrLf(std::string_view text) {
    std::string converted;
    char previous = '\0';
    for (const char character : text) {
        if (converted.size() == kMaxText) {
            LogDataLost("dll_fprintf");
            break;
        }
        if (character == '\n' && previous != '\r' && kMaxText - converted.size() >= 3) {
            converted += '\r';
        }
        converted += character;
        previous = character;
    }
    return converted;
}

/// What a formatted text keeps of its characters.
std::string CutPrinted(std::string text) {
    if (text.size() > kMaxText) {
        LogDataLost("dll_vfprintf");
        text.resize(kMaxText);
    }
    return text;
}

/// Writes a printed text into an emulated file as a text-mode stream does; gives the length written, or -1.
int WritePrinted(CEmuFile& file, std::string_view text) {
    const std::string converted = WithCrLf(text);
    const auto length = static_cast<int>(converted.size());
    return file.Write(converted.data(), converted.size()) == length ? length : -1;
}

}  // namespace

size_t dll_fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    constexpr char kName[] = "dll_fwrite";
    const auto total = TotalSize(size, count);
    if (!total) {
        return Refuse(kName, 0);
    }
    const auto log = [&] {
        QMSLog::Log(kLogDebug, "%.*s", static_cast<int>(std::min<size_t>(*total, INT32_MAX)),
                    static_cast<const char*>(bytes));
        return count;
    };
    const auto write = [&](CEmuFile& file) -> size_t {
        const int64_t written = file.Write(bytes, *total);
        if (written < 0) {
            LogFailure(kName);
        }
        return written > 0 ? static_cast<size_t>(written) / size : 0;
    };
    return OnOutput(kName, size_t{0}, stream, log, write,
                    [&] { return std::fwrite(bytes, size, count, stream); });
}

int dll_fputc(int character, FILE* stream) {
    constexpr char kName[] = "dll_fputc";
    const auto byte = static_cast<unsigned char>(character);
    const auto log = [&] {
        LogPut(std::string(1, static_cast<char>(byte)));
        return byte;
    };
    const auto write = [&](CEmuFile& file) { return file.Write(&byte, 1) == 1 ? byte : Refuse(kName, EOF); };
    return OnOutput(kName, EOF, stream, log, write, [&] { return std::fputc(character, stream); });
}

int dll_fputs(const char* text, FILE* stream) {
    constexpr char kName[] = "dll_fputs";
    // Compilers turn fprintf(stream, "%s", text) into this call, so the file gets what fprintf would write.
    if (const auto file = CEmuFileTable::Get().Find(stream)) {
        return WritePrinted(*file, CutPrinted(text)) >= 0 ? 0 : Refuse(kName, EOF);
    }
    const StreamKind kind = KindOf(stream);
    if (kind == StreamKind::Console) {
        LogPut(text);
        return 0;
    }
    if (kind == StreamKind::Other) {
        return std::fputs(text, stream);
    }
    ShowToDebugger(text);
    return Refuse(kName, EOF);
}

int dll_fprintf(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = dll_vfprintf(stream, format, arguments);
    va_end(arguments);
    return length;
}

int dll_vfprintf(FILE* stream, const char* format, va_list arguments) {
    constexpr char kName[] = "dll_vfprintf";
    const auto file = CEmuFileTable::Get().Find(stream);
    const StreamKind kind = KindOf(stream);
    if (!file && kind == StreamKind::Other) {
        return std::vfprintf(stream, format, arguments);
    }
    const std::string text = CutPrinted(StringUtils::FormatV(format, arguments));
    if (file) {
        const int length = WritePrinted(*file, text);
        return length >= 0 ? length : Refuse(kName, -1);
    }
    if (kind == StreamKind::Console) {
        return LogPrinted(kLogInfo, text);
    }
    ShowToDebugger(text);
    return Refuse(kName, static_cast<int>(text.size()));
}

int dll_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = StringUtils::FormatV(format, arguments);
    va_end(arguments);
    return LogPrinted(kLogDebug, text.substr(0, kMaxText));
}

int dll_vprintf(const char* format, va_list arguments) {
    return LogPrinted(kLogDebug, StringUtils::FormatV(format, arguments));
}

int dll_puts(const char* text) {
    LogPut(text);
    return *text != '\0' ? 0 : EOF;
}

int dll_putchar(int character) {
    return dll_fputc(character, stdout);
}

void dll_perror(const char* text) {
    if (text != nullptr) {
        QMSLog::Log(kLogWarning, "perror: %s", text);
    }
}

}  // namespace emu
