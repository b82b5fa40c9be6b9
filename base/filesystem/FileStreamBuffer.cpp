#include "base/filesystem/FileStreamBuffer.h"

#include <algorithm>

namespace zantofs {
namespace {

constexpr size_t kMinimumRefill = 64 * 1024;

size_t RefillSize(int blockSize) {
    const size_t block = std::max(blockSize, 1);
    return (kMinimumRefill + block - 1) / block * block;
}

}  // namespace

CFileStreamBuffer::CFileStreamBuffer(IFile& file) : m_file(file), m_data(RefillSize(file.GetBlockSize())) {}

bool CFileStreamBuffer::ReadLine(char* line, int size) {
    if (sgetc() == traits_type::eof() || size < 1) {
        return false;
    }
    int length = 0;
    while (length < size - 1 && sgetc() != traits_type::eof()) {
        const int_type next = sbumpc();
        if (next == '\n' || next == '\r') {
            if (sgetc() == (next == '\n' ? '\r' : '\n')) {
                sbumpc();
            }
            break;
        }
        line[length++] = traits_type::to_char_type(next);
    }
    line[length] = '\0';
    return true;
}

CFileStreamBuffer::int_type CFileStreamBuffer::underflow() {
    if (gptr() == egptr()) {
        const int32_t count = m_file.Read(m_data.data(), std::ssize(m_data));
        if (count <= 0) {
            return traits_type::eof();
        }
        setg(m_data.data(), m_data.data(), m_data.data() + count);
    }
    return traits_type::to_int_type(*gptr());
}

std::streamsize CFileStreamBuffer::xsgetn(char* bytes, std::streamsize count) {
    std::streamsize taken = std::streambuf::xsgetn(bytes, std::min<std::streamsize>(count, egptr() - gptr()));
    // All but the last refill of a long read go straight to the caller, in as few round trips as may be.
    const std::streamsize refill = std::ssize(m_data);
    while (count - taken > refill) {
        const int32_t direct = m_file.Read(bytes + taken, (count - taken - 1) / refill * refill);
        if (direct <= 0) {
            return taken;
        }
        setg(nullptr, nullptr, nullptr);
        taken += direct;
    }
    return taken + std::streambuf::xsgetn(bytes + taken, count - taken);
}

std::streamsize CFileStreamBuffer::showmanyc() {
    underflow();
    return egptr() - gptr();
}

CFileStreamBuffer::pos_type CFileStreamBuffer::seekoff(off_type offset, std::ios_base::seekdir way,
                                                       std::ios_base::openmode) {
    const off_type ahead = egptr() - gptr();
    const off_type behind = gptr() - eback();
    const off_type position = m_file.GetPosition() - ahead;
    const off_type origin = way == std::ios_base::beg   ? 0
                            : way == std::ios_base::cur ? position
                                                        : m_file.GetLength();
    off_type target = 0;
    if (__builtin_add_overflow(origin, offset, &target) || target < 0) {
        return -1;
    }

    if (target == position || (target >= position - behind && target < position + ahead)) {
        gbump(static_cast<int>(target - position));
        return target;
    }
    // The buffered bytes outlive a refused seek; without them the next read would skip that many.
    const int64_t reached = m_file.Seek(target, SEEK_SET);
    if (reached < 0) {
        return -1;
    }
    setg(nullptr, nullptr, nullptr);
    return reached;
}

CFileStreamBuffer::pos_type CFileStreamBuffer::seekpos(pos_type position, std::ios_base::openmode mode) {
    return seekoff(position, std::ios_base::beg, mode);
}

}  // namespace zantofs
