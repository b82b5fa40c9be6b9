#pragma once

#include <memory>
#include <string>

#include "base/filesystem/IFile.h"

namespace zantofs {

/// Chooses the IFile by a URL's protocol. Local paths, "file" and "special" are built
/// in. Any thread may call.
class CFileFactory {
public:
    using Creator = std::unique_ptr<IFile> (*)();

    /// Null, with a warning in the log, when nothing serves the protocol.
    static std::unique_ptr<IFile> CreateLoader(const zantobase::CURL& url);

    /// Has `creator` serve a further protocol, given in lower case, in place of any earlier one.
    /// May be called from a static initialiser.
    static void Register(const std::string& protocol, Creator creator);
};

}  // namespace zantofs
