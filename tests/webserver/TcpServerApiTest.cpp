/*
 * Drives the running web server over real sockets and pins down what clients get for good, unknown
 * and malformed requests. HTTP requests are answered with a status, while the same commands in
 * binary frames run silently and only an unknown method brings a frame back. Each test starts its
 * own server through the fixture, and the tests that read the log open it before they start.
 */
#include <sys/socket.h>

#include <atomic>

#include "tests/support/Process.h"
#include "tests/webserver/WebServerFixture.h"

using namespace testsupport;
using testing::HasSubstr;
using testing::Not;

namespace {

using TcpServerApiTest = WebServerFixture;

// Method names are case-sensitive: ping is unknown although Ping is a command. That gives the
// tests a well-formed request that gets this answer over both protocols.
const std::string kUnknownMethodAnswer =
    R"({"id":1,"jsonrpc":"2.0","method":"ping",)"
    R"("result":{"errortype":-100,"flag":false,"ret":"Command not implement."},"type":"response"})";

TEST_F(TcpServerApiTest, AnswersCurl) {
    Start();
    // The upper-case path, the extra segment and the query must all be accepted, and the client's
    // keep-alive value must come back. The body is exactly 101 bytes long.
    const CommandResult curl =
        RunCommand({"curl", "-sS", "--include", "--max-time", "30", "-H", "Connection: keep-alive", "-d",
                    RpcText("Ping", R"({"data":"hi"})", 7), "http://10.77.0.1:8100/JSONRPC/more?a=1"});
    EXPECT_EQ(curl.exitCode, 0);
    EXPECT_EQ(
        curl.output,
        "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: text/html\r\n"
        "Server: Zanto-Media-Server/2.0\r\nContent-Length: 101\r\n\r\n"
        R"({"id":7,"jsonrpc":"2.0","method":"Ping","result":{"flag":true,"ret":{"data":"hi"}},"type":"response"})");
}

TEST_F(TcpServerApiTest, AnswersAnUnknownMethodWith501) {
    Start();
    const WebClient::Answer answer = WebClient(kPort).Exchange(HttpPost(RpcText("ping")));
    EXPECT_THAT(answer.head, testing::StartsWith("HTTP/1.1 501 Not Implemented\r\nConnection: \r\n"));
    EXPECT_EQ(answer.body, kUnknownMethodAnswer);
}

TEST_F(TcpServerApiTest, EchoesNoLineOfTheClientsIntoTheHeadOfAnAnswer) {
    Start();
    // The Connection value holds a bare line feed, so copying it into the answer would add a
    // header line. The value must come back empty instead.
    const WebClient::Answer answer =
        WebClient(kPort).Exchange(HttpPost(RpcText("Ping"), "/jsonrpc", "Connection: close\nX-Added: 1\r\n"));
    EXPECT_THAT(answer.head, testing::StartsWith("HTTP/1.1 200 OK\r\nConnection: \r\nContent-Type: "));
    EXPECT_THAT(answer.head, Not(HasSubstr("X-Added")));
}

TEST_F(TcpServerApiTest, AnswersEveryBadRequestWith400AndKeepsTheConnection) {
    OpenLog();
    Start();
    const std::string tooDeep = std::string(200, '[') + std::string(200, ']');
    WebClient client(kPort);
    for (const std::string& request : {
             HttpPost(RpcText("Ping"), "/json", "Connection: close\r\n"),
             HttpPost(RpcText("Ping"), "/jsonrpc?a=b=c"),
             std::string("two words\r\n\r\n"),
             HttpPost(""),
             HttpPost("[1]"),
             HttpPost(R"({"method":)"),
             HttpPost(RpcText("Ping", R"({"data":)" + tooDeep + "}")),
         }) {
        const WebClient::Answer answer = client.Exchange(request);
        EXPECT_EQ(answer.status, 400) << request;
        EXPECT_EQ(answer.body, "Request error.") << request;
    }
    // The same connection has carried seven bad requests by now and must still serve a good one.
    EXPECT_EQ(client.Exchange(HttpPost(RpcText("Ping"))).status, 200);
    EXPECT_THAT(Log(), HasSubstr("error: tcpserver: RecvThread Parse error."));
    EXPECT_THAT(Log(), HasSubstr("error: tcpserverapi: Recv error msg[ [1] ]."));
}

TEST_F(TcpServerApiTest, RunsCommandsFromFramesButAnswersOnlyUnknownOnes) {
    std::atomic<int> forwarded = 0;
    m_host = [&](const std::string&) {
        ++forwarded;
        return StoreAnswer("{}");
    };
    Start();
    WebClient client(kPort);
    // Ping runs unanswered, the empty array is dropped without ending the connection, HelHeartbeat
    // reaches the host once, and only ping gets an answer.
    client.Send(BinaryFrame(RpcText("Ping")) + BinaryFrame("[]") + BinaryFrame(RpcText("HelHeartbeat")) +
                BinaryFrame(RpcText("ping")));
    // Ending the sending side lets the server close once its work is done, so ReadToEnd returns
    // all it sent.
    shutdown(client.Socket().Handle(), SHUT_WR);
    EXPECT_EQ(client.ReadToEnd(), BinaryFrame(kUnknownMethodAnswer));
    EXPECT_EQ(forwarded, 1);
}

// A frame cannot say that a request was bad, as the 400 of HTTP does, and an empty one would read as an
// answer.
TEST_F(TcpServerApiTest, EndsABinaryConnectionRatherThanSendAnAnswerThatCannotBeWritten) {
    Start();
    const std::string tooDeep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        std::string request;
        bool keepsConnection;  ///< a known method, whose answer no frame carries
    };
    // The first three name no known method, so an answer is due, but their id or method cannot be
    // written back. The last names Ping, which gets no answer in a frame, so the same id does no
    // harm.
    const Case cases[] = {
        {R"({"id":)" + tooDeep + R"(,"method":"ping"})", false},
        {R"({"id":1e39,"method":"ping"})", false},
        {R"({"id":1,"method":)" + tooDeep + "}", false},
        {R"({"id":)" + tooDeep + R"(,"method":"Ping"})", true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(WebClient(kPort).Exchange(HttpPost(test.request)).status, 400) << test.request;

        WebClient client(kPort);
        client.Send(BinaryFrame(test.request));
        if (!test.keepsConnection) {
            EXPECT_EQ(client.Read(1), "") << test.request;
            continue;
        }
        client.Send(BinaryFrame(RpcText("ping")));
        shutdown(client.Socket().Handle(), SHUT_WR);
        EXPECT_EQ(client.ReadToEnd(), BinaryFrame(kUnknownMethodAnswer)) << test.request;
    }
}

TEST_F(TcpServerApiTest, LogsRequestsWithoutTheirCredentials) {
    OpenLog();
    Start();
    // Lower case and a missing space after the colon must not hide a credential from the log's
    // filter.
    WebClient(kPort).Exchange(HttpPost(RpcText("Ping"), "/jsonrpc",
                                       "authorization: Basic hush\r\nCookie:id=hush\r\nUser-Agent: app\r\n"));
    EXPECT_THAT(Log(), HasSubstr("tcpserverapi: request[POST /jsonrpc HTTP/1.1"));
    EXPECT_THAT(Log(), HasSubstr("tcpserverapi: strResponse[HTTP/1.1 200 OK"));
    EXPECT_THAT(Log(), HasSubstr("User-Agent: app"));
    EXPECT_THAT(Log(), Not(HasSubstr("hush")));
}

}  // namespace
