#include "base/filesystem/File.h"

#include "base/filesystem/FileFactory.h"
#include "base/filesystem/FileStreamBuffer.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantofs {
namespace {

using zantobase::CURL;
using zantobase::GetLastErrorText;
using zantobase::kLogWarning;
using zantobase::QMSLog::Log;

void LogException(const char* operation) {
    Log(kLogWarning, "zantofs::CFile::%s - Unhandled exception", operation);
}

void LogError(const char* operation, const char* activity, const std::string& path) {
    Log(kLogWarning, "zantofs::CFile::%s - Error %s %s, %s", operation, activity,
        CURL::GetRedacted(path).c_str(), GetLastErrorText().c_str());
}

void LogOpenFailure(const CURL& url) {
    Log(kLogWarning, "open '%s' failed, %s", url.GetRedacted().c_str(), GetLastErrorText().c_str());
}

/// Runs one operation on a fresh IFile of the path's protocol.
template <typename Result, typename Operation>
Result OnPath(const char* name, const char* activity, const std::string& path, Result failure,
              Operation operation) {
    try {
        const CURL url(path);
        const auto file = CFileFactory::CreateLoader(url);
        return file ? operation(*file, url) : failure;
    } catch (...) {
        LogException(name);
        LogError(name, activity, path);
    }
    return failure;
}

}  // namespace

CFile::CFile() = default;

CFile::~CFile() {
    Close();
}

bool CFile::Open(const std::string& path) {
    Close();
    try {
        const CURL url(path);
        m_file = CFileFactory::CreateLoader(url);
        if (!m_file) {
            return false;
        }
        try {
            if (!m_file->Open(url)) {
                LogOpenFailure(url);
                return false;
            }
        } catch (...) {
            Log(kLogWarning, "File::Open - unknown exception when opening %s", url.GetRedacted().c_str());
            return false;
        }
        if (m_file->GetBlockSize() != 0) {
            m_buffer = std::make_unique<CFileStreamBuffer>(*m_file);
        }
        return true;
    } catch (...) {
        LogException("Open");
        LogError("Open", "opening", path);
    }
    return false;
}

bool CFile::OpenForWrite(const std::string& path, bool overwrite) {
    Close();
    try {
        const CURL url(path);
        m_file = CFileFactory::CreateLoader(url);
        if (m_file && m_file->OpenForWrite(url, overwrite)) {
            return true;
        }
        LogOpenFailure(url);
    } catch (...) {
        Log(kLogWarning, "Unhandled exception");
        Log(kLogWarning, "Error opening %s", CURL::GetRedacted(path).c_str());
    }
    return false;
}

void CFile::Close() {
    m_buffer.reset();
    if (m_file) {
        OnOpenFile("Close", nullptr, false, [&] {
            m_file->Close();
            return true;
        });
        m_file.reset();
    }
}

template <typename Result, typename Operation>
Result CFile::OnOpenFile(const char* name, const char* activity, Result failure, Operation operation) {
    if (!m_file) {
        Log(kLogWarning, "file is not open.");
        return failure;
    }
    try {
        return operation();
    } catch (...) {
        LogException(name);
        if (activity != nullptr) {
            Log(kLogWarning, "%s failed, %s", activity, GetLastErrorText().c_str());
        }
    }
    return failure;
}

int64_t CFile::Read(void* buffer, int64_t size) {
    return OnOpenFile<int64_t>("Read", "reading", 0, [&]() -> int64_t {
        char* const bytes = static_cast<char*>(buffer);
        if (m_buffer) {
            return m_buffer->sgetn(bytes, size);
        }
        int64_t total = 0;
        while (total < size) {
            const int32_t count = m_file->Read(bytes + total, size - total);
            if (count < 1) {
                break;
            }
            total += count;
        }
        return total;
    });
}

int32_t CFile::Write(const void* bytes, int64_t size) {
    return OnOpenFile<int32_t>("Write", "writing", -1, [&] { return m_file->Write(bytes, size); });
}

bool CFile::ReadString(char* line, int size) {
    return OnOpenFile("ReadString", "reading string", false, [&] {
        return m_buffer ? m_buffer->ReadLine(line, size) : m_file->ReadString(line, size);
    });
}

int64_t CFile::Seek(int64_t offset, int whence) {
    return OnOpenFile<int64_t>("Seek", "seeking", -1, [&]() -> int64_t {
        if (!m_buffer || whence < SEEK_SET || whence > SEEK_END) {
            return m_file->Seek(offset, whence);
        }
        constexpr std::ios_base::seekdir kWays[] = {std::ios_base::beg, std::ios_base::cur,
                                                    std::ios_base::end};
        return m_buffer->pubseekoff(offset, kWays[whence]);
    });
}

int64_t CFile::GetPosition() {
    return OnOpenFile<int64_t>("GetPosition", "getting position", -1, [&] {
        return m_buffer ? int64_t{m_buffer->pubseekoff(0, std::ios_base::cur)} : m_file->GetPosition();
    });
}

int64_t CFile::GetLength() {
    return OnOpenFile<int64_t>("GetLength", "getting length", 0, [&] { return m_file->GetLength(); });
}

int CFile::Stat(FileStat* status) {
    return OnOpenFile("Stat", nullptr, -1, [&] { return m_file->Stat(status); });
}

void CFile::Flush() {
    OnOpenFile("Flush", nullptr, false, [&] {
        m_file->Flush();
        return true;
    });
}

bool CFile::Exists(const std::string& path) {
    return !path.empty() && OnPath("Exists", "checking for", path, false,
                                   [](IFile& file, const CURL& url) { return file.Exists(url); });
}

bool CFile::GetAttributes(const std::string& path, uint32_t* attributes) {
    return !path.empty() && OnPath("Stat", "checking for", path, false, [&](IFile& file, const CURL& url) {
        return file.GetAttributes(url, attributes);
    });
}

int CFile::Stat(const std::string& path, FileStat* status) {
    return OnPath("Stat", "statting", path, -1,
                  [&](IFile& file, const CURL& url) { return file.Stat(url, status); });
}

bool CFile::Delete(const std::string& path) {
    try {
        const CURL url(path);
        const auto file = CFileFactory::CreateLoader(url);
        if (!file || file->Delete(url)) {
            return file != nullptr;
        }
    } catch (...) {
        LogException("Delete");
    }
    if (Exists(path)) {
        LogError("Delete", "deleting file", path);
    }
    return false;
}

bool CFile::Rename(const std::string& path, const std::string& newPath) {
    try {
        const CURL url(path);
        const auto file = CFileFactory::CreateLoader(url);
        if (!file || file->Rename(url, CURL(newPath))) {
            return file != nullptr;
        }
    } catch (...) {
        Log(kLogWarning, "zantofs::CFile::Rename - Unhandled exception ");
    }
    LogError("Rename", "renaming file", path);
    return false;
}

}  // namespace zantofs
