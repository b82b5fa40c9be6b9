#include "webserver/MessageManager.h"

#include <atomic>

#include "base/utils/DiskId.h"
#include "tests/support/Process.h"
#include "tests/webserver/PushFixture.h"
#include "tests/webserver/WebServerFixture.h"
#include "webserver/PushClient.h"

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class MessageManagerTest : public WebServerFixture, protected PushFixture {
protected:
    static void Login(const std::string& token) {
        WebClient(kPort).Call("IosLogin", R"({"token":")" + token + "\"}");
    }
};

/// Each as the first digit of its token, a colon and its payload.
std::vector<std::string> AwaitPushes(const PushGatewayStandIn& gateway, size_t count) {
    EXPECT_TRUE(WaitUntil([&] { return gateway.Notifications().size() >= count; }));
    std::vector<std::string> pushes;
    for (const auto& notification : gateway.Notifications()) {
        pushes.push_back(notification.token.substr(0, 1) + ":" + notification.payload);
    }
    return pushes;
}

std::string Payload(const std::string& text) {
    return R"({"aps":{"alert":{"body":")" + text + R"(","subtitle":")" + text + R"(","title":")" + text +
           R"("},"badge":1,"sound":"default"},"data":{"ipAdd":["10.77.0.1"],"name":"Den","port":"8100",)"
           R"("protocol":"1-0-0","uuid":")" +
           zantobase::GetDiskSerialId() + R"(","version":"3.1"}})";
}

TEST_F(MessageManagerTest, PushesAPostedMessageToEveryDeviceThatIsLoggedIn) {
    const PushGatewayStandIn gateway(m_options);
    OpenLog(m_clientFile.c_str());
    EXPECT_TRUE(Api().Init("app", nullptr, nullptr, "ignored without a log.pem"));
    Start();
    Api().PostMessage("before any login");
    for (const std::string& token : {std::string("malformed"), kToken, kToken, std::string(64, 'f')}) {
        Login(token);
    }
    Api().PostMessage("one");
    EXPECT_THAT(AwaitPushes(gateway, 2), ElementsAre("0:" + Payload("one"), "f:" + Payload("one")));
    EXPECT_EQ(gateway.Notifications().front().identifier, 1u);
    EXPECT_THAT(Log(), HasSubstr("warning: Send ios msg " + Payload("one") + " failed."));

    Api().Stop();
    Start();
    WebClient(kPort).Call("IosLogout", R"({"token":")" + kToken + "\"}");
    Api().PostMessage("two");
    Login("malformed");
    EXPECT_EQ(AwaitPushes(gateway, 3).back(), "f:" + Payload("two"));
}

TEST_F(MessageManagerTest, LogsAPayloadThatIsTooLongAsAFailedSend) {
    const PushGatewayStandIn gateway(m_options);
    OpenLog(m_clientFile.c_str());
    Start();
    Login(kToken);
    const std::string text(1400, 'x');
    Api().PostMessage(text.c_str());
    EXPECT_TRUE(WaitForLog("warning: Send ios msg " + Payload(text) + " failed."));
}

TEST_F(MessageManagerTest, AStopEndsTheCycleAfterTheSendInProgress) {
    MessageManager manager;
    std::atomic<int> handshakes = 0;
    m_options.tls12 = true;
    m_options.onClientCertificate = [&] {
        if (++handshakes == 1) {
            manager.StopThread(false);
        }
    };
    const PushGatewayStandIn gateway(m_options);
    CPushClient::SetCertFile(m_clientFile);
    manager.AddDeviceToken(kToken);
    manager.AddDeviceToken(std::string(64, 'f'));
    manager.StopThread(true);
    manager.QueuePush("begun");
    manager.QueuePush("waiting");

    manager.AddDeviceToken(kToken);
    manager.Join();
    EXPECT_THAT(AwaitPushes(gateway, 1), ElementsAre("0:begun"));
    manager.AddDeviceToken(kToken);
    EXPECT_THAT(AwaitPushes(gateway, 3), ElementsAre("0:begun", "0:waiting", "f:waiting"));
}

TEST_F(MessageManagerTest, StoresAMessageThatCannotBePushedForLackOfAnAddress) {
    OpenLog();
    Start();
    ASSERT_EQ(RunCommand({"ip", "link", "set", "veth0", "down"}).exitCode, 0);
    Api().PostMessage("news");
    RunCommand({"sh", "-c", "ip link set veth0 up && ip route add 224.0.0.0/4 dev veth0"});
    EXPECT_THAT(Log(), HasSubstr("warning: Read ip failed!!!"));
    EXPECT_THAT(WebClient(kPort).Call("GetServerMsg"), HasSubstr("news"));
}

}  // namespace
