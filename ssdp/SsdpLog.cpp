#include "ssdp/SsdpLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/platform/Clock.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/utils/StringUtils.h"

namespace ssdp {
namespace {

using zantobase::StringUtils::Format;

constexpr int64_t kSizeLimit = 2 * 1024 * 1024;
constexpr size_t kBannerWidth = 74;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr const char* kLevelNames[] = {"DEBUG", "INFO",   "NOTICE", "WARNING",
                                       "ERROR", "SEVERE", "FATAL",  "NONE"};

std::mutex g_lock;
std::unique_ptr<platform::File> g_file;
std::atomic<int> g_threshold = 0;

std::string FormatStartLine() {
    const platform::LocalTime now = platform::GetLocalTime();
    return Format("============== %02d/%02d/%02d %02d:%02d:%02d, log service starting ==============\n",
                  now.month, now.day, now.year % 100, now.hour, now.minute, now.second);
}

std::string FormatMessage(const char* format, va_list args) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    for (const char* at = format; *at != '\0'; ++at) {
        if (*at != '%') {
            text << *at;
            continue;
        }
        switch (*++at) {
            case '\0':
                return text.str();
            case 'c':
                text << static_cast<char>(va_arg(args, int));
                break;
            case 'd':
            case 'i':
                text << va_arg(args, int);
                break;
            case 'u':
                text << va_arg(args, unsigned);
                break;
            case 'x':
                text << std::hex << va_arg(args, unsigned) << std::dec;
                break;
            case 'f':
                text << va_arg(args, double);
                break;
            case 's':
                text << zantobase::StringUtils::OrEmpty(va_arg(args, const char*));
                break;
        }
    }
    return text.str();
}

// Writes `bytes` to the open file. A FIFO or a terminal that took nothing for the longest a write waits would
// hold every later line as long: the file is closed instead, and lines are dropped until it is opened anew.
bool Deliver(const std::string& bytes) {
    if (g_file->WriteAll(bytes)) {
        return true;
    }
    if (platform::GetLastError() == platform::kErrorTimeout) {
        g_file.reset();
    }
    return false;
}

}  // namespace

bool OpenLogFile(const std::string& folder) {
    const std::lock_guard lock(g_lock);
    if (g_file) {
        return true;
    }
    g_file = platform::OpenFile(folder + "/ssdp.log", platform::OpenMode::Append);
    if (!g_file) {
        return false;
    }
    // Only the file that was opened is measured and cut: its name may lead elsewhere by now.
    const int64_t size = g_file->Size();
    const bool startsOver = size == 0 || (size > kSizeLimit && g_file->Truncate(0));
    const std::string startLine = FormatStartLine();
    if (!Deliver((startsOver ? kByteOrderMark : "") + std::string(kBannerWidth, '=') + "\n" + startLine) &&
        !g_file) {
        return false;
    }
    std::fputs(startLine.c_str(), stdout);
    return true;
}

void CloseLogFile() {
    const std::lock_guard lock(g_lock);
    g_file.reset();
}

void SetLogThreshold(int level) {
    g_threshold = level;
}

void WriteLog(LogLevel level, const char* format, ...) {
    const int number = static_cast<int>(level);
    const std::lock_guard lock(g_lock);
    if (!g_file || number < g_threshold) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    Deliver(FormatLogTime() + " " + kLevelNames[number] + "#" + message + "\n");
}

std::string FormatLogTime() {
    const platform::LocalTime now = platform::GetLocalTime();
    return Format("%d-%d-%d %d:%d:%d", now.year, now.month, now.day, now.hour, now.minute, now.second);
}

}  // namespace ssdp
