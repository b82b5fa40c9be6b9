// The four NFO operations, as a host sees them.

#include <gmock/gmock.h>

#include <clocale>
#include <filesystem>

#include "api/ICinedexAPI.h"
#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/StringUtils.h"
#include "tests/support/CarryingFile.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SmallDisk.h"

using namespace testsupport;
using namespace zantobase;

namespace {

// One save operation with the request it gets and the check its file has to pass, so that the
// tests can run the same steps over the whole table. Save splices record into the request as it
// stands, so it has to be a valid list of JSON members without outer braces.
struct Operation {
    bool (ICinedexAPI::*save)(const char*);
    const char* record;  ///< the members beside "path"
    const char* check;   ///< an XPath expression that is true for the file
};

// Some tests pick the first two entries by index, so new ones belong at the end. The film entry
// sends tvInfo, which SaveMovieNfo does not read: the save still succeeds and leaves a title
// element without text. The comparison with '' needs that element, as in XPath a missing one
// equals nothing.
constexpr Operation kOperations[] = {
    {&ICinedexAPI::SaveMovieNfo, R"("tvInfo":{"title":"T"})", "/movie/title = ''"},
    {&ICinedexAPI::SaveAvNfo, R"("avInfo":{"title":"T"})", "/av/title = 'T'"},
    {&ICinedexAPI::SaveTvNfo, R"("tvInfo":{"title":"T"},"episodes":[{"episode":4}])",
     "/tvshow[title = 'T']/episodes/episodenumber = 4"},
    {&ICinedexAPI::SaveEpisodeNfo, R"("episodeInfo":{"iSeason":2})", "/episodedetails/season = 2"},
};

// For the AV entry and a.mkv the request is {"path":"a.mkv","avInfo":{"title":"T"}}. The path goes
// in without JSON escaping, so it must hold no quote or backslash.
bool Save(ICinedexAPI& api, const Operation& operation, const std::string& path) {
    return (api.*operation.save)(
        StringUtils::Format(R"({"path":"%s",%s})", path.c_str(), operation.record).c_str());
}

TEST(Nfo, ScrapedFilmIsSavedBesideAFileOrInsideADisc) {
    // In the C locale nothing tells the process that names are UTF-8, and the Cyrillic folder
    // below has to work all the same.
    ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    const MetadataServices services;
    const LoadedLibrary library;
    CJsonValue request = CJsonReader::Parse(
        library.Cinedex().ScrapeMovieByName(R"({"params":{"name":"The Paper Lighthouse","year":"2011"}})"));
    std::string expected = ReadFile(SourcePath("tests/cinedexapi/expected/lighthouse.nfo"));
    StringUtils::Replace(expected, "IMG/", services.tmdb.ImageUrl());

    const struct {
        const char *file, *media, *nfo;
    } cases[] = {{"Lighthouse.2011.mkv", "Lighthouse.2011.mkv", "Lighthouse.2011.nfo"},
                 {"dvd/VIDEO_TS/VIDEO_TS.IFO", "dvd", "dvd/VIDEO_TS/VIDEO_TS.nfo"},
                 {"bluray/BDMV/index.bdmv", "bluray/", "bluray/BDMV/index.nfo"}};
    for (const std::string& folder : {Here("films/"), Here("Фильмы é 电影/")}) {
        // The host names media, while file is what has to exist for it. A disc is named by its
        // folder, with or without the closing slash, and its NFO goes next to the index file
        // inside it and takes that file's name.
        for (const auto& [file, media, nfo] : cases) {
            WriteFile(folder + file);
            request["path"] = folder + media;
            EXPECT_TRUE(library.Cinedex().SaveMovieNfo(CJsonWriter::Write(request, true).c_str()));
            EXPECT_EQ(ReadFile(folder + nfo), expected) << folder + nfo;
        }
    }
}

TEST(Nfo, ADiscInAFolderThatCanBeEnteredButNotListedGetsItsNfoInside) {
    REQUIRE_ROOT("a save as another user");
    const LoadedLibrary library;
    WriteFile("Film/VIDEO_TS/VIDEO_TS.IFO");
    // Root may list any folder, so an ordinary user has to try. The user may write beside the disc too, where
    // its NFO would go if it were taken for a file.
    for (const auto& [folder, mode] : {std::pair{".", 0777}, {"Film", 0711}, {"Film/VIDEO_TS", 0777}}) {
        // With 0711 others may pass through Film but not read its entries, so the disc shows
        // itself only to a lookup by name.
        std::filesystem::permissions(folder, std::filesystem::perms(mode));
    }
    EXPECT_TRUE(RunAsNobody([&] { return Save(library.Cinedex(), kOperations[0], Here("Film")); }));
    EXPECT_EQ(RunCommand({"xmllint", "--xpath", kOperations[0].check, "Film/VIDEO_TS/VIDEO_TS.nfo"}).output,
              "true\n");
    EXPECT_FALSE(std::filesystem::exists("Film.nfo"));
}

TEST(Nfo, EachOperationWritesItsOwnMemberAndABareNameStaysInTheCurrentFolder) {
    const LoadedLibrary library;
    for (const Operation& operation : kOperations) {
        // Each round overwrites the same a.nfo. The checks name different root elements, so a file
        // left by the round before cannot pass for this one's.
        EXPECT_TRUE(Save(library.Cinedex(), operation, "a.mkv"));
        EXPECT_EQ(RunCommand({"xmllint", "--xpath", operation.check, "a.nfo"}).output, "true\n")
            << operation.check;
    }
}

TEST(Nfo, FalseWhenNothingWasWritten) {
    const LoadedLibrary library;
    SmallDisk readOnly;
    readOnly.MakeReadOnly();
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.check);
        // The cast gives the null the type of the two texts; a plain nullptr would leave the list
        // without one common element type.
        for (const char* json : {"{}", "not JSON", static_cast<const char*>(nullptr)}) {
            EXPECT_FALSE((library.Cinedex().*operation.save)(json));
        }
        EXPECT_FALSE(Save(library.Cinedex(), operation, "missing/a.mkv"));
        EXPECT_FALSE(Save(library.Cinedex(), operation, readOnly / "a.mkv"));
    }
    // This also proves that no save created the folder "missing" on its way.
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST(Nfo, FalseAtOnceWhereAFifoHasTheNfosName) {
    const LoadedLibrary library;
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.check);
        // The fifo of the round before is still there, as the last check demands. In the first
        // round there is nothing to remove, which is no error.
        std::filesystem::remove("a.nfo");
        EXPECT_EQ(SaveOntoAFifo(Here("a.nfo"), [&] { return Save(library.Cinedex(), operation, "a.mkv"); }),
                  false);
        EXPECT_EQ(std::filesystem::status("a.nfo").type(), std::filesystem::file_type::fifo);
    }
}

