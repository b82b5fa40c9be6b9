/*
 * Turns paths and parameters into TMDB URLs, downloads them and parses the bodies as JSON.
 * GetInfo() is the way in for API calls: it checks that a key is configured, has MakeUrl() join
 * version, path, key and parameters, and passes the URL to GetHtml(). MakePath() and MakeParams()
 * prepare its arguments beforehand, while MakeImageUrl() only builds text and sends nothing. No
 * state is kept here: keys and base addresses are read from Settings at each call.
 */
#include "metadata/tmdb/TmdbRequest.h"

#include <chrono>
#include <thread>

#include "base/http/CurlFile.h"
#include "base/http/UrlForLog.h"
#include "base/utils/ElapsedTime.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"
#include "metadata/AnswerFields.h"
#include "metadata/CurrentLanguage.h"

using namespace zantobase;

namespace tmdbUtils {
namespace {

constexpr char kApiVersion[] = "3";
constexpr int kMaxTries = 5;
constexpr int kConnectTimeoutSeconds = 10;
constexpr std::chrono::milliseconds kRetryPause{2000};
constexpr int kCurlHttpReturnedError = 22;
constexpr int kTooManyRequests = 429;

const char* ImageSize(const std::string& kind) {
    if (kind == "poster" || kind == "logo") {
        return "w500";
    }
    if (kind == "backdrop") {
        return "w1280";
    }
    return kind == "profile" ? "w185" : "";
}

}  // namespace

bool IsConfigured() {
    const Settings& settings = Settings::Get();
    if (settings.tmdbApiKeys.empty()) {
        LogNotConfigured("TMDB", "CINEDEX_TMDB_API_KEYS");
        return false;
    }
    return true;
}

std::string GetLanguage() {
    return GetCurrentLanguage();
}

Params MakeParams(const std::string& query, const std::string& year) {
    // Values stay unencoded here, since MakeUrl() encodes them; doing it in both places would
    // escape the percent signs again.
    Params params{{"append_to_response", "releases"}, {"language", GetLanguage()}};
    if (!query.empty()) {
        params["query"] = query;
    }
    if (!year.empty()) {
        params["year"] = year;
    }
    return params;
}

std::string ReplacePlaceholders(std::string text, const Params& values) {
    for (const auto& [placeholder, value] : values) {
        StringUtils::Replace(text, placeholder, value);
    }
    return text;
}

std::string MakePath(int id, const std::string& pathTemplate, int season, int episode) {
    // 0 is a real number here: season 0 holds a show's specials.
    Params values{{"{id}", std::to_string(id)}};
    // Season 0 of show 5 gives "/tv/5/season/0/credits"; with -1 the placeholder would stay in the
    // path.
    if (season >= 0) {
        values["{season_number}"] = std::to_string(season);
    }
    if (episode >= 0) {
        values["{episode_number}"] = std::to_string(episode);
    }
    return ReplacePlaceholders(pathTemplate, values);
}

std::string PickApiKey() {
    const std::vector<std::string>& keys = Settings::Get().tmdbApiKeys;
    // The empty check also keeps the modulo from dividing by zero. With 3 keys, 10 elapsed
    // milliseconds pick index 1.
    return keys.empty() ? "" : keys[GetElapsedMillis() % keys.size()];
}

std::string GetApiKey() {
    return PickApiKey();
}

std::string MakeUrl(const std::string& path, const Params& params) {
    // The key opens the query string, so every parameter can follow with "&". Names are appended
    // unencoded and must therefore be URL-safe already.
    std::string url = Settings::Get().tmdbApiUrl + kApiVersion + path + "?api_key=" + GetApiKey();
    for (const auto& [name, value] : params) {
        url += "&" + name + "=" + CURL::Encode(value);
    }
    return url;
}

bool GetHtml(const std::string& url, std::string& body) {
    zantofs::CCurlFile transfer;
    transfer.SetConnectTimeout(kConnectTimeoutSeconds);
    for (int tries = 1; !transfer.Fetch(url, "", body); ++tries) {
        const bool rateLimited = transfer.GetLastCurlCode() == kCurlHttpReturnedError &&
                                 transfer.GetLastResponseCode() == kTooManyRequests;
        // Only a 429 is worth waiting for. The fifth failure returns without a pause, so the waits
        // add at most 4 x 2 = 8 seconds. Each retry sends the same URL, and thus the same key.
        if (!rateLimited || tries == kMaxTries) {
            return false;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
    return !body.empty();
}

bool GetInfo(CJsonValue& value, const std::string& path, const Params& params) {
    if (!IsConfigured()) {
        return false;
    }
    const std::string url = MakeUrl(path, params);
    std::string body;
    // The result can be ignored, because a failed download leaves the body empty and that does not
    // parse as an object.
    GetHtml(url, body);
    if (QMSLog::IsEnabled(kLogNotice)) {
        // A proxy's error page quotes the URL, key and all.
        QMSLog::Log(kLogNotice, "strHtml:%s", MaskQuerySecrets(body).c_str());
    }
    if (answerUtils::ParseObject(body, value)) {
        return true;
    }
    QMSLog::Log(kLogWarning, "tmdbUtils::GetInfo: strUrl[%s] strHtml is %s", UrlForLog(url).c_str(),
                body.empty() ? "empty" : "not a JSON object");
    return false;
}

std::string MakeImageUrl(const std::string& path, const std::string& kind) {
    if (path.empty() || path.find("http://") != std::string::npos ||
        path.find("https://") != std::string::npos) {
        return path;
    }
    // The parts are joined without a separator: a poster "/a.jpg" adds "w500/a.jpg" to the base
    // address.
    return Settings::Get().tmdbImageUrl + ImageSize(kind) + path;
}

}  // namespace tmdbUtils
