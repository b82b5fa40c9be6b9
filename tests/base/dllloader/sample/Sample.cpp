#include "Sample.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads go to a local buffer with a count that is known only at run time: that is when a hardened build calls
// the "_chk" forms.
long SampleFread(const char* path, char* text, long size) {
    FILE* stream = fopen(path, "rb");
    if (stream == nullptr) {
        return -1;
    }
    char buffer[256];
    const size_t count = fread(buffer, 1, size, stream);
    memcpy(text, buffer, count);
    return fclose(stream) == 0 ? static_cast<long>(count) : -1;
}

long SampleRead(const char* path, char* text, long size) {
    const int descriptor = open(path, O_RDONLY);
    char buffer[256];
    const ssize_t count = read(descriptor, buffer, size);
    memcpy(text, buffer, count > 0 ? count : 0);
    return close(descriptor) == 0 ? count : -1;
}

long SampleCountLines(const char* path) {
    FILE* stream = fopen(path, "r");
    if (stream == nullptr) {
        return -1;
    }
    char* line = nullptr;
    size_t capacity = 0;
    long count = 0;
    while (getline(&line, &capacity, stream) > 0) {
        ++count;
    }
    free(line);
    fclose(stream);
    return count;
}

long SampleFwrite(const char* path, const char* text) {
    FILE* stream = fopen(path, "w");
    if (stream == nullptr) {
        return -1;
    }
    const size_t count = fwrite(text, 1, strlen(text), stream);
    return fclose(stream) == 0 ? static_cast<long>(count) : -1;
}

long SampleWrite(const char* path, const char* text, int moreFlags) {
    const int descriptor = open(path, O_WRONLY | O_CREAT | moreFlags, 0644);
    const ssize_t count = write(descriptor, text, strlen(text));
    return close(descriptor) == 0 ? count : -1;
}

long SampleFputs(const char* path, const char* text) {
    FILE* stream = fopen(path, "w");
    if (stream == nullptr) {
        return -1;
    }
    const int result = fputs(text, stream);
    return fclose(stream) == 0 ? result : -1;
}

long SampleStat(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

long SampleFstat(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 ? status.st_size : -1;
}

int SampleOpen(const char* path) {
    return open(path, O_RDONLY);
}

int SampleSocket() {
    return socket(AF_INET, SOCK_DGRAM, 0);
}

int SampleClose(int descriptor) {
    return close(descriptor);
}

void SamplePrint(int number) {
    printf("sample prints %d\n", number);
    fprintf(stderr, "sample complains %d\n", number);
    fflush(stdout);
}

bool SampleSeesEnvironment() {
    return getenv("PATH") != nullptr || environ[0] != nullptr;
}

long SampleStatThrough(const char* library, const char* path) {
    void* module = dlopen(library, RTLD_NOW);
    if (module == nullptr) {
        return dlerror() != nullptr ? -1 : -2;
    }
    const long size = reinterpret_cast<decltype(&SampleStat)>(dlsym(module, "SampleStat"))(path);
    return dlclose(module) == 0 ? size : -1;
}
