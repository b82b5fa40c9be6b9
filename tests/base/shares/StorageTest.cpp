// What holds alike for the local disk, an SMB share and an NFS export.

#include <fcntl.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include "base/filesystem/FileFactory.h"
#include "base/filesystem/FileOperation.h"
#include "tests/base/shares/ShareTest.h"
#include "tests/support/WaitUntil.h"

namespace zantofs {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;
using zantobase::CURL;

class StorageTest : public ShareTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        m_url = m_folder = Here() + "/";
        if (GetParam() == "disk") {
            return;
        }
        REQUIRE_ROOT(GetParam() == "smb" ? SambaServer::kNeedsRoot : NfsServer::kNeedsRoot);
        if (GetParam() == "smb") {
            m_folder = m_samba.emplace().LoginFolder();
            m_url = SambaServer::LoginUrl();
        } else {
            m_folder = m_nfs.emplace().Path("media/");
            m_url = m_nfs->Url("media/");
        }
    }

    std::string Url(const std::string& name) const { return m_url + name; }
    std::string Local(const std::string& name) const { return m_folder + name; }

    std::optional<SambaServer> m_samba;
    std::optional<NfsServer> m_nfs;

private:
    std::string m_url;
    std::string m_folder;
};

TEST_P(StorageTest, KeepsContentUnderAnyName) {
    const std::pair<const char*, size_t> cases[] = {
        {"empty", 0}, {"Été 電影 (2031).mkv", 5}, {"100%25 #1; a+b@c.txt", 114688}, {"large", 3'000'001}};
    for (const auto& [name, size] : cases) {
        const std::string content = Pattern(size);
        EXPECT_TRUE(Save(Url(name), content)) << name;
        EXPECT_TRUE(ReadFile(Local(name)) == content) << name;
        EXPECT_TRUE(Load(List(Url("")).at(name)->m_path) == content) << name;
    }
}

TEST_P(StorageTest, OverwritingLeavesNoOldBytesAndUpdatingKeepsThem) {
    WriteFile(Local("a"), "a longer text");
    ASSERT_TRUE(Save(Url("a"), "short"));
    EXPECT_EQ(ReadFile(Local("a")), "short");

    const auto file = CFileFactory::CreateLoader(CURL(Url("a")));
    ASSERT_TRUE(file->OpenForWrite(CURL(Url("a")), false));
    EXPECT_EQ(file->Write("S", 1), 1);
    EXPECT_EQ(file->Seek(0, SEEK_END), 5);
    EXPECT_EQ(file->Write("est", 3), 3);
    EXPECT_EQ(file->GetLength(), 8);
    EXPECT_EQ(file->Truncate(6), 0);
    EXPECT_EQ(file->GetLength(), 6);
    file->Close();
    EXPECT_EQ(ReadFile(Local("a")), "Shorte");
}

