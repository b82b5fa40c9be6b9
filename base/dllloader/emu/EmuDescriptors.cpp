#include "base/dllloader/emu/EmuDescriptors.h"

#include "base/dllloader/emu/EmuCommon.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/utils/Log.h"
#include "base/utils/UrlUtils.h"

namespace emu {

using namespace zantobase;

namespace {

template <typename Emulated, typename Real>
int64_t OnDescriptor(const char* name, int descriptor, Emulated emulated, Real real) {
    if (const auto file = CEmuFileTable::Get().Find(descriptor)) {
        return emulated(*file);
    }
    return IsStandardDescriptor(descriptor) ? Refuse(name, -1) : real();
}

int64_t SeekReal(int descriptor, int64_t offset, int whence, const char* wideName) {
    if (wideName != nullptr) {
        QMSLog::Log(kLogWarning, "msvcrt.dll: %s called, TODO: add 'int64 -> long' type checking", wideName);
    }
    return platform::SeekDescriptor(descriptor, offset, whence);
}

int64_t Seek(const char* name, bool isWide, int descriptor, int64_t offset, int whence) {
    return OnDescriptor(
        name, descriptor, [&](CEmuFile& file) { return file.Seek(offset, whence); },
        [&] { return SeekReal(descriptor, offset, whence, isWide ? name : nullptr); });
}

int64_t Tell(const char* name, bool isWide, int descriptor) {
    return OnDescriptor(
        name, descriptor, [](CEmuFile& file) { return file.GetPosition(); },
        [&] { return SeekReal(descriptor, 0, SEEK_CUR, isWide ? name : nullptr); });
}

}  // namespace

int dll_open(const char* path, int flags) {
    const auto translated = TranslatePath(path);
    if (!translated) {
        return -1;
    }
    const std::string url = UrlUtils::FixSlashes(*translated);
    constexpr int kOnlyNew = platform::kOpenCreate | platform::kOpenExclusive;
    if ((flags & kOnlyNew) == kOnlyNew && zantofs::CFile::Exists(url)) {
        return FailWith(EEXIST);
    }
    auto file = std::make_unique<zantofs::CFile>();
    const bool writes = (flags & (platform::kOpenWriteOnly | platform::kOpenReadWrite)) != 0;
    // Some protocols create a file only when they are told to overwrite it.
    const bool overwrite = (flags & platform::kOpenTruncate) != 0 ||
                           (writes && (flags & platform::kOpenCreate) != 0 && !zantofs::CFile::Exists(url));
    if (!(writes ? file->OpenForWrite(url, overwrite) : file->Open(url))) {
        return FailWithLastError();
    }
    const int descriptor = CEmuFileTable::Get().Add(std::move(file), flags);
    return descriptor >= 0 ? descriptor : FailWith(EMFILE);
}

int dll_close(int descriptor) {
    if (IsStandardDescriptor(descriptor) && !IsHostStandardDescriptor(descriptor)) {
        return platform::CloseDescriptor(descriptor);
    }
    return static_cast<int>(OnDescriptor(
        "dll_close", descriptor, [](CEmuFile& file) { return std::fclose(file.GetStream()); },
        [&] { return platform::CloseDescriptor(descriptor); }));
}

int64_t dll_read(int descriptor, void* buffer, size_t size) {
    return OnDescriptor(
        "dll_read", descriptor, [&](CEmuFile& file) { return file.Read(buffer, size); },
        [&] { return platform::ReadDescriptor(descriptor, buffer, size); });
}

int64_t dll_write(int descriptor, const void* bytes, size_t size) {
    return OnDescriptor(
        "dll_write", descriptor, [&](CEmuFile& file) { return file.Write(bytes, size); },
        [&] { return platform::WriteDescriptor(descriptor, bytes, size); });
}

int64_t dll_lseek(int descriptor, int64_t offset, int whence) {
    return Seek("dll_lseek", false, descriptor, offset, whence);
}

int64_t dll_lseeki64(int descriptor, int64_t offset, int whence) {
    return Seek("dll_lseeki64", true, descriptor, offset, whence);
}

int64_t dll_tell(int descriptor) {
    return Tell("dll_tell", false, descriptor);
}

int64_t dll_telli64(int descriptor) {
    return Tell("dll_telli64", true, descriptor);
}

}  // namespace emu
