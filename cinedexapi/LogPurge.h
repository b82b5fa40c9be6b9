#pragma once

#include <string>

/// Deletes the files and folders directly in `logDir` that have "log" in their name and, in front of its last
/// "-", a date "YYYYMMDD" of yesterday or earlier. The open log is spared. Failures are only logged.
void PurgeOldLogs(const std::string& logDir);
