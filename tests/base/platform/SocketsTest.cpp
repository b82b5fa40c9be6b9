#include "base/platform/Sockets.h"

#include <fcntl.h>
#include <gmock/gmock.h>

#include <array>

#include "tests/support/Sandbox.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

Socket Listener(uint16_t port = 0) {
    Socket socket = Socket::CreateTcp();
    return socket.SetReuseAddress() && socket.Bind({"127.0.0.1", port}) && socket.Listen() ? std::move(socket)
                                                                                           : Socket();
}

class SocketsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(client.Connect(listener.LocalEndpoint(), 30s));
        ASSERT_EQ(WaitReadable(listener, 30s), WaitResult::Ready);
        server = listener.Accept(&peer);
        ASSERT_TRUE(server.IsOpen());
    }

    Socket listener = Listener();
    Socket client = Socket::CreateTcp();
    Socket server;
    Endpoint peer;
    std::array<char, 16> buffer{};
};

TEST_F(SocketsTest, TellsDataFromSilenceAndFromTheEnd) {
    EXPECT_EQ(peer.ip, "127.0.0.1");
    EXPECT_EQ(peer.port, client.LocalEndpoint().port);
    EXPECT_EQ(server.Receive(buffer).status, ReceiveStatus::Empty);
    EXPECT_FALSE(listener.Accept().IsOpen());

    ASSERT_TRUE(client.SendAll("hello", 30s));
    client.Close();
    ASSERT_EQ(WaitReadable(server, 30s), WaitResult::Ready);
    EXPECT_EQ(std::string(buffer.data(), server.Receive(buffer).size), "hello");
    ASSERT_EQ(WaitReadable(server, 30s), WaitResult::Ready);
    EXPECT_EQ(server.Receive(buffer).status, ReceiveStatus::Closed);
}

TEST_F(SocketsTest, SendFailsOnAPeerThatDoesNotReadOrIsGoneWithoutASignal) {
    const std::string flood(32 << 20, 'x');
    EXPECT_FALSE(client.SendAll(flood, 20ms));
    server.Close();
    EXPECT_FALSE(client.SendAll(flood, 30s));
    EXPECT_FALSE(client.SendAll(flood, 30s));  // the send after the reset is the one that raises SIGPIPE
}

TEST_F(SocketsTest, APortIsNotSharedButComesBackWhileItsConnectionsLinger) {
    const Endpoint endpoint = listener.LocalEndpoint();
    EXPECT_FALSE(Listener(endpoint.port).IsOpen());
    server.Close();
    listener.Close();
    EXPECT_FALSE(Socket::CreateTcp().Connect(endpoint, 30s));
    EXPECT_TRUE(Listener(endpoint.port).IsOpen());
}

TEST_F(SocketsTest, WaitNamesTheReadySocketsAndAWakerStaysWokenUntilReset) {
    const std::array<const Socket*, 3> sockets{&listener, &client, &server};
    std::vector<size_t> ready;
    Waker waker;
    EXPECT_EQ(WaitReadable(sockets, ready, 0ms, &waker), WaitResult::TimedOut);

    ASSERT_TRUE(client.SendAll("x", 30s));
    EXPECT_EQ(WaitReadable(sockets, ready, 30s, &waker), WaitResult::Ready);
    EXPECT_THAT(ready, ElementsAre(2));

    waker.Wake();
    EXPECT_EQ(WaitReadable(sockets, ready, 30s, &waker), WaitResult::Woken);
    EXPECT_THAT(ready, ElementsAre(2));
    EXPECT_FALSE(waker.Sleep(30s));
    waker.Reset();
    EXPECT_TRUE(waker.Sleep(0ms));
}

TEST_F(SocketsTest, NoDescriptorPassesToAChildProcess) {
    const Socket udp = Socket::CreateUdp();
    const Waker waker;
    for (const int handle : {client.Handle(), server.Handle(), udp.Handle(), waker.Handle()}) {
        EXPECT_EQ(fcntl(handle, F_GETFD), FD_CLOEXEC);
    }
}

TEST(AddressTest, LocalAddressesLeaveOutLoopback) {
    EXPECT_THAT(LocalIPv4Addresses(), ElementsAre(testsupport::kSandboxAddress));
}

TEST(AddressTest, OnlyThePlainFormCountsAsDotted) {
    using namespace std::string_literals;
    EXPECT_TRUE(IsDottedIPv4("192.168.0.255"));
    for (const std::string& text : {""s, "127.1"s, "1.2.3.256"s, "010.0.0.1"s, "1.2.3.4 "s, "1.2.3.4\0/x"s}) {
        EXPECT_FALSE(IsDottedIPv4(text)) << text;
    }
    EXPECT_EQ(NormalizeIPv4("127.1"), "127.0.0.1");
    EXPECT_EQ(NormalizeIPv4("localhost"), std::nullopt);
    EXPECT_EQ(ResolveIPv4("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveIPv4("nowhere.invalid"), std::nullopt);
}

}  // namespace
}  // namespace platform
