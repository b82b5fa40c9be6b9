#include "metadata/qmdb/QmdbRequest.h"

#include <gmock/gmock.h>

#include "metadata/CurrentLanguage.h"
#include "tests/support/ScopedSettings.h"

using namespace qmdbUtils;

namespace {

TEST(QmdbRequest, OnlyThreeLanguagesHaveACode) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-CN"}, {"en", "en"}, {"ja", "ja"}, {"ZH", ""}, {"zh-CN", ""}, {"fr", ""}, {"", ""}};
    for (const auto& [language, code] : cases) {
        SetCurrentLanguage(language);
        EXPECT_EQ(GetLanguageCode(), code) << language;
    }
}

TEST(QmdbRequest, FolderComesFromTheDigestOfTheFileName) {
    SetCurrentLanguage("en");
    EXPECT_EQ(GetSubDir("550", 0, 0), "3/b/2");  // 550_en.json
    EXPECT_EQ(GetSubDir("550", 2, 0), "3/8/8");  // 550_2_en.json
    EXPECT_EQ(GetSubDir("550", 2, 5), "5/8/3");  // 550_2_5_en.json
    EXPECT_EQ(GetSubDir("550", 0, 5), "3/b/2");
    EXPECT_EQ(GetSubDir("550", 2, -1), "3/b/2");
    SetCurrentLanguage("fr");
    EXPECT_EQ(GetSubDir("550", 0, 0), "c/4/3");  // 550_.json
}

TEST(QmdbRequest, UrlEncodesOutsideValuesAndKeepsEmptyPlaceholders) {
    const testsupport::ScopedSettings settings{{"CINEDEX_QMDB_URL", "http://meta.example/v1"}};
    const auto values = GetParamValues({.sub_dir = "a/b/c",
                                        .movie_id = "../x?",
                                        .client = "ms",
                                        .version = "1.0.0",
                                        .token = "secret",
                                        .query = "a b&c={year}{token}"});

    EXPECT_EQ(BuildUrl("search_movies", values),
              "http://meta.example/v1/movie/search?l={language}&q=a%20b%26c%3d%7byear%7d%7btoken%7d&y={year}"
              "&t=secret&c=ms&v=1.0.0");
    EXPECT_EQ(BuildUrl("movie_images", values),
              "http://meta.example/v1/movie/images/a/b/c/..%2fx%3f_{language}.json?t=secret&c=ms&v=1.0.0");
    EXPECT_EQ(BuildUrl("Movie_info", values), "http://meta.example/v1");
}

TEST(QmdbRequest, EveryPlaceholderOfEveryKindHasAName) {
    std::map<std::string, std::string> values;
    for (const std::string& name : GetParamNames()) {
        values[name] = "x";
    }
    for (const auto& [kind, path] : GetUrlTemplates()) {
        EXPECT_THAT(BuildUrl(kind, values), testing::Not(testing::HasSubstr("{"))) << path;
    }
}

}  // namespace
