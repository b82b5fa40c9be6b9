#include "Sample.h"

long SampleUserStat(const char* path) {
    return SampleStat(path);
}
