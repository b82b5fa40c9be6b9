#include <gmock/gmock.h>

#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"

namespace {

TEST(ExampleHost, TellsSuccessFromFailureAndMisuse) {
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* output;
    } cases[] = {
        {{"--help"}, 0, "ScrapeMovieByPath"},
        {{"call", "IsEpisodeName", "{}"}, 0, "false"},
        {{"call", "SearchMovie", R"({"params":{"name":"x"}})"}, 1, "SearchMovie found nothing"},
        {{"call", "ScrapeTvById", "{}"}, 1, "ScrapeTvById found nothing"},
        {{"call", "SaveMovieNfo", R"({"path":"missing/a.mkv"})"}, 1, "could not write"},
        {{"call", "Nonsense", "{}"}, 2, "unknown operation"},
        {{"serve", "70000"}, 2, "usage:"},
    };
    for (auto [command, exitCode, output] : cases) {
        command.insert(command.begin(), testsupport::BuildPath("cinedex-host"));
        const testsupport::CommandResult result = testsupport::RunCommand(command);
        EXPECT_EQ(result.exitCode, exitCode) << output;
        EXPECT_THAT(result.output, testing::HasSubstr(output));
    }
}

}  // namespace
