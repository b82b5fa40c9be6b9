#include "base/dllloader/emu/EmuStatus.h"

#include "base/dllloader/emu/EmuCommon.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace emu {

using namespace zantobase;
using platform::FileStat;

namespace {

void Store(const FileStat& full, FileStat* status) {
    *status = full;
}

template <typename Time>
void Store(const FileStat& full, ReducedStat<Time>* status) {
    const bool fits = full.size <= INT32_MAX;
    if (!fits) {
        QMSLog::Log(
            kLogWarning,
            "WARNING: File is larger than 32bit stat can handle, file size will be reported as 0 bytes");
    }
    *status = {.device = full.device,
               .inode = full.inode,
               .mode = full.mode,
               .linkCount = full.linkCount,
               .user = full.user,
               .group = full.group,
               .size = fits ? static_cast<int32_t>(full.size) : 0,
               .accessTime = static_cast<Time>(full.accessTime),
               .modifyTime = static_cast<Time>(full.modifyTime),
               .changeTime = static_cast<Time>(full.changeTime)};
}

template <typename Record>
int StatByPath(const char* pathText, Record* status) {
    const std::string path = StringUtils::OrEmpty(pathText);
    for (const char* protocol : {"shout://", "http://", "https://", "mms://"}) {
        if (StringUtils::StartsWithNoCase(path, protocol)) {
            return FailWith(ENOENT);
        }
    }
    if (StringUtils::EqualsNoCase(path.ends_with('\\') ? path.substr(0, path.size() - 1) : path,
                                  kDiscDevice)) {
        status->mode = platform::kModeDirectory;
        return 0;
    }
    FileStat full;
    if (zantofs::CFile::Stat(path, &full) != 0) {
        return FailWithLastError();
    }
    Store(full, status);
    return 0;
}

template <typename Record>
int StatByDescriptor(int descriptor, Record* status, bool mixesWidths) {
    const auto file = CEmuFileTable::Get().Find(descriptor);
    if (!file && IsStandardDescriptor(descriptor)) {
        return FailWith(EBADF);
    }
    if (!file && mixesWidths) {
        QMSLog::Log(kLogWarning, "msvcrt.dll: dll_fstati64 called, TODO: add 'int64 <-> long' type checking");
    }
    FileStat full;
    if ((file ? file->Stat(&full) : platform::StatDescriptor(descriptor, &full)) != 0) {
        return -1;
    }
    Store(full, status);
    return 0;
}

}  // namespace

int dll_stat64(const char* path, FileStat* status) {
    return StatByPath(path, status);
}

int dll_stat(const char* path, Stat64i32* status) {
    return StatByPath(path, status);
}

int dll_stat32(const char* path, Stat32* status) {
    return StatByPath(path, status);
}

int dll_fstat64(int descriptor, FileStat* status) {
    if (const auto file = CEmuFileTable::Get().Find(descriptor)) {
        return file->Stat(status);
    }
    return IsStandardDescriptor(descriptor) ? platform::StatDescriptor(descriptor, status)
                                            : Refuse("dll_fstat64", -1);
}

int dll_fstat(int descriptor, Stat64i32* status) {
    return StatByDescriptor(descriptor, status, false);
}

int dll_fstat32(int descriptor, Stat32* status) {
    return StatByDescriptor(descriptor, status, false);
}

int dll_fstat64i32(int descriptor, Stat64i32* status) {
    return StatByDescriptor(descriptor, status, true);
}

int dll_fstati64(int descriptor, FileStat* status) {
    const auto file = CEmuFileTable::Get().Find(descriptor);
    if (!file) {
        return StatByDescriptor(descriptor, status, true);
    }
    QMSLog::Log(kLogInfo, "Stating open file");
    status->size = file->GetLength();
    status->mode = platform::kModeRegular;
    return 0;
}

}  // namespace emu
