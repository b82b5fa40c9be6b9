#include "base/filesystem/Directory.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <stdexcept>

#include "base/filesystem/DirectoryFactory.h"
#include "base/filesystem/File.h"
#include "base/platform/LastError.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/ScopedSettings.h"

namespace zantofs {
namespace {

namespace fs = std::filesystem;
using namespace zantobase;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::CapturedLog;
using testsupport::Here;
using testsupport::WriteFile;
using Paths = std::vector<std::string>;

Paths PathsOf(const CFileItemArray& items) {
    Paths paths;
    for (const CFileItemPtr& item : items.GetItems()) {
        paths.push_back(item->m_path);
    }
    return paths;
}

Paths List(const std::string& path, const DirectoryHints& hints = {}) {
    CFileItemArray items;
    EXPECT_EQ(CDirectory::GetDirectory(path, items, hints), 0);
    return PathsOf(items);
}

void MakeTree() {
    for (const char* path : {"t/.x.log", "t/A.LOG", "t/b.log", "t/d/c.log", "t/d/e/f"}) {
        WriteFile(path, "123");
    }
}

/// A root with four sub-folders, of which only "good" can be listed.
class TestDirectory : public IDirectory {
public:
    static void Register() {
        CDirectoryFactory::Register(
            "test", []() -> std::unique_ptr<IDirectory> { return std::make_unique<TestDirectory>(); });
    }

    int GetDirectory(const std::string& path, CFileItemArray& items) override {
        if (path.ends_with("throws")) {
            throw std::runtime_error("scripted");
        }
        if (path.ends_with('/')) {
            for (const char* name : {"$RECYCLE.BIN", "good", "bad", "unreached"}) {
                Add(items, path + name)->m_kind = ItemKind::Folder;
            }
        } else if (path.ends_with("good") || path.ends_with("unreached")) {
            Add(items, path + "\\file");
        } else {
            return platform::kErrorAccessDenied;
        }
        return 0;
    }