TEST(Nfo, SaveWhereTheFolderTakesNoNewNamesKeepsTheEarlierFileUnlessAllOfItFits) {
    REQUIRE_ROOT("small disks, one on a loop device, and saves as another user");
    const LoadedLibrary library;
    const std::string title(12'000, 'x');  // more than the earlier file's room and the 4 KiB left
    const std::string record = R"({"title":")" + title + R"("})";
    for (const Operation& operation : kOperations) {
        for (const DiskKind kind : {DiskKind::Tmpfs, DiskKind::Ext4}) {
            for (const bool full : {false, true}) {
                SCOPED_TRACE(std::string(operation.check) + ", " + NameOf(kind) +
                             (full ? ", too little room" : ", with room"));
                const SmallDisk disk(kind);
                const std::string nfo = disk / "locked/a.nfo";
                WriteFileInLockedFolder(nfo, "earlier");
                if (full) {
                    disk.Fill("filler", 4096);  // A file system may give part of what is asked for.
                }
                // Each operation reads its own member.
                const std::string json = R"({"path":")" + disk / "locked/a.mkv" + R"(","movieInfo":)" +
                                         record + R"(,"avInfo":)" + record + R"(,"tvInfo":)" + record +
                                         R"(,"episodeInfo":)" + record + "}";
                // The lambda returns whether the save answered as it should: on a full disk the
                // save has to return false, and false == !true makes the verdict true.
                EXPECT_TRUE(
                    RunAsNobody([&] { return (library.Cinedex().*operation.save)(json.c_str()) == !full; }));
                if (full) {
                    EXPECT_EQ(ReadFile(nfo), "earlier");
                } else {
                    EXPECT_EQ(RunCommand({"xmllint", "--xpath", "/*/title = '" + title + "'", nfo}).output,
                              "true\n");
                }
            }
        }
    }
}

TEST(Nfo, SaveKeepsWhatTheEarlierFileCarriedAndWritesEachOfItsNames) {
    REQUIRE_ROOT("a loop-device disk, and saves as another user");
    const LoadedLibrary library;
    for (const Carrying carrying : kCarryings) {
        SCOPED_TRACE(NameOf(carrying));
        const SmallDisk disk(DiskKind::Ext4);
        const CarryingFile earlier = WriteCarryingFile(disk, carrying, "a.nfo", "earlier");
        const std::string carried = DescribeCarried(earlier.path);
        EXPECT_TRUE(
            RunAsNobody([&] { return Save(library.Cinedex(), kOperations[1], disk / "media/a.mkv"); }));
        EXPECT_EQ(RunCommand({"xmllint", "--xpath", kOperations[1].check, earlier.path}).output, "true\n");
        EXPECT_EQ(DescribeCarried(earlier.path), carried);
        // A save that put a new file in place of the old one would leave the other names with the
        // earlier content.
        for (const std::string& name : earlier.otherNames) {
            EXPECT_EQ(ReadFile(name), ReadFile(earlier.path)) << name;
        }
        // Only the names of the NFO may be in the folder, so a forgotten draft would show: with
        // one other name the count has to be two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk / "media"), {}),
                  std::ssize(earlier.otherNames) + 1);
    }
}

}  // namespace
