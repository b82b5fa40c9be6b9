#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/platform/Files.h"
#include "base/utils/Url.h"

namespace zantofs {

using FileStat = platform::FileStat;

/// A file of one protocol. The operations that take a URL need no open file; the others lie between
/// an open and Close(). One thread uses an object at a time. Callers go through CFile, which
/// catches what these throw.
class IFile {
public:
    virtual ~IFile() = default;

    /// Opens an existing file for reading.
    virtual bool Open(const zantobase::CURL& url) = 0;
    /// Opens or creates a file for writing; `overwrite` empties it. The default fails.
    virtual bool OpenForWrite(const zantobase::CURL& url, bool overwrite);
    virtual bool Exists(const zantobase::CURL& url) = 0;
    /// Describes the open file: 0, or -1 on failure. The default clears the record and fails with ENOENT.
    virtual int Stat(FileStat* status);
    /// Describes the file at `url`: 0, or -1 on failure.
    virtual int Stat(const zantobase::CURL& url, FileStat* status) = 0;
    /// Gets the word of `platform::kAttribute...` bits. The default fails.
    virtual bool GetAttributes(const zantobase::CURL& url, uint32_t* attributes);

    /// The count of bytes read, which may be less than `size`; 0 at the end of the data or on failure.
    virtual int32_t Read(void* buffer, int64_t size) = 0;
    /// The count of bytes written. The default gives -1.
    virtual int32_t Write(const void* bytes, int64_t size);
    /// Reads a line, or as much of it as fits, and ends it with a NUL; false when nothing is left. The
    /// default keeps the first line-end character in the text and skips the second one of CR LF or LF CR.
    virtual bool ReadString(char* line, int size);
    /// `whence` is SEEK_SET, SEEK_CUR or SEEK_END. Gives the new position, or -1.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual void Close() = 0;
    virtual int64_t GetPosition() = 0;
    virtual int64_t GetLength() = 0;
    virtual void Flush() {}
    /// 0 on success. The default gives -1.
    virtual int Truncate(int64_t length);
    /// Anything but 0 asks CFile to read through a buffer, in multiples of this size.
    virtual int GetBlockSize() { return 0; }
    virtual bool ReservedFlag() { return false; }

    /// The defaults of these three fail.
    virtual bool Delete(const zantobase::CURL& url);
    virtual bool Rename(const zantobase::CURL& url, const zantobase::CURL& newUrl);
    virtual bool SetHiddenAttribute(const zantobase::CURL& url, bool hidden);

    virtual std::string GetContentType() { return "application/octet-stream"; }

protected:
    /// `size`, cut to what the result of one Read() or Write() can count.
    static int32_t CountOfOneCall(int64_t size);
};

}  // namespace zantofs
