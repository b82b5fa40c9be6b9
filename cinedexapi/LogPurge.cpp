#include "cinedexapi/LogPurge.h"

#include <algorithm>
#include <chrono>

#include "base/filesystem/Directory.h"
#include "base/filesystem/FileOperation.h"
#include "base/filesystem/HDFile.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/utils/DateTime.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

using namespace zantobase;

namespace {

constexpr size_t kDateLength = 8;
/// Picks the names that hold "log" after their first letter.
constexpr char kLogMask[] = ".*.log";
/// The same for the local disk, which is walked without a mask.
constexpr std::string_view kLogMark = "log";
constexpr std::string_view kUncPrefix = R"(\\)";

bool IsCompactDate(const std::string& text) {
    if (!std::all_of(text.begin(), text.end(), StringUtils::IsDigit)) {
        return false;
    }
    const int number = ConvertStringToInt(text);
    return CDateTime::Invalid().SetDateTime(number / 10000, number / 100 % 100, number % 100, 0, 0, 0);
}

bool IsDatedUpTo(const std::string& name, const std::string& lastDate) {
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash < kDateLength) {
        return false;
    }
    const std::string date = name.substr(dash - kDateLength, kDateLength);
    return IsCompactDate(date) && date <= lastDate;
}

/// Whether the entry is the open log or a folder above it. The log may have been opened under another
/// spelling of its folder, so this goes by the name alone, at the price of sparing a namesake.
bool HoldsOpenLog(const std::string& name) {
    std::vector<std::string> names;
    StringUtils::Tokenize(QMSLog::GetFilePath(), names, "/\\");
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void PurgeOldLogs(const std::string& logDir) {
    const std::string yesterday = (CDateTime() - std::chrono::days(1)).GetAsCompactDate();
    const auto isOld = [&](const std::string& name) {
        return IsDatedUpTo(name, yesterday) && !HoldsOpenLog(name);
    };
    const CURL url(logDir);
    const std::string localPath = zantofs::CHDFile::IsLocal(url) ? zantofs::CHDFile::GetLocalPath(url) : "";
    // A UNC path names a share's folder, which goes the way of every share.
    if (!localPath.empty() && !localPath.starts_with(kUncPrefix)) {
        // Others may write the log folder: it is held from the start, and no link in it is followed.
        const auto isOldLog = [&](const std::string& name) {
            return !name.starts_with('.') && name.find(kLogMark, 1) != std::string::npos && isOld(name);
        };
        switch (platform::RemoveChosenEntries(localPath, isOldLog)) {
            case platform::ChosenRemoval::Whole:
                break;
            case platform::ChosenRemoval::Spared:
                // Another program of the machine may keep its logs here under its own user.
                QMSLog::Log(kLogInfo, "PurgeOldLogs: left the old logs in %s that hold other users' entries",
                            url.GetRedacted().c_str());
                break;
            case platform::ChosenRemoval::Failed:
                QMSLog::Log(kLogWarning, "PurgeOldLogs: not every old log in %s could be removed, error %d",
                            url.GetRedacted().c_str(), platform::GetLastError());
                break;
        }
        return;
    }
    CFileItemArray entries;
    zantofs::CDirectory::GetDirectory(logDir, entries, {.mask = kLogMask, .depth = 1});
    for (const CFileItemPtr& entry : entries.GetItems()) {
        if (isOld(entry->m_label)) {
            zantofs::CFileOperation::RemoveAll(entry->m_path);
        }
    }
}
