#pragma once

#include <string>

#include "base/dllloader/LibraryLoader.h"

namespace zantobase {

/// Base of a library that is loaded at run time and called through bound entry points.
///
/// Objects with the same file name share one loaded library (see CSectionLoader). The class has no
/// lock: a derived class serialises its own Load and Unload.
class DllDynamic {
public:
    /// `fileName` is a path, a "special://" URL or a bare name. An empty name never loads.
    explicit DllDynamic(std::string fileName);
    DllDynamic(const DllDynamic&) = delete;
    DllDynamic& operator=(const DllDynamic&) = delete;

    /// Does not unload the library.
    virtual ~DllDynamic() = default;

    /// Loads the library and binds its entry points; true at once when it is loaded already.
    /// False, with nothing held, when the library or one of the entry points is missing.
    virtual bool Load();

    /// Gives up this object's use of the library. Does nothing when it is not loaded.
    virtual void Unload();

    virtual bool IsLoaded() const { return m_library != nullptr; }

    /// Binds the entry points of the derived class, usually with Bind. False when one is missing.
    virtual bool ResolveExports() = 0;

    virtual bool LoadHint() { return false; }

protected:
    /// Points `function` at the loaded library's export `name`. A missing one is logged and false.
    template <typename Function>
    bool Bind(const char* name, Function*& function) {
        void* address = nullptr;
        const bool found = m_library->ResolveExport(name, &address, true);
        function = reinterpret_cast<Function*>(address);
        return found;
    }

    /// Whether the library stays loaded after its last user has left. Change it before Load.
    bool m_delayUnload = true;

private:
    LibraryLoader* m_library = nullptr;  // Owned by DllLoaderContainer.
    const std::string m_fileName;
};

}  // namespace zantobase
