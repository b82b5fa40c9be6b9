/*
 * Replaces the running test program with the sandbox script, which gets the program's own command
 * line as its arguments. CINEDEX_SANDBOX in the environment marks the inside: there EnterSandbox
 * only clears settings and returns, and HasRealRoot reads the kind of root from it.
 */
#include "tests/support/Sandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/platform/Process.h"

namespace testsupport {
namespace {

void DropInheritedSettings() {
    std::vector<std::string> names;
    // The names are collected first, because unsetenv changes the array that this loop walks
    // through.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("CINEDEX_") && !text.starts_with("CINEDEX_SANDBOX")) {
            names.emplace_back(text.substr(0, text.find('=')));
        }
    }
    for (const std::string& name : names) {
        unsetenv(name.c_str());
    }
}

}  // namespace

void EnterSandbox(char** argv) {
    if (std::getenv("CINEDEX_SANDBOX") != nullptr) {
        DropInheritedSettings();
        return;
    }
    std::string sandbox = SourcePath("scripts/sandbox");
    std::vector<char*> command{sandbox.data()};
    for (; *argv != nullptr; ++argv) {
        command.push_back(*argv);
    }
    command.push_back(nullptr);
    // execv returns only when it fails, so the lines after it are the error path.
    execv(command[0], command.data());
    std::perror(command[0]);
    std::exit(EXIT_FAILURE);
}

bool HasRealRoot() {
    return platform::GetEnvironmentValue("CINEDEX_SANDBOX") == "root";
}

std::string SourcePath(const std::string& relative) {
    return CINEDEX_SOURCE_DIR "/" + relative;
}

std::string BuildPath(const std::string& relative) {
    // Every test, benchmark and demo binary stands in the root of the build folder.
    return platform::GetLibraryFolder() + relative;
}

}  // namespace testsupport
