/*
 * Passes the free logging functions on to one CLogGlobals object, which holds the file and the
 * lock. Log tests the level, formats the text before that lock is taken, and restores the caller's
 * error codes at the end.
 */
#include "base/utils/Log.h"

#include <algorithm>
#include <cerrno>

#include "base/platform/LastError.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/LogGlobals.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace QMSLog {
namespace {

// Lower priorities are built earlier and destroyed later, and GCC reserves those up to 100, so
// other static objects can log from their constructors and destructors.
[[gnu::init_priority(101)]] CLogGlobals g_globals;

// For example, -996 becomes 4, an error, while -1 stays -1 and falls below the lowest threshold.
int PlainLevel(int level) {
    constexpr int kLevelOffset = 1000;
    return level < -1 ? level + kLevelOffset : level;
}

}  // namespace

CLogGlobals& GetGlobals() {
    return g_globals;
}

void Log(int level, const char* format, ...) {
    if (!IsEnabled(level)) {
        return;
    }
    // Callers log a failure first and report its cause afterwards.
    const int lastError = platform::GetLastError();
    const int lastErrno = errno;
    va_list args;
    va_start(args, format);
    std::string text = StringUtils::FormatV(format, args);
    va_end(args);
    GetGlobals().Write(PlainLevel(level), std::move(text));
    platform::SetLastError(lastError);
    errno = lastErrno;
}

bool IsEnabled(int level) {
    return GetGlobals().IsEnabled(PlainLevel(level));
}

void LogErrorRecord(const char* model, const char* message,
                    std::initializer_list<std::pair<const char*, std::string>> details) {
    CJsonValue record;
    record["model"] = model;
    record["msg"] = message;
    record["multi"] = TypeObject;
    for (const auto& [name, text] : details) {
        record["multi"][name] = text;
    }
    // The JSON is an argument and not the format, so percent signs in it are written as they are.
    Log(kLogError, "%s", CJsonWriter::Write(record, /*compact=*/true).c_str());
}

void SetFileMode(FileMode mode) {
    GetGlobals().SetFileMode(mode);
}

bool Init(const char* folder, const char* name) {
    return GetGlobals().Init(folder, name);
}

void EnableDebugLevel() {
    GetGlobals().EnableDebugLevel();
}

void Close() {
    GetGlobals().Close();
}

std::string GetFilePath() {
    return GetGlobals().GetFilePath();
}

}  // namespace QMSLog

std::string SmbUrlToUncPath(std::string path) {
    constexpr std::string_view kScheme = "smb://";
    if (StringUtils::StartsWithNoCase(path, kScheme)) {
        path.replace(0, kScheme.size(), "//");
        std::replace(path.begin(), path.end(), '/', '\\');
    }
    return path;
}

}  // namespace zantobase
