/*
 * Checks the result of each command as a client sees it, and the state the server keeps between
 * calls: messages, device tokens and answers stored by the host. Forwarded commands go through the
 * host callback, which returns the number of a stored answer or -1 for none. The server takes the
 * answer by that number and puts it into its reply.
 */
#include <atomic>

#include "base/utils/DiskId.h"
#include "tests/webserver/WebServerFixture.h"

using namespace testsupport;
using testing::EndsWith;
using testing::HasSubstr;

namespace {

using TcpServerCmdTest = WebServerFixture;

const std::string kDone = R"({"flag":true})";
const std::string kNoHostAnswer = R"({"flag":false,"ret":{"workitems":[]}})";

std::string Token(int number) {
    return R"({"token":)" + std::to_string(number) + "}";
}

std::string Messages(const std::string& list) {
    return R"({"flag":true,"ret":{"msgs":[)" + list + "]}}";
}

TEST_F(TcpServerCmdTest, PingEchoesWhatItIsGiven) {
    Start();
    WebClient client(kPort);
    // The data is parsed and written again, not copied: b and a come back in sorted order.
    EXPECT_EQ(client.Call("Ping", R"({"data":{"b":[1,null],"a":"\n"}})"),
              R"({"flag":true,"ret":{"data":{"a":"\n","b":[1,null]}}})");
    EXPECT_EQ(
        client.Exchange(HttpPost(R"({"method":"Ping"})")).body,
        R"({"id":null,"jsonrpc":null,"method":"Ping","result":{"flag":true,"ret":{"data":null}},"type":"response"})");
}

TEST_F(TcpServerCmdTest, EachAddressFetchesEachMessageOnce) {
    Start();
    WebClient phone(kPort);
    // The repeated b is delivered once and the null adds nothing, so four posts leave two
    // messages, which are percent-encoded on delivery.
    for (const char* text : {"b", "a b&c", "b", static_cast<const char*>(nullptr)}) {
        Api().PostMessage(text);
    }
    EXPECT_EQ(phone.Call("GetServerMsg"), Messages(R"("a%20b%26c","b")"));
    EXPECT_EQ(WebClient(kPort).Call("GetServerMsg"), Messages(""));
    EXPECT_EQ(WebClient(kPort, "127.0.0.2").Call("GetServerMsg"), Messages(R"("a%20b%26c","b")"));

    Api().PostMessage("b");
    EXPECT_EQ(phone.Call("GetServerMsg"), Messages(R"("b")"));
    Api().ClearMessages();
    EXPECT_EQ(WebClient(kPort, "127.0.0.3").Call("GetServerMsg"), Messages(""));
}

TEST_F(TcpServerCmdTest, GetServerInfoDescribesTheService) {
    Start();
    WebClient client(kPort);
    EXPECT_THAT(
        client.Exchange(HttpPost(RpcText("GetServerInfo"))).body,
        EndsWith(
            R"("result":{"devicename":"Den","deviceuuid":")" + zantobase::GetDiskSerialId() +
            R"(","protocol":"1-0-0","ret":true,"servicename":"_helvok-web._tcp","servicetype":"helvok-win",)"
            R"("tcpport":"","version":"3.1","vtxport":""},"ret":0,"type":"response"})"));
    // The new name cannot be written as JSON, so the client gets an empty result and ret 1 on the
    // connection it already had.
    Start("not UTF-8: \xff");
    EXPECT_THAT(client.Exchange(HttpPost(RpcText("GetServerInfo"))).body,
                EndsWith(R"("result":{},"ret":1,"type":"response"})"));
}

TEST_F(TcpServerCmdTest, ForwardsFourCommandsToTheHost) {
    m_host = [this](const std::string& request) { return StoreAnswer(request); };
    Start();
    WebClient client(kPort);
    for (const char* method : {"GetServerStatus", "GetHelUserInfo", "RegisterMobile", "HelHeartbeat"}) {
        // The host receives the whole request written anew, hence the lost space after the colon.
        EXPECT_EQ(client.Call(method, R"({"a": 1})"),
                  R"({"flag":true,"ret":)" + RpcText(method, R"({"a":1})") + "}");
    }
}

TEST_F(TcpServerCmdTest, TellsTheClientWhenTheHostHasNoAnswer) {
    std::atomic<int> id = -1;
    std::atomic<int> calls = 0;
    m_host = [&](const std::string&) {
        ++calls;
        return id.load();
    };
    OpenLog();
    Start();
    WebClient client(kPort);
    EXPECT_EQ(client.Call("HelHeartbeat"), kNoHostAnswer);

    EXPECT_EQ(StoreAnswer(""), -1);
    // Only the first 2 characters count, so the stored answer is {}. It gets number 1, as the
    // refused empty text before it used up none.
    EXPECT_EQ(id = Api().AddWorkItem("{}and more", 2), 1);
    EXPECT_EQ(client.Call("HelHeartbeat"), R"({"flag":true,"ret":{}})");
    EXPECT_EQ(client.Call("HelHeartbeat"), kNoHostAnswer) << "an answer is taken once";

    EXPECT_EQ(id = StoreAnswer("[7]"), 2);
    EXPECT_EQ(client.Call("HelHeartbeat"), kNoHostAnswer);
    EXPECT_THAT(Log(), HasSubstr("error: tcpservercmd: Parse Failed [7]."));

    EXPECT_EQ(client.Call("HelHeartbeat", std::string(200, '[') + std::string(200, ']')), kNoHostAnswer);
    // The four calls are those that met -1, the stored {}, the same number once taken, and [7],
    // which is no object.
    EXPECT_EQ(calls, 4) << "a request that cannot be written out does not reach the host";

    int port = kPort;
    ASSERT_TRUE(Api().Start("Den", "3.1", &port, nullptr));
    EXPECT_EQ(client.Call("HelHeartbeat"), kNoHostAnswer);
}

TEST_F(TcpServerCmdTest, KeepsAtMost1024DeviceTokens) {
    Start();
    WebClient client(kPort);
    EXPECT_EQ(client.Call("IosLogin"), kDone);
    EXPECT_EQ(client.Call("IosLogin", Token(1)), kDone);
    // Token 1 is already stored, and a login without a token took no place, so all 1024 fit. Token
    // 2000 is then refused, while 5, being known, is still accepted. Only logging out 5 makes room
    // for 2000.
    for (int i = 1; i <= 1024; ++i) {
        ASSERT_EQ(client.Call("IosLogin", Token(i)), kDone);
    }
    EXPECT_EQ(client.Call("IosLogout", Token(2000)), kDone);
    EXPECT_EQ(client.Call("IosLogin", Token(2000)), R"({"flag":false})");
    EXPECT_EQ(client.Call("IosLogin", Token(5)), kDone);
    EXPECT_EQ(client.Call("IosLogout", Token(5)), kDone);
    EXPECT_EQ(client.Call("IosLogin", Token(2000)), kDone);
}

}  // namespace
