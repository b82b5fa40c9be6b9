/*
 * Answers the film and show API from tables compiled into the program. MakeDocuments renders the
 * details and credits of each title, season and episode once, keyed by request path, and the map
 * does not change afterwards. Answer then checks the key, handles the configuration and the
 * searches, and looks up everything else in that map. Searches are rendered per request from the
 * same tables, so a result and the details agree. Pictures have a route of their own, without key
 * or delay.
 */
#include "tests/support/TmdbStandIn.h"

#include <algorithm>
#include <regex>
#include <span>
#include <thread>

#include "base/utils/StringUtils.h"

using namespace zantobase::StringUtils;

namespace testsupport {
namespace {

// The two strings are JSON members without braces or outer commas, which Summary and MakeDocuments
// add. Neither may be empty, or a stray comma would break the document.
struct Title {
    int id;
    const char* name;
    const char* date;
    const char* summary;  ///< Further members of both a search result and the details.
    const char* details;  ///< Members of the details alone.
};

// The first two films share a name, so only the year tells them apart. The second also has a null
// poster and lacks members that the first one has.
constexpr Title kFilms[] = {
    {101, "The Paper Lighthouse", "2011-03-18",
     R"("original_title":"Le Phare de papier","original_language":"fr","vote_average":7.5,"vote_count":812,
        "overview":"A keeper folds a new lighthouse after every storm.",
        "poster_path":"/lighthouse.jpg","backdrop_path":"/lighthouse-wide.jpg")",
     R"("runtime":104,"genres":[{"id":18,"name":"Drama"},{"id":14,"name":"Fantasy"}],
        "belongs_to_collection":{"id":900},"releases":{"countries":[
        {"iso_3166_1":"FR","certification":"U","release_date":"2011-03-18","primary":false},
        {"iso_3166_1":"US","certification":"PG","release_date":"","primary":true}]})"},
    {102, "The Paper Lighthouse", "1974-11-02", R"("overview":"The first telling.","poster_path":null)",
     R"("runtime":88,"belongs_to_collection":null)"},
    {103, "Marmalade Comet", "2019-07-05",
     R"("original_title":"Marmalade Comet","vote_average":6.25,"overview":"Breakfast falls from the sky.",
        "poster_path":"/comet.jpg","backdrop_path":"/comet-wide.jpg")",
     R"("runtime":91,"genres":[{"id":35,"name":"Comedy"}])"},
};

constexpr Title kShows[] = {
    {201, "Tinsel Harbour", "2015-09-21",
     R"("original_name":"Tinsel Harbour","vote_average":8.25,"origin_country":["GB","IE"],
        "overview":"A fishing town lives on decorations.",
        "poster_path":"/harbour.jpg","backdrop_path":"/harbour-wide.jpg")",
     R"("last_air_date":"2016-12-24","genres":[{"id":35,"name":"Comedy"}])"},
    {202, "Quiet Ferry", "2020-01-06",
     R"("overview":"One crossing, told twelve times.","backdrop_path":"/ferry.jpg")", R"("genres":[])"},
};

/// Films and shows have the same things under different names.
struct Kind {
    // Used both as the path segment and as the last part of the search path.
    const char* folder;
    const char* nameKey;
    const char* dateKey;
    std::span<const Title> titles;
};
constexpr Kind kKinds[] = {{"movie", "title", "release_date", kFilms},
                           {"tv", "name", "first_air_date", kShows}};

struct Season {
    int show;
    int number;
    int firstEpisode;
    int lastEpisode;
};
// The episode range includes both ends: show 201 has specials 0 and 1 and episodes 1 to 3, show
// 202 has episodes 1 to 12.
constexpr Season kSeasons[] = {{201, 0, 0, 1}, {201, 1, 1, 3}, {202, 1, 1, 12}};

// Leaves out the braces so that MakeDocuments can add the details to the same object, while Search
// closes it as it is.
std::string Summary(const Kind& kind, const Title& title) {
    return Format(R"("id":%d,"%s":"%s","%s":"%s",%s)", title.id, kind.nameKey, title.name, kind.dateKey,
                  title.date, title.summary);
}

/// Of the crew, the library keeps the one whose job is spelt exactly "Director".
constexpr char kCreditsForm[] = R"({
    "cast":[{"id":1,"name":"Ada Quill","character":"%s","order":0,"profile_path":"/quill.jpg"},
            {"id":2,"name":"Bo Lindqvarn","character":"Postman","order":1,"profile_path":null}],
    "crew":[{"id":3,"name":"Wren Inkwell","job":"Writer"},
            {"id":4,"name":"Cy Marrow","job":"Director","profile_path":"/marrow.jpg"},
            {"id":5,"name":"Dot Lowe","job":"director"}]})";
constexpr char kSeasonForm[] = R"({"season_number":%d,"name":"%s","air_date":"2015-09-21",
    "overview":"Boats come in.","poster_path":"/season.jpg","episodes":[%s]})";
// Takes the season's number once and then the episode's three times, for its number, name and
// picture.
constexpr char kEpisodeForm[] = R"({"season_number":%d,"episode_number":%d,"name":"Tide %d",
    "air_date":"2016-02-01","overview":"The water rises.","still_path":"/tide%d.jpg"})";

