#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "api/ICinedexAPI.h"
#include "api/IServerInfo.h"
#include "tests/support/AccountStandIn.h"
#include "tests/support/DeviceStandIn.h"
#include "tests/support/Files.h"
#include "tests/support/Holders.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

bool InitWithLog(ICinedexAPI& api) {
    return api.Init("work", Here("logs").c_str(), "cinedex", AccountStandIn::kUser,
                    AccountStandIn::kPassword);
}

// The count must match exactly, so a device listed twice fails as one that is missing does.
bool SearchAndWaitFor(ICinedexAPI& api, int32_t count) {
    return api.FreshCloudSsdpServers(30) && WaitUntil([&] { return api.GetServerCount() == count; });
}

TEST(DevicesTest, InitOpensTheLogPurgesOldOnesAndStartsDiscovery) {
    WriteFile("logs/20200101-web.log");
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
    EXPECT_TRUE(api.Uninit());
    EXPECT_FALSE(api.Init(nullptr, "logs", "cinedex", "", ""));
    EXPECT_FALSE(api.IsDiscoveryStarted());

    // Without a log name no purge takes place: the dated file outlives this Init, and goes with
    // the next one, which names a log.
    EXPECT_TRUE(api.Init("", "logs", nullptr, nullptr, nullptr));
    EXPECT_TRUE(api.IsDiscoveryStarted());
    EXPECT_TRUE(std::filesystem::exists("logs/20200101-web.log"));

    EXPECT_TRUE(InitWithLog(api));
    EXPECT_TRUE(api.IsDiscoveryStarted());
    EXPECT_FALSE(std::filesystem::exists("logs/20200101-web.log"));
    EXPECT_THAT(ReadFile("logs/cinedex.log"), HasSubstr("log level changed to"));

    EXPECT_TRUE(api.Uninit());
    EXPECT_FALSE(api.IsDiscoveryStarted());
}

// Another user who may write the log folder can stand in the way of the log's opening with a lease that it
// never gives up, or of every line with a FIFO kept full: Init and the saves after it, each of which logs why
// it fails, end within the one wait that an opening or a write may take. Before, they took 40 s and 25 s.
TEST(DevicesTest, WhatAnotherUserHoldsWithTheLogsNameHoldsNeitherInitNorTheSaves) {
    REQUIRE_ROOT("a loop-device disk, and holders of another user's");
    using Clock = std::chrono::steady_clock;
    constexpr uid_t kNobody = 65534;
    const auto holdALease = [](const std::string& path) {
        WriteFile(path, "earlier lines\n");
        return HoldALease(path) >= 0;
    };
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> hold;
    } cases[] = {{"a lease that is never given up", holdALease}, {"a FIFO kept full", HoldAFullFifo}};
    for (const auto& [what, hold] : cases) {
        SCOPED_TRACE(what);
        // Declared first, the disk is destroyed last, after the library and the holder that use
        // files on it.
        const SmallDisk disk(DiskKind::Ext4);
        const std::string logs = disk / "logs";
        std::filesystem::create_directory(logs);
        std::filesystem::permissions(logs, std::filesystem::perms::all);
        const Holder holder(kNobody, logs, [&, &hold = hold] { return hold(logs + "/cinedex.log"); });
        ASSERT_TRUE(holder.Ready());
        const LoadedLibrary library;
        ICinedexAPI& api = library.Cinedex();
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(api.Init("work", logs.c_str(), "cinedex", nullptr, nullptr));
        constexpr int kSaves = 5;
        for (int save = 0; save < kSaves; ++save) {
            // The movie's folder does not exist, so each save fails and has a line to log. With
            // five of them, a full wait for every blocked write would add up and break the bound
            // below.
            EXPECT_FALSE(api.SaveMovieNfo(R"({"path":"missing/a.mkv","movieInfo":{}})"));
        }
        EXPECT_LT(Clock::now() - start, kLooseBound);
        EXPECT_TRUE(api.Uninit());
    }
}

TEST(DevicesTest, ARefreshWhileDiscoveryIsStoppedCountsOnceItRunsAgain) {
    DeviceStandIn device;
    device.Announce();
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
    api.Init("work", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SearchAndWaitFor(api, 1));
    api.Uninit();

    // Without that search the engine would still know the device, and take its announcement for old news.
    api.FreshCloudSsdpServers(0);
    api.Init("work", nullptr, nullptr, nullptr, nullptr);
    DiscoveryPeer().Send(device.Record().Text());
    EXPECT_TRUE(WaitUntil([&] { return api.GetServerCount() == 1; }));
    api.Uninit();
}

