#pragma once

class ICinedexAPI;
class IWebServerAPI;

namespace testsupport {

/// libcinedex.so as a host sees it: loaded with dlopen, and unloaded at the end of the scope. It has its own
/// log and settings, apart from those of the code linked into the test. Throws when it cannot be loaded.
class LoadedLibrary {
public:
    LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary();

    ICinedexAPI& Cinedex() const;
    IWebServerAPI& WebServer() const;

private:
    void* m_handle;
};

}  // namespace testsupport
