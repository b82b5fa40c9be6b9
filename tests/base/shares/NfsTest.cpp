#include <filesystem>
#include <thread>

#include "base/filesystem/FileOperation.h"
#include "base/platform/Sockets.h"
#include "base/utils/StringUtils.h"
#include "tests/base/shares/ShareTest.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/WaitUntil.h"

namespace zantofs {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace testsupport;

TEST(NfsExportTest, MatchesWholeNames) {
    const struct {
        std::vector<std::string> exports;
        const char* fileName;
        const char* split;
    } cases[] = {
        {{"/srv/media", "/srv"}, "srv/media/film.mkv", "/srv/media //film.mkv"},
        {{"/srv/media", "/srv"}, "srv/media2/x", "/srv //media2/x"},
        {{"/srv/media"}, "srv/media2/x", "none"},
        {{"/srv/media"}, "srv/media", "/srv/media //"},
        {{"/srv/media/"}, "/srv/media/a/", "/srv/media/ //a/"},
        {{"/"}, "a/b", "/ //a/b"},
        {{"/"}, "", "none"},
    };
    for (const auto& [exports, fileName, split] : cases) {
        std::string exportPath;
        std::string path;
        const bool matched = CNFSContextCache::MatchExport(exports, fileName, exportPath, path);
        EXPECT_EQ(matched ? exportPath + " " + path : "none", split) << fileName;
    }
}

using NfsLibraryDeathTest = ShareTest;

TEST_F(NfsLibraryDeathTest, EverythingFailsWithoutTheLibrary) {
    // In a new process, since a library that has been loaded stays.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // That process builds its own fixture, whose log folder _Exit leaves behind: it inherits this test's
    // folder as its temporary one, which goes at the end of the test.
    const ScopedSettings temporary{{"TMPDIR", Here()}};
    const auto check = [&] {
        const ScopedSettings settings{{"CINEDEX_ROOT_APPHOME", Here()}};
        const bool asExpected = ListingResult("nfs://") == 1 && ListingResult("nfs://127.0.0.1/") == 0 &&
                                ListingResult("nfs://127.0.0.1/srv") == 2 &&
                                CFile::Exists("nfs://127.0.0.1/") && !Load("nfs://127.0.0.1/srv/a");
        std::fputs(m_log.Text().c_str(), stderr);
        std::_Exit(asExpected ? 0 : 1);
    };
    EXPECT_EXIT(check(), ExitedWithCode(0), "NFS: Error loading libnfs.*exportlist is empty");
}

using NfsDiscoveryTest = ShareTest;

// NFS-Ganesha does not speak the version of the mount protocol that the search asks for.
TEST_F(NfsDiscoveryTest, ListsTheServersThatAnswerTheBroadcast) {
    const auto portMapper = platform::Socket::CreateUdp();
    ASSERT_TRUE(portMapper.Bind({platform::kAnyAddress, 111}));
    const std::jthread answering([&] {
        char call[512];
        platform::Endpoint caller;
        ASSERT_EQ(WaitReadable(portMapper, std::chrono::seconds(30)), platform::WaitResult::Ready);
        portMapper.ReceiveFrom(call, caller);
        // The call's id, "reply", and six zero words: accepted, no verifier, success, port, no result.
        portMapper.SendTo(std::string(call, 4) + std::string("\0\0\0\1", 4) + std::string(24, '\0'), caller);
    });

    const auto servers = List("nfs://");
    ASSERT_THAT(servers, HasLabels(kSandboxAddress));
    EXPECT_EQ(servers.at(kSandboxAddress)->m_path, "nfs://10.77.0.1/");
}

class NfsTest : public ShareTest {
protected:
    void SetUp() override {
        REQUIRE_ROOT(NfsServer::kNeedsRoot);
        WriteFile(m_server.emplace().Path("media/film"), "first");
        WriteFile(Path("media2/film"), "second");
    }

    std::string Path(const std::string& relative) const { return m_server->Path(relative); }
    std::string Url(const std::string& relative) const { return m_server->Url(relative); }

    uint32_t CountMounts() const {
        std::string log = m_log.Text();
        return zantobase::StringUtils::Replace(log, "NFS: Connected to server", "");
    }

    std::optional<NfsServer> m_server;
};

TEST_F(NfsTest, ListsExports) {
    const auto exports = List("nfs://localhost");
    ASSERT_THAT(exports, HasLabels(Path("media"), Path("media2")));
    EXPECT_EQ(exports.at(Path("media2"))->m_path, "nfs://localhost" + Path("media2/"));
}

TEST_F(NfsTest, MountsEachExportOnceAndKeepsThemApart) {
    CFile first;
    ASSERT_TRUE(first.Open(Url("media/film")));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Load(Url("media2/film")), "second");
        EXPECT_EQ(Load(Url("media/film")), "first");
    }
    EXPECT_EQ(CountMounts(), 2);

    EXPECT_EQ(Load(Url("media-film")), std::nullopt);
    EXPECT_EQ(Load("nfs://unknown.invalid" + Path("media/film")), std::nullopt);
    EXPECT_EQ(Load(Url("media/.")), std::nullopt);
    EXPECT_THAT(m_log.Text(), HasSubstr("NFS: Bad URL"));
}

