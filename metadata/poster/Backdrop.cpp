#include <optional>

#include "base/http/UrlForLog.h"
#include "base/http/WebRequest.h"
#include "base/utils/CharsetConverter.h"
#include "base/utils/JsonReader.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "base/utils/Url.h"
#include "base/utils/UrlUtils.h"
#include "metadata/poster/PosterUtils.h"
#include "metadata/tmdb/TmdbRequest.h"

using namespace zantobase;

namespace posterUtils {
namespace {

constexpr char kBackdropSize[] = "w1280";

std::optional<std::string> Get(CWebRequest& request, const std::string& url) {
    request.m_url = url;
    request.m_timeout = kTimeoutSeconds;
    std::string answer;
    if (!request.Get(answer)) {
        QMSLog::Log(kLogNotice, "post failed, url %s.", UrlForLog(url).c_str());
        return std::nullopt;
    }
    return answer;
}

/// The parsed answer; null when there is none.
CJsonValue Search(CWebRequest& request, const std::string& url, const char* serviceName) {
    const auto answer = Get(request, url);
    if (!answer) {
        return {};
    }
    // A proxy's error page quotes the URL, key and all.
    QMSLog::Log(kLogDebug, "%s result: %s.", serviceName, MaskQuerySecrets(*answer).c_str());
    return CJsonReader::Parse(*answer);
}

CJsonValue QuickLookup(const std::string& path, const std::string& title) {
    const std::string& service = Settings::Get().quickLookupUrl;
    if (service.empty()) {
        LogNotConfigured("The quick lookup service", "CINEDEX_QUICK_LOOKUP_URL");
        return {};
    }
    CWebRequest request;
    return Search(request, service + path + "?name=" + CURL::Encode(title), "zanto");
}

std::string TmdbUrl(const std::string& path) {
    const Settings& settings = Settings::Get();
    return settings.tmdbApiUrl + path + "?api_key=" + settings.tmdbApiKeys.front();
}

std::string SearchBackdropTmdb(const std::string& path, const std::string& title, const std::string& year) {
    if (!tmdbUtils::IsConfigured()) {
        return "";
    }
    CWebRequest request;
    const auto configuration = Get(request, TmdbUrl("3/configuration"));
    if (!configuration) {
        return "";
    }
    const std::string imageBase = CJsonReader::Parse(*configuration)["images"]["base_url"].AsString();

    std::string url = TmdbUrl(path) + "&query=" + CURL::Encode(title) + "&language=en";
    if (!year.empty()) {
        url += "&year=" + CURL::Encode(year);
    }
    const std::string backdrop = Search(request, url, "tmdb")["results"][0]["backdrop_path"].AsString();
    return backdrop.empty() ? "" : imageBase + kBackdropSize + backdrop;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

}  // namespace

std::string SearchMovieBackdropZanto(const std::string& title) {
    const CJsonValue answer = QuickLookup("/2.0/movie/lucky", title);
    const bool found = answer["qmcode"].AsInteger() == 0 && !answer["dbid"].AsString().empty();
    return found ? answer["backdrop_path"].AsString() : "";
}

std::string SearchTvBackdropZanto(const std::string& title) {
    const CJsonValue answer = QuickLookup("/2.0/tv/search", title);
    return (answer.IsArray() ? answer[0] : answer)["backdrop_path"].AsString();
}

std::string SearchMovieBackdropTmdb(const std::string& title, const std::string& year) {
    return SearchBackdropTmdb("3/search/movie", title, year);
}

std::string SearchTvBackdropTmdb(const std::string& title, const std::string& year) {
    return SearchBackdropTmdb("3/search/tv", title, year);
}

std::string DownloadPoster(const std::string& url, const std::string& folder) {
    if (url.empty() || folder.empty()) {
        return "";
    }
    std::string path = folder;
    UrlUtils::AddSlashAtEnd(path);
    path += UrlUtils::GetFileName(url);
    CCharsetConverter::Utf8ToSystemCharset(path);
    QMSLog::Log(kLogNotice, "Image url %s, local file %s.", UrlForLog(url).c_str(), path.c_str());

    CWebRequest request;
    request.m_url = url;
    request.m_filePath = path;
    request.m_timeout = kTimeoutSeconds;
    // The name is a remote server's choice. It is judged as converted, since that may drop bytes.
    if (!IsPlainFileName(UrlUtils::GetFileName(path)) || !request.DownloadFile()) {
        QMSLog::Log(kLogNotice, "Download file %s failed!", path.c_str());
        return "";
    }
    return path;
}

}  // namespace posterUtils
