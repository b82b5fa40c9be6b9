// The library as a guest in the host's process.

#include <gmock/gmock.h>
#include <malloc.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "api/ICinedexAPI.h"
#include "api/IServerInfo.h"
#include "api/IWebServerAPI.h"
#include "tests/support/Files.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/TmdbStandIn.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WebClient.h"

namespace {

using namespace testsupport;
using testing::HasSubstr;

auto SignalHandlers() {
    std::array<void (*)(int), NSIG> handlers{};
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        sigaction(signal, nullptr, &action);
        handlers[signal] = action.sa_handler;
    }
    return handlers;
}

bool IsMapped() {
    return ReadFile("/proc/self/maps").find("libcinedex") != std::string::npos;
}

/// Starts both services and has each do some work, so that every thread of the library runs.
void RunBothServices(const LoadedLibrary& library) {
    ICinedexAPI& cinedex = library.Cinedex();
    ASSERT_TRUE(cinedex.Init(".", ".", "guest", "user", "password"));
    EXPECT_THAT(cinedex.ScrapeMovieByPath(R"({"params":{"path":"Marmalade.Comet.2019.mkv"}})"),
                HasSubstr("tmdb_103"));
    EXPECT_TRUE(cinedex.SaveMovieNfo(R"({"path":"film.mkv"})"));
    cinedex.FreshCloudSsdpServers(1);
    EXPECT_TRUE(WaitUntil([&] { return cinedex.GetServerCount() == 1; }));

    int32_t port = 0;
    ASSERT_TRUE(library.WebServer().Start("guest", "1", &port, nullptr));
    EXPECT_EQ(WebClient(port).Call("IosLogin", R"({"token":"00"})"), R"({"flag":true})");
    library.WebServer().PostMessage("hello");
}

void StopBothServices(const LoadedLibrary& library) {
    library.WebServer().Stop();
    library.Cinedex().Uninit();
}

/// The stand-ins run in a process of their own, so that everything in this one is the library's.
class Guest : public testing::Test {
protected:
    void SetUp() override {
        m_services.emplace(std::vector<std::string>{BuildPath("with-stand-ins"), "sh", "-c",
                                                    "printenv CINEDEX_TMDB_API_URL && exec sleep 600"},
                           "url.txt");
        ASSERT_TRUE(WaitUntil([] { return ReadFile("url.txt").ends_with('\n'); }));
        const std::string url = ReadFile("url.txt");
        m_settings.emplace(std::initializer_list<ScopedSettings::Variable>{
            {"CINEDEX_TMDB_API_KEYS", TmdbStandIn::kApiKey},
            {"CINEDEX_TMDB_API_URL", url.substr(0, url.size() - 1)}});
    }

    std::optional<Process> m_services;
    std::optional<ScopedSettings> m_settings;
};

TEST(Library, LoadingStartsAndOpensNothing) {
    const size_t threads = CountThreads();
    const size_t descriptors = CountDescriptors();
    const auto handlers = SignalHandlers();
    const LoadedLibrary library;
    EXPECT_EQ(&library.Cinedex(), &library.Cinedex());
    EXPECT_EQ(&library.WebServer(), &library.WebServer());
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_EQ(CountDescriptors(), descriptors);
    EXPECT_EQ(SignalHandlers(), handlers);
}

TEST_F(Guest, TwentyLoadsLeaveNothingBehind) {
    std::thread([] {}).join();  // ThreadSanitizer starts a thread of its own along with the first.
    const size_t threads = CountThreads();
    const size_t descriptors = CountDescriptors();
    const auto handlers = SignalHandlers();
    size_t settledBytes = 0;
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        {
            const LoadedLibrary library;
            ASSERT_TRUE(IsMapped());
            RunBothServices(library);
            StopBothServices(library);
        }
        ASSERT_FALSE(IsMapped());
        ASSERT_TRUE(WaitUntil([&] { return CountThreads() <= threads; }));
        ASSERT_EQ(CountDescriptors(), descriptors);
        ASSERT_EQ(SignalHandlers(), handlers);
        // The C library and the dependencies keep some tables from their first uses.
        if (round == 10) {
            settledBytes = mallinfo2().uordblks;
        }
    }
    // The allocator's own caches blur this; under AddressSanitizer every single leaked block is reported.
    EXPECT_LE(mallinfo2().uordblks, settledBytes + (size_t{64} << 10));
}

