#pragma once

#include <cstdarg>
#include <cstdio>

/// The emulated calls that write to streams (see EmuCommon.h). What goes to the standard output or error
/// becomes a line of the log; the standard input and null are refused.
namespace emu {

size_t dll_fwrite(const void* bytes, size_t size, size_t count, FILE* stream);
int dll_fputc(int character, FILE* stream);
/// Writes into an emulated stream what dll_fprintf(stream, "%s", text) would.
int dll_fputs(const char* text, FILE* stream);

/// The log and an emulated stream take at most 2047 characters a call, the stream with CR LF as its line end.
[[gnu::format(printf, 2, 3)]] int dll_fprintf(FILE* stream, const char* format, ...);
[[gnu::format(printf, 2, 0)]] int dll_vfprintf(FILE* stream, const char* format, va_list arguments);

/// Takes at most 2047 characters a call.
[[gnu::format(printf, 1, 2)]] int dll_printf(const char* format, ...);
[[gnu::format(printf, 1, 0)]] int dll_vprintf(const char* format, va_list arguments);
/// EOF for an empty text.
int dll_puts(const char* text);
int dll_putchar(int character);
void dll_perror(const char* text);

}  // namespace emu
