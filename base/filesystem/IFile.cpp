#include "base/filesystem/IFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>

namespace zantofs {

using zantobase::CURL;

bool IFile::OpenForWrite(const CURL&, bool) {
    return false;
}

int IFile::Stat(FileStat* status) {
    if (status != nullptr) {
        *status = {};
    }
    errno = ENOENT;
    return -1;
}

bool IFile::GetAttributes(const CURL&, uint32_t*) {
    return false;
}

int32_t IFile::Write(const void*, int64_t) {
    return -1;
}

bool IFile::ReadString(char* line, int size) {
    if (size < 1 || Seek(0, SEEK_CUR) < 0) {
        return false;
    }
    const int64_t start = GetPosition();
    const int32_t count = Read(line, size - 1);
    if (count <= 0) {
        return false;
    }
    line[count] = '\0';

    const size_t lineEnd = std::string_view(line, count).find_first_of("\r\n");
    if (lineEnd != std::string_view::npos) {
        const bool isPair = line[lineEnd + 1] == (line[lineEnd] == '\n' ? '\r' : '\n');
        line[lineEnd + 1] = '\0';
        Seek(start + static_cast<int64_t>(lineEnd) + (isPair ? 2 : 1), SEEK_SET);
    }
    return true;
}

int IFile::Truncate(int64_t) {
    return -1;
}

bool IFile::Delete(const CURL&) {
    return false;
}

bool IFile::Rename(const CURL&, const CURL&) {
    return false;
}

bool IFile::SetHiddenAttribute(const CURL&, bool) {
    return false;
}

int32_t IFile::CountOfOneCall(int64_t size) {
    return static_cast<int32_t>(std::clamp<int64_t>(size, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace zantofs
