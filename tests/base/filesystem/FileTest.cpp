#include "base/filesystem/File.h"

#include <gmock/gmock.h>

#include <stdexcept>

#include "base/filesystem/FileFactory.h"
#include "base/filesystem/HDFile.h"
#include "base/filesystem/Win32Path.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"

namespace zantofs {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testsupport::CapturedLog;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::WriteFile;
using zantobase::CURL;

/// Serves "test://host/name" from the current folder, as awkwardly as a test wants.
class TestFile : public CHDFile {
public:
    struct Script {
        int blockSize = 0;
        int64_t largestRead = INT32_MAX;
        bool throws = false;
        int reads = 0;
    };
    static Script script;

    bool Open(const CURL& url) override { return Check() && CHDFile::Open(url); }
    bool Exists(const CURL& url) override { return Check() && CHDFile::Exists(url); }
    int GetBlockSize() override { return script.blockSize; }

    int32_t Read(void* buffer, int64_t size) override {
        Check();
        ++script.reads;
        return CHDFile::Read(buffer, std::min(size, script.largestRead));
    }

    int64_t Seek(int64_t offset, int whence) override {
        return offset > GetLength() ? -1 : CHDFile::Seek(offset, whence);
    }

private:
    static bool Check() { return script.throws ? throw std::runtime_error("scripted") : true; }
};

TestFile::Script TestFile::script;

class FileTest : public testing::Test {
protected:
    void Open(const std::string& content, const TestFile::Script& script) {
        CFileFactory::Register("test",
                               []() -> std::unique_ptr<IFile> { return std::make_unique<TestFile>(); });
        TestFile::script = script;
        WriteFile("file", content);
        ASSERT_TRUE(m_file.Open("test://host/file"));
    }

    std::string Read(size_t size) {
        std::string bytes(size, '\0');
        bytes.resize(m_file.Read(bytes.data(), std::ssize(bytes)));
        return bytes;
    }

    std::vector<std::string> ReadLines() {
        std::vector<std::string> lines;
        for (char line[5]; m_file.ReadString(line, sizeof line);) {
            lines.emplace_back(line);
        }
        return lines;
    }

    CFile m_file;
    CapturedLog m_log;
};

TEST_F(FileTest, WritesSeeksAndReadsALocalFile) {
    WriteFile("Žluť.bin", "0123456789");
    ASSERT_TRUE(m_file.OpenForWrite("Žluť.bin", false));
    EXPECT_EQ(m_file.Write("ab", 2), 2);
    EXPECT_EQ(m_file.GetPosition(), 2);
    EXPECT_EQ(Read(2), "23");
    EXPECT_EQ(m_file.Seek(-1, SEEK_END), 9);
    EXPECT_EQ(m_file.Seek(-10, SEEK_CUR), -1);
    EXPECT_EQ(m_file.Seek(0, SEEK_END + 1), -1);
    EXPECT_EQ(m_file.Write("yz", 2), 2);
    EXPECT_EQ(m_file.GetLength(), 11);
    EXPECT_EQ(ReadFile("Žluť.bin"), "ab2345678yz");

    ASSERT_TRUE(m_file.OpenForWrite("Žluť.bin", true));
    EXPECT_EQ(m_file.GetLength(), 0);
}

TEST_F(FileTest, LengthFollowsATruncationBeyondFourGiB) {
    constexpr int64_t kHuge = int64_t{5} << 30;
    CHDFile file;
    ASSERT_TRUE(file.OpenForWrite(CURL("sparse"), true));
    for (const int64_t length : {kHuge, int64_t{3}}) {
        EXPECT_EQ(file.Truncate(length), 0);
        EXPECT_EQ(file.GetLength(), length);
    }
}

TEST_F(FileTest, PathOperationsTakePathsAndFileUrls) {
    for (const std::string& prefix :
         {std::string(), "file://" + Here() + "/", "FILE://localhost" + Here() + "/"}) {
        SCOPED_TRACE(prefix);
        WriteFile("folder/a", "123");
        EXPECT_TRUE(CFile::Exists(prefix + "folder/a"));
        EXPECT_FALSE(CFile::Exists(prefix + "folder"));
        uint32_t attributes = 0;
        EXPECT_TRUE(CFile::GetAttributes(prefix + "folder/", &attributes));
        EXPECT_EQ(attributes, platform::kAttributeDirectory);

        EXPECT_FALSE(CFile::Rename(prefix + "folder/a", "smb://host/folder/b"));
        EXPECT_TRUE(CFile::Rename(prefix + "folder/a", prefix + "folder/b"));
        FileStat status;
        EXPECT_EQ(CFile::Stat(prefix + "folder/a", &status), -1);
        EXPECT_EQ(CFile::Stat(prefix + "folder/b", &status), 0);
        EXPECT_EQ(status.size, 3);

        EXPECT_TRUE(CFile::Delete(prefix + "folder/b"));
        EXPECT_FALSE(CFile::Delete(prefix + "folder/b"));
    }
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("Error deleting")));
}

