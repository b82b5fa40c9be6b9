#include "base/dllloader/emu/EmuCommon.h"

#include <array>
#include <utility>

#include "base/platform/CRuntime.h"
#include "base/platform/LastError.h"
#include "base/utils/Log.h"

namespace emu {

using namespace zantobase;

namespace {

/// Device and number, which tell open files apart; nothing for a descriptor that is not open.
std::optional<std::pair<uint64_t, uint64_t>> FileUnder(int descriptor) {
    platform::FileStat status;
    if (platform::StatDescriptor(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return std::pair{status.device, status.inode};
}

/// Taken at load, before any library loaded through this one has run, so everything here is the host's.
const std::array g_hostStandardFiles = {FileUnder(0), FileUnder(1), FileUnder(2)};

}  // namespace

bool IsHostStandardDescriptor(int descriptor) {
    return IsStandardDescriptor(descriptor) && FileUnder(descriptor) == g_hostStandardFiles[descriptor];
}

StreamKind KindOf(FILE* stream) {
    if (stream == nullptr) {
        return StreamKind::Null;
    }
    const int descriptor = platform::DescriptorOfStream(stream);
    if (stream == stdin || descriptor == 0) {
        return StreamKind::Input;
    }
    const bool isConsole = stream == stdout || stream == stderr || IsStandardDescriptor(descriptor);
    return isConsole ? StreamKind::Console : StreamKind::Other;
}

void LogFailure(const char* name) {
    QMSLog::Log(kLogWarning, "%s emulated function failed", name);
}

int FailWith(int errnoValue) {
    errno = errnoValue;
    return -1;
}

int FailWithLastError() {
    switch (platform::GetLastError()) {
        case platform::kErrorAccessDenied:
        case platform::kErrorLogonFailure:
            return FailWith(EACCES);
        case platform::kErrorAlreadyExists:
            return FailWith(EEXIST);
        default:
            return FailWith(ENOENT);
    }
}

std::optional<std::string> TranslatePath(const char* path) {
    constexpr size_t kMaxPathLength = 1023;
    if (path == nullptr) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::string translated = path;
    if (translated.starts_with(kDiscDevice)) {
        translated.replace(0, kDiscDevice.size(), "D:");
    }
    if (translated.size() > kMaxPathLength) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return translated;
}

std::optional<size_t> TotalSize(size_t size, size_t count) {
    if (size != 0 && count > PTRDIFF_MAX / size) {
        return std::nullopt;
    }
    return size * count;
}

uint32_t CopyCut(std::string_view text, std::span<char> buffer) {
    if (buffer.empty()) {
        return 0;
    }
    const size_t length = text.copy(buffer.data(), buffer.size() - 1);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace emu
