// GetPosterByName, as a host sees it.

#include <gmock/gmock.h>

#include <filesystem>

#include "api/ICinedexAPI.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/PosterStandIns.h"

using namespace testsupport;

namespace {

class Poster : public testing::Test, protected MetadataServices {
protected:
    Poster() {
        std::filesystem::create_directory(workFolder);
        api.Init(workFolder.c_str(), nullptr, nullptr, "", "");
    }
    ~Poster() override { api.Uninit(); }

    const std::string workFolder = Here("work");
    DiscServiceStandIn discService;
    QuickLookupStandIn quickLookup;
    const ScopedSettings posterSettings{{"CINEDEX_DISC_SERVICE_URL", discService.Url()},
                                        {"CINEDEX_QUICK_LOOKUP_URL", quickLookup.Url()}};
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
};

TEST_F(Poster, ComesFromTheQuickLookupOrElseFromTmdb) {
    const struct {
        const char* name;
        const char* discId;
        const char* file;
        const char* image;
    } cases[] = {
        {"Marmalade Comet", nullptr, "quick-comet.jpg", QuickLookupStandIn::kImage},
        {"The.Paper.Lighthouse.2011.1080p.mkv", nullptr, "lighthouse-wide.jpg", TmdbStandIn::kImage},
        {"DISC_1", DiscServiceStandIn::kShowDiscId, "harbour-wide.jpg", TmdbStandIn::kImage},
    };
    for (const auto& c : cases) {
        const std::string path = workFolder + "/" + c.file;
        EXPECT_STREQ(api.GetPosterByName(c.name, c.discId, nullptr), path.c_str());
        EXPECT_EQ(ReadFile(path), c.image);
    }
}

TEST_F(Poster, NullAndNoFileForAnUnknownTitleOrAFailedDownload) {
    EXPECT_STREQ(api.GetPosterByName("Nobody Made This", nullptr, nullptr), nullptr);

    tmdb.Route("GET", "/t/p/*", HttpAnswer::BreakOff());
    EXPECT_STREQ(api.GetPosterByName("The Paper Lighthouse", nullptr, nullptr), nullptr);
    EXPECT_THAT(tmdb.Targets(), testing::Contains(testing::EndsWith("lighthouse-wide.jpg")));
    EXPECT_TRUE(std::filesystem::is_empty(workFolder));
}

}  // namespace
