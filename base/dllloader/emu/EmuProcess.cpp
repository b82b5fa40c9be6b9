#include "base/dllloader/emu/EmuProcess.h"

#include <csignal>
#include <string>

#include "base/utils/StringUtils.h"

namespace emu {

using namespace zantobase;

namespace {

constexpr size_t kEnvironmentSize = 100;

char* g_environment[kEnvironmentSize + 1];

}  // namespace

char** dll_environ = g_environment;

char* dll_getenv(const char* name) {
    const std::string prefix = std::string(StringUtils::OrEmpty(name)) + '=';
    for (char** entry = dll_environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (StringUtils::StartsWithNoCase(*entry, prefix)) {
            return *entry + prefix.size();
        }
    }
    return nullptr;
}

FILE** dll_iob() {
    static FILE* streams[] = {stdin, stdout, stderr};
    return streams;
}

SignalHandler dll_signal(int number, SignalHandler handler) {
    for (const int refused : {5, 7, 9, 10, 12, 14, 18, 19, 20}) {
        if (number == refused) {
            return SIG_ERR;
        }
    }
    return std::signal(number, handler);
}

}  // namespace emu
