#pragma once

#include <filesystem>
#include <string>

#include "base/dllloader/DllDynamic.h"
#include "tests/base/dllloader/sample/Sample.h"

namespace testsupport {

/// Copies one of the built libraries "plain", "hardened" and "user" to `path`.
inline void InstallSample(const std::string& kind, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(CINEDEX_SAMPLE_FOLDER "/" + kind + ".so", path);
}

/// The sample library through the loader, unloaded with the object.
class SampleLibrary final : public zantobase::DllDynamic {
public:
    explicit SampleLibrary(std::string fileName, bool delayUnload = false) : DllDynamic(std::move(fileName)) {
        m_delayUnload = delayUnload;
    }
    ~SampleLibrary() override { Unload(); }

    bool ResolveExports() override {
        return Bind("SampleFread", m_fread) && Bind("SampleRead", m_read) &&
               Bind("SampleCountLines", CountLines) && Bind("SampleFwrite", Fwrite) &&
               Bind("SampleFputs", Fputs) && Bind("SampleWrite", Write) && Bind("SampleStat", Stat) &&
               Bind("SampleFstat", Fstat) && Bind("SampleOpen", Open) && Bind("SampleSocket", Socket) &&
               Bind("SampleClose", Close) && Bind("SamplePrint", Print) &&
               Bind("SampleSeesEnvironment", SeesEnvironment) && Bind("SampleStatThrough", StatThrough);
    }

    /// The start of a file, or "failed".
    std::string Fread(const std::string& path) const { return ReadWith(m_fread, path); }
    std::string Read(const std::string& path) const { return ReadWith(m_read, path); }

    decltype(&SampleCountLines) CountLines = nullptr;
    decltype(&SampleFwrite) Fwrite = nullptr;
    decltype(&SampleFputs) Fputs = nullptr;
    decltype(&SampleWrite) Write = nullptr;
    decltype(&SampleStat) Stat = nullptr;
    decltype(&SampleFstat) Fstat = nullptr;
    decltype(&SampleOpen) Open = nullptr;
    decltype(&SampleSocket) Socket = nullptr;
    decltype(&SampleClose) Close = nullptr;
    decltype(&SamplePrint) Print = nullptr;
    decltype(&SampleSeesEnvironment) SeesEnvironment = nullptr;
    decltype(&SampleStatThrough) StatThrough = nullptr;

private:
    static std::string ReadWith(decltype(&SampleRead) read, const std::string& path) {
        char text[100];
        const long count = read(path.c_str(), text, sizeof text);
        return count < 0 ? "failed" : std::string(text, count);
    }

    decltype(&SampleFread) m_fread = nullptr;
    decltype(&SampleRead) m_read = nullptr;
};

}  // namespace testsupport
