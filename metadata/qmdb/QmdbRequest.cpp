#include "metadata/qmdb/QmdbRequest.h"

#include "base/utils/DigestMD5.h"
#include "base/utils/Settings.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"
#include "metadata/AnswerFields.h"
#include "metadata/CurrentLanguage.h"
#include "metadata/tmdb/TmdbRequest.h"

using namespace zantobase;

namespace qmdbUtils {
namespace {

constexpr char kClientName[] = "ms";
constexpr char kClientVersion[] = "1.0.0";

/// A value that comes from the host or from an answer is encoded, so that it cannot add a query key, a
/// folder or another placeholder.
enum class Origin { Ours, Outside };

struct Placeholder {
    const char* name;
    std::string QmdbRequest::*field;
    Origin origin;
};

constexpr Placeholder kPlaceholders[] = {
    {"sub_dir", &QmdbRequest::sub_dir, Origin::Ours},
    {"movie_id", &QmdbRequest::movie_id, Origin::Outside},
    {"language", &QmdbRequest::language, Origin::Ours},
    {"client", &QmdbRequest::client, Origin::Ours},
    {"version", &QmdbRequest::version, Origin::Ours},
    {"token", &QmdbRequest::token, Origin::Ours},
    {"collection_id", &QmdbRequest::collection_id, Origin::Outside},
    {"query", &QmdbRequest::query, Origin::Outside},
    {"year", &QmdbRequest::year, Origin::Outside},
    {"tv_id", &QmdbRequest::tv_id, Origin::Outside},
    {"season_number", &QmdbRequest::season_number, Origin::Outside},
    {"episode_number", &QmdbRequest::episode_number, Origin::Outside},
    {"av_id", &QmdbRequest::av_id, Origin::Outside},
};

std::string LowerMd5Hex(const std::string& text) {
    return StringUtils::Lowered(Md5Hex(text));
}

}  // namespace

const std::map<std::string, std::string>& GetUrlTemplates() {
    static const std::string identity = "t={token}&c={client}&v={version}";
    static const std::string file = "_{language}.json?" + identity;
    static const std::map<std::string, std::string> templates = {
        {"movie_info", "/movie/{sub_dir}/{movie_id}" + file},
        {"movie_images", "/movie/images/{sub_dir}/{movie_id}" + file},
        {"collection_info", "/collection/{sub_dir}/{collection_id}" + file},
        {"search_movies", "/movie/search?l={language}&q={query}&y={year}&" + identity},
        {"tv_info", "/tv/{sub_dir}/{tv_id}" + file},
        {"tv_images", "/tv/images/{sub_dir}/{tv_id}" + file},
        {"season_info", "/tv/season/{sub_dir}/{tv_id}_{season_number}" + file},
        {"season_images", "/tv/season/images/{sub_dir}/{tv_id}_{season_number}" + file},
        {"episode_info", "/tv/episode/{sub_dir}/{tv_id}_{season_number}_{episode_number}" + file},
        {"episode_images", "/tv/episode/images/{sub_dir}/{tv_id}_{season_number}_{episode_number}" + file},
        {"search_tv", "/tv/search?language={language}&q={query}&" + identity},
        {"av_info", "/av/{sub_dir}/{av_id}" + file},
        {"search_av", "/av/search?l={language}&q={query}&y={year}&" + identity},
    };
    return templates;
}

std::vector<std::string> GetParamNames() {
    std::vector<std::string> names;
    for (const Placeholder& placeholder : kPlaceholders) {
        names.emplace_back(placeholder.name);
    }
    return names;
}

std::map<std::string, std::string> GetParamValues(const QmdbRequest& request) {
    std::map<std::string, std::string> values;
    for (const Placeholder& placeholder : kPlaceholders) {
        if (const std::string& value = request.*placeholder.field; !value.empty()) {
            values[placeholder.name] = value;
        }
    }
    return values;
}

std::string BuildUrl(const std::string& kind, const std::map<std::string, std::string>& values) {
    std::string url = Settings::Get().qmdbUrl;
    if (const auto found = GetUrlTemplates().find(kind); found != GetUrlTemplates().end()) {
        url += found->second;
    }
    for (const Placeholder& placeholder : kPlaceholders) {
        if (const auto found = values.find(placeholder.name); found != values.end()) {
            const auto& [name, value] = *found;
            StringUtils::Replace(url, "{" + name + "}",
                                 placeholder.origin == Origin::Outside ? CURL::Encode(value) : value);
        }
    }
    return url;
}

std::string Md5Hex(const std::string& text) {
    CDigestMD5 digest;
    digest.Append(text);
    return digest.GetHexDigest();
}

std::string GetSubDir(const std::string& id, int season, int episode) {
    // The service files season 0 in the folder of the show itself.
    std::string name = id + "_";
    if (season > 0 && episode >= 0) {
        name += std::to_string(season) + "_";
    }
    if (season > 0 && episode > 0) {
        name += std::to_string(episode) + "_";
    }
    const std::string digest = LowerMd5Hex(name + GetLanguageCode() + ".json");
    const auto digit = [&](size_t index) { return StringUtils::Mid(digest, index, 1); };
    return digit(0) + "/" + digit(1) + "/" + digit(2);
}

std::string GetToken() {
    const std::string device = LowerMd5Hex(Settings::Get().qmdbDeviceAddress);
    return device + LowerMd5Hex(device + Settings::Get().qmdbDeviceId);
}

std::string GetLanguageCode() {
    const std::string language = GetCurrentLanguage();
    if (language == "zh") {
        return "zh-CN";
    }
    return language == "en" || language == "ja" ? language : "";
}

QmdbRequest MakeRequest() {
    return {
        .language = GetLanguageCode(), .client = kClientName, .version = kClientVersion, .token = GetToken()};
}

bool GetInfo(CJsonValue& value, const std::string& kind, const QmdbRequest& request) {
    if (Settings::Get().qmdbUrl.empty()) {
        LogNotConfigured("the metadata service", "CINEDEX_QMDB_URL");
        return false;
    }
    std::string body;
    return tmdbUtils::GetHtml(BuildUrl(kind, GetParamValues(request)), body) &&
           answerUtils::ParseObject(body, value);
}

std::string FixImageUrl(std::string path) {
    StringUtils::Replace(path, "dmm/", "http://");
    return path;
}

}  // namespace qmdbUtils