TEST_F(NfsTest, FailedMountIsTriedAgain) {
    ASSERT_TRUE(CFile::Exists(Url("media/film")) && CFile::Exists(Url("media/film")));
    m_server->Kill();
    EXPECT_FALSE(CFile::Exists(Url("media2/film")));
    EXPECT_THAT(m_log.Text(), HasSubstr("NFS: Failed to mount nfs share: " + Path("media2")));

    m_server->Start();
    EXPECT_TRUE(CFile::Exists(Url("media2/film")));
}

// Unlike a dead server, a refusal leaves the connection sound, so nothing else would drop the context.
TEST_F(NfsTest, RefusedMountIsTriedAgain) {
    const auto restartWithFolderMoved = [&](const char* from, const char* to) {
        m_server->Kill();
        fs::rename(Path(from), Path(to));
        m_server->Start();
    };
    // Twice, so that the list of exports is at hand and the next call goes straight to the mount.
    ASSERT_TRUE(CFile::Exists(Url("media/film")) && CFile::Exists(Url("media/film")));
    restartWithFolderMoved("media2", "away");
    EXPECT_FALSE(CFile::Exists(Url("media2/film")));
    EXPECT_THAT(m_log.Text(), HasSubstr("NFS: Failed to mount nfs share: " + Path("media2")));

    restartWithFolderMoved("away", "media2");
    EXPECT_TRUE(CFile::Exists(Url("media2/film")));
}

TEST_F(NfsTest, OpenFileOutlivesItsTimedOutContext) {
    CFile file;
    ASSERT_TRUE(file.Open(Url("media/film")));
    const size_t descriptors = CountDescriptors();

    CNFSContextCache::GetInstance().SetContextTimeout(0);
    ASSERT_TRUE(WaitUntil([&] { return CFile::Exists(Url("media/film")) && CountMounts() > 1; }));
    EXPECT_THAT(m_log.Text(), HasSubstr("NFS: Old context timed out"));
    EXPECT_EQ(CountDescriptors(), descriptors + 1);

    char bytes[8] = {};
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 5);
    EXPECT_STREQ(bytes, "first");
    file.Close();
    EXPECT_EQ(CountDescriptors(), descriptors);
}

TEST_F(NfsTest, RenameStaysOnItsExport) {
    for (const std::string& target :
         {Url("media2/new"), "nfs://192.0.2.1" + Path("media/new"), "smb://127.0.0.1" + Path("media/new")}) {
        EXPECT_FALSE(CFile::Rename(Url("media/film"), target)) << target;
    }
    EXPECT_TRUE(CFile::Rename(Url("media/film"), "nfs://localhost" + Path("media/new")));
}

TEST_F(NfsTest, ListsLinksAsTheirTargetsAndLeavesOutHousekeeping) {
    for (const char* name : {"lost+found/a", "$recycle.bin/a", R"(..\film)"}) {
        WriteFile(Path("media/top/") + name);
    }
    fs::create_symlink("../film", Path("media/top/near"));
    fs::create_symlink(Path("media2"), Path("media/top/far"));
    fs::create_symlink("nothing", Path("media/top/dangling"));
    fs::create_symlink(".", Path("media/top/loop"));

    const auto items = List(Url("media/top"), {});
    ASSERT_THAT(items, HasLabels("near", "far", "loop", "film"));
    EXPECT_EQ(items.at("near")->m_path, "nfs://127.0.0.1:2049" + Path("media/film"));
    EXPECT_EQ(items.at("near")->m_size, 5);
    EXPECT_EQ(items.at("far")->m_path, "nfs://127.0.0.1:2049" + Path("media2/"));
    EXPECT_TRUE(items.at("far")->IsFolder());
}

TEST_F(NfsTest, RemovingNeverFollowsALink) {
    WriteFile(Path("media/kept/film"));
    fs::create_directory(Path("media/top"));
    fs::create_symlink("../film", Path("media/top/file"));
    fs::create_symlink("../kept", Path("media/top/folder"));
    fs::create_symlink(Path("media2"), Path("media/top/far"));
    fs::create_symlink("kept", Path("media/link"));

    EXPECT_TRUE(CFileOperation::RemoveAll(Url("media/top")));
    EXPECT_TRUE(CFileOperation::RemoveAll(Url("media/link/")));
    EXPECT_THAT(List(Url("media")), HasLabels("film", "kept"));
    EXPECT_TRUE(fs::exists(Path("media/kept/film")));
    EXPECT_TRUE(fs::exists(Path("media2/film")));
    EXPECT_TRUE(CDirectory::Remove(Url("media/top")));
}

}  // namespace
}  // namespace zantofs
