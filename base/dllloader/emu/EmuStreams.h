#pragma once

#include <cstdio>

/// The emulated calls that open, read and position streams (see EmuCommon.h). A standard stream is refused,
/// and so is null; an emulated stream has no error state.
namespace emu {

/// Of the mode, "r+", "w+" and "w" count; with any other the file is opened for reading.
FILE* dll_fopen(const char* path, const char* mode);
/// For an emulated stream the result is another stream.
FILE* dll_freopen(const char* path, const char* mode, FILE* stream);
FILE* dll_fdopen(int descriptor, const char* mode);
int dll_fclose(FILE* stream);

size_t dll_fread(void* buffer, size_t size, size_t count, FILE* stream);
int dll_getc(FILE* stream);
int dll_ungetc(int character, FILE* stream);
/// On an emulated stream, lines end as in CFile::ReadString.
char* dll_fgets(char* line, int size, FILE* stream);
/// Not implemented for any stream: logs that and gives EOF.
int dll_fscanf(FILE* stream, const char* format, ...);

/// An emulated stream is at its end as soon as the last byte has been read.
int dll_feof(FILE* stream);
int dll_fseek(FILE* stream, long offset, int whence);
long dll_ftell(FILE* stream);
void dll_rewind(FILE* stream);
/// Both give 0 or EINVAL.
int dll_fgetpos(FILE* stream, fpos_t* position);
int dll_fsetpos(FILE* stream, const fpos_t* position);

/// These four accept the standard streams.
int dll_fflush(FILE* stream);
int dll_ferror(FILE* stream);
void dll_clearerr(FILE* stream);
int dll_fileno(FILE* stream);

}  // namespace emu
