/*
 * Reads settings from scoped environment variables, checks when a missing service is logged, and
 * tries the built-in extension pattern in a real search.
 */
#include "base/utils/Settings.h"

#include <gmock/gmock.h>

#include "base/utils/GlobalSettings.h"
#include "base/utils/RegExp.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScopedSettings.h"

namespace zantobase {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(Settings, ComeFromTheEnvironment) {
    const testsupport::ScopedSettings settings{{"CINEDEX_TMDB_API_KEYS", "one, two,"},
                                               {"CINEDEX_TMDB_API_URL", "http://localhost:1"},
                                               {"CINEDEX_TMDB_IMAGE_URL", ""},
                                               {"CINEDEX_ROOT_PROFILE", "/profile"}};
    // The blank after the comma is trimmed, and the trailing comma adds no empty key.
    EXPECT_THAT(Settings::Get().tmdbApiKeys, ElementsAre("one", "two"));
    // The missing final slash is added here, while the empty image address below falls back to its
    // default.
    EXPECT_EQ(Settings::Get().tmdbApiUrl, "http://localhost:1/");
    EXPECT_EQ(Settings::Get().tmdbImageUrl, "https://image.tmdb.org/t/p/");
    // Only profile was set above; apphome takes the build directory.
    EXPECT_THAT(Settings::Get().roots, ElementsAre(Pair("apphome", testsupport::BuildPath("cinedex/")),
                                                   Pair("profile", "/profile")));
}

TEST(Settings, AMissingServiceIsNamedOnceThereIsALog) {
    // No log is captured yet, so this call must not use up the one message for the name.
    LogNotConfigured("too early", "CINEDEX_EXAMPLE");
    const testsupport::CapturedLog log;
    LogNotConfigured("first", "CINEDEX_EXAMPLE");
    LogNotConfigured("second", "CINEDEX_EXAMPLE");
    // The text has to end with the first message, which proves that the second call added nothing.
    EXPECT_THAT(log.Text(), testing::EndsWith("first is not configured: set CINEDEX_EXAMPLE to use it\r\n"));
}

TEST(GlobalSettings, HoldPatternsThatMatchWholeExtensions) {
    CRegExp video(false);
    ASSERT_TRUE(video.Compile(CGlobalSettings::GetSetting("videoExtension").AsString().c_str()));
    EXPECT_EQ(video.Find("a.F4V"), 1);
    EXPECT_EQ(video.Find("a.fod"), 1);
    // The first mkv has no dot before it and the second is followed by x, so neither is a whole
    // extension.
    EXPECT_EQ(video.Find("amkv.mkvx"), -1);
    EXPECT_EQ(CGlobalSettings::GetSetting("logLevel").Type(), TypeNull);
}

}  // namespace
}  // namespace zantobase