TEST_F(Guest, ItsDescriptorsDoNotReachTheHostsChildren) {
    const auto inherited = [] {
        EXPECT_EQ(std::system("ls /proc/self/fd >descriptors.txt"), 0);
        return ReadFile("descriptors.txt");
    };
    const std::string before = inherited();
    const LoadedLibrary library;
    RunBothServices(library);
    EXPECT_EQ(inherited(), before);
    StopBothServices(library);
}

TEST_F(Guest, TheHostMayExitWithBothServicesRunning) {
    const auto runAndExit = [] {
        const LoadedLibrary library;
        RunBothServices(library);
        std::exit(HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(runAndExit(), testing::ExitedWithCode(0), "");
}

TEST_F(Guest, EveryOperationSurvivesNullAndGarbage) {
    const LoadedLibrary library;
    ICinedexAPI& cinedex = library.Cinedex();
    IWebServerAPI& server = library.WebServer();
    const std::string longText(1 << 20, 'x');
    const std::string deepText(1 << 20, '[');
    const std::string oddValues =
        R"({"path":["x"],"movieInfo":7,"episodes":"ab","params":{"path":"nfs://:@/\u0000%s%n","name":{},)"
        R"("discName":1e38,"iEpisodes":{"a":1},"iSeason":-2147483649,"id":"x","strMediaSource":"tmdb"}})";
    const char* const texts[] = {
        nullptr, "", "%s%n\xFF\xFE://\n", longText.c_str(), deepText.c_str(), oddValues.c_str()};

    for (const char* text : texts) {
        for (const auto operation :
             {&ICinedexAPI::SearchMovie, &ICinedexAPI::ScrapeMovieByPath, &ICinedexAPI::ScrapeMovieById,
              &ICinedexAPI::ScrapeMovieByName, &ICinedexAPI::SearchAv, &ICinedexAPI::ScrapeAvByPath,
              &ICinedexAPI::ScrapeAvByName, &ICinedexAPI::ScrapeTvByPath, &ICinedexAPI::SearchTv,
              &ICinedexAPI::ScrapeTvById, &ICinedexAPI::ScrapeTvByName, &ICinedexAPI::ScrapeTvSeasonById,
              &ICinedexAPI::ReservedJsonCall, &ICinedexAPI::ParseMediaPath, &ICinedexAPI::ParseDiscName}) {
            EXPECT_NE((cinedex.*operation)(text), nullptr);
        }
        for (const auto operation :
             {&ICinedexAPI::SaveMovieNfo, &ICinedexAPI::SaveAvNfo, &ICinedexAPI::SaveTvNfo,
              &ICinedexAPI::SaveEpisodeNfo, &ICinedexAPI::IsEpisodeName}) {
            EXPECT_FALSE((cinedex.*operation)(text));
        }
        // An empty log folder would be the root of the file system.
        const char* logDir = text != nullptr && *text == '\0' ? "." : text;
        EXPECT_EQ(cinedex.Init(text, logDir, text, text, text), text != nullptr);
        EXPECT_EQ(cinedex.GetPosterByName(text, text, text), nullptr);

        EXPECT_EQ(server.Init(text, logDir, text, text), text != nullptr);
        int32_t port = 0;
        EXPECT_FALSE(server.Start(text, text, nullptr, nullptr));
        EXPECT_EQ(server.Start(text, text, &port, nullptr), text != nullptr);
        server.PostMessage(text);
        EXPECT_EQ(server.AddWorkItem(text, 0), -1);
    }

    EXPECT_TRUE(cinedex.FreshCloudSsdpServers(INT32_MIN));
    ASSERT_TRUE(WaitUntil([&] { return cinedex.GetServerCount() == 1; }));
    IServerInfo& device = *cinedex.GetServer(0);
    for (const char* text : texts) {
        device.SetIP(text);
        device.SetName(text);
        EXPECT_STREQ(device.GetVersion(), "");
    }
    for (int32_t number : {INT32_MIN, -1, INT32_MAX}) {
        EXPECT_EQ(cinedex.GetServer(number), nullptr);
        EXPECT_STREQ(device.GetSharePath(number), "");
        EXPECT_EQ(device.GetDiskFreeSpace(number), -1);
        EXPECT_FALSE(server.Start("name", "1", &number, nullptr));
    }
    EXPECT_EQ(server.AddWorkItem(nullptr, 1), -1);
    StopBothServices(library);
}

}  // namespace
