#include "base/platform/Files.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/platform/LastError.h"
#include "tests/support/Files.h"
#include "tests/support/RequireRoot.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr uid_t kNobody = 65534;

std::vector<std::string> NamesIn(const std::string& folder) {
    const std::vector<FolderEntry> entries = ListFolder(folder).value();
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(Files, OpenModesKeepEmptyOrExtendTheFile) {
    const std::pair<OpenMode, const char*> cases[] = {
        {OpenMode::Update, "new456"}, {OpenMode::Overwrite, "new"}, {OpenMode::Append, "123456new"}};
    for (const auto& [mode, expected] : cases) {
        WriteFile("folder/file", "123456");
        EXPECT_TRUE(OpenFile("folder\\file", mode)->WriteAll("new"));
        EXPECT_EQ(ReadWholeFile("folder/file"), expected);
    }
}

TEST(Files, FailuresTellTheirCause) {
    WriteFile("folder/file");
    const std::pair<std::string, int> cases[] = {{"folder/missing", kErrorFileNotFound},
                                                 {"missing/file", kErrorPathNotFound},
                                                 {"", kErrorPathNotFound},
                                                 {"folder", kErrorAccessDenied},
                                                 {"folder/file/", kErrorAccessDenied},
                                                 {std::string("folder/file\0.nfo", 16), kErrorInvalidName}};
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(OpenFile(path, OpenMode::Read), nullptr) << path;
        EXPECT_EQ(GetLastError(), error) << path;
    }
}

TEST(Files, RenameNeverReplaces) {
    WriteFile("a", "a");
    WriteFile("b", "b");
    EXPECT_FALSE(RenameFile("a", "b"));
    EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
    EXPECT_EQ(ReadFile("b"), "b");
    EXPECT_TRUE(RenameFile("a", "c"));
    EXPECT_THAT(NamesIn("."), ElementsAre("b", "c"));
}

TEST(Files, ReplacementTakesEffectOnlyAtCommitAndKeepsLinkAndPermissions) {
    WriteFile("file", "old");
    fs::permissions("file", fs::perms{0640});
    fs::create_symlink("file", "link");

    EXPECT_TRUE(OpenFile("link", OpenMode::Replace)->WriteAll("abandoned"));
    EXPECT_EQ(ReadFile("file"), "old");

    const auto replacement = OpenFile("link", OpenMode::Replace);
    EXPECT_TRUE(replacement->WriteAll("new") && replacement->Commit());
    EXPECT_EQ(ReadFile("file"), "new");
    EXPECT_EQ(fs::status("file").permissions(), fs::perms{0640});
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_THAT(NamesIn("."), ElementsAre("file", "link"));
}

TEST(Files, ReplacementWritesInPlaceWhereTheFolderTakesNoNewNames) {
    REQUIRE_ROOT();
    WriteFile("locked/file", "old");
    fs::permissions("locked/file", fs::perms{0666});
    fs::permissions("locked", fs::perms{0555});
    // Root may create names anywhere, so an ordinary user has to try.
    const pid_t child = fork();
    if (child == 0) {
        const auto file = setgid(kNobody) == 0 && setuid(kNobody) == 0
                              ? OpenFile("locked/file", OpenMode::Replace)
                              : nullptr;
        _exit(file && file->WriteAll("new") && file->Commit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile("locked/file"), "new");
    EXPECT_THAT(NamesIn("locked"), ElementsAre("file"));
}

TEST(Files, ListingDescribesWhatAPathCanAddress) {
    WriteFile("folder/inner");
    WriteFile(".hidden");
    WriteFile("back\\slash");
    WriteFile("readonly", "12345");
    fs::permissions("readonly", fs::perms::owner_read);
    fs::create_symlink("folder", "link");
    fs::create_symlink("nowhere", "dangling");

    const auto entry = [](const char* name, uint32_t attributes) {
        return testing::AllOf(testing::Field(&FolderEntry::name, name),
                              testing::Field(&FolderEntry::attributes, attributes));
    };
    EXPECT_THAT(
        ListFolder(".").value(),
        ElementsAre(entry(".hidden", kAttributeArchive | kAttributeHidden),
                    entry("dangling", kAttributeArchive | kAttributeLink),
                    entry("folder", kAttributeDirectory), entry("link", kAttributeDirectory | kAttributeLink),
                    entry("readonly", kAttributeArchive | kAttributeReadOnly)));

    EXPECT_TRUE(SetHidden("./.hidden", true));
    EXPECT_FALSE(SetHidden("readonly", true));
}

TEST(Files, UncPathNeverTouchesTheLocalDisk) {
    WriteFile("file", "local");
    const std::string local = Here("file").substr(1);
    for (const std::string prefix : {R"(\\)", R"(\\?\)", R"(\\?\UNC\)"}) {
        EXPECT_FALSE(StatPath(prefix + local)) << prefix;
        EXPECT_FALSE(OpenFile(prefix + local, OpenMode::Overwrite)) << prefix;
        EXPECT_FALSE(RemoveFile(prefix + local)) << prefix;
        EXPECT_FALSE(RenameFile("file", prefix + local + "2")) << prefix;
    }
    EXPECT_EQ(ReadFile("file"), "local");
}

}  // namespace
}  // namespace platform
