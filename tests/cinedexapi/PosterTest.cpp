// GetPosterByName, as a host sees it.

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "api/ICinedexAPI.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/PosterStandIns.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"

using namespace testsupport;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

class PosterBeforeInit : public testing::Test, protected MetadataServices {
protected:
    DiscServiceStandIn discService;
    QuickLookupStandIn quickLookup;
    const ScopedSettings posterSettings{{"CINEDEX_DISC_SERVICE_URL", discService.Url()},
                                        {"CINEDEX_QUICK_LOOKUP_URL", quickLookup.Url()}};
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
};

class Poster : public PosterBeforeInit {
protected:
    Poster() {
        std::filesystem::create_directory(workFolder);
        api.Init(workFolder.c_str(), nullptr, nullptr, "", "");
    }
    ~Poster() override { api.Uninit(); }

    const std::string workFolder = Here("work");
};

TEST_F(PosterBeforeInit, NothingIsDownloadedWithoutAWorkFolder) {
    // Where an empty folder with a separator added would put the image.
    const std::filesystem::path inRoot = "/quick-comet.jpg";
    ASSERT_FALSE(std::filesystem::exists(inRoot));
    EXPECT_STREQ(api.GetPosterByName("Marmalade Comet", nullptr, nullptr), nullptr);
    api.Init("", nullptr, nullptr, "", "");
    EXPECT_STREQ(api.GetPosterByName("Marmalade Comet", nullptr, nullptr), nullptr);
    EXPECT_FALSE(std::filesystem::remove(inRoot)) << "downloaded into the root";
    // Found both times, and fetched neither time.
    EXPECT_THAT(quickLookup.Targets(), ElementsAre(HasSubstr("/movie/lucky"), HasSubstr("/movie/lucky")));

    const std::string workFolder = Here("work");
    std::filesystem::create_directory(workFolder);
    api.Init(workFolder.c_str(), nullptr, nullptr, "", "");
    EXPECT_STREQ(api.GetPosterByName("Marmalade Comet", nullptr, nullptr),
                 (workFolder + "/quick-comet.jpg").c_str());
    EXPECT_EQ(quickLookup.Targets().back(), "/images/quick-comet.jpg");
    api.Uninit();
}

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
    const char* poster = nullptr;
    std::string path;
    for (const auto& c : cases) {
        path = workFolder + "/" + c.file;
        poster = api.GetPosterByName(c.name, c.discId, nullptr);
        EXPECT_STREQ(poster, path.c_str());
        EXPECT_EQ(ReadFile(path), c.image);
    }
    // The disc holds a show: no film search may have been asked about it.
    const auto filmSearchForTheShow = AllOf(HasSubstr("movie"), HasSubstr("Harbour"));
    EXPECT_THAT(quickLookup.Targets(), Not(Contains(filmSearchForTheShow)));
    EXPECT_THAT(tmdb.Targets(), Not(Contains(filmSearchForTheShow)));

    const auto requestCount = [&] {
        return discService.Requests().size() + quickLookup.Requests().size() + tmdb.Requests().size();
    };
    const size_t requests = requestCount();
    EXPECT_STREQ(api.GetPosterByName(nullptr, DiscServiceStandIn::kFilmDiscId, nullptr), nullptr);
    EXPECT_STREQ(poster, path.c_str()) << "the last answer stays";
    EXPECT_EQ(requestCount(), requests);
}

TEST_F(Poster, NullAndNoFileForAnUnknownTitleOrAFailedDownload) {
    EXPECT_STREQ(api.GetPosterByName("Nobody Made This", nullptr, nullptr), nullptr);

    tmdb.Route("GET", "/t/p/*", HttpAnswer::BreakOff());
    EXPECT_STREQ(api.GetPosterByName("The Paper Lighthouse", nullptr, nullptr), nullptr);
    EXPECT_THAT(tmdb.Targets(), Contains(testing::EndsWith("lighthouse-wide.jpg")));
    EXPECT_TRUE(std::filesystem::is_empty(workFolder));
}

TEST_F(Poster, NullAtOnceWhereAFifoHasTheImagesName) {
    const std::string image = workFolder + "/lighthouse-wide.jpg";
    EXPECT_EQ(
        SaveOntoAFifo(
            image, [&] { return api.GetPosterByName("The Paper Lighthouse", nullptr, nullptr) != nullptr; }),
        false);
    EXPECT_EQ(std::filesystem::status(image).type(), std::filesystem::file_type::fifo);
}

TEST_F(Poster, ALinkThatTakesTheImagesNameWhileItComesLeadsOnlyToItsOwnersFiles) {
    REQUIRE_ROOT("a link of another user's");
    std::filesystem::permissions(workFolder, std::filesystem::perms{0777});
    WriteFile("root's.jpg", "root's");
    const std::string image = workFolder + "/lighthouse-wide.jpg";
    // The image is on its way, into a draft, when another user makes its name a link to root's file.
    // The link is made here and given away, rather than by a child of another user: a fork while other
    // threads run could leave the child waiting for a lock forever.
    const std::string target = Here("root's.jpg");
    tmdb.Route("GET", "/t/p/*", [&](const HttpRequest&) {
        const bool linked = ::symlink(target.c_str(), image.c_str()) == 0;
        if (linked) {
            GiveToNobody(image);
        }
        return linked ? HttpAnswer::Ok(TmdbStandIn::kImage, "image/jpeg") : HttpAnswer::Status(500);
    });
    EXPECT_STREQ(api.GetPosterByName("The Paper Lighthouse", nullptr, nullptr), nullptr);
    EXPECT_EQ(ReadFile("root's.jpg"), "root's");
    EXPECT_TRUE(std::filesystem::is_symlink(image));
}

TEST_F(Poster, AnotherUsersFileWhoseSecondNameTakesTheImagesNameWhileItComesKeepsItsContent) {
    REQUIRE_ROOT("files of another user's");
    std::filesystem::permissions(workFolder, std::filesystem::perms{0777});
    // Nobody's private file, with a second name in the work folder, which anyone may write.
    const std::string diary = Here("nobody's/diary");
    WriteFile(diary, "nobody's");
    GiveToNobody(diary);
    GiveToNobody(Here("nobody's"));
    std::filesystem::permissions(diary, std::filesystem::perms{0600});
    std::filesystem::permissions(Here("nobody's"), std::filesystem::perms{0700});
    std::filesystem::create_hard_link(diary, workFolder + "/second");
    const std::string image = workFolder + "/lighthouse-wide.jpg";
    // While the image comes, another user moves the second name to the image's name, as it may in a folder
    // that it writes. The name is moved here rather than by a child of another user's, for the reason above.
    tmdb.Route("GET", "/t/p/*", [&](const HttpRequest&) {
        const bool moved = std::rename((workFolder + "/second").c_str(), image.c_str()) == 0;
        return moved ? HttpAnswer::Ok(TmdbStandIn::kImage, "image/jpeg") : HttpAnswer::Status(500);
    });
    EXPECT_STREQ(api.GetPosterByName("The Paper Lighthouse", nullptr, nullptr), image.c_str());
    EXPECT_EQ(ReadFile(image), TmdbStandIn::kImage);
    EXPECT_EQ(ReadFile(diary), "nobody's");
    EXPECT_EQ(std::filesystem::hard_link_count(diary), 1U);
    // The image carries what nobody's file did, its owner and mode among them.
    struct stat status {};
    ASSERT_EQ(::stat(image.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534U);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
}

}  // namespace
