#pragma once

#include <memory>
#include <string>

#include "base/filesystem/IDirectory.h"

namespace zantofs {

/// Chooses the IDirectory by a URL's protocol. Local paths, "file" and "special" are built
/// in. Any thread may call.
class CDirectoryFactory {
public:
    using Creator = std::unique_ptr<IDirectory> (*)();

    /// Null, with the last error set, for an empty text and for a protocol that nothing
    /// serves; the latter is logged.
    static std::unique_ptr<IDirectory> Create(const std::string& path);

    /// Has `creator` serve a further protocol, given in lower case, in place of any earlier one.
    /// May be called from a static initialiser.
    static void Register(const std::string& protocol, Creator creator);
};

}  // namespace zantofs
