#pragma once

#include <string>

/// The log of the discovery engines: one file for the process, apart from the library's main log.
/// Any thread may call any function.
namespace ssdp {

enum class LogLevel { Debug, Info, Notice, Warning, Error, Severe, Fatal, None };

/// Opens "ssdp.log" in `folder` until the library unloads, and writes a banner, whose start line
/// also goes to the standard output. A file of more than 2 MiB is started anew. True also when a
/// file is open already, wherever it lies. A file of which a FIFO or a terminal takes nothing for 5 s is
/// closed, and later lines dropped, until it is opened again.
bool OpenLogFile(const std::string& folder);

/// For tests: the library keeps the file until unload.
void CloseLogFile();

/// Lines below this level are dropped; 0 at first.
void SetLogThreshold(int level);

/// Writes one line, unbuffered, if the file is open. The format knows %c, %d, %i, %u, %x, %f (as
/// printf's %g) and %s, without flags or widths; any other character after a "%" is dropped with it.
[[gnu::format(printf, 2, 3)]] void WriteLog(LogLevel level, const char* format, ...);

/// The local time without leading zeros: "2021-7-5 9:3:7".
std::string FormatLogTime();

}  // namespace ssdp

/// WriteLog() for the operations of CSsdpImpl, whose lines begin with the operation's name.
#define SSDP_LOG(level, format, ...)                                          \
    ::ssdp::WriteLog(::ssdp::LogLevel::level, "ssdp::CSsdpImpl::%s: " format, \
                     __func__ __VA_OPT__(, ) __VA_ARGS__)
