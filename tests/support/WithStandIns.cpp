// with-stand-ins COMMAND...: runs a command with the outside services' stand-ins up and set in its
// environment, and one media-server device on the sandbox's network. The demo is built on it.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/DeviceStandIn.h"
#include "tests/support/MetadataServices.h"
#include "tests/support/Sandbox.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: with-stand-ins COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    testsupport::EnterSandbox(argv);
    const testsupport::MetadataServices services;
    testsupport::DeviceStandIn device({.port = 32080});
    device.Announce();

    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0 ||
        waitpid(child, &status, 0) < 0) {
        std::fprintf(stderr, "with-stand-ins: cannot run %s\n", argv[1]);
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
