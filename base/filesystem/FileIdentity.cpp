#include "base/filesystem/FileIdentity.h"

#include "base/filesystem/File.h"
#include "base/filesystem/HDFile.h"

namespace zantofs {
namespace {

bool IsLocal(const std::string& path) {
    return CHDFile::IsLocal(zantobase::CURL(path));
}

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second) {
    FileStat a;
    FileStat b;
    if (CFile::Stat(first, &a) != 0 || CFile::Stat(second, &b) != 0) {
        return false;
    }
    if (a.inode == 0 || a.inode != b.inode || a.device != b.device) {
        return false;
    }
    // Two servers may hand out the same numbers, so there more than the numbers has to agree.
    return (IsLocal(first) && IsLocal(second)) || (a.size == b.size && a.modifyTime == b.modifyTime);
}

}  // namespace zantofs
