/*
 * Fixes how the path helpers treat local paths, network shares and URLs, mostly through tables
 * that pair an input with its result. Many helpers have to find the path inside a URL first, so
 * that options, hosts and credentials aren't taken for folders or file names. Text with ://
 * further inside a local path must not pass for a URL.
 */
#include "base/utils/UrlUtils.h"

#include <gmock/gmock.h>

#include "tests/support/ScopedSettings.h"

namespace zantobase::UrlUtils {
namespace {

using testing::ElementsAre;

TEST(UrlUtils, GetDirectory) {
    // A trailing slash is ignored first, so a folder yields its parent, and each chain of parents
    // ends in an empty text. Options stay attached in http, but for a plugin they are the first
    // level to be removed. The root of an archive leads out to the folder that holds the archive
    // file.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a.mkv", "/home/"},
        {"/home/dir/", "/home/"},
        {"/a.mkv", "/"},
        {"/", ""},
        {"a.mkv", ""},
        {R"(C:\Movies\a.mkv)", R"(C:\Movies/)"},
        {"smb://u:p@host/share/dir/file.mkv", "smb://u:p@host/share/dir/"},
        {"smb://host/share/", "smb://host/"},
        {"smb://host", "smb://"},
        {"smb://", ""},
        {"file:///films/a.mkv", "file:///films/"},
        {"http://h/a/b?c=d/e", "http://h/a/?c=d/e"},
        {"special://profile/x.xml", "special://profile/"},
        {"special://profile/", ""},
        {"zip://%2ffilms%2fa.zip/", "/films/"},
        {"plugin://p/a/b?c", "plugin://p/a/b"},
        {"plugin://p/a/b", "plugin://p/"},
        {"plugin://p/", "plugin://"},
        {"plugin://", ""},
    };
    for (const auto& [path, directory] : cases) {
        EXPECT_EQ(GetDirectory(path), directory) << path;
    }
}

TEST(UrlUtils, FileNameAndExtension) {
    // Dots count only in the last part of the path: not in a folder, a host or the options, where
    // 1.2/3 would otherwise give both a wrong name and a wrong extension.
    const struct {
        const char *path, *fileName, *extension;
    } cases[] = {
        {"movie.MKV", "movie.MKV", ".MKV"},
        {R"(dir.old\file)", "file", ""},
        {"/dir.old/", "", ""},
        {"/dir/a://b.mkv", "b.mkv", ".mkv"},
        {"http://h.org", "", ""},
        {"http://h/a.b/c.jpg?x=1.2/3", "c.jpg", ".jpg"},
        {"stack://http://h/a.b?c", "a.b", ".b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(GetExtension(c.path), c.extension) << c.path;
    }
    // Only the last extension goes, so c.d.e keeps its .d.
    EXPECT_EQ(RemoveExtension("/a.b/c.d.e"), "/a.b/c.d");
    EXPECT_EQ(RemoveExtension(R"(a.b\c)"), R"(a.b\c)");
}

TEST(UrlUtils, Splits) {
    // Each pair is joined and must split at the same place again. A colon separates only where no
    // slash does, so C:x is split after the colon but b:c behind a backslash stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"", "/abc"}, {"C:", "x"}, {"a/", ""}, {R"(C:/a\)", "b:c"}};
    for (const auto& [folder, fileName] : cases) {
        // Filled beforehand, so a half that should be empty fails unless it is really overwritten.
        std::pair<std::string, std::string> parts = {"old", "old"};
        Split(std::string(folder) + fileName, parts.first, parts.second);
        EXPECT_THAT(parts, testing::Pair(folder, fileName));
    }
    // The server with its user and port forms the first piece, and the doubled slash adds no empty
    // one.
    EXPECT_THAT(SplitPath("smb://u@h:1/s//d/"), ElementsAre("smb://u@h:1", "s", "d"));
    // A backslash doesn't separate here.
    EXPECT_THAT(SplitPath(R"(/a/b\c)"), ElementsAre("a", R"(b\c)"));
}

TEST(UrlUtils, SlashAtEnd) {
    // In a URL the slash is added or removed before the options, never at the end of the text. A
    // server without a path gets none, and removal takes all trailing slashes, of both kinds. A
    // local path that contains :// is left alone by both functions.
    const struct {
        const char *path, *added, *removed;
    } cases[] = {
        {"", "/", ""},
        {"a", "a/", "a"},
        {R"(a\/\)", R"(a\/\)", "a"},
        {"http://h/a?b", "http://h/a/?b", "http://h/a?b"},
        {"http://h/a//?b/", "http://h/a//?b/", "http://h/a?b/"},
        {"smb://h", "smb://h", "smb://h"},
        {"smb://h/", "smb://h/", "smb://h"},
        {"smb://", "smb://", "smb://"},
        {"stack://smb://h/", "stack://smb://h/", "stack://smb://h"},
        {"/a://b", "/a://b", "/a://b"},
        {"/a://b/", "/a://b/", "/a://b/"},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        AddSlashAtEnd(path);
        EXPECT_EQ(path, c.added);
        // Starts again from the input, so that removal isn't tested on the result of adding.
        path = c.path;
        RemoveSlashAtEnd(path);
        EXPECT_EQ(path, c.removed);
    }
}

TEST(UrlUtils, AddFileToFolder) {
    // Exactly one separator ends up between the parts, whichever side brought its own, and an
    // empty file name adds none. Options and headers stay behind the joined path. The two leading
    // backslashes of a network share survive while the later ones turn into slashes.
    const struct {
        const char *folder, *file, *joined;
    } cases[] = {
        {R"(C:\Movies)", R"(\a\b)", "C:/Movies/a/b"},
        {R"(\\host\share)", "a", R"(\\host/share/a)"},
        {R"(dir\)", "/a", R"(dir\a)"},
        {"/dir", "", "/dir"},
        {"", "a", "a"},
        {"/a://b", "c", "/a://b/c"},
        {"smb://host", "a", "smb://host/a"},
        {"http://u:p@h/d?o|H=1", "a", "http://u:p@h/d/a?o|H=1"},
        {"file:///films", "a", "file:///films/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddFileToFolder(c.folder, c.file), c.joined);
    }
}

TEST(UrlUtils, Normalizes) {
    // Only backslashes separate segments here; a slash is converted but its dots are not resolved,
    // as in a/../b. Surplus steps upwards are kept: of the three in the third row, one cancels a
    // and two remain. At the root there is nothing to cancel.
    const std::pair<const char*, const char*> dotted[] = {{R"(C:\a\.\b\..\c\)", R"(C:\a\c\)"},
                                                          {R"(\..\x)", R"(\..\x)"},
                                                          {R"(a\..\..\..\b)", R"(..\..\b)"},
                                                          {R"(\a\..\)", R"(\)"},
                                                          {"a/../b", R"(a\..\b)"},
                                                          {"", ""}};
    for (const auto& [path, resolved] : dotted) {
        EXPECT_EQ(ResolveDotSegments(path), resolved) << path;
    }
    EXPECT_EQ(FixSlashes(R"(C:\100%\b)"), "C:/100%/b");
    EXPECT_EQ(FixSlashes(R"(smb://h/a\b)"), "smb://h/a/b");
    // A protocol in capitals or a valid escape such as %41 leaves the text alone, whereas the bare
    // percent sign in 100% above doesn't.
    for (const char* untouched : {R"(ZIP://a\b)", R"(smb://h/%41\b)"}) {
        EXPECT_EQ(FixSlashes(untouched), untouched);
    }
}

TEST(UrlUtils, Classifies) {
    // A digit before the colon is enough for a full path, though IsDosPath below refuses it.
    for (const char* path : {"/a", "smb://h", "1:", R"(\\h)"}) {
        EXPECT_TRUE(IsFullPath(path)) << path;
    }
    for (const char* path : {"", "a/b", R"(\a)"}) {
        EXPECT_FALSE(IsFullPath(path)) << path;
    }
    EXPECT_FALSE(IsDosPath("1:"));
    EXPECT_TRUE(IsZip("ZIP://a/b") && IsRar("rar://a/b") && IsApk("apk://a/b"));
    // An archive path must name something inside the archive, so an empty inner path doesn't
    // count.
    EXPECT_FALSE(IsZip("zip://a/") || IsZip("rar://a/b"));
}

TEST(UrlUtils, PathStartsWith) {
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", "/opt/App"}};
    // Neither case nor the kind of slash matters in the comparison.
    EXPECT_TRUE(PathStartsWith(R"(C:\App\system\lib.dll)", "c:/app/"));
    EXPECT_TRUE(PathStartsWith("/opt/app/x", "special://profile/"));
    EXPECT_TRUE(PathStartsWith("", ""));
    EXPECT_FALSE(PathStartsWith("/opt", "special://profile/"));
    // An unknown root resolves to an empty text, which every path starts with, as the case with
    // two empty texts shows. It has to be refused explicitly, or any path would seem to lie inside
    // it.
    EXPECT_FALSE(PathStartsWith("/opt", "special://unknown/"));
}

}  // namespace
}  // namespace zantobase::UrlUtils
