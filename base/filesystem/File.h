#pragma once

#include <memory>
#include <string>

#include "base/filesystem/IFile.h"

namespace zantofs {

class CFileStreamBuffer;

/// A file named by a local path or a URL of any protocol that CFileFactory serves.
///
/// Nothing here throws: a failure is a result and a warning in the log, which never shows the credentials of
/// a URL. An operation that needs an open file and has none fails. One thread uses an object at a time; any
/// thread may call the static operations.
class CFile {
public:
    CFile();
    virtual ~CFile();

    /// Opens an existing file for reading, after closing the one that was open.
    bool Open(const std::string& path);
    /// Opens or creates a file for writing, after closing the one that was open; `overwrite` empties it.
    bool OpenForWrite(const std::string& path, bool overwrite);
    void Close();

    /// The count of bytes read, which is less than `size` only at the end of the data or on failure.
    int64_t Read(void* buffer, int64_t size);
    /// The count of bytes written; 0 or -1 on failure.
    int32_t Write(const void* bytes, int64_t size);
    /// Reads a line, or as much of it as fits, and ends it with a NUL; false when nothing is left. A file
    /// with a block size drops the line end; any other keeps its first character.
    bool ReadString(char* line, int size);
    /// `whence` is SEEK_SET, SEEK_CUR or SEEK_END. Gives the new position, or -1.
    int64_t Seek(int64_t offset, int whence = SEEK_SET);
    /// -1 on failure.
    int64_t GetPosition();
    /// 0 on failure.
    int64_t GetLength();
    /// Describes the open file: 0, or -1 on failure.
    int Stat(FileStat* status);
    void Flush();

    /// True for a file; on the local disk a folder does not count.
    static bool Exists(const std::string& path);
    /// Gets the word of `platform::kAttribute...` bits of a file or folder.
    static bool GetAttributes(const std::string& path, uint32_t* attributes);
    /// Describes a file or folder: 0, or -1 on failure.
    static int Stat(const std::string& path, FileStat* status);
    static bool Delete(const std::string& path);
    /// The protocol of `path` does the work.
    static bool Rename(const std::string& path, const std::string& newPath);

private:
    template <typename Result, typename Operation>
    Result OnOpenFile(const char* name, const char* activity, Result failure, Operation operation);

    std::unique_ptr<IFile> m_file;
    std::unique_ptr<CFileStreamBuffer> m_buffer;
};

}  // namespace zantofs
