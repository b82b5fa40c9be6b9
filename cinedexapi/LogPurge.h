#pragma once

#include <string>

/// Deletes the files and folders directly in `logDir` that have "log" in their name and, in front of its last
/// "-", a date "YYYYMMDD" of yesterday or earlier. The open log is spared. Failures are only logged.
/// A local `logDir`, which other users may write, is held from the start of the purge, no link in it is
/// followed (a link is removed itself), and what is mounted in it is left.
void PurgeOldLogs(const std::string& logDir);
