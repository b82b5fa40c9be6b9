#pragma once

#include <map>
#include <string>
#include <vector>

namespace zantobase {

/// What the host configures through the `CINEDEX_*` environment variables (listed in the README).
/// An empty address or key list means that the service is not configured.
struct Settings {
    std::vector<std::string> tmdbApiKeys;
    std::string tmdbApiUrl;    ///< ends in "/"
    std::string tmdbImageUrl;  ///< ends in "/"
    std::string qmdbUrl;
    std::string qmdbDeviceAddress;
    std::string qmdbDeviceId;
    std::string discServiceUrl;
    std::string quickLookupUrl;
    std::string browserUserAgent;
    std::string accountHost;
    std::string pushHost;
    std::string pushPassphraseBase64;
    std::string smbGuestPassword;
    std::string caFile;  ///< empty: the system's store
    std::map<std::string, std::string>
        roots;  ///< "special://" root name to path; only the roots that are set

    /// The settings, read from the environment by the first call. Any thread; valid until unload.
    static const Settings& Get();

    /// Reads the environment again. For tests: no other thread may be using the settings.
    static void Reload();
};

/// Tells the log that `service` is off until `variable` is set. The line is written once per variable, at
/// the first call that finds a log open.
void LogNotConfigured(const char* service, const char* variable);

}  // namespace zantobase
