#pragma once

#include <streambuf>
#include <vector>

#include "base/filesystem/IFile.h"

namespace zantofs {

/// A read buffer in front of a file for which every call is costly. Reads and seeks within the bytes of the
/// last refill do not reach the file. What the file throws passes through.
class CFileStreamBuffer : public std::streambuf {
public:
    /// Refills with the smallest multiple of the file's block size that is at least 64 KiB.
    /// The file must outlive the buffer.
    explicit CFileStreamBuffer(IFile& file);

    /// Reads a line, or as much of it as fits, without its line end. False when nothing is left.
    bool ReadLine(char* line, int size);

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;

private:
    IFile& m_file;
    std::vector<char> m_data;
};

}  // namespace zantofs
