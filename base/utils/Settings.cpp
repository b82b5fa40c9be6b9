/*
 * Reads the configuration from the environment once and keeps it in g_state for the life of the
 * library. Get runs ReadAll on the first call and afterwards returns the same object; Reload fills
 * that object again in place. LogNotConfigured remembers which variables it has reported, under a
 * mutex of its own.
 */
#include "base/utils/Settings.h"

#include <mutex>
#include <set>

#include "base/platform/Process.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

constexpr const char* kDesktopBrowser =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/35.0.1916.114 "
    "Safari/537.36";

struct State {
    // Taken at load: the host may have named the library by a relative path and change its folder later.
    const std::string libraryFolder = platform::GetLibraryFolder();
    std::once_flag read;
    Settings settings;
    std::mutex reportedMutex;
    std::set<std::string> reported;
};

// Built ahead of every ordinary static, and so destroyed after them.
[[gnu::init_priority(102)]] State g_state;

/// A variable that is set but empty counts as not set.
std::string Read(const char* variable, const std::string& fallback = {}) {
    const std::string value = platform::GetEnvironmentValue(variable).value_or("");
    return value.empty() ? fallback : value;
}

std::string WithSlash(std::string url) {
    // Expects a non-empty URL, which the fallbacks of both callers ensure; an empty one would
    // become "/".
    return url.ends_with('/') ? url : url + '/';
}

std::vector<std::string> ReadList(const char* variable) {
    std::vector<std::string> values;
    StringUtils::Tokenize(Read(variable), values, ", \t");
    return values;
}

std::map<std::string, std::string> ReadRoots() {
    const std::string& folder = g_state.libraryFolder;
    std::map<std::string, std::string> roots{
        {"apphome", Read("CINEDEX_ROOT_APPHOME", folder.empty() ? "" : folder + "cinedex/")},
        {"profile", Read("CINEDEX_ROOT_PROFILE")},
        {"tmpfile", Read("CINEDEX_ROOT_TMPFILE")},
        {"desktop", Read("CINEDEX_ROOT_DESKTOP")},
    };
    // Roots without a path are removed, so the map has no empty entries. "apphome" goes only when
    // both its variable and the library folder are empty.
    std::erase_if(roots, [](const auto& root) { return root.second.empty(); });
    return roots;
}

void ReadAll() {
    g_state.settings = {
        .tmdbApiKeys = ReadList("CINEDEX_TMDB_API_KEYS"),
        .tmdbApiUrl = WithSlash(Read("CINEDEX_TMDB_API_URL", "https://api.themoviedb.org/")),
        .tmdbImageUrl = WithSlash(Read("CINEDEX_TMDB_IMAGE_URL", "https://image.tmdb.org/t/p/")),
        .qmdbUrl = Read("CINEDEX_QMDB_URL"),
        .qmdbDeviceAddress = Read("CINEDEX_QMDB_DEVICE_ADDRESS", "00-00-00-00-00-00"),
        .qmdbDeviceId = Read("CINEDEX_QMDB_DEVICE_ID", "00000000-0000-0000-0000-000000000000"),
        .discServiceUrl = Read("CINEDEX_DISC_SERVICE_URL"),
        .quickLookupUrl = Read("CINEDEX_QUICK_LOOKUP_URL"),
        .browserUserAgent = Read("CINEDEX_BROWSER_USER_AGENT", kDesktopBrowser),
        .accountHost = Read("CINEDEX_ACCOUNT_HOST"),
        .pushHost = Read("CINEDEX_PUSH_HOST"),
        .pushPassphraseBase64 = Read("CINEDEX_PUSH_PASSPHRASE_BASE64"),
        .smbGuestPassword = Read("CINEDEX_SMB_GUEST_PASSWORD"),
        .caFile = Read("CINEDEX_CA_FILE"),
        .roots = ReadRoots(),
    };
}

}  // namespace

const Settings& Settings::Get() {
    // Threads that arrive during the first read wait for it to finish, so none sees half-filled
    // settings.
    std::call_once(g_state.read, ReadAll);
    return g_state.settings;
}

void Settings::Reload() {
    // Uses up the once flag. Otherwise, if Reload came first, the next Get would read the
    // environment again and replace strings already in use.
    Get();
    ReadAll();
    g_state.reported.clear();
}

void LogNotConfigured(const char* service, const char* variable) {
    const std::lock_guard lock(g_state.reportedMutex);
    // The order of the tests matters: insert marks the variable as reported, so it may run only
    // when the line can be written. Its second member is true only for a variable not yet in the
    // set, so two services that share one variable produce a single line.
    if (QMSLog::IsEnabled(kLogNotice) && g_state.reported.insert(variable).second) {
        QMSLog::Log(kLogNotice, "%s is not configured: set %s to use it", service, variable);
    }
}

}  // namespace zantobase
