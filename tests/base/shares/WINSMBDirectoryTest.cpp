// The answers of the network that Samba cannot be made to give.

#include "base/shares/WINSMBDirectory.h"

#include "base/platform/LastError.h"
#include "tests/base/shares/ShareTest.h"
#include "tests/support/ScopedSettings.h"

namespace zantofs {
namespace {

using namespace platform;
using namespace testing;
using zantobase::CFileItemArray;
using zantobase::CURL;

class ScriptedNetwork : public ShareNetwork {
public:
    virtual ~ScriptedNetwork() = default;
    MOCK_METHOD(int, Connect, (const std::string&, const std::string&, const std::string&), (override));
    MOCK_METHOD(int, Disconnect, (const std::string&), (override));
    MOCK_METHOD(ResourceListing, ListConnections, (), (override));
    MOCK_METHOD(ResourceListing, Enumerate, (const std::string&), (override));
};

class WINSMBDirectoryTest : public ShareTest {
protected:
    StrictMock<ScriptedNetwork> m_network;
    CWINSMBDirectory m_directory{m_network};
    CFileItemArray m_items;
};

TEST_F(WINSMBDirectoryTest, ConflictCancelsTheSharesConnectionsAndTriesThreeTimes) {
    const CURL url("smb://home;ann:pw@nas/films/a");
    EXPECT_CALL(m_network, ListConnections())
        .WillRepeatedly(Return(ResourceListing{.resources = {{R"(\\NAS\Films)"}, {R"(\\nas\music)"}}}));
    EXPECT_CALL(m_network, Disconnect(R"(\\NAS\Films)")).Times(4).WillRepeatedly(Return(kErrorBusy));
    EXPECT_CALL(m_network, Connect(R"(\\nas\films)", R"(home\ann)", "pw"))
        .Times(5)
        .WillOnce(Return(kErrorCredentialConflict))
        .WillOnce(Return(0))
        .WillRepeatedly(Return(kErrorCredentialConflict));

    EXPECT_EQ(m_directory.ConnectToShare(url), 0);
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("error code")));
    EXPECT_EQ(m_directory.ConnectToShare(url), 6);
    EXPECT_THAT(m_log.Text(), AllOf(HasSubstr("Multi connect by different user name"),
                                    HasSubstr("WNetCancelConnection2 failed with error 170"),
                                    HasSubstr(R"(Couldn't connect to \\nas\films, error code 1219)")));
}

TEST_F(WINSMBDirectoryTest, UrlWithoutALoginConnectsAsTheGuest) {
    const testsupport::ScopedSettings settings{{"CINEDEX_SMB_GUEST_PASSWORD", "welcome"}};
    EXPECT_CALL(m_network, Connect(R"(\\nas)", R"(\anonymous)", "welcome")).WillOnce(Return(0));

    EXPECT_EQ(m_directory.ConnectToShare(CURL("smb://nas/")), 0);
    EXPECT_THAT(m_log.Text(),
                HasSubstr(R"(Trying to connect to \\nas with username(\anonymous) and password(XXXX))"));
}

TEST_F(WINSMBDirectoryTest, ListsTheMachinesOfEveryWorkgroupThatAnswers) {
    EXPECT_CALL(m_network, Enumerate(""))
        .WillOnce(Return(ResourceListing{
            .resources = {{"MUTE", ResourceKind::Workgroup}, {"HOME", ResourceKind::Workgroup}}}));
    EXPECT_CALL(m_network, Enumerate("MUTE"))
        .WillOnce(
            Return(ResourceListing{.openError = kErrorExtended, .providerError = {"lan", 7, "no answer"}}));
    EXPECT_CALL(m_network, Enumerate("HOME"))
        .WillOnce(
            Return(ResourceListing{.resources = {{R"(\\nas)", ResourceKind::Server}, {R"(\\nas\films)"}},
                                   .readError = kErrorTimeout}));

    ASSERT_EQ(m_directory.GetDirectory("smb://", m_items), 0);
    ASSERT_EQ(m_items.Size(), 1);
    EXPECT_EQ(m_items.Get(0)->m_label, "nas");
    EXPECT_EQ(m_items.Get(0)->m_path, "smb://nas/");
    EXPECT_TRUE(m_items.Get(0)->IsFolder());
    EXPECT_THAT(m_log.Text(), AllOf(HasSubstr("lan failed with code 7; no answer"),
                                    HasSubstr("WNetEnumResource failed with error 121")));
}

TEST_F(WINSMBDirectoryTest, FailedEnumerationGivesItsError) {
    EXPECT_CALL(m_network, Enumerate(""))
        .WillOnce(Return(ResourceListing{.openError = kErrorTimeout}))
        .WillOnce(Return(ResourceListing{.closeError = kErrorInvalidHandle}));

    EXPECT_EQ(m_directory.GetDirectory("smb://", m_items), kErrorTimeout);
    EXPECT_EQ(m_directory.GetDirectory("smb://", m_items), kErrorInvalidHandle);
}

TEST_F(WINSMBDirectoryTest, ListingThatStaysRefusedGivesAnError) {
    REQUIRE_ROOT(testsupport::SambaServer::kNeedsRoot);
    const testsupport::SambaServer server;
    const std::pair<int, int> connectAndListing[] = {
        {0, kErrorAccessDenied}, {kErrorBadNetPath, 4}, {kErrorNotReady, kErrorNotReady}};
    for (const auto& [connect, listing] : connectAndListing) {
        EXPECT_CALL(m_network, Connect).WillOnce(Return(connect));
        EXPECT_EQ(m_directory.GetDirectory("smb://127.0.0.1/closed", m_items), listing);
    }
}

}  // namespace
}  // namespace zantofs