TEST(DevicesTest, WithoutAnAccountServiceTheLocalNetworkIsStillSearched) {
    WriteFile("logs/cinedex.log");
    // The two versions lie on either side of the step from 7000 to 7001, so both kinds of client
    // are asked for their free space.
    DeviceStandIn newer({.name = "Den", .uuid = "newer", .version = "7012"});
    DeviceStandIn older({.name = "Attic", .uuid = "older", .version = "6500"});
    newer.Announce();
    older.Announce();
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
    InitWithLog(api);
    ASSERT_TRUE(SearchAndWaitFor(api, 2));
    for (int32_t i = 0; i < 2; ++i) {
        IServerInfo& server = *api.GetServer(i);
        EXPECT_FALSE(server.IsFromCloud());
        // The index of GetDiskFreeSpace refers to the loaded share paths, so they have to be there
        // first.
        server.LoadSharePaths();
        EXPECT_EQ(server.GetDiskFreeSpace(0), DeviceOptions().freeBytes) << server.GetUUID();
    }
    // The login was given but no host was set; the log names the missing setting while the local
    // search goes on.
    EXPECT_THAT(ReadFile("logs/cinedex.log"), HasSubstr("CINEDEX_ACCOUNT_HOST"));

    api.Uninit();
    EXPECT_EQ(api.GetServerCount(), 0);
}

TEST(DevicesTest, RestartsAmidAnnouncementsAndAnUnloadWithoutUninitLeaveNothingBehind) {
    DeviceStandIn device;
    device.Announce();
    const DiscoveryPeer network;
    // Destroyed before the device and the network it uses, the jthread is told to stop and joined
    // while both still exist.
    const std::jthread announcer([&](const std::stop_token& stop) {
        for (int i = 0; !stop.stop_requested(); ++i) {
            PublishRecord record = device.Record();
            // The name repeats every three records and the state every two, so in six records each
            // name is both added and removed: "0" is added at 0 and removed at 3.
            record.name = std::to_string(i % 3);
            record.state = i % 2 == 0 ? "add" : "rmv";
            network.Send(record.Text());
            std::this_thread::sleep_for(1ms);
        }
    });
    // Counted once the announcer runs and before the library is loaded, so whatever exceeds these
    // numbers later came with the library.
    const size_t threads = CountThreads();
    const size_t descriptors = CountDescriptors();
    // The stand-in needs a moment to see that its connections have ended.
    const auto nothingIsLeft = [&] { return CountThreads() <= threads && CountDescriptors() <= descriptors; };

    std::optional<LoadedLibrary> library(std::in_place);
    ICinedexAPI& api = library->Cinedex();
    for (int round = 0; round < 30; ++round) {
        api.Init("work", nullptr, nullptr, nullptr, nullptr);
        api.FreshCloudSsdpServers(0);
        // Even rounds wait for the device; odd ones go straight to Uninit, while the search may
        // still be under way.
        if (round % 2 == 0) {
            ASSERT_TRUE(SearchAndWaitFor(api, 1));
            EXPECT_STRNE(api.GetServer(0)->GetName(), "");
        }
        api.Uninit();
        EXPECT_EQ(api.GetServerCount(), 0);
    }
    EXPECT_TRUE(WaitUntil(nothingIsLeft));

    api.Init("work", nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SearchAndWaitFor(api, 1));
    // No Uninit comes first, so unloading has to end the threads and close the descriptors itself.
    // From here on `api` refers to nothing and must not be used.
    library.reset();
    EXPECT_TRUE(WaitUntil(nothingIsLeft));
}

