#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace zantobase {

enum LogLevel : int {
    kLogDebug,
    kLogInfo,
    kLogNotice,
    kLogWarning,
    kLogError,
    kLogSevere,
    kLogFatal,
};

/// The one log of the process. Any thread may call these; the log outlives every other static object.
namespace QMSLog {

enum class FileMode {
    Single = 1,  ///< "<name>.log", emptied at opening once it has grown past 2 MiB
    Daily = 2,   ///< "<yyyymmdd>-<name>.log"; the default
};

/// Writes one line. Dropped while no file is open or `level` is below the threshold; a line that repeats
/// the one before is only counted, unless it is an error. Levels -1000 to -994 stand for 0 to 6.
/// The thread's last error is left as it was.
[[gnu::format(printf, 2, 3)]] void Log(int level, const char* format, ...);

/// Whether `Log` would write a line of this level: a cheap test ahead of arguments that are costly to build.
bool IsEnabled(int level);

/// Logs, as an error, the compact JSON object {"model":...,"msg":...,"multi":{details}}.
void LogErrorRecord(const char* model, const char* message,
                    std::initializer_list<std::pair<const char*, std::string>> details);

/// Chooses the layout for the `Init` that opens the file.
void SetFileMode(FileMode mode);

/// Opens the log in `folder` (a path or an "smb://" URL) unless one is open already.
/// True when a file is open afterwards. A log of which a FIFO or a terminal takes nothing for 5 s is closed,
/// and the lines after it dropped, so that the library goes on without waiting; the next `Init` opens it
/// anew.
bool Init(const char* folder, const char* name);

/// Lowers the threshold from info to debug.
void EnableDebugLevel();

/// Closes the file and goes back to the state at load. For tests: the library keeps its log until unload.
void Close();

/// The path of the open file; empty when there is none.
std::string GetFilePath();

}  // namespace QMSLog

/// An "smb://" URL as a UNC path; any other text unchanged.
std::string SmbUrlToUncPath(std::string path);

}  // namespace zantobase