    bool Exists(const std::string&) override { throw std::runtime_error("scripted"); }

private:
    static CFileItemPtr Add(CFileItemArray& items, const std::string& path) {
        auto item = MakeSharedFileItem();
        item->m_path = path;
        items.Add(item);
        return item;
    }
};

TEST(Directory, HintsChooseTheEntries) {
    MakeTree();
    const std::pair<DirectoryHints, Paths> cases[] = {
        {{}, {"t/A.LOG", "t/b.log", "t/d", "t/d/c.log", "t/d/e", "t/d/e/f"}},
        {{.depth = 0}, {}},
        {{.depth = 1}, {"t/A.LOG", "t/b.log", "t/d"}},
        {{.depth = 2}, {"t/A.LOG", "t/b.log", "t/d", "t/d/c.log", "t/d/e"}},
        {{.mask = ".*.log"}, {"t/b.log", "t/d/c.log"}},
        {{".*.log", kListFoldersUnmasked | kListHidden, 1}, {"t/.x.log", "t/b.log", "t/d"}},
        {{.flags = kListNoFiles}, {"t/d", "t/d/e"}},
        {{.flags = kListNoFolders}, {"t/A.LOG", "t/b.log", "t/d/c.log", "t/d/e/f"}},
        {{"(", kListNoFiles, 1}, {"t/.x.log", "t/A.LOG", "t/b.log", "t/d"}},
    };
    for (const auto& [hints, expected] : cases) {
        EXPECT_EQ(List("t", hints), expected) << hints.mask << " " << hints.flags << " " << hints.depth;
    }
}

TEST(Directory, ItemsDescribeTheirEntries) {
    MakeTree();
    fs::last_write_time("t/d/c.log", fs::last_write_time("t/d/c.log") - std::chrono::years(3));
    CFileItemArray items;
    items.Add(MakeSharedFileItem());
    ASSERT_EQ(CDirectory::GetDirectory("t\\d\\", items, "", 1), 0);
    ASSERT_THAT(PathsOf(items), ElementsAre("t/d/c.log", "t/d/e"));

    const CFileItem& file = *items.Get(0);
    EXPECT_EQ(file.m_label, "c.log");
    EXPECT_EQ(file.m_size, 3);
    EXPECT_EQ(file.m_sourceType, SourceType::Local);
    EXPECT_TRUE(file.m_created.IsValid());
    EXPECT_NEAR(file.m_modified.GetYear(), CDateTime().GetYear() - 3, 1);
    EXPECT_TRUE(items.Get(1)->IsFolder());
    EXPECT_EQ(items.Get(1)->m_size, 0);
}

TEST(Directory, UncPathStaysOneInTheFilter) {
    CFileItemArray items;
    items.Add(MakeSharedFileItem());
    items.Get(0)->m_path = R"(\\media\films\a)";
    CDirectory::FilterByHints(items, {});
    EXPECT_EQ(items.Get(0)->m_path, R"(\\media/films/a)");
}

TEST(Directory, LinksAreFollowedButNotInACircle) {
    WriteFile("t/a/file");
    WriteFile("other/file");
    fs::create_symlink("..", "t/a/up");
    fs::create_symlink("../other", "t/out");
    fs::create_symlink("../t", "other/back");
    fs::create_symlink("self", "t/self");
    EXPECT_THAT(List("t"),
                ElementsAre("t/a", "t/out", "t/self", "t/a/file", "t/a/up", "t/out/back", "t/out/file"));
}

TEST(Directory, WalkGoesOnPastAFolderItCannotRead) {
    REQUIRE_ROOT("a walk as another user");
    for (const char* path : {"t/a/file", "t/b/secret", "t/c/file"}) {
        WriteFile(path);
    }
    fs::permissions("t/b", fs::perms::owner_all);
    EXPECT_TRUE(testsupport::RunAsNobody([] {
        CFileItemArray items;
        return CDirectory::GetDirectory("t", items, {}) == 0 &&
               PathsOf(items) == Paths{"t/a", "t/b", "t/c", "t/a/file", "t/c/file"};
    }));
}

TEST(Directory, WalkSkipsSystemFoldersAndStopsAtAnyOtherFailure) {
    TestDirectory::Register();
    const CapturedLog log;
    CFileItemArray items;
    EXPECT_EQ(CDirectory::GetDirectory("test://ann:secret@host/", items, {.flags = kListNoFolders}),
              platform::kErrorAccessDenied);
    EXPECT_THAT(PathsOf(items), ElementsAre("test://ann:secret@host/good/file"));
    EXPECT_THAT(log.Text(), HasSubstr("Skip system dir test://host/$RECYCLE.BIN"));
    EXPECT_THAT(log.Text(), HasSubstr("Error getting test://host/bad"));
    EXPECT_THAT(log.Text(), HasSubstr(R"({"model":"CDirectory","msg":"RecursiveGetItems failed","multi":{)"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("secret")));
}

TEST(Directory, FailedListingIsNeverZero) {
    TestDirectory::Register();
    WriteFile("file");
    const std::pair<const char*, int> cases[] = {{"missing", platform::kErrorFileNotFound},
                                                 {"missing/below", platform::kErrorPathNotFound},
                                                 {"file", platform::kErrorPathNotFound},
                                                 {"", platform::kErrorPathNotFound},
                                                 {"http://host/", platform::kErrorNotSupported},
                                                 {"special://profile/", platform::kErrorPathNotFound},
                                                 {"test://host/throws", platform::kErrorGeneralFailure}};
    for (const auto& [path, error] : cases) {
        platform::SetLastError(platform::kErrorSuccess);
        CFileItemArray items;
        EXPECT_EQ(CDirectory::GetDirectory(path, items, "", 1), error) << path;
    }
    EXPECT_FALSE(CDirectory::Exists("test://host/"));
}

TEST(Directory, CreateMakesEveryLevelAndIsTrueOnlyForAFolder) {
    for (const std::string& path : {Here("a/b/c"), std::string("d\\e\\"), std::string("f"),
                                    "file://" + Here("g/h"), std::string("a//b/../i"), std::string("/")}) {
        EXPECT_TRUE(CDirectory::Create(path)) << path;
        EXPECT_TRUE(CDirectory::Create(path)) << path;
    }
    EXPECT_THAT(List("."),
                ElementsAre("./a", "./d", "./f", "./g", "./a/b", "./a/i", "./a/b/c", "./d/e", "./g/h"));

    WriteFile("file");
    for (const char* path : {"file", "file/below", "", "special://profile/a"}) {
        EXPECT_FALSE(CDirectory::Create(path)) << path;
        EXPECT_FALSE(CDirectory::Exists(path)) << path;
    }
}

TEST(Directory, RemoveTakesOnlyAnEmptyFolder) {
    fs::create_directories("a/b");
    EXPECT_FALSE(CDirectory::Remove("a"));
    EXPECT_TRUE(CDirectory::Remove("a/b/"));
    EXPECT_THAT(List("a"), IsEmpty());
    EXPECT_FALSE(CDirectory::Remove("a/b"));
    EXPECT_TRUE(CDirectory::Remove("a/b/c"));
}

TEST(SpecialProtocol, WorksOnTheResolvedPathAndListsSpecialPaths) {
    MakeTree();
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", Here("t")}};
    EXPECT_THAT(
        List("special://profile", {"\\.log$", kListHidden}),
        ElementsAre("special://profile/.x.log", "special://profile/b.log", "special://profile/d/c.log"));

    EXPECT_TRUE(CDirectory::Create("special://profile/new"));
    CFile file;
    ASSERT_TRUE(file.OpenForWrite("special://profile/new/a", true));
    EXPECT_EQ(file.Write("one\ntwo", 7), 7);
    EXPECT_TRUE(CFile::Rename("special://profile/new/a", "special://profile/new/b"));
    EXPECT_EQ(testsupport::ReadFile("t/new/b"), "one\ntwo");

    ASSERT_TRUE(file.Open("special://profile/new/b"));
    char line[16];
    EXPECT_TRUE(file.ReadString(line, sizeof line));
    EXPECT_STREQ(line, "one\n");
    EXPECT_TRUE(CFile::Delete("special://profile/new/b"));
    EXPECT_TRUE(CDirectory::Remove("special://profile/new"));
    EXPECT_FALSE(fs::exists("t/new"));
    EXPECT_FALSE(file.OpenForWrite("special://tmpfile/a", true));
}

}  // namespace
}  // namespace zantofs
