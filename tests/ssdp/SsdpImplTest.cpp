#include "ssdp/SsdpImpl.h"

#include <gmock/gmock.h>
#include <sched.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

#include "ssdp/SsdpLog.h"
#include "tests/support/DiscoveryPeer.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/WaitUntil.h"

namespace ssdp {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using platform::Socket;
using platform::WaitResult;
using testing::ElementsAre;
using testing::HasSubstr;

const std::string kName = PublishRecord().service;
const Service kService{
    "Study", "u-7", "9.9.9.9", "8080", "box", kName, {{"version", "2"}, {"protocol", "1"}}};
const platform::Endpoint kListenEndpoint{kSandboxAddress, 8998};

std::string ServiceText(const std::string& state, const std::string& ip = kSandboxAddress) {
    return "#begin\ncmd=publish\ndevicename=Study\ndeviceuuid=u-7\nservicehostip=" + ip +
           "\nservicehostport=8080\nservicename=_lorvimex-web._tcp\nservicetype=box\nstate=" + state +
           "\ntxts_protocol=1\ntxts_version=2\n#end";
}

std::string SearchText(int port, const std::string& ip = kSandboxAddress, const std::string& name = kName) {
    return "#begin\ncmd=search\nhostip=" + ip + "\nhostport=" + std::to_string(port) +
           "\nservicename=" + name + "\n#end";
}

Socket Listener(uint16_t port = 0, int backlog = Socket::kLargestBacklog) {
    Socket socket = Socket::CreateTcp();
    EXPECT_TRUE(socket.SetReuseAddress() && socket.Bind({platform::kAnyAddress, port}) &&
                socket.Listen(backlog));
    return socket;
}

/// What arrives until the other side ends the connection; nothing when it does not.
std::optional<std::string> ReadToEnd(const Socket& connection) {
    std::string text;
    char buffer[512];
    while (platform::WaitReadable(connection, 30s) == WaitResult::Ready) {
        const platform::Received received = connection.Receive(buffer);
        if (received.status != platform::ReceiveStatus::Data) {
            return text;
        }
        text.append(buffer, received.size);
    }
    return std::nullopt;
}

void Shell(const std::string& script) {
    const CommandResult result = RunCommand({"sh", "-ec", script});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

/// Changes the sandbox's network until the end of the scope.
struct NetworkChange {
    NetworkChange(const std::string& change, std::string undo) : m_undo(std::move(undo)) { Shell(change); }
    ~NetworkChange() { Shell(m_undo); }

    std::string m_undo;
};

/// Notes each event as "+name@address" or "-name@address".
class Recorder final : public ISsdpEvent {
public:
    void OnServiceAdded(const Service& service) override { Note("+", service); }
    void OnServiceRemoved(const Service& service) override { Note("-", service); }

    std::vector<std::string> Events() const {
        const std::lock_guard lock(m_lock);
        return m_events;
    }

    bool WaitFor(size_t count) const {
        return WaitUntil([&] { return Events().size() >= count; });
    }

private:
    void Note(const char* sign, const Service& service) {
        const std::lock_guard lock(m_lock);
        m_events.push_back(sign + service.devicename + "@" + service.servicehostip);
        if (service.devicename == "throws") {
            throw std::runtime_error("the sink fails");
        }
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
};

class SsdpImplTest : public testing::Test {
protected:
    SsdpImplTest() { engine.SetEventHandler(sink); }
    ~SsdpImplTest() override { CloseLogFile(); }

    void StartSearching() {
        ASSERT_TRUE(engine.Start(Mode::Client));
        ASSERT_TRUE(engine.Search(kName));
    }

    void StartPublishing() {
        engine.Add(kService);
        ASSERT_TRUE(engine.Start(Mode::Server));
    }

    /// Searches, and gives the engine's answer; every datagram sent before has been handled by then.
    std::optional<std::string> Ask() {
        const Socket listener = Listener();
        peer.Send(SearchText(listener.LocalEndpoint().port));
        platform::WaitReadable(listener, 30s);
        const Socket connection = listener.Accept();
        return connection.IsOpen() ? ReadToEnd(connection) : std::nullopt;
    }

    void ExpectFiveTimes(const std::string& prefix, const std::string& datagram) {
        for (int pass = 0; pass < 5; ++pass) {
            EXPECT_EQ(peer.Receive(prefix), datagram);
        }
        EXPECT_EQ(peer.Receive(prefix, 0ms), std::nullopt);
    }

    int FoundCount() {
        ServiceMap found;
        return engine.GetSearchedServices(found);
    }

    const DiscoveryPeer peer;
    const std::shared_ptr<Recorder> sink = std::make_shared<Recorder>();
    CSsdpImpl engine;
};

TEST_F(SsdpImplTest, AServerAnnouncesAnswersAndWithdrawsItsFirstRecord) {
    engine.Add(kService);
    engine.Add({.devicename = "Second", .servicename = kName});
    engine.Add({.servicename = "_removed._tcp"});
    engine.Rmv("_removed._tcp");
    ASSERT_TRUE(engine.Start(Mode::Server));
    ExpectFiveTimes(kPublishPrefix, ServiceText("add"));
    EXPECT_EQ(Ask(), ServiceText("add"));
    EXPECT_EQ(FoundCount(), 0);

    engine.Stop();
    EXPECT_FALSE(engine.IsStarted());
    ExpectFiveTimes(kPublishPrefix, ServiceText("rmv"));
}

TEST_F(SsdpImplTest, AServerAnswersOnlyTheSenderOfASearchForItsName) {
    StartPublishing();
    const Socket bystander = Listener();
    const int port = bystander.LocalEndpoint().port;
    peer.Send(SearchText(port, "127.0.0.1"));
    peer.Send(SearchText(port + 65536));
    peer.Send(SearchText(port - 65536));
    peer.Send(SearchText(port, kSandboxAddress, "all"));
    ASSERT_EQ(Ask(), ServiceText("add"));
    engine.Stop();
    EXPECT_FALSE(bystander.Accept().IsOpen());
}

TEST_F(SsdpImplTest, AtMostSixteenAnswersRunAndNoneForLongOrBeyondStop) {
    // A listener whose queue is full leaves further connects unanswered.
    const Socket deaf = Listener(0, 0);
    const Socket filler = SendOverTcp({kSandboxAddress, deaf.LocalEndpoint().port}, "");
    const size_t descriptors = CountDescriptors();
    StartPublishing();
    const size_t idle = CountThreads();
    const auto flood = [&] {
        for (int i = 0; i < 40; ++i) {
            peer.Send(SearchText(deaf.LocalEndpoint().port));
        }
        return WaitUntil([&] { return CountThreads() >= idle + 16; });
    };

    ASSERT_TRUE(flood());
    size_t peak = 0;
    EXPECT_TRUE(WaitUntil([&] {
        peak = std::max(peak, CountThreads());
        return CountThreads() <= idle;
    }));
    EXPECT_LE(peak, idle + 16);

    ASSERT_TRUE(flood());
    engine.Stop();
    EXPECT_EQ(CountDescriptors(), descriptors);
}

TEST_F(SsdpImplTest, MalformedDatagramsLeaveAServerAnswering) {
    StartPublishing();
    std::mt19937 random(1);
    for (int i = 1; i <= 10'000; ++i) {
        // Noise, framed noise and damaged searches take turns.
        std::string text(random() % 2037, '\0');
        std::generate(text.begin(), text.end(), [&] { return "#=\n\r \0ax\xff"[random() % 9]; });
        if (i % 3 == 1) {
            text = "#begin\n" + text + "\n#end";
        } else if (i % 3 == 2) {
            text = SearchText(1);
            text[random() % text.size()] = static_cast<char>(random());
        }
        peer.Send(text);
        // Often enough that none is lost to a full receive buffer.
        if (i % 25 == 0) {
            ASSERT_EQ(Ask(), ServiceText("add")) << i;
        }
    }
}

TEST_F(SsdpImplTest, AClientSearchesFromTheFirstFreePort) {
    const Socket taken[] = {Listener(8998), Listener(8999), Listener(9000)};
    StartSearching();
    ExpectFiveTimes(kSearchPrefix, SearchText(9001));
    EXPECT_FALSE(engine.Search(""));
    EXPECT_EQ(peer.Receive(kSearchPrefix, 0ms), std::nullopt);
}

TEST_F(SsdpImplTest, AClientGoesOnToTheNextFivePortsInTheBackground) {
    const Socket taken[] = {Listener(8998), Listener(8999), Listener(9000), Listener(9001), Listener(9002)};
    StartSearching();
    ASSERT_TRUE(WaitUntil([] {
        return SendOverTcp({kSandboxAddress, 9003}, PublishRecord().Text()).IsOpen();
    }));
    EXPECT_TRUE(sink->WaitFor(1));
}

TEST_F(SsdpImplTest, AClientReportsEachChangeOfTheServicesItSearchedFor) {
    ASSERT_TRUE(engine.Start(Mode::Client));
    peer.Send(PublishRecord{.name = "early"}.Text());
    peer.Send(PublishRecord{.name = "nameless", .service = ""}.Text());
    ASSERT_TRUE(WaitUntil([&] { return FoundCount() == 2; }));
    engine.Search(kName);
    for (const PublishRecord& record : std::initializer_list<PublishRecord>{
             {.name = "first"},
             {.name = "repeated"},
             {.name = "other", .service = "_other._tcp"},
             {.name = "updated", .port = "1", .state = "update"},
             {.name = "unknown", .port = "2", .state = "rmv"},
             {.name = "throws", .ip = "10.77.0.9"},
             {.name = "renamed", .state = "rmv"},
         }) {
        peer.Send(record.Text());
    }
    ASSERT_TRUE(sink->WaitFor(3));
    ServiceMap found{{"stale", {}}};
    EXPECT_EQ(engine.GetSearchedServices(found), 2);
    EXPECT_EQ(found["10.77.0.1:32080\n_other._tcp"].devicename, "other");

    engine.Search("all");
    peer.Send(PublishRecord{.name = "other", .service = "_other._tcp"}.Text());
    ASSERT_TRUE(sink->WaitFor(4));
    EXPECT_THAT(sink->Events(),
                ElementsAre("+first@10.77.0.1", "+throws@10.77.0.9", "-first@10.77.0.1", "+other@10.77.0.1"));
}

TEST_F(SsdpImplTest, AClientKeepsAtMost1024Services) {
    StartSearching();
    for (int port = 1; port <= 1030; ++port) {
        ASSERT_TRUE(
            ReadToEnd(SendOverTcp(kListenEndpoint, PublishRecord{.port = std::to_string(port)}.Text())));
    }
    EXPECT_EQ(FoundCount(), 1024);
    EXPECT_EQ(sink->Events().size(), 1024U);
}

TEST_F(SsdpImplTest, ADatagramBeyond2048BytesIsDroppedAndTheNextOneIsNot) {
    ASSERT_TRUE(engine.InitLog(".", static_cast<int>(LogLevel::Error)));
    StartSearching();
    const auto padded = [](const PublishRecord& record, size_t size) {
        return record.Text() + std::string(size - record.Text().size(), '\n');
    };
    peer.Send(padded({.name = "long", .port = "1"}, 2049));
    peer.Send(padded({.name = "fits", .port = "2"}, 2048));
    ASSERT_TRUE(sink->WaitFor(1));
    EXPECT_THAT(sink->Events(), ElementsAre("+fits@10.77.0.1"));
    EXPECT_THAT(ReadFile("ssdp.log"), HasSubstr("ERROR#ssdp::CSsdpImpl::McastThread: error["));
}

TEST_F(SsdpImplTest, AConnectionCarriesOneRecordWithinItsFirst2048Bytes) {
    StartSearching();
    for (const std::string& bytes : {
             "x#bx" + PublishRecord{.name = "after garbage", .port = "1"}.Text() + PublishRecord().Text(),
             PublishRecord{.name = "#end", .port = "2"}.Text(),
             PublishRecord{.name = std::string(2048, 'x'), .port = "3"}.Text(),
         }) {
        EXPECT_TRUE(ReadToEnd(SendOverTcp(kListenEndpoint, bytes)));
    }
    EXPECT_THAT(sink->Events(), ElementsAre("+after garbage@10.77.0.1", "+#end@10.77.0.1"));
}

TEST_F(SsdpImplTest, APeerThatNeverFinishesDoesNotKeepOthersOut) {
    StartSearching();
    const Socket dribbler = SendOverTcp(kListenEndpoint, "");
    SendOverTcp(kListenEndpoint, PublishRecord().Text());
    EXPECT_TRUE(WaitUntil([&] {
        dribbler.SendAll("x", 0ms);
        return !sink->Events().empty();
    }));
}

TEST_F(SsdpImplTest, AnUnknownModeStopsTheEngineAndLeavesNothingOpen) {
    const size_t descriptors = CountDescriptors();
    StartSearching();
    EXPECT_FALSE(engine.Start(static_cast<Mode>(2)));
    EXPECT_FALSE(engine.IsStarted());
    EXPECT_EQ(CountDescriptors(), descriptors);
    EXPECT_TRUE(engine.Search(kName));
}

TEST_F(SsdpImplTest, AServerAnnouncesAgainFromEveryAddressWhenOneIsAdded) {
    StartPublishing();
    ExpectFiveTimes(kPublishPrefix, ServiceText("add"));
    const NetworkChange added("ip address add 10.77.0.2/24 dev veth0",
                              "ip address del 10.77.0.2/24 dev veth0");
    EXPECT_EQ(peer.Receive(kPublishPrefix), ServiceText("add"));
    EXPECT_EQ(peer.Receive(kPublishPrefix), ServiceText("add", "10.77.0.2"));
    EXPECT_EQ(Ask(), ServiceText("add"));
}

TEST_F(SsdpImplTest, AServerStartedWithoutANetworkWorksOnceThereIsOne) {
    {
        const NetworkChange down("ip link set veth0 down",
                                 "ip link set veth0 up; ip route add 224/4 dev veth0");
        StartPublishing();
    }
    EXPECT_EQ(peer.Receive(kPublishPrefix), ServiceText("add"));
    EXPECT_EQ(Ask(), ServiceText("add"));
}

TEST_F(SsdpImplTest, AServerAnswersOnAMachineWithMoreInterfacesThanMemberships) {
    const NetworkChange crowded(
        "for i in $(seq 24); do ip link add crowd$i group 7 up type veth; "
        "ip address add 10.79.$i.1/24 dev crowd$i; done",
        "ip link del group 7");
    StartPublishing();
    EXPECT_EQ(Ask(), ServiceText("add"));
}

TEST_F(SsdpImplTest, AClientFindsAServerOnAnotherMachine) {
    // A thread that leaves the network namespace takes the threads and processes it starts along.
    CSsdpImpl server;
    std::thread([&] {
        ASSERT_EQ(unshare(CLONE_NEWNET), 0);
        Shell("ip link add far up type veth peer name near netns " + std::to_string(getpid()) +
              "; ip address add 10.78.0.2/24 dev far");
        server.Add(kService);
        server.Start(Mode::Server);
    }).join();
    // The link may go by itself, with the other namespace.
    const NetworkChange linked("ip address add 10.78.0.1/24 dev near; ip link set near up",
                               "ip link del near || true");

    ASSERT_TRUE(engine.Start(Mode::Client));
    // A new link takes a moment to carry traffic.
    ASSERT_TRUE(
        WaitUntil([&] { return engine.Search(kName) && WaitUntil([&] { return FoundCount() > 0; }, 1s); }));
    server.Stop();
    ASSERT_TRUE(sink->WaitFor(2));
    EXPECT_THAT(sink->Events(), testing::IsSupersetOf({"+Study@10.78.0.2", "-Study@10.78.0.2"}));
}

}  // namespace
}  // namespace ssdp