TEST_P(StorageTest, ReadsWhereItWasMovedTo) {
    const std::string content = Pattern(300'000);
    WriteFile(Local("a"), content);
    CFile file;
    ASSERT_TRUE(file.Open(Url("a")));
    EXPECT_EQ(file.GetLength(), 300'000);

    const struct {
        int64_t offset;
        int whence;
        int64_t position;
    } steps[] = {{200'000, SEEK_SET, 200'000},
                 {-150'010, SEEK_CUR, 50'000},
                 {-4, SEEK_END, 299'996},
                 {0, SEEK_SET, 0}};
    for (const auto& step : steps) {
        ASSERT_EQ(file.Seek(step.offset, step.whence), step.position);
        std::string bytes(10, '\0');
        bytes.resize(file.Read(bytes.data(), 10));
        EXPECT_EQ(bytes, content.substr(step.position, 10));
    }
    EXPECT_EQ(file.Seek(-11, SEEK_CUR), -1);
    EXPECT_EQ(file.GetPosition(), 10);
}

TEST_P(StorageTest, DescribesFilesAndFolders) {
    WriteFile(Local("folder/a"), "12345");
    const utimbuf times{1'600'000'000, 1'600'000'000};
    ASSERT_EQ(utime(Local("folder/a").c_str(), &times), 0);

    FileStat status;
    ASSERT_EQ(CFile::Stat(Url("folder/a"), &status), 0);
    EXPECT_EQ(status.size, 5);
    EXPECT_EQ(status.modifyTime, times.modtime);
    EXPECT_FALSE(status.IsDirectory());
    ASSERT_EQ(CFile::Stat(Url("folder/"), &status), 0);
    EXPECT_TRUE(status.IsDirectory());
    uint32_t attributes = 0;
    EXPECT_TRUE(CFile::GetAttributes(Url("folder"), &attributes));
    EXPECT_EQ(attributes, platform::kAttributeDirectory);
    EXPECT_TRUE(CFile::Exists(Url("folder/a")));
    EXPECT_TRUE(CDirectory::Exists(Url("folder")));
    EXPECT_FALSE(CDirectory::Exists(Url("folder/a")));
    EXPECT_FALSE(CFile().Open(Url("folder")));
    for (const bool overwrite : {false, true}) {
        EXPECT_FALSE(CFile().OpenForWrite(Url("folder"), overwrite));
    }

    const auto item = List(Url("folder")).at("a");
    EXPECT_EQ(item->m_path, Url("folder/a"));
    EXPECT_EQ(item->m_size, 5);
    EXPECT_EQ(item->m_modified, zantobase::CDateTime::FromUnixTime(times.modtime));
    EXPECT_EQ(item->m_sourceType == zantobase::SourceType::Network, GetParam() != "disk");
}

TEST_P(StorageTest, FailsOnWhatIsMissing) {
    for (const char* name : {"missing", "no/such/file"}) {
        FileStat status;
        EXPECT_FALSE(CFileOperation::Exists(Url(name)));
        EXPECT_EQ(CFile::Stat(Url(name), &status), -1);
        EXPECT_EQ(Load(Url(name)), std::nullopt);
        EXPECT_FALSE(CFile::Delete(Url(name)));
        EXPECT_FALSE(CFile::Rename(Url(name), Url("new")));
        EXPECT_NE(ListingResult(Url(name)), 0);
    }
    EXPECT_FALSE(Save(Url("no/such/file"), "x"));
}

TEST_P(StorageTest, ListsLevelsAndHidesDotFiles) {
    for (const char* name : {"top/a.mkv", "top/.hidden", "top/sub/b.mkv"}) {
        WriteFile(Local(name));
    }
    fs::create_directory(Local("top/empty"));

    EXPECT_THAT(List(Url("top")), HasLabels("a.mkv", "sub", "empty"));
    EXPECT_THAT(List(Url("top/"), {.flags = kListNoFolders | kListHidden}),
                HasLabels("a.mkv", ".hidden", "b.mkv"));
    EXPECT_THAT(List(Url("top/empty")), HasLabels());
}

TEST_P(StorageTest, CreatesRenamesAndRemoves) {
    ASSERT_TRUE(Save(Url("a"), "text"));
    EXPECT_TRUE(CDirectory::Create(Url("folder/")));
    EXPECT_TRUE(CDirectory::Create(Url("folder")));
    EXPECT_FALSE(CFile::Delete(Url("folder")));
    EXPECT_TRUE(CFile::Rename(Url("a"), Url("folder/b")));
    EXPECT_TRUE(CFile::Rename(Url("folder/b"), Url("folder/B")));
    EXPECT_EQ(ReadFile(Local("folder/B")), "text");
    EXPECT_FALSE(CDirectory::Remove(Url("folder")));
    EXPECT_TRUE(CFile::Delete(Url("folder/B")));
    EXPECT_TRUE(CDirectory::Remove(Url("folder/")));
    EXPECT_TRUE(fs::is_empty(Local("")));
}

TEST_P(StorageTest, CopiesBothWaysAndRemovesATree) {
    const TempFolder disk;
    const std::string content = Pattern(2'500'000);
    WriteFile(disk / "film", content);
    WriteFile(Local("top/sub/other"));

    EXPECT_TRUE(CFileOperation::Copy(disk / "film", Url("top")));
    EXPECT_TRUE(CFileOperation::Copy(Url("top/film"), disk / "back"));
    EXPECT_TRUE(ReadFile(disk / "back") == content);
    EXPECT_TRUE(CFileOperation::RemoveAll(Url("top")));
    EXPECT_FALSE(fs::exists(Local("top")));
}

TEST_P(StorageTest, ServesSeveralThreadsAtOnce) {
    std::vector<std::future<void>> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.push_back(std::async(std::launch::async, [this, thread] {
            const std::string name = std::to_string(thread);
            for (int round = 0; round < 10; ++round) {
                const std::string content = name + Pattern(70'000 + round);
                EXPECT_TRUE(Save(Url(name), content));
                EXPECT_TRUE(Load(Url(name)) == content);
                EXPECT_TRUE(List(Url("")).contains(name));
            }
        }));
    }
}

std::string NameOf(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(On, StorageTest, testing::Values("disk", "smb", "nfs"), NameOf);

class OutageTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (!IsSkipped()) {
            WriteFile(Local("film"), Pattern(1'000'000));
        }
    }

    void Kill() { m_samba ? m_samba->Kill() : m_nfs->Kill(); }
    void Start() { m_samba ? m_samba->Start() : m_nfs->Start(); }
    void Freeze() { m_samba ? m_samba->Freeze() : m_nfs->Freeze(); }

    void ExpectFailuresDuring(const std::function<void()>& outage) {
        std::string bytes(1'000'000, '\0');
        CFile file;
        ASSERT_TRUE(file.Open(Url("film")));
        ASSERT_EQ(file.Read(bytes.data(), 10), 10);

        outage();
        EXPECT_LT(file.Read(bytes.data(), 900'000), 900'000);
        EXPECT_EQ(file.Read(bytes.data(), 10), 0);
        EXPECT_FALSE(CFile::Exists(Url("film")));
        EXPECT_NE(ListingResult(Url("")), 0);

        Kill();
        Start();
        EXPECT_TRUE(Load(Url("film")) == Pattern(1'000'000));
    }
};

std::set<int> InheritableDescriptors() {
    std::set<int> descriptors;
    for (int descriptor = 0; descriptor < 1024; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == 0) {
            descriptors.insert(descriptor);
        }
    }
    return descriptors;
}

TEST_P(OutageTest, ServerThatDiesFailsUntilItIsBack) {
    ExpectFailuresDuring([&] { Kill(); });
}

TEST_P(OutageTest, ServerThatDiesWithRequestsInFlightEndsTheTransfer) {
    std::string bytes = Pattern(8'000'000);
    for (const bool writing : {false, true}) {
        WriteFile(Local("film"), bytes);
        CFile file;
        ASSERT_TRUE(writing ? file.OpenForWrite(Url("film"), false) : file.Open(Url("film")));
        std::atomic<int> rounds = 0;
        std::jthread transfer([&] {
            const int64_t size = std::ssize(bytes);
            while (file.Seek(0) == 0 &&
                   (writing ? file.Write(bytes.data(), size) : file.Read(bytes.data(), size)) == size) {
                ++rounds;
            }
        });
        EXPECT_TRUE(WaitUntil([&] { return rounds > 0; }));
        Kill();
        transfer.join();
        Start();
    }
}

TEST_P(OutageTest, ServerThatFallsSilentFailsUntilItIsBack) {
    platform::SetShareTimeout(2s);
    ExpectFailuresDuring([&] { Freeze(); });
}

TEST_P(OutageTest, RestartBetweenTwoOperationsGoesUnnoticedByCallerAndHost) {
    const std::set<int> inheritable = InheritableDescriptors();
    // Twice: an NFS mount is followed by a fresh question for the exports.
    ASSERT_TRUE(CFile::Exists(Url("film")) && CFile::Exists(Url("film")));
    Kill();
    Start();
    EXPECT_TRUE(CFile::Exists(Url("film")));

    EXPECT_EQ(InheritableDescriptors(), inheritable);
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
}

INSTANTIATE_TEST_SUITE_P(On, OutageTest, testing::Values("smb", "nfs"), NameOf);

}  // namespace
}  // namespace zantofs
