/*
 * Opens the shared library when constructed and closes it when destroyed; the accessors look their
 * exported function up by name on every call.
 */
#include "tests/support/LoadedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

#include "tests/support/Sandbox.h"

namespace testsupport {
namespace {

template <typename Interface>
Interface& CallExport(void* library, const char* name) {
    void* function = dlsym(library, name);
    if (function == nullptr) {
        throw std::runtime_error(dlerror());
    }
    // The cast is unchecked: nothing ties Interface to the export's name, so a wrong pair would
    // still compile.
    return *reinterpret_cast<Interface* (*)()>(function)();
}

}  // namespace

LoadedLibrary::LoadedLibrary() : m_handle(dlopen(BuildPath("libcinedex.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        throw std::runtime_error(dlerror());
    }
}

LoadedLibrary::~LoadedLibrary() {
    // References obtained from Cinedex() or WebServer() must not be used after this.
    dlclose(m_handle);
}

ICinedexAPI& LoadedLibrary::Cinedex() const {
    return CallExport<ICinedexAPI>(m_handle, "GetCinedexApiInstance");
}

IWebServerAPI& LoadedLibrary::WebServer() const {
    return CallExport<IWebServerAPI>(m_handle, "GetWebServerApiInstance");
}

}  // namespace testsupport
