#include "base/filesystem/TinyXmlWrapper.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "tests/support/CapturedLog.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/SmallDisk.h"

namespace zantobase {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(TinyXmlWrapper, EscapesOnlyStrayAmpersands) {
    const std::pair<std::string, const char*> cases[] = {
        {"&amp;&LT;&#x1F4a;&#12345;", "&amp;&LT;&#x1F4a;&#12345;"},
        {"a & b&", "a &amp; b&amp;"},
        {"&&gt;&nbsp;", "&amp;&gt;&amp;nbsp;"},
        {"&#x12345;&#123456;&#;", "&amp;#x12345;&amp;#123456;&amp;#;"}};
    for (auto [text, expected] : cases) {
        CTinyXmlWrapper::FixEntities(text);
        EXPECT_EQ(text, expected);
    }
}

TEST(TinyXmlWrapper, ParseEndsInTheCallersText) {
    const char* const text = "<a>b & c</a>rest";
    CTinyXmlWrapper document;
    EXPECT_EQ(document.Parse(text), text + 12);
}

TEST(TinyXmlWrapper, LoadsAndSavesOverALongerFile) {
    WriteFile("a.xml", "<a><b>x & y</b></a>" + std::string(10'000, ' '));
    CTinyXmlWrapper document;
    ASSERT_TRUE(document.LoadFile("a.xml"));
    ASSERT_TRUE(document.LoadFile("a.xml"));
    ASSERT_TRUE(document.SaveFile("a.xml"));
    EXPECT_EQ(ReadFile("a.xml"), "<a>\n    <b>x &amp; y</b>\n</a>\n");
}

TEST(TinyXmlWrapper, FailedLoadSaysWhy) {
    const testsupport::CapturedLog log;
    CTinyXmlWrapper document;
    EXPECT_FALSE(document.LoadFile("missing.xml"));
    EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");

    WriteFile("empty.xml");
    EXPECT_FALSE(document.LoadFile("empty.xml"));
    EXPECT_THAT(log.Text(), testing::HasSubstr("can not load xml files for reason -- Error document empty."));
}

TEST(TinyXmlWrapper, ShortWriteFailsAndLeavesTheEarlierFile) {
    const testsupport::SmallDisk disk;
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", disk.Path()}};
    WriteFile(disk / "a.xml", "earlier");
    CTinyXmlWrapper document;
    document.Parse(("<a>" + std::string(100'000, 'x') + "</a>").c_str());

    for (const std::string& path :
         {disk / "a.xml", disk / "new.xml", std::string("special://profile/a.xml")}) {
        EXPECT_FALSE(document.SaveFile(path)) << path;
        EXPECT_EQ(ReadFile(disk / "a.xml"), "earlier");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), {}), 1);
    }
}

TEST(TinyXmlWrapper, SaveWhereTheFolderTakesNoNewNamesKeepsTheEarlierFileUnlessAllOfItFits) {
    REQUIRE_ROOT("a small tmpfs disk, and saves as another user");
    const std::string text = "<a>" + std::string(8'000, 'x') + "</a>\n";  // more than the earlier file's room
    CTinyXmlWrapper document;
    document.Parse(text.c_str());
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "with room");
        const testsupport::SmallDisk disk;
        const std::string path = disk / "locked/a.xml";
        testsupport::WriteFileInLockedFolder(path, "earlier");
        if (full) {
            disk.Fill();
        }
        EXPECT_TRUE(testsupport::RunAsNobody([&] { return document.SaveFile(path) == !full; }));
        EXPECT_EQ(ReadFile(path), full ? "earlier" : text);
    }
}

}  // namespace
}  // namespace zantobase