// `role` becomes the character of the first cast member, which shows where an answer came from:
// "Keeper" for a title, "Regular" for a season, "Guest 2" for episode 2.
std::string Credits(const std::string& role) {
    return Format(kCreditsForm, role.c_str());
}

// Adds the season, its episodes and the credits of each. For season 1 of show 201 these are
// /3/tv/201/season/1 and /3/tv/201/season/1/episode/1 to 3, each also with "/credits". The season
// embeds the same episode texts that are served singly.
void AddSeason(const Season& season, std::map<std::string, std::string>& documents) {
    const std::string path = Format("/3/tv/%d/season/%d", season.show, season.number);
    std::vector<std::string> episodes;
    for (int number = season.firstEpisode; number <= season.lastEpisode; ++number) {
        episodes.push_back(Format(kEpisodeForm, season.number, number, number, number));
        const std::string episodePath = Format("%s/episode/%d", path.c_str(), number);
        documents[episodePath] = episodes.back();
        documents[episodePath + "/credits"] = Credits(Format("Guest %d", number));
    }
    // The table has only seasons 0 and 1, so a further number would need a name here too.
    const char* const name = season.number == 0 ? "Specials" : "Season 1";
    documents[path] = Format(kSeasonForm, season.number, name, Join(episodes, ",").c_str());
    documents[path + "/credits"] = Credits("Regular");
}

std::map<std::string, std::string> MakeDocuments() {
    std::map<std::string, std::string> documents;
    for (const Kind& kind : kKinds) {
        for (const Title& title : kind.titles) {
            const std::string path = Format("/3/%s/%d", kind.folder, title.id);
            documents[path] = "{" + Summary(kind, title) + "," + title.details + "}";
            documents[path + "/credits"] = Credits("Keeper");
        }
    }
    for (const Season& season : kSeasons) {
        AddSeason(season, documents);
    }
    return documents;
}

HttpAnswer Search(const Kind& kind, const HttpRequest& request) {
    static const std::vector<std::string> known = {"api_key", "append_to_response", "language", "query",
                                                   "year"};
    const auto isKnown = [](const auto& param) { return std::ranges::count(known, param.first) != 0; };
    // An unknown parameter is refused rather than ignored, so a misspelt one shows up as 404. Only
    // `language` has to be there; a request without a query gets an empty list.
    if (!std::ranges::all_of(request.params, isKnown) || !request.params.contains("language")) {
        return HttpAnswer::Status(404);
    }
    const std::string query = Lowered(request.Param("query"));
    std::vector<std::string> results;
    for (const Title& title : kind.titles) {
        // The test for an empty query is needed because an empty string is found in every name.
        // The year is compared as a prefix of the date: "paper" with 1974 finds film 102 alone,
        // and an empty year lets all dates pass.
        if (!query.empty() && Lowered(title.name).find(query) != std::string::npos &&
            std::string_view(title.date).starts_with(request.Param("year"))) {
            results.push_back("{" + Summary(kind, title) + "}");
        }
    }
    return HttpAnswer::Ok(R"({"page":1,"results":[)" + Join(results, ",") + "]}");
}

// Accepts three widths and a plain .jpg name, and sends the same bytes for each.
// /t/p/w500/comet.jpg gets the picture, /t/p/w300/comet.jpg gets 404.
HttpAnswer Image(const HttpRequest& request) {
    static const std::regex form(R"(/t/p/(w185|w500|w1280)/[\w-]+\.jpg)");
    return std::regex_match(request.path, form) ? HttpAnswer::Ok(TmdbStandIn::kImage, "image/jpeg")
                                                : HttpAnswer::Status(404);
}

}  // namespace

TmdbStandIn::TmdbStandIn(const HttpStandInOptions& options)
    : HttpStandIn(options), m_documents(MakeDocuments()) {
    // The routes are added once m_documents is complete, since Answer reads it from the handler.
    Route("GET", "/3/*", [this](const HttpRequest& request) { return Answer(request); });
    Route("GET", "/t/p/*", Image);
}

HttpAnswer TmdbStandIn::Answer(const HttpRequest& request) const {
    // The delay comes before the checks, so refusals are as slow as answers. It is loaded for each
    // request, so a change takes effect from the next one on.
    std::this_thread::sleep_for(m_latency.load());
    // Checked before the path, so a wrong key gets 401 even where nothing exists.
    if (const std::string key = request.Param("api_key"); key != kApiKey && key != kOtherApiKey) {
        return HttpAnswer::Status(401, R"({"status_message":"Invalid API key"})");
    }
    if (request.path == "/3/configuration") {
        return HttpAnswer::Ok(R"({"images":{"base_url":")" + ImageUrl() + R"("}})");
    }
    for (const Kind& kind : kKinds) {
        if (request.path == Format("/3/search/%s", kind.folder)) {
            return Search(kind, request);
        }
    }
    const auto document = m_documents.find(request.path);
    // The key has been checked above, so three parameters mean the key, `language` and
    // `append_to_response` and nothing more. This holds for seasons, episodes and credits as well
    // as for titles.
    const bool wellFormed = request.params.size() == 3 && request.params.contains("language") &&
                            request.Param("append_to_response") == "releases";
    return wellFormed && document != m_documents.end() ? HttpAnswer::Ok(document->second)
                                                       : HttpAnswer::Status(404);
}

}  // namespace testsupport
