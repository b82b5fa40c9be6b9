#pragma once

// The exports of a library that knows nothing of the loader and simply calls the C library.
// Sizes and counts are -1 on failure.
#pragma GCC visibility push(default)
extern "C" {

long SampleFread(const char* path, char* text, long size);
long SampleRead(const char* path, char* text, long size);
/// Through getline, which is not emulated.
long SampleCountLines(const char* path);
long SampleFwrite(const char* path, const char* text);
/// What fputs gives; a compiler makes that call of fprintf(stream, "%s", text).
long SampleFputs(const char* path, const char* text);
/// Opens with O_WRONLY, O_CREAT and `moreFlags`.
long SampleWrite(const char* path, const char* text, int moreFlags);
long SampleStat(const char* path);
long SampleFstat(int descriptor);
int SampleOpen(const char* path);
/// A socket straight from the C library: the loader leaves `socket` alone.
int SampleSocket();
int SampleClose(int descriptor);
void SamplePrint(int number);
bool SampleSeesEnvironment();
/// Loads another sample library with dlopen and gives the result of its SampleStat.
long SampleStatThrough(const char* library, const char* path);

/// Exported by a second library, which is linked against the first.
long SampleUserStat(const char* path);
}
#pragma GCC visibility pop
