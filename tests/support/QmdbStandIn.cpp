/*
 * Serves a small fixed catalogue over HTTP in the folder layout of the metadata service. The
 * constructor turns each entry of kFiles into one route per language and adds search routes for
 * three of the folders, all behind the same check of token, client and version. File routes answer
 * with the stored JSON as it stands, while a search filters the table anew for each request. The
 * table is constant, so the handlers share it without a lock.
 */
#include "tests/support/QmdbStandIn.h"

#include "base/utils/DigestMD5.h"
#include "base/utils/StringUtils.h"

using namespace zantobase::StringUtils;

namespace testsupport {
namespace {

constexpr char kCredits[] = R"("credits":{
    "cast":[{"id":7,"name":"Mei Tarrow","character":"Pilot","order":0,
             "profile_path":"dmm/img.example/mei.jpg"}],
    "crew":[{"id":8,"name":"Jun Ferro","job":"Director"},{"id":9,"name":"Ola Brisk","job":"Writer"}]})";

// The number also goes into the name and the picture, so Episode(2) is "Lamp 2" with lamp2.jpg.
// The same text serves as an item of the season's list and as a file of its own, which keeps the
// two in agreement.
std::string Episode(int number) {
    return Format(R"({"season_number":1,"episode_number":%d,"name":"Lamp %d","air_date":"2013-01-04",
                      "overview":"A light goes out.","still_path":"dmm/img.example/lamp%d.jpg",%s})",
                  number, number, number, kCredits);
}

struct File {
    std::string folder;
    std::string stem;  ///< The name up to the language.
    std::string json;
    std::string title = {};  ///< Lower case; empty for what no search finds.
    std::string year = {};
};

const std::vector<File> kFiles = {
    {"movie", "m4417",
     Format(R"({"id":"m4417","title":"Copper Monsoon","original_title":"銅の雨","original_language":"ja",
                "release_date":"2008-06-13","overview":"It rains coins.","vote_average":6.5,"runtime":117,
                "poster_path":"dmm/img.example/monsoon.jpg",
                "backdrop_path":"dmm/img.example/monsoon-wide.jpg",
                "production_countries":[{"iso_3166_1":"JP","name":"Japan"}],
                "genres":[{"id":12,"name":"Adventure"}],%s})",
            kCredits),
     "copper monsoon", "2008"},
    {"av", "VE-042",
     R"({"id":"VE-042","title":"Velvet Evening","release_date":"2016-10-07","overview":"A slow night in.",
         "runtime":120,"poster_path":"dmm/img.example/velvet.jpg","backdrop_path":""})",
     "velvet evening", "2016"},
    {"tv", "s208",
     Format(
         R"({"id":"s208","name":"Lantern Street","first_air_date":"2012-04-09","vote_average":7.75,
                "overview":"Nine shops, one night.","poster_path":"dmm/img.example/street.jpg",
                "backdrop_path":"dmm/img.example/street-wide.jpg","origin_country":["CN"],
                "genres":[{"id":18,"name":"Drama"}],%s})",
         kCredits),
     "lantern street"},
    {"tv/season", "s208_1",
     R"({"season_number":1,"name":"Season 1","air_date":"2012-04-09","overview":"The shops open.",
         "still_path":"dmm/img.example/street1.jpg","poster_path":"dmm/img.example/unused.jpg",
         "episodes":[)" +
         Episode(1) + "," + Episode(2) + "]}"},
    {"tv/episode", "s208_1_1", Episode(1)},
    {"tv/episode", "s208_1_2", Episode(2)},
};

/// Lets `answer` through only for the library's own client.
HttpStandIn::Handler Guarded(const HttpStandIn::Handler& answer) {
    // The handler is captured by copy, because the route calls it long after the constructor's
    // temporary is gone.
    return [answer](const HttpRequest& request) {
        const bool known = request.Param("t") == QmdbStandIn::kToken && request.Param("c") == "ms" &&
                           request.Param("v") == "1.0.0";
        return known ? answer(request) : HttpAnswer::Status(403);
    };
}

HttpAnswer Search(const std::string& folder, const HttpRequest& request) {
    const auto has = [&](const char* name) { return request.params.contains(name); };
    // The parameters depend on the folder: tv needs `language` and must not have `y`, while the
    // others need both `l` and `y`.
    if (!has("q") || !(folder == "tv" ? has("language") && !has("y") : has("l") && has("y"))) {
        return HttpAnswer::Status(404);
    }
    const std::string query = Lowered(request.Param("q"));
    const std::string year = request.Param("y");
    std::vector<std::string> results;
    for (const File& file : kFiles) {
        // "{year}", a placeholder left unfilled, matches every year; otherwise "2008" finds m4417
        // and "2009" does not. The show has no year in the table, so it is found only as long as
        // Param gives an empty string for the absent `y`.
        if (file.folder == folder && file.title.find(query) != std::string::npos &&
            (year == "{year}" || year == file.year)) {
            results.push_back(file.json);
        }
    }
    return HttpAnswer::Ok(R"({"results":[)" + Join(results, ",") + "]}");
}

}  // namespace

std::string QmdbStandIn::FilePath(const std::string& folder, const std::string& stem,
                                  const std::string& language) {
    const std::string name = stem + "_" + language + ".json";
    zantobase::CDigestMD5 digest;
    digest.Append(name);
    // The digits become part of the path, so their letter case counts. If the digest of
    // "s208_1_en.json" began with 3FA, the file would be at /v1/tv/season/3/f/a/s208_1_en.json.
    const std::string hex = Lowered(digest.GetHexDigest());
    return Format("/v1/%s/%c/%c/%c/%s", folder.c_str(), hex.at(0), hex.at(1), hex.at(2), name.c_str());
}

QmdbStandIn::QmdbStandIn(const HttpStandInOptions& options) : HttpStandIn(options) {
    for (const std::string folder : {"movie", "av", "tv"}) {
        Route("GET", "/v1/" + folder + "/search",
              Guarded([folder](const HttpRequest& request) { return Search(folder, request); }));
    }
    for (const File& file : kFiles) {
        for (const char* language : {"en", "ja", "zh-CN"}) {
            // The reference stays valid because kFiles lives until the program ends. The language
            // changes only the path, not the answer.
            Route("GET", FilePath(file.folder, file.stem, language),
                  Guarded([&file](const HttpRequest&) { return HttpAnswer::Ok(file.json); }));
        }
    }
}

}  // namespace testsupport
