#pragma once

#include <cstdio>

/// What a loaded library sees of the process around it (see EmuCommon.h).
namespace emu {

/// The libraries' own environment, apart from the host's: up to 100 texts "name=value", ended by null.
/// It starts empty.
extern char** dll_environ;

/// Looks in `dll_environ`, for the name in any ASCII case.
char* dll_getenv(const char* name);

/// The standard input, output and error.
FILE** dll_iob();

using SignalHandler = void (*)(int);

/// SIG_ERR for the numbers 5, 7, 9, 10, 12, 14, 18, 19 and 20, which libraries are not to handle.
SignalHandler dll_signal(int number, SignalHandler handler);

}  // namespace emu
