#include "base/filesystem/DirectoryFactory.h"
#include "base/platform/LastError.h"
#include "base/shares/WINFileSMB.h"
#include "tests/base/shares/ShareTest.h"

namespace zantofs {
namespace {

using namespace testing;
using namespace testsupport;
using zantobase::CURL;

class SmbTest : public ShareTest {
protected:
    void SetUp() override {
        REQUIRE_ROOT(SambaServer::kNeedsRoot);
        WriteFile(m_server.emplace().LoginFolder() + "film", "12345");
    }

    std::optional<SambaServer> m_server;
    const std::string m_film = SambaServer::LoginUrl() + "film";
};

TEST_F(SmbTest, GuestShareNeedsNoLogin) {
    EXPECT_TRUE(CDirectory::Create(SambaServer::GuestUrl() + "new"));
    EXPECT_TRUE(Save(SambaServer::GuestUrl() + "new/a", "text"));
    EXPECT_EQ(ReadFile(m_server->GuestFolder() + "new/a"), "text");
    EXPECT_THAT(m_log.Text(), HasSubstr("do not find the path: 'smb://127.0.0.1/public/new'"));
}

TEST_F(SmbTest, RefusalsAreToldApart) {
    const struct {
        const char* url;
        int result;
        const char* logged;
        bool asksForLogin;
    } cases[] = {
        {"smb://127.0.0.1/private", 2, R"(\\127.0.0.1\private, access denied)", true},
        {"smb://viewer:opensesame@127.0.0.1/closed", 2, R"(\\127.0.0.1\closed, access denied)", true},
        {"smb://viewer:opensesame2@127.0.0.1/private", 2, R"(\\127.0.0.1\private, error code 86)", true},
        {"smb://viewer:opensesame2@127.0.0.1", 5, R"(\\127.0.0.1, error password)", true},
        {"smb://viewer@127.0.0.1/private", 3, R"(\\127.0.0.1\private, login fail)", true},
        {"smb://127.0.0.1/nothing", platform::kErrorBadNetName, "failed with attributes -1", false},
        {"smb://192.0.2.1", platform::kErrorBadNetPath, R"(\\192.0.2.1, error code 53)", false},
    };
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.url);
        const auto directory = CDirectoryFactory::Create(refusal.url);
        directory->SetFlags(kListAllowPrompt);
        zantobase::CFileItemArray items;
        EXPECT_EQ(directory->GetDirectory(refusal.url, items), refusal.result);
        EXPECT_THAT(m_log.Text(), HasSubstr(refusal.logged));
        EXPECT_EQ(directory->GetRequirement()["url"].AsString(),
                  refusal.asksForLogin ? CURL(refusal.url).GetWithoutUserDetails() : "");
    }
    EXPECT_EQ(Load("smb://viewer:opensesame2@127.0.0.1/private/film"), std::nullopt);
    EXPECT_THAT(m_log.Text(),
                HasSubstr("Unable to open file smb://USERNAME:PASSWORD@127.0.0.1/private/film Error: 5"));
}

TEST_F(SmbTest, LoginMayHaveNoPassword) {
    EXPECT_EQ(Load("smb://kid@127.0.0.1/private/film"), "12345");
}

TEST_F(SmbTest, LoginFromTheNetworkSourcesServesTheWholeMachine) {
    // The list is read once in a process, so no other test uses this host name.
    WriteFile("networksources.xml",
              "<networksources><smb><path>smb://viewer:opensesame@localhost/x</path></smb></networksources>");

    EXPECT_EQ(Load("smb://localhost/private/film"), std::nullopt);
    EXPECT_THAT(List("smb://localhost/private"), HasLabels("film"));
    EXPECT_EQ(Load("smb://localhost/private/film"), "12345");
    EXPECT_EQ(Load("smb://localhost/hidden$/film"), "12345");
}

TEST_F(SmbTest, ListsTheDiskSharesOfAMachineWithTheLogin) {
    const auto shares = List("smb://home;viewer:opensesame@127.0.0.1/");
    ASSERT_THAT(shares, HasLabels("public", "private", "closed"));
    EXPECT_EQ(shares.at("private")->m_path, "smb://home;viewer:opensesame@127.0.0.1/private");
    EXPECT_TRUE(shares.at("private")->IsFolder());
    EXPECT_THAT(List("smb://"), HasLabels());
}

TEST_F(SmbTest, MissingNameOnAConnectedShareIsNoReasonToConnect) {
    ASSERT_TRUE(CFile::Exists(m_film));
    const CapturedLog log;

    EXPECT_FALSE(CWINFileSMB().Open(CURL(m_film + "2")));
    EXPECT_FALSE(CDirectory::Exists(m_film + "2"));
    EXPECT_THAT(log.Text(), Not(ContainsRegex("connect|Unable")));
}

TEST_F(SmbTest, SeeksBeyondTheEndOnlyFromTheEnd) {
    CFile file;
    ASSERT_TRUE(file.Open(m_film));
    EXPECT_EQ(file.Seek(2), 2);
    EXPECT_EQ(file.Seek(6), -1);
    EXPECT_EQ(file.Seek(4, SEEK_CUR), -1);
    EXPECT_EQ(file.Seek(3, SEEK_CUR), 5);
    EXPECT_EQ(file.Seek(1, SEEK_END), 6);

    ASSERT_TRUE(file.OpenForWrite(m_film, true));
    EXPECT_EQ(file.Seek(6), 6);
}

TEST_F(SmbTest, RenameReplacesNothingAndStaysOnItsShare) {
    ASSERT_TRUE(Save(m_film + "2", "other"));
    EXPECT_FALSE(CFile::Rename(m_film, m_film + "2"));
    EXPECT_FALSE(CFile::Rename(m_film, SambaServer::GuestUrl() + "moved"));
    EXPECT_EQ(Load(m_film), "12345");
    EXPECT_EQ(Load(m_film + "2"), "other");
}

TEST_F(SmbTest, HidesAndShowsAFile) {
    ASSERT_TRUE(CFile::Exists(m_film));
    for (const bool hidden : {true, false}) {
        uint32_t attributes = 0;
        EXPECT_TRUE(CWINFileSMB().SetHiddenAttribute(CURL(m_film), hidden));
        EXPECT_TRUE(CFile::GetAttributes(m_film, &attributes));
        EXPECT_EQ((attributes & platform::kAttributeHidden) != 0, hidden);
        EXPECT_EQ(List(SambaServer::LoginUrl()).empty(), hidden);
    }
}

}  // namespace
}  // namespace zantofs
