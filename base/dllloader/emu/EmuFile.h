#pragma once

#include <mutex>
#include <optional>

#include "base/filesystem/ZantoFS.h"
#include "base/platform/CRuntime.h"

namespace emu {

/// An open file behind an emulated descriptor and its stream. As with any C stream, several threads may use
/// it at once. A failure is -1 unless said otherwise.
class CEmuFile final : public platform::StreamSource {
public:
    /// `flags` are the `platform::kOpen...` bits that `file` was opened by.
    CEmuFile(zantofs::CZantoFS file, int flags);

    int GetFlags() const { return m_flags; }

    /// A real stream, so that it also serves the functions that are not emulated; null when there is no
    /// memory for one. Closing it is what takes this file out of CEmuFileTable.
    FILE* GetStream() const { return m_stream; }

    int64_t Read(void* buffer, size_t size) override;
    int64_t Write(const void* bytes, size_t size) override;
    int64_t Seek(int64_t offset, int whence) override;
    void OnStreamClosed() override;

    /// As CFile::ReadString.
    bool ReadLine(char* line, int size);
    /// Steps back one byte and has the next read give `byte` there; the file itself is not changed.
    /// False at the start of the file, and while an earlier byte that the file does not hold is waiting.
    bool Unread(char byte);
    int64_t GetPosition();
    int64_t GetLength();
    bool IsAtEnd();
    int Stat(platform::FileStat* status);
    void Flush();

private:
    std::recursive_mutex m_mutex;
    const zantofs::CZantoFS m_file;
    const int m_flags;
    FILE* const m_stream;
    std::optional<char> m_unread;  ///< Stands in for the byte before the position of `m_file`.
};

}  // namespace emu
