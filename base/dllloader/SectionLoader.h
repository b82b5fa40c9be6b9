#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/dllloader/LibraryLoader.h"

namespace zantobase {

/// Counts the users of each library by its name, in any ASCII case. Any thread may call.
class CSectionLoader {
public:
    /// The process-wide object, which outlives every ordinary static.
    static CSectionLoader& Get();

    virtual ~CSectionLoader() { UnloadAll(); }

    /// The library with one more user, or null; an empty name is null at once, without a line in the log.
    /// The first user's `delayUnload` decides whether the library stays loaded when it has none left.
    LibraryLoader* LoadDLL(const std::string& name, bool delayUnload);

    /// Drops one use. An unknown name is ignored.
    void UnloadDll(const std::string& name);

    /// Releases every library, whether it has users or not.
    void UnloadAll();

private:
    struct Section {
        std::string name;
        int users;
        LibraryLoader* library;
        bool delayUnload;
    };

    std::vector<Section>::iterator Find(const std::string& name);

    std::vector<Section> m_sections;
    std::mutex m_mutex;
};

}  // namespace zantobase
