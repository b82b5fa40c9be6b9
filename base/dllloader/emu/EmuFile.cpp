#include "base/dllloader/emu/EmuFile.h"

#include "base/dllloader/emu/EmuCommon.h"
#include "base/dllloader/emu/EmuFileTable.h"
#include "base/utils/Log.h"

namespace emu {

using namespace zantobase;

CEmuFile::CEmuFile(zantofs::CZantoFS file, int flags)
    : m_file(std::move(file)), m_flags(flags), m_stream(platform::MakeStream(*this)) {}

int64_t CEmuFile::Read(void* buffer, size_t size) {
    const std::lock_guard lock(m_mutex);
    if (!m_unread || size == 0) {
        return m_file->Read(buffer, static_cast<int64_t>(size));
    }
    char* bytes = static_cast<char*>(buffer);
    *bytes = *m_unread;
    m_unread.reset();
    return 1 + Read(bytes + 1, size - 1);
}

int64_t CEmuFile::Write(const void* bytes, size_t size) {
    const std::lock_guard lock(m_mutex);
    const bool appends = (m_flags & platform::kOpenAppend) != 0;
    if ((appends || m_unread) && Seek(0, appends ? SEEK_END : SEEK_CUR) < 0) {
        return -1;
    }
    // CFile reports some failures as 0 bytes, on which a caller that writes until all is out would spin.
    const int64_t written = m_file->Write(bytes, static_cast<int64_t>(size));
    return written > 0 || size == 0 ? written : FailWith(EIO);
}

int64_t CEmuFile::Seek(int64_t offset, int whence) {
    const std::lock_guard lock(m_mutex);
    const int64_t position = m_file->Seek(m_unread && whence == SEEK_CUR ? offset - 1 : offset, whence);
    if (position < 0) {
        return FailWith(EINVAL);
    }
    m_unread.reset();
    return position;
}

void CEmuFile::OnStreamClosed() {
    CEmuFileTable::Get().Remove(this);
}

bool CEmuFile::ReadLine(char* line, int size) {
    const std::lock_guard lock(m_mutex);
    if (!m_unread || size < 2) {
        return m_file->ReadString(line, size);
    }
    Read(line, 1);
    if (line[0] == '\n' || !m_file->ReadString(line + 1, size - 1)) {
        line[1] = '\0';
    }
    return true;
}

bool CEmuFile::Unread(char byte) {
    const std::lock_guard lock(m_mutex);
    char stored = 0;
    if (m_unread || m_file->Seek(-1, SEEK_CUR) < 0 || m_file->Read(&stored, 1) != 1) {
        return false;
    }
    if (stored == byte) {
        return m_file->Seek(-1, SEEK_CUR) >= 0;
    }
    QMSLog::Log(kLogWarning, "%s: c != d", "dll_ungetc");
    m_unread = byte;
    return true;
}

int64_t CEmuFile::GetPosition() {
    const std::lock_guard lock(m_mutex);
    return m_file->GetPosition() - (m_unread ? 1 : 0);
}

int64_t CEmuFile::GetLength() {
    const std::lock_guard lock(m_mutex);
    return m_file->GetLength();
}

bool CEmuFile::IsAtEnd() {
    const std::lock_guard lock(m_mutex);
    return GetPosition() >= GetLength();
}

int CEmuFile::Stat(platform::FileStat* status) {
    const std::lock_guard lock(m_mutex);
    return m_file->Stat(status);
}

void CEmuFile::Flush() {
    const std::lock_guard lock(m_mutex);
    m_file->Flush();
}

}  // namespace emu
