#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform/Clock.h"
#include "base/platform/Files.h"
#include "base/utils/LockSection.h"
#include "base/utils/Log.h"

namespace zantobase::QMSLog {

/// The state of a log and the rules of its file. The functions of Log.h work on the process's one instance.
class CLogGlobals {
public:
    using Clock = std::function<platform::LocalTime()>;

    explicit CLogGlobals(Clock clock = platform::GetLocalTime) : m_clock(std::move(clock)) {}

    void SetFileMode(FileMode mode);
    bool Init(const std::string& folder, const std::string& name);
    void EnableDebugLevel();
    bool IsEnabled(int level) const { return m_open && level >= m_minimumLevel; }
    void Write(int level, std::string text);
    std::string GetFilePath();
    void Close();

private:
    void OpenSingle();
    void OpenDaily(const std::string& date);
    void ChangeDay(const std::string& date);
    void OpenFile(const std::string& path);
    void Deliver(std::string_view bytes);
    std::string DailyPath(const std::string& date) const;

    const Clock m_clock;
    std::atomic<bool> m_open = false;
    std::atomic<int> m_minimumLevel = kLogInfo;

    CLockSection m_lock;  ///< guards everything below
    std::unique_ptr<platform::File> m_file;
    FileMode m_fileMode = FileMode::Daily;
    std::string m_folder;  ///< ends in a separator
    std::string m_name;
    std::string m_path;
    std::string m_date;
    std::string m_lastLine;
    int m_lastLevel = -1;
    int m_repeatCount = 0;
};

/// The process's instance. It is built ahead of every other static object and destroyed after them.
CLogGlobals& GetGlobals();

}  // namespace zantobase::QMSLog
