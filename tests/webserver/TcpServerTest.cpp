/*
 * Puts the server's threads under strain: too many connections, clients that stall, flood, reset
 * or send noise, hosts that block, and restarts under load. The server runs inside the test
 * process, so a test can look at its descriptors and hold its workers in the host callback. One
 * receiver reads the connections and hands work items to five workers, and most tests check that
 * trouble on one connection leaves the others served.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <random>
#include <set>

#include "base/utils/JsonReader.h"
#include "tests/support/Process.h"
#include "tests/webserver/WebServerFixture.h"

using namespace testsupport;
using testing::HasSubstr;

namespace {

const std::string kPing = HttpPost(RpcText("Ping"));
const std::string kHeartbeat = HttpPost(RpcText("HelHeartbeat"));

std::string Padding(size_t size) {
    return R"({"data":")" + std::string(size, 'x') + R"("})";
}

int SocketOption(int descriptor, int level, int name) {
    // Stays 0 when the option cannot be read.
    int value = 0;
    socklen_t size = sizeof value;
    getsockopt(descriptor, level, name, &value, &size);
    return value;
}

int ServerSideOf(const WebClient& client) {
    // The client's local port identifies the connection, and with it the descriptor the server
    // holds in this same process.
    return FindSocketConnectedTo(client.Socket().LocalEndpoint().port);
}

class TcpServerTest : public WebServerFixture {
protected:
    /// Keeps every worker that enters the host there, until `m_released`.
    void StartWithBlockingHost() {
        m_host = [this](const std::string&) {
            // Counted on entry, before the wait, so m_hostCalls tells how many workers are held as
            // long as m_released is false.
            ++m_hostCalls;
            EXPECT_TRUE(WaitUntil([this] { return m_released.load(); }));
            return StoreAnswer("{}");
        };
        Start();
    }

    void StartWithHostAnswerOf(size_t size) {
        m_host = [this, answer = Padding(size)](const std::string&) { return StoreAnswer(answer); };
        Start();
    }

    static bool IsServing() { return WebClient(kPort).Exchange(kPing).status == 200; }

    /// Returns once the receiver has been round all connections; needs no worker.
    static void AwaitReceiverPass() {
        WebClient client(kPort);
        // ReadBodyLength finds no valid length in -1, so the receiver itself closes the connection
        // without an answer. That works even when every worker is held in the host.
        client.Send("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n");
        EXPECT_EQ(client.ReadToEnd(), "");
    }

    std::atomic<int> m_hostCalls = 0;
    std::atomic<bool> m_released = false;
};

TEST_F(TcpServerTest, ClosesThe65thConnectionUntilAnotherEnds) {
    Start();
    std::vector<WebClient> clients;
    for (int i = 0; i < 64; ++i) {
        // The answer proves that the server has taken the connection in, so exactly 64 are open
        // when the next one comes.
        ASSERT_EQ(clients.emplace_back(kPort).Exchange(kPing).status, 200);
    }
    EXPECT_EQ(WebClient(kPort).ReadToEnd(), "");
    clients.pop_back();
    // The receiver notices the closed client only after a while, so one attempt might come too
    // early.
    EXPECT_TRUE(WaitUntil(IsServing));
}

TEST_F(TcpServerTest, FreesTheConnectionOfAVanishedPhoneWithinMinutes) {
    Start();
    WebClient client(kPort);
    client.Exchange(kPing);
    const int socket = ServerSideOf(client);
    const auto option = [socket](int name) { return SocketOption(socket, IPPROTO_TCP, name); };
    EXPECT_TRUE(SocketOption(socket, SOL_SOCKET, SO_KEEPALIVE));
    // Idle time plus all probes, in seconds, bounds how long a silent connection lasts. Keep-alive
    // does not cover data that is sent but never acknowledged; the user time-out below, in
    // milliseconds, does, and 0 there would mean the system's default.
    EXPECT_LE(option(TCP_KEEPIDLE) + option(TCP_KEEPINTVL) * option(TCP_KEEPCNT), 300);
    EXPECT_THAT(option(TCP_USER_TIMEOUT), testing::AllOf(testing::Gt(0), testing::Le(300'000)));
}

TEST_F(TcpServerTest, StopsReadingAConnectionThatHas64ItemsWaitingAndLosesNone) {
    constexpr int kRequests = 120;
    constexpr int kRequestSize = 1000;
    StartWithBlockingHost();
    WebClient client(kPort);
    std::string requests;
    // With 5 requests in the host and 64 waiting, 69 of the 120 are taken up. The rest is more
    // than the server should take in, so part of it must stay in the socket.
    for (int id = 0; id < kRequests; ++id) {
        requests += HttpPost(RpcText("HelHeartbeat", Padding(kRequestSize), id));
    }
    client.Send(requests);
    ASSERT_TRUE(WaitUntil([&] { return m_hostCalls == 5; }));
    // Gives the receiver twenty more chances to read on; bytes still unread afterwards show that
    // it holds back on purpose.
    for (int i = 0; i < 20; ++i) {
        AwaitReceiverPass();
    }
    int unread = 0;
    ioctl(ServerSideOf(client), FIONREAD, &unread);
    EXPECT_GT(unread, 0);
    EXPECT_EQ(m_hostCalls, 5);

    m_released = true;
    std::set<int64_t> answered;
    for (int i = 0; i < kRequests; ++i) {
        // Workers may finish in any order, so the ids are collected in a set, where a lost or
        // doubled answer leaves fewer than 120.
        answered.insert(zantobase::CJsonReader::Parse(client.ReadAnswer().body)["id"].AsInteger());
    }
    EXPECT_EQ(answered.size(), size_t{kRequests});
}

TEST_F(TcpServerTest, LetsNewClientsWaitWhileTooManyThatHungUpAreUnserved) {
    OpenLog();
    StartWithBlockingHost();
    int sent = 0;
    ASSERT_TRUE(WaitUntil([&] {
        // The client is destroyed at the end of this statement and so hangs up at once, but its
        // request still occupies the server. Only requests that were sent count, as each must
        // reach the host in the end.
        sent += WebClient(kPort).Send(kHeartbeat);
        return Log().find("tcpserver: New connections wait for the workers.") != std::string::npos;
    }));
    m_released = true;
    EXPECT_TRUE(WaitUntil([&] { return m_hostCalls == sent; }));
}

TEST_F(TcpServerTest, ARequestDoesNotWaitBehindOneThatIsStuckInTheHost) {
    StartWithBlockingHost();
    WebClient client(kPort);
    // Four held heartbeats leave the fifth worker free for the Ping, whose answer overtakes
    // theirs.
    EXPECT_THAT(client.Exchange(kHeartbeat + kHeartbeat + kHeartbeat + kHeartbeat + kPing).body,
                HasSubstr("Ping"));
    m_released = true;
}

TEST_F(TcpServerTest, ServesItsConnectionsAndQueuedItemsAgainAfterARestart) {
    OpenLog();
    StartWithBlockingHost();
    WebClient client(kPort);
    for (int i = 0; i < 8; ++i) {
        client.Send(kHeartbeat);
    }
    ASSERT_TRUE(WaitUntil([&] { return m_hostCalls == 5; }));
    // Stop waits for the workers, which are held until m_released, so it needs a thread of its
    // own. The release comes only after the log line, and the three requests still queued must not
    // reach the host.
    auto stopped = std::async(std::launch::async, [&] { return Api().Stop(); });
    EXPECT_TRUE(WaitForLog("tcpserver: Index: 2."));
    m_released = true;
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(m_hostCalls, 5);
    EXPECT_THROW(WebClient{kPort}, std::runtime_error);

    // Sent while no server runs; the open connection keeps the bytes for the next start.
    client.Send(kPing);
    ASSERT_EQ(Start(), kPort);
    // Five answers from before the stop, three to the queued heartbeats and one to the Ping make
    // nine.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(client.ReadAnswer().status, 200);
    }
}

TEST_F(TcpServerTest, AnswersLargerThanTheSocketBufferArriveWholeAndUnmixed) {
    constexpr size_t kSize = 3'000'000;
    StartWithHostAnswerOf(kSize);
    WebClient client(kPort);
    // Several workers answer on one connection at the same time, so without the lock in
    // CConnection::Send their parts could mix.
    client.Send(kHeartbeat + kHeartbeat + kHeartbeat);
    for (int i = 0; i < 3; ++i) {
        const WebClient::Answer answer = client.ReadAnswer();
        ASSERT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.body.ends_with(Padding(kSize) + R"(},"type":"response"})"));
    }
}

TEST_F(TcpServerTest, ClosesAConnectionThatTookOnlyPartOfAnAnswer) {
    OpenLog();
    StartWithHostAnswerOf(4'000'000);
    WebClient client(kPort);
    client.Socket().SetBufferSizes(4096, 65536);
    client.Send(kHeartbeat);
    // Nothing is read before this line appears, so the send runs into its time-out with part of
    // the answer already delivered.
    ASSERT_TRUE(WaitForLog("error: tcpserverapi: Seek strResponse error HTTP/1.1 200 OK"));
    const WebClient::Answer answer = client.ReadAnswer();
    EXPECT_EQ(answer.status, 0);
    EXPECT_FALSE(answer.body.empty());
}

TEST_F(TcpServerTest, DropsAClientThatNeverReadsAndServesTheOthers) {
    Start();
    const WebClient deaf(kPort);
    auto flood = std::async(std::launch::async, [&] {
        while (deaf.Send(HttpPost(RpcText("Ping", Padding(16000))))) {
        }
        // Read on the thread that failed to send, because each thread has its own errno.
        return errno;
    });
    WebClient other(kPort);
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_EQ(other.Exchange(kPing).status, 200);
        return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_THAT(flood.get(), testing::AnyOf(ECONNRESET, EPIPE));
}

TEST_F(TcpServerTest, SurvivesClientsThatResetMidAnswer) {
    StartWithHostAnswerOf(3'000'000);
    WebClient other(kPort);
    other.Exchange(kPing);
    const size_t descriptors = CountDescriptors();
    for (int i = 0; i < 6; ++i) {
        WebClient client(kPort);
        client.Send(kHeartbeat + kHeartbeat);
        // Waiting for the first bytes makes sure that the reset hits an answer in progress.
        EXPECT_EQ(client.Read(8), "HTTP/1.1");
        client.Abort();
    }
    EXPECT_EQ(other.Exchange(kPing).status, 200);
    EXPECT_TRUE(WaitUntil([&] { return CountDescriptors() <= descriptors; }));
}

TEST_F(TcpServerTest, ServesOthersWhileAClientSendsOneByteAtATime) {
    Start();
    WebClient slow(kPort);
    WebClient other(kPort);
    for (const char byte : kPing) {
        slow.Send({&byte, 1});
        ASSERT_EQ(other.Exchange(kPing).status, 200);
    }
    EXPECT_EQ(slow.ReadAnswer().status, 200);
}

TEST_F(TcpServerTest, SurvivesRandomBytes) {
    OpenLog();
    Start();
    // Noise alone would hardly ever get past the framing.
    const std::string pieces[] = {
        "\r\n", "\r\n\r\n", "%s%n", kPing, BinaryFrame(RpcText("?")), "Content-Length: 9"};
    // The fixed seed gives the same bytes in every run.
    std::mt19937 random(1);
    for (int round = 0; round < 60; ++round) {
        // The first byte decides the protocol, so even rounds test frames and odd ones HTTP.
        std::string bytes = round % 2 == 0 ? "$" : "P";
        while (bytes.size() < 20000) {
            bytes += static_cast<char>(random());
            // The share of valid pieces grows from none in rounds 0 to 3 to 14 in 64 at round 59.
            bytes +=
                random() % 64 < static_cast<unsigned>(round / 4) ? pieces[random() % std::size(pieces)] : "";
        }
        WebClient client(kPort);
        client.Send(bytes);
        shutdown(client.Socket().Handle(), SHUT_WR);
        client.ReadToEnd();
    }
    EXPECT_TRUE(IsServing());
    EXPECT_THAT(Log(), testing::Not(HasSubstr("Exception")));
}

TEST_F(TcpServerTest, StartsAndStopsUnderLoadWithoutLosingARequest) {
    StartWithHostAnswerOf(100);
    std::atomic<bool> done = false;
    std::vector<std::future<void>> clients;
    for (const char* method :
         {"Ping", "GetServerInfo", "GetServerMsg", "HelHeartbeat", "IosLogin", "IosLogout"}) {
        WebClient client(kPort);
        // Connects before the first stop, as a new connection would be refused while the server is
        // down.
        client.Exchange(kPing);
        clients.push_back(
            std::async(std::launch::async, [&done, method, client = std::move(client)]() mutable {
                while (!done) {
                    // Every one of these results contains true, while a heartbeat without a host
                    // answer would say false.
                    ASSERT_THAT(client.Call(method, R"({"token":"t"})"), HasSubstr("true"));
                }
            }));
    }
    for (int round = 0; round < 6; ++round) {
        Api().PostMessage("news");
        // Even rounds stop first; odd ones start over a running server under another name.
        if (round % 2 == 0) {
            Api().Stop();
        }
        EXPECT_EQ(Start(round % 2 == 0 ? "Den" : "Attic"), kPort);
    }
    done = true;
    for (std::future<void>& client : clients) {
        client.get();
    }
}

}  // namespace
