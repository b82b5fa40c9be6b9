/*
 * Checks two parsing operations and the episode test through a loaded library: an answer stays
 * readable while the other operation is called, and may even be the input of the next call.
 */
#include <gtest/gtest.h>

#include "api/ICinedexAPI.h"
#include "tests/support/LoadedLibrary.h"

namespace {

TEST(ParseOperations, AnswerIntoATextOfTheirOwn) {
    const testsupport::LoadedLibrary library;
    ICinedexAPI& cinedex = library.Cinedex();
    const char* episode = cinedex.ParseMediaPath(R"({"params":{"path":"/tv/Quiet.Ferry.2020.S01E02.mkv"}})");
    // This call comes between getting the episode answer and reading it, so a buffer shared by
    // both would show.
    EXPECT_STREQ(cinedex.ParseDiscName(R"({"params":{"discName":"QUIET_FERRY_S2_D1"}})"),
                 R"({"iSeason":2,"tvName":"quiet ferry"})");
    EXPECT_STREQ(
        episode,
        R"({"Episode":2,"IsTvShow":true,"Name":"quiet.ferry.2020.s01e02","Season":1,"Year":"2020"})");
    // The previous answer as the input, which holds no "params".
    EXPECT_STREQ(cinedex.ParseMediaPath(episode),
                 R"({"Episode":0,"IsTvShow":false,"Name":"","Season":0,"Year":""})");
    EXPECT_TRUE(cinedex.IsEpisodeName(R"({"params":{"path":"/tv/Quiet_Ferry_S01E02.mkv"}})"));
}

}  // namespace
