#include "base/utils/SpecialPath.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedSettings.h"

namespace zantobase {
namespace {

TEST(SpecialPath, ResolvesThroughTheRoots) {
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_APPHOME", R"(C:\App)"},
                                               {"CINEDEX_ROOT_PROFILE", "special://apphome/user"},
                                               {"CINEDEX_ROOT_TMPFILE", "smb://host/tmp"}};
    const std::pair<const char*, const char*> cases[] = {
        {"special://apphome/system/lib.dll", "C:/App/system/lib.dll"},
        {"SPECIAL://apphome", "C:/App"},
        {"special://profile/a.xml", "C:/App/user/a.xml"},
        {"special://tmpfile/a", "smb://host/tmp/a"},
        {"special://APPHOME/x", ""},
        {"special://desktop/x", ""},
        {"special://", ""},
        {R"(SMB://host/a\b)", R"(SMB://host/a\b)"},
        {"special:apphome", "special:apphome"},
    };
    for (const auto& [path, resolved] : cases) {
        EXPECT_EQ(SpecialPath::Resolve(path), resolved) << path;
    }
    // Going through CURL normalizes the text, unlike the plain Resolve of the same path in the
    // table.
    EXPECT_EQ(SpecialPath::ResolveUrl(CURL(R"(SMB://host/a\b)")), "smb://host/a/b");
}

TEST(SpecialPath, RootsThatLeadBackToThemselvesResolveToNothing) {
    // Each root points into the other, so resolving has to notice the circle and give up instead
    // of recursing forever.
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", "special://tmpfile/a"},
                                               {"CINEDEX_ROOT_TMPFILE", "special://profile/b"}};
    EXPECT_EQ(SpecialPath::Resolve("special://profile/x"), "");
}

}  // namespace
}  // namespace zantobase