TEST(DevicesDeathTest, AHostMayExitDuringAProbe) {
    const auto exitDuringAProbe = [] {
        const platform::Socket silentDevice = platform::Socket::CreateTcp();
        // The socket listens but nobody accepts or answers: the system completes the connection,
        // and the probe is left waiting for a reply.
        ASSERT_TRUE(silentDevice.Bind({kSandboxAddress, 32080}) && silentDevice.Listen());
        const LoadedLibrary library;
        library.Cinedex().Init("work", nullptr, nullptr, nullptr, nullptr);
        library.Cinedex().FreshCloudSsdpServers(0);
        DiscoveryPeer().Send(PublishRecord().Text());
        ASSERT_EQ(platform::WaitReadable(silentDevice, 30s), platform::WaitResult::Ready);
        // A readable listening socket has a connection pending, so the probe has begun. std::exit
        // does not destroy local objects, so `library` is still loaded and running when the exit
        // handlers run. A crash or a failed assertion would not end with code 7.
        std::exit(7);
    };
    EXPECT_EXIT(exitDuringAProbe(), testing::ExitedWithCode(7), "");
}

class CloudDevicesTest : public testing::Test {
protected:
    CloudDevicesTest() {
        WriteFile("logs/cinedex.log");
        account.SetDevices({{kSandboxAddress, "cloud-1", "Holiday home"}});
        InitWithLog(api);
    }

    /// Whether a search has gone out since the last call.
    bool Searched() const {
        // The peer receives its own mark too, behind whatever was sent earlier, so anything read
        // before it counts as a search. Reading up to the mark also empties the queue for the next
        // call; when nothing arrives, value_or ends the loop.
        network.Send("mark");
        bool searched = false;
        while (network.Receive().value_or("mark") != "mark") {
            searched = true;
        }
        return searched;
    }

    // The order of the members matters: the account needs a certificate, the settings need the
    // account's host and the CA file, and the library is loaded only once the settings are in
    // place. All of them exist before the constructor's body calls Init.
    TestCertificates certificates;
    AccountStandIn account{certificates.IssueServer()};
    DeviceStandIn device{{.port = 32080}};
    const DiscoveryPeer network;
    const ScopedSettings settings{{"CINEDEX_ACCOUNT_HOST", account.Host()},
                                  {"CINEDEX_CA_FILE", certificates.CaFile()}};
    const LoadedLibrary library;
    ICinedexAPI& api = library.Cinedex();
};

TEST_F(CloudDevicesTest, TheAccountsDevicesAreListedAndStayWhenAnAnswerListsNone) {
    EXPECT_TRUE(api.FreshCloudSsdpServers(-1));
    // The space, the plus and the ampersand are escaped; a bare ampersand would end the password
    // early. A single target also shows that Init alone asked the account nothing.
    EXPECT_THAT(account.Targets(), ElementsAre("/auth/movie_server/?a=ls&USER=a%20b%2bc&PW=open%26sesame"));
    EXPECT_TRUE(Searched());
    IServerInfo* server = api.GetServer(0);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->IsFromCloud());
    EXPECT_STREQ(server->GetUUID(), "cloud-1");
    EXPECT_STREQ(server->GetName(), "Holiday home");

    // An empty list, an object in place of the list and a text that is not JSON all leave the
    // known server, at the same address, and the local search still goes out.
    for (const char* body : {R"({"result":[]})", R"({"result":{"IP":"10.0.0.1"}})", "<html>"}) {
        account.FailWith(HttpAnswer::Ok(body));
        api.FreshCloudSsdpServers(30);
        EXPECT_EQ(api.GetServer(0), server) << body;
        EXPECT_TRUE(Searched()) << body;
    }

    // A list that is not empty does replace the old one, even if its only entry is no device: the
    // count drops to 0.
    account.FailWith(HttpAnswer::Ok(R"({"result":[7]})"));
    api.FreshCloudSsdpServers(30);
    EXPECT_EQ(api.GetServerCount(), 0);
}

TEST_F(CloudDevicesTest, AFailedRequestChangesNothingAndIsLoggedWithoutTheLogin) {
    api.FreshCloudSsdpServers(30);
    // Reads away the first search, so that the check after the stalled request sees only what that
    // request caused.
    ASSERT_TRUE(Searched());
    account.FailWith(HttpAnswer::Stall());
    EXPECT_TRUE(api.FreshCloudSsdpServers(1));
    EXPECT_EQ(api.GetServerCount(), 1);
    EXPECT_FALSE(Searched());

    const std::string log = ReadFile("logs/cinedex.log");
    EXPECT_THAT(log,
                HasSubstr("FreshCloudSsdpServers ret = 0,url = " + account.Url("/auth/movie_server/\r\n")));
    // This part of the password reads the same escaped or not, so the check finds it in either
    // form.
    EXPECT_THAT(log, Not(HasSubstr("sesame")));
}

}  // namespace
