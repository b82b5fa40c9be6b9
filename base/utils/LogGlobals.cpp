/*
 * Keeps one log file and decides for each line whether it is written, counted as a repeat or
 * dropped. Init opens the file in the chosen layout; Write then checks the level, moves to a new
 * file when the day changes, folds repeats and passes the bytes to Deliver. The lock is recursive
 * because opening a single file calls Write while Init holds it. The open flag and the threshold
 * are atomic, so IsEnabled works without the lock.
 */
#include "base/utils/LogGlobals.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/platform/LastError.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantobase::QMSLog {
namespace {

using StringUtils::Format;

constexpr std::array kLevelNames{"debug",  "info",  "notice", "warning", "error",
                                 "severe", "fatal", "none",   "zantome"};
constexpr int64_t kSingleFileLimit = int64_t{2} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kContinuationIndent = 44;
constexpr size_t kBannerWidth = 74;
/// What a machine shows until its clock is set.
constexpr std::string_view kUnsetDate = "19700101";

std::string DateOf(const platform::LocalTime& time) {
    return Format("%d%02d%02d", time.year, time.month, time.day);
}

std::string Prefix(const platform::LocalTime& time, int level) {
    // Levels below 0 are shown as "debug" and those above 8 as "zantome", so the index stays
    // inside the table.
    const char* name = kLevelNames[std::clamp<int>(level, 0, kLevelNames.size() - 1)];
    return Format("%02d:%02d:%02d %7s: ", time.hour, time.minute, time.second, name);
}

}  // namespace

void CLogGlobals::SetFileMode(FileMode mode) {
    const CScopedLock lock(m_lock);
    if (!m_open) {
        m_fileMode = mode;
    }
}

bool CLogGlobals::Init(const std::string& folder, const std::string& name) {
    const CScopedLock lock(m_lock);
    if (m_open) {
        return true;
    }
    m_folder = folder;
    UrlUtils::AddSlashAtEnd(m_folder);
    m_name = name;
    if (m_fileMode == FileMode::Single) {
        OpenSingle();
    } else {
        OpenDaily(DateOf(m_clock()));
    }
    // The flag is read again here because writing the byte order mark or the banner can itself
    // close the log.
    return m_open;
}

void CLogGlobals::OpenSingle() {
    // If this fails, the log is not open and Write drops the two banner lines.
    OpenFile(SmbUrlToUncPath(m_folder + m_name + ".log"));
    const platform::LocalTime now = m_clock();
    Write(kLogInfo, std::string(kBannerWidth, '='));
    Write(kLogInfo, Format("============== %d-%02d-%02d, %02d:%02d, log service starting ==============",
                           now.year, now.month, now.day, now.hour, now.minute));
}

void CLogGlobals::OpenDaily(const std::string& date) {
    m_date = date;
    OpenFile(DailyPath(date));
}

void CLogGlobals::ChangeDay(const std::string& date) {
    m_file.reset();
    if (m_date == kUnsetDate) {
        // This must come before OpenDaily, which overwrites m_path. Lines logged before the clock
        // was set thus move to the file named after the real date.
        platform::RenameFile(m_path, DailyPath(date));
    }
    OpenDaily(date);
}

void CLogGlobals::OpenFile(const std::string& path) {
    m_file = platform::OpenFile(path, platform::OpenMode::Append);
    m_open = m_file != nullptr;
    m_path = m_open ? path : "";
    if (!m_open) {
        return;
    }
    // The size is that of the file that was opened, and only that file is cut: its name may lead elsewhere
    // by now.
    const int64_t size = m_file->Size();
    // A file of exactly 2097152 bytes is kept, and one byte more empties it. Daily files are not
    // cut.
    const bool tooLarge = m_fileMode == FileMode::Single && size > kSingleFileLimit;
    // The mark belongs only at the very start, so a file that already has content, or that could
    // not be cut, is appended to without it.
    if (size == 0 || (tooLarge && m_file->Truncate(0))) {
        Deliver(kByteOrderMark);
    }
}

void CLogGlobals::Deliver(std::string_view bytes) {
    // A FIFO or a terminal that took nothing for the longest a write waits would hold every later line as
    // long: the log is closed instead, and its lines dropped until the next Init() opens it anew.
    if (!m_file->WriteAll(bytes) && platform::GetLastError() == platform::kErrorTimeout) {
        m_open = false;
        m_file.reset();
        m_path.clear();
    }
}

std::string CLogGlobals::DailyPath(const std::string& date) const {
    return SmbUrlToUncPath(m_folder + date + "-" + m_name + ".log");
}

void CLogGlobals::EnableDebugLevel() {
    // exchange returns the old threshold, so when several threads call this only the first logs
    // the change.
    if (m_minimumLevel.exchange(kLogDebug) != kLogDebug) {
        Write(kLogInfo, Format("log level changed to %d", kLogDebug));
    }
}

void CLogGlobals::Write(int level, std::string text) {
    const CScopedLock lock(m_lock);
    const platform::LocalTime now = m_clock();
    if (IsEnabled(level) && m_fileMode == FileMode::Daily && DateOf(now) != m_date) {
        ChangeDay(DateOf(now));
    }
    // Tested again because ChangeDay may have failed to open the new file, and Deliver needs
    // m_file to be set.
    if (!IsEnabled(level)) {
        return;
    }
    if (level == m_lastLevel && level != kLogError && text == m_lastLine) {
        ++m_repeatCount;
        return;
    }

    std::string lines;
    if (m_repeatCount > 0) {
        // A line sent four times is written once and counted three times; the count goes out ahead
        // of the next different line, with that line's time and the repeated line's level.
        lines = Prefix(now, m_lastLevel) + Format("previous line repeats %d times.\r\n", m_repeatCount);
        m_repeatCount = 0;
    }
    // Kept before the trimming and indenting below, since the next call compares its text in raw
    // form.
    m_lastLine = text;
    m_lastLevel = level;
    if (!StringUtils::TrimRight(text, " \n\r").empty()) {
        StringUtils::Replace(text, "\n", "\r\n" + std::string(kContinuationIndent, ' '));
        lines += Prefix(now, level) + text + "\r\n";
    }
    Deliver(lines);
}

std::string CLogGlobals::GetFilePath() {
    const CScopedLock lock(m_lock);
    return m_path;
}

void CLogGlobals::Close() {
    const CScopedLock lock(m_lock);
    m_open = false;
    m_file.reset();
    m_path.clear();
    m_minimumLevel = kLogInfo;
    m_fileMode = FileMode::Daily;
    // No enabled line has level -1, so the first line after the next Init is not taken for a
    // repeat.
    m_lastLevel = -1;
    m_repeatCount = 0;
}

}  // namespace zantobase::QMSLog
