#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// The emulated C runtime. Through it a loaded library reaches every path of the virtual file system, and
/// what it prints goes to the log. Each `dll...` function takes and gives what its namesake does, and hands
/// descriptors and streams that are not the emulation's own to the real one. Any thread may call them.
namespace emu {

/// The name that libraries know the first disc drive by.
inline constexpr std::string_view kDiscDevice = "\\Device\\Cdrom0";

constexpr bool IsStandardDescriptor(int descriptor) {
    return descriptor >= 0 && descriptor <= 2;
}

/// Whether a standard descriptor still holds the file that the host had under it when this library was
/// loaded. Any other file there was opened later: once the host has closed a standard stream, the next socket
/// of a loaded library takes its number, and only the library will ever close it.
bool IsHostStandardDescriptor(int descriptor);

enum class StreamKind { Null, Input, Console, Other };

/// Tells the standard input, and the standard output and error, from the other streams.
StreamKind KindOf(FILE* stream);

/// Logs that the emulated function `name` failed.
void LogFailure(const char* name);

/// Logs the refusal of a descriptor or stream that `name` does not serve, and gives `result`.
template <typename Result>
Result Refuse(const char* name, Result result) {
    LogFailure(name);
    errno = EBADF;
    return result;
}

/// Sets `errno` and gives -1.
int FailWith(int errnoValue);

/// Sets `errno` to why a call on a path has just failed, and gives -1.
int FailWithLastError();

/// The path with a drive in place of `kDiscDevice`. Nothing, with `errno` set, for null and for one of more
/// than 1023 characters: cut short, it would name another file.
std::optional<std::string> TranslatePath(const char* path);

/// The bytes in `count` items; nothing when no buffer can be that large.
std::optional<size_t> TotalSize(size_t size, size_t count);

/// Copies as much of the text as fits before a NUL, and gives that length.
uint32_t CopyCut(std::string_view text, std::span<char> buffer);

}  // namespace emu
