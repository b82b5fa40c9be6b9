#pragma once

#include "base/filesystem/File.h"
#include "base/filesystem/IFile.h"
#include "base/utils/SpecialPath.h"

namespace zantofs {

/// A "special://" file: CFile does the work on the resolved path, and reports the failures.
class CSpecialProtocolFile : public IFile {
    using CURL = zantobase::CURL;

public:
    bool Open(const CURL& url) override { return m_file.Open(Resolve(url)); }
    bool OpenForWrite(const CURL& url, bool overwrite) override {
        return m_file.OpenForWrite(Resolve(url), overwrite);
    }
    bool Exists(const CURL& url) override { return CFile::Exists(Resolve(url)); }
    int Stat(FileStat* status) override { return m_file.Stat(status); }
    int Stat(const CURL& url, FileStat* status) override { return CFile::Stat(Resolve(url), status); }
    bool GetAttributes(const CURL& url, uint32_t* attributes) override {
        return CFile::GetAttributes(Resolve(url), attributes);
    }
    int32_t Read(void* buffer, int64_t size) override {
        return static_cast<int32_t>(m_file.Read(buffer, CountOfOneCall(size)));
    }
    int32_t Write(const void* bytes, int64_t size) override { return m_file.Write(bytes, size); }
    int64_t Seek(int64_t offset, int whence) override { return m_file.Seek(offset, whence); }
    void Close() override { m_file.Close(); }
    int64_t GetPosition() override { return m_file.GetPosition(); }
    int64_t GetLength() override { return m_file.GetLength(); }
    void Flush() override { m_file.Flush(); }
    bool Delete(const CURL& url) override { return CFile::Delete(Resolve(url)); }
    bool Rename(const CURL& url, const CURL& newUrl) override {
        return CFile::Rename(Resolve(url), Resolve(newUrl));
    }

private:
    static std::string Resolve(const CURL& url) { return zantobase::SpecialPath::ResolveUrl(url); }

    CFile m_file;
};

}  // namespace zantofs
