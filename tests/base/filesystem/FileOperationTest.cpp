#include "base/filesystem/FileOperation.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/SmallDisk.h"

namespace zantofs {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testsupport::CapturedLog;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(FileOperation, CopiesToANewNameOverAFileAndIntoAFolder) {
    constexpr size_t kMiB = 1024 * 1024;
    for (const size_t size : {2 * kMiB + 1, kMiB, size_t{5}, size_t{0}}) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            content[i] = static_cast<char>(i % 251);
        }
        WriteFile("from/a", content);
        WriteFile("to/old", "longer than some");
        const std::pair<const char*, const char*> cases[] = {
            {"to/new", "to/new"}, {"to\\old", "to/old"}, {"to", "to/a"}};
        for (const auto& [destination, written] : cases) {
            EXPECT_TRUE(CFileOperation::Copy("from/a", destination)) << destination;
            EXPECT_TRUE(ReadFile(written) == content) << destination << " " << size;
        }
        fs::remove_all("to");
    }
}

TEST(FileOperation, CopyRefusesWithAMessageAndLeavesTheSource) {
    WriteFile("from/a", "precious");
    WriteFile("bare");
    fs::create_directories("to/a");
    fs::create_symlink("from/a", "soft");
    fs::create_hard_link("from/a", "hard");
    const struct {
        std::string source, destination, message;
    } cases[] = {
        {"from/a", "from/a", "'from/a' and 'from/a' are the same file."},
        {"from/a", "to\\..\\from/a", "are the same file."},
        {"from/a", "file://" + Here("from/a"), "are the same file."},
        {"from/a", "from", "are the same file."},
        {"from/a", "soft", "'from/a' and 'soft' are the same file."},
        {"from/a", "hard", "'from/a' and 'hard' are the same file."},
        {"from/b", "to", "cannot stat 'from/b': No such file or directory"},
        {"./from", "to", "omitting directory './from'"},
        {"bare", "to", "'' or 'bare' is empty, from 'bare'."},
        {"from/a", "to", "cannot overwrite directory 'to/a' with non-directory."},
        {"from/a", "missing/a", "cannot create regular file: 'missing/a': no such file or directory."},
        {"from/a", "to/new\\", "cannot create regular file: 'to/new\\'"},
    };
    for (const auto& [source, destination, message] : cases) {
        const CapturedLog log;
        EXPECT_FALSE(CFileOperation::Copy(source, destination)) << destination;
        EXPECT_THAT(log.Text(), HasSubstr(message));
        ASSERT_EQ(ReadFile("from/a"), "precious") << destination;
    }
}

TEST(FileOperation, CopyOntoAFullDiskFails) {
    const testsupport::SmallDisk disk;
    const CapturedLog log;
    WriteFile("large", std::string(100'000, 'x'));
    EXPECT_FALSE(CFileOperation::CopyFile("large", disk / "copy"));
    EXPECT_THAT(log.Text(), HasSubstr("writing to file '" + disk / "copy' failed."));
}

TEST(FileOperation, RemoveAllRemovesLinksButNotTheirTargets) {
    WriteFile("kept/file");
    WriteFile("tree/a/b/file");
    fs::create_symlink("../../kept", "tree/a/folder link");
    fs::create_symlink("../kept/file", "tree/file link");
    fs::create_symlink("nowhere", "tree/dangling");
    fs::create_symlink("kept", "link");
    fs::create_symlink("kept", "slashed");
    WriteFile("plain");

    for (const char* path : {"tree", "link", "slashed/", "plain", "missing"}) {
        EXPECT_TRUE(CFileOperation::RemoveAll(path)) << path;
        EXPECT_FALSE(CFileOperation::Exists(path)) << path;
    }
    EXPECT_TRUE(CFileOperation::Exists("kept/file"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), {}), 1);
}

TEST(FileOperation, RemoveAllSparesHiddenEntries) {
    const CapturedLog log;
    WriteFile("tree/sub/.hidden");
    WriteFile("tree/sub/plain");
    EXPECT_FALSE(CFileOperation::RemoveAll("tree"));
    EXPECT_TRUE(fs::exists("tree/sub/.hidden"));
    EXPECT_FALSE(fs::exists("tree/sub/plain"));
    EXPECT_THAT(log.Text(), HasSubstr("delete dir 'tree/sub' failed."));
}

}  // namespace
}  // namespace zantofs
