#include "metadata/qmdb/QmdbAnswers.h"

#include <gmock/gmock.h>

#include "metadata/CurrentLanguage.h"
#include "tests/support/MetadataServices.h"

using namespace testing;
using namespace testsupport;
using namespace qmdbUtils;

namespace {

class QmdbAnswers : public Test, protected MetadataServices {};

// The file name keeps the season 0, but the folder is that of the show's own file: the service files its
// specials there. A season's episodes go after those already listed.
TEST_F(QmdbAnswers, SeasonZeroIsAskedForInTheFolderOfTheShow) {
    SetCurrentLanguage("en");
    CQmdbSeasonInfo season;
    std::vector<CQmdbEpisodeInfo> episodes(1);
    episodes[0].title = "Earlier";
    CQmdbEpisodeInfo episode;

    EXPECT_TRUE(GetSeasonInfo("s208", 1, season, episodes));
    EXPECT_FALSE(GetSeasonInfo("s208", 0, season, episodes));
    EXPECT_FALSE(GetEpisodeInfo("s208", 0, 3, episode));

    std::vector<std::string> paths;
    std::ranges::transform(qmdb.Requests(), back_inserter(paths), &HttpRequest::path);
    EXPECT_THAT(paths, ElementsAre("/v1/tv/season/9/b/4/s208_1_en.json",  // MD5 of the file name: 9b4a...
                                   "/v1/tv/season/e/d/a/s208_0_en.json",  // MD5 of s208_en.json: eda7...
                                   "/v1/tv/episode/e/d/a/s208_0_3_en.json"));
    std::vector<std::string> titles;
    std::ranges::transform(episodes, back_inserter(titles), &CQmdbEpisodeInfo::title);
    EXPECT_THAT(titles, ElementsAre("Earlier", "Lamp 1", "Lamp 2"));
    EXPECT_EQ(season.title, "Season 1");
}

}  // namespace
