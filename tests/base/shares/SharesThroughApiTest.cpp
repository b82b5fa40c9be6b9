// Shares as a host meets them: through the exported interface of the loaded library.

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <clocale>
#include <filesystem>

#include "api/ICinedexAPI.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/NfsServer.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SambaServer.h"
#include "tests/support/ScopedSettings.h"

namespace {

using namespace testing;
using namespace testsupport;

bool SaveNfo(const LoadedLibrary& library, const std::string& path, const std::string& title) {
    const std::string request = R"({"path":")" + path + R"(","movieInfo":{"title":")" + title + R"("}})";
    return library.Cinedex().SaveMovieNfo(request.c_str());
}

TEST(SharesThroughApiTest, SavesAnNfoOnBothKindsOfShareAfterEveryLoad) {
    REQUIRE_ROOT("Samba and NFS servers");
    const SambaServer samba;
    const NfsServer nfs;
    const std::pair<std::string, std::string> places[] = {{SambaServer::GuestUrl(), samba.GuestFolder()},
                                                          {SambaServer::LoginUrl(), samba.LoginFolder()},
                                                          {nfs.Url("media/"), nfs.Path("media/")}};
    for (const auto& [url, folder] : places) {
        WriteFile(folder + "Film.mkv");
        WriteFile(folder + "Disc/VIDEO_TS/VIDEO_TS.IFO");
    }

    for (const std::string title : {"The Long Paper Harbour", "Tide"}) {
        const LoadedLibrary library;
        for (const auto& [url, folder] : places) {
            SCOPED_TRACE(url);
            EXPECT_TRUE(SaveNfo(library, url + "Film.mkv", title));
            EXPECT_THAT(ReadFile(folder + "Film.nfo"),
                        AllOf(HasSubstr("<title>" + title + "</title>"), EndsWith("</movie>\n")));
            EXPECT_TRUE(SaveNfo(library, url + "Disc", title));
            EXPECT_THAT(ReadFile(folder + "Disc/VIDEO_TS/VIDEO_TS.nfo"), HasSubstr(title));
            EXPECT_FALSE(SaveNfo(library, url + "missing/Film.mkv", title));
        }
    }
}

TEST(SharesThroughApiTest, LogLandsOnAShareAndSurvivesItsEnd) {
    REQUIRE_ROOT(SambaServer::kNeedsRoot);
    SambaServer samba;
    const std::pair<std::string, std::string> places[] = {{SambaServer::LoginUrl(), samba.LoginFolder()},
                                                          {SambaServer::GuestUrl(), samba.GuestFolder()}};
    for (const auto& [url, folder] : places) {
        SCOPED_TRACE(url);
        WriteFile(folder + "logs/cinedex.log", "earlier\r\n");
        WriteFile(folder + "logs/20200101-cinedex.log");
        const LoadedLibrary library;
        ASSERT_TRUE(library.Cinedex().Init(Here().c_str(), (url + "logs").c_str(), "cinedex", "", ""));

        // These lines are about one share while they are being written to another.
        EXPECT_FALSE(SaveNfo(library, "smb://127.0.0.1/closed/Film.mkv", "Tide"));
        EXPECT_THAT(ReadFile(folder + "logs/cinedex.log"),
                    AllOf(StartsWith("earlier\r\n"), HasSubstr("log service starting"),
                          HasSubstr("access denied"), Not(HasSubstr(SambaServer::kPassword))));
        EXPECT_FALSE(std::filesystem::exists(folder + "logs/20200101-cinedex.log"));

        samba.Kill();
        EXPECT_FALSE(SaveNfo(library, url + "Film.mkv", "Tide"));
        library.Cinedex().Uninit();
        samba.Start();
    }
}

TEST(SharesThroughApiTest, SmbClientLeavesNoTraceInTheHost) {
    REQUIRE_ROOT(SambaServer::kNeedsRoot);
    const SambaServer samba;
    WriteFile(".smb/smb.conf", "[global]\nno such parameter = 1\nlog level = 3\n");
    const ScopedSettings settings{{"HOME", Here()}, {"LC_ALL", "C.UTF-8"}};
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    const size_t descriptors = CountDescriptors();

    internal::CaptureStdout();
    internal::CaptureStderr();
    const bool saved = SaveNfo(LoadedLibrary(), SambaServer::LoginUrl() + "Film.mkv", "Tide");
    const std::string printed = internal::GetCapturedStdout() + internal::GetCapturedStderr();

    EXPECT_TRUE(saved);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale);
    EXPECT_EQ(CountDescriptors(), descriptors);
    EXPECT_EQ(dlopen(BuildPath("libcinedex.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
