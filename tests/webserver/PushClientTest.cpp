#include "webserver/PushClient.h"

#include <gmock/gmock.h>
#include <sys/socket.h>

#include "tests/support/CapturedLog.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WebClient.h"
#include "tests/webserver/PushFixture.h"

using namespace testsupport;
using testing::HasSubstr;

namespace {

class PushClientTest : public testing::Test, protected PushFixture {
protected:
    PushClientTest() { CPushClient::SetCertFile(m_clientFile); }

    PushResult Send(const std::string& payload = "{}") {
        return CPushClient().SendNotification(kToken, payload);
    }

    const CapturedLog m_log;
};

TEST_F(PushClientTest, WritesOneNumberedFramePerPayloadThatFits) {
    const PushGatewayStandIn gateway(m_options);
    const std::string largest(4035, 'x');
    testing::internal::CaptureStdout();
    EXPECT_EQ(Send(largest), PushResult::Sent);
    EXPECT_EQ(Send(largest + "x"), PushResult::NotWritten);
    EXPECT_EQ(CPushClient().SendNotification(
                  "00112233 44556677  8899AABB CCDDEEFF " + kToken.substr(32) + " ", "{}"),
              PushResult::Sent);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "push ret[4096]\npush ret[0]\npush ret[63]\n");

    ASSERT_TRUE(WaitUntil([&] { return gateway.Notifications().size() == 2; }));
    const auto sent = gateway.Notifications();
    EXPECT_THAT(sent[0], testing::FieldsAre(kToken, largest, testing::Gt(0u), 3600u, 10u));
    EXPECT_THAT(sent[1], testing::FieldsAre(kToken, "{}", sent[0].identifier + 1, 3600u, 10u));
}

TEST_F(PushClientTest, DoesNotConnectWithoutAGoodTokenCertificateKeyAndHost) {
    const PushGatewayStandIn gateway(m_options);
    for (const std::string& token : {kToken.substr(2), kToken + "0", kToken + "00", "g" + kToken.substr(1),
                                     " " + kToken, "0 " + kToken.substr(1)}) {
        EXPECT_EQ(CPushClient().SendNotification(token, "{}"), PushResult::BadToken) << token;
    }
    for (const char* passPhrase : {"d3Jvbmc=", ""}) {
        const ScopedSettings settings{{"CINEDEX_PUSH_PASSPHRASE_BASE64", passPhrase}};
        EXPECT_EQ(Send(), PushResult::NoPrivateKey);
    }
    {
        const ScopedSettings settings{{"CINEDEX_PUSH_HOST", std::nullopt}};
        EXPECT_EQ(Send(), PushResult::NotConnected);
        EXPECT_EQ(Send(), PushResult::NotConnected);
        CPushClient::SetCertFile("");
        EXPECT_EQ(Send(), PushResult::NoCertificate);
    }
    EXPECT_EQ(Send(), PushResult::NoCertificate);

    EXPECT_EQ(gateway.ConnectionCount(), 0);
    const std::string log = m_log.Text();
    EXPECT_THAT(log, HasSubstr("warning: Error loading private key from file"));
    EXPECT_THAT(log, HasSubstr("warning: Error loading certificate from file"));
    const std::string notice = "The push gateway is not configured: set CINEDEX_PUSH_HOST to use it";
    EXPECT_THAT(log, HasSubstr(notice));
    EXPECT_EQ(log.find(notice), log.rfind(notice)) << "named more than once";
}

TEST_F(PushClientTest, GivesUpOnAGatewayThatIsAbsentOrSilent) {
    EXPECT_EQ(Send(), PushResult::NotConnected);
    EXPECT_THAT(m_log.Text(), HasSubstr("warning: Error connection to remote machine"));

    const auto silent = platform::Socket::CreateTcp();
    ASSERT_TRUE(silent.SetReuseAddress() && silent.Bind({"127.0.0.1", PushGatewayStandIn::kPort}) &&
                silent.Listen());
    EXPECT_EQ(Send(), PushResult::HandshakeFailed);
    EXPECT_THAT(m_log.Text(), HasSubstr("warning: Error connecting SSL object>>-1"));
}

TEST_F(PushClientTest, TrustsOnlyACertificateOfOurAuthorityForTheGatewaysName) {
    struct Case {
        std::string certificateFile;
        const char* host;
        PushResult result;
    };
    const Case cases[] = {
        {TestCertificates("other").IssueServer(), "localhost", PushResult::HandshakeFailed},
        {m_authority.IssueServer("DNS:elsewhere.test"), "localhost", PushResult::HandshakeFailed},
        {m_authority.IssueServer("IP:127.0.0.2"), "127.0.0.1", PushResult::HandshakeFailed},
        {m_authority.IssueServer("IP:127.0.0.1"), "127.0.0.1", PushResult::Sent},
    };
    for (const Case& test : cases) {
        const PushGatewayStandIn gateway({test.certificateFile, m_authority.CaFile()});
        const ScopedSettings settings{{"CINEDEX_PUSH_HOST", test.host}};
        EXPECT_EQ(Send(), test.result) << test.certificateFile;
    }
}

TEST_F(PushClientTest, NoticesThatItsCertificateWasRefused) {
    CPushClient::SetCertFile(TestCertificates("other").IssueClient());
    for (const bool tls12 : {true, false}) {
        m_options.tls12 = tls12;
        const PushGatewayStandIn gateway(m_options);
        EXPECT_NE(Send(), PushResult::Sent) << tls12;
    }
}

TEST_F(PushClientTest, ReportsABrokenConnectionWithoutASignal) {
    m_options.tls12 = true;
    m_options.onClientCertificate = [] {
        shutdown(FindSocketConnectedTo(PushGatewayStandIn::kPort), SHUT_WR);
    };
    const PushGatewayStandIn gateway(m_options);
    EXPECT_EQ(Send(), PushResult::NotWritten);
}

}  // namespace