TEST_F(FileTest, ReadGathersShortReads) {
    Open("0123456789", {.largestRead = 4});
    EXPECT_EQ(Read(9), "012345678");
    EXPECT_EQ(Read(9), "9");
}

TEST_F(FileTest, OnlyUnbufferedLinesKeepTheirEnd) {
    const std::string text = "a\r\nb\n\rc\n\nlengthy";
    Open(text, {});
    EXPECT_THAT(ReadLines(), ElementsAre("a\r", "b\n", "c\n", "\n", "leng", "thy"));
    Open(text, {.blockSize = 1});
    EXPECT_THAT(ReadLines(), ElementsAre("a", "b", "c", "", "leng", "thy"));
}

TEST_F(FileTest, BufferServesReadsAndSeeksWithinItsBytes) {
    std::string content;
    for (int i = 0; content.size() < 200'000; ++i) {
        content += std::to_string(i);
    }
    Open(content, {.blockSize = 1});

    EXPECT_EQ(Read(10), content.substr(0, 10));
    EXPECT_EQ(m_file.Seek(65535), 65535);
    EXPECT_EQ(m_file.Seek(-65440, SEEK_CUR), 95);
    EXPECT_EQ(m_file.Seek(999'999), -1);
    EXPECT_EQ(Read(10), content.substr(95, 10));
    EXPECT_EQ(TestFile::script.reads, 1);

    EXPECT_EQ(m_file.Seek(70'000, SEEK_CUR), 70'105);
    EXPECT_EQ(Read(70'000), content.substr(70'105, 70'000));
    EXPECT_EQ(m_file.GetPosition(), 140'105);
    EXPECT_EQ(m_file.Seek(-3, SEEK_END), std::ssize(content) - 3);
    EXPECT_EQ(Read(10), content.substr(content.size() - 3));
}

TEST_F(FileTest, ClosedFileFails) {
    EXPECT_EQ(Read(1), "");
    EXPECT_EQ(m_file.GetLength(), 0);
    EXPECT_EQ(m_file.Write("a", 1), -1);
    EXPECT_EQ(m_file.Seek(0), -1);
    EXPECT_EQ(m_file.GetPosition(), -1);
    EXPECT_THAT(m_log.Text(), HasSubstr("warning: file is not open."));
}

TEST_F(FileTest, FailuresAndExceptionsAreLoggedWithoutCredentials) {
    Open("content", {});
    TestFile::script.throws = true;
    EXPECT_EQ(Read(1), "");
    EXPECT_FALSE(CFile::Exists("test://ann:secret@host/file"));
    EXPECT_FALSE(m_file.Open("test://ann:secret@host/file"));
    EXPECT_FALSE(m_file.Open("http://ann:secret@host/file"));
    TestFile::script.throws = false;
    EXPECT_FALSE(m_file.Open("test://ann:secret@host/missing"));

    for (const char* line :
         {"zantofs::CFile::Read - Unhandled exception", "reading failed, ",
          "zantofs::CFile::Exists - Error checking for test://USERNAME:PASSWORD@host/file",
          "File::Open - unknown exception when opening test://USERNAME",
          "zantofs::CFileFactory::CreateLoader - Unsupported protocol(http) in http://USERNAME",
          "open 'test://USERNAME:PASSWORD@host/missing' failed, "}) {
        EXPECT_THAT(m_log.Text(), HasSubstr(line));
    }
    EXPECT_THAT(m_log.Text(), Not(HasSubstr("secret")));
}

TEST(Win32Path, GivesTheLongForm) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\a\.\b)", R"(\\?\C:\a\b)"},
        {R"(\\srv\share\x\..\ü/y)", R"(\\?\UNC\srv\share\ü\y)"},
        {R"(\\?\UNC\srv\share)", R"(\\?\UNC\srv\share)"},
        {R"(\\?\C:\a\..\b)", R"(\\?\C:\b)"},
        {"not\xFF", ""},
        {"", ""}};
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(Win32Path::ConvertToLongPath(path), expected);
    }
    EXPECT_TRUE(Win32Path::ConvertToWide(R"(\\srv\ü)") == uR"(\\?\UNC\srv\ü)");
}

}  // namespace
}  // namespace zantofs
