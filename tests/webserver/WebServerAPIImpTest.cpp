/*
 * Tests the library's interface as a host uses it: refused arguments, the choice of a port, the
 * announcement of the service on the network, and what remains after unloading or exit. A
 * DiscoveryPeer listens for the published records and must exist before the action whose records a
 * test expects. Published then collects them and Record builds the expected text.
 */
#include <dlfcn.h>

#include <cstdlib>

#include "base/utils/DiskId.h"
#include "tests/support/DiscoveryPeer.h"
#include "tests/support/Process.h"
#include "tests/webserver/WebServerFixture.h"

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class WebServerAPIImpTest : public WebServerFixture {
protected:
    /// Leaves every kind of thread running, and a connection open.
    WebClient StartEverything() {
        OpenLog();
        Start();
        WebClient client(kPort);
        client.Call("IosLogin", R"({"token":"t"})");
        Api().PostMessage("news");
        return client;
    }
};

platform::Socket Occupy(uint16_t port) {
    platform::Socket socket = platform::Socket::CreateTcp();
    // Listening on all addresses keeps the server from binding the port, for as long as the
    // returned socket lives.
    EXPECT_TRUE(socket.SetReuseAddress() && socket.Bind({platform::kAnyAddress, port}) && socket.Listen());
    return socket;
}

/// The records published since the last call, without their repeats.
std::vector<std::string> Published(const DiscoveryPeer& peer) {
    // The peer sends itself a marker, so the loop ends there instead of waiting for a time-out,
    // and the next call begins after it.
    peer.Send("#begin\ncmd=publish\nmarker");
    std::vector<std::string> records;
    for (std::string record; !(record = peer.Receive(kPublishPrefix).value()).ends_with("marker");) {
        // Only neighbours are compared: add, add, rmv becomes add, rmv, but an add that follows a
        // rmv is kept.
        if (records.empty() || records.back() != record) {
            records.push_back(record);
        }
    }
    return records;
}

std::string Record(const std::string& name, int port, const std::string& state) {
    return kPublishPrefix + ("devicename=" + name) + "\ndeviceuuid=" + zantobase::GetDiskSerialId() +
           "\nservicehostip=10.77.0.1\nservicehostport=" + std::to_string(port) +
           "\nservicename=_helvok-web._tcp\nservicetype=helvok-win\nstate=" + state +
           "\ntxts_protocol=1-0-0\ntxts_version=3.1\n#end";
}

TEST_F(WebServerAPIImpTest, RefusesBadArgumentsAndKeepsRunning) {
    Start();
    int port = kPort + 1;
    EXPECT_FALSE(Api().Init(nullptr, ".", "web", nullptr));
    EXPECT_FALSE(Api().Reserved());
    EXPECT_FALSE(Api().Start(nullptr, "3.1", &port, nullptr));
    EXPECT_FALSE(Api().Start("Den", nullptr, &port, nullptr));
    EXPECT_FALSE(Api().Start("Den", "3.1", nullptr, nullptr));
    EXPECT_EQ(Start("Den", -1), -1);
    EXPECT_EQ(Api().AddWorkItem(nullptr, 1), -1);
    // The refused Init must not have created a log.
    EXPECT_TRUE(std::filesystem::is_empty("."));
    // Arguments refused up front leave the earlier server running under its old name, unlike a
    // start that fails for want of a port.
    EXPECT_THAT(WebClient(kPort).Call("GetServerInfo"), HasSubstr("Den"));
}

TEST_F(WebServerAPIImpTest, AnnouncesTheFirstFreePortAndWithdrawsItAtStop) {
    const DiscoveryPeer peer;
    // With 8100 and 8101 taken, the search upwards ends at 8102, which is also the port announced.
    const platform::Socket taken[] = {Occupy(kPort), Occupy(kPort + 1)};
    EXPECT_EQ(Start(), kPort + 2);
    EXPECT_THAT(Published(peer), ElementsAre(Record("Den", kPort + 2, "add")));
    EXPECT_TRUE(Api().Stop());
    EXPECT_THAT(Published(peer), ElementsAre(Record("Den", kPort + 2, "rmv")));
}

TEST_F(WebServerAPIImpTest, ASecondStartReplacesTheAnnouncement) {
    Start();
    const DiscoveryPeer peer;
    // Port 0 leaves the choice to the server, which reports it through the same variable.
    const int chosen = Start("Attic", 0);
    ASSERT_GT(chosen, 0);
    EXPECT_THAT(Published(peer), ElementsAre(Record("Den", kPort, "rmv"), Record("Attic", chosen, "add")));
    EXPECT_THAT(WebClient(chosen).Call("GetServerInfo"), HasSubstr("Attic"));
    EXPECT_THROW(WebClient{kPort}, std::runtime_error);
}

TEST_F(WebServerAPIImpTest, AFailedStartLeavesNothingRunningOrAnnounced) {
    OpenLog();
    Start();
    const DiscoveryPeer peer;
    const platform::Socket taken = Occupy(65535);
    // 65535 is taken and has no port above it, and 65536 is no port at all. Both starts fail and
    // leave the variable as it was, but the server that ran before is gone, and its withdrawal is
    // published once.
    for (const int requested : {65535, 65536}) {
        int port = requested;
        EXPECT_FALSE(Api().Start("Attic", "3.1", &port, nullptr));
        EXPECT_EQ(port, requested);
    }
    EXPECT_THAT(Published(peer), ElementsAre(Record("Den", kPort, "rmv")));
    EXPECT_THROW(WebClient{kPort}, std::runtime_error);
    EXPECT_THAT(Log(), HasSubstr("error: tcpserver: no port for tcp server"));
}

TEST_F(WebServerAPIImpTest, UnloadingWithoutStopLeavesNothingBehind) {
    std::thread([] {}).join();  // ThreadSanitizer starts a thread of its own along with the first
    const size_t threads = CountThreads();
    const size_t descriptors = CountDescriptors();
    {
        WebClient client = StartEverything();
        Unload();
        EXPECT_EQ(client.ReadToEnd(), "");
    }
    // With RTLD_NOLOAD the call loads nothing and gives null unless the library is still in the
    // process.
    EXPECT_EQ(dlopen(BuildPath("libcinedex.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // A thread that has ended may be counted for a moment longer.
    EXPECT_TRUE(WaitUntil([&] { return CountThreads() <= threads; }));
    EXPECT_EQ(CountDescriptors(), descriptors);
}

TEST_F(WebServerAPIImpTest, ExitingWithoutStopWithdrawsTheService) {
    const DiscoveryPeer peer;
    const auto runAndExit = [this] {
        const WebClient client = StartEverything();
        // Exit runs no destructors of local objects, so neither the client nor the fixture cleans
        // up, and the withdrawal has to come from the library. EXPECT_EXIT runs this in a child
        // process while the peer listens in the parent.
        std::exit(3);
    };
    EXPECT_EXIT(runAndExit(), testing::ExitedWithCode(3), "");
    EXPECT_THAT(Published(peer), ElementsAre(Record("Den", kPort, "add"), Record("Den", kPort, "rmv")));
}

}  // namespace
