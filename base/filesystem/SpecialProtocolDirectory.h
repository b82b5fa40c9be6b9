#pragma once

#include <string>

#include "base/filesystem/IDirectory.h"

namespace zantofs {

/// A "special://" folder: CDirectory does the work on the resolved path, and reports the failures.
class CSpecialProtocolDirectory : public IDirectory {
public:
    /// Replaces the content of `items`. The entries carry "special://" paths again.
    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override;
    bool Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path) override;
};

}  // namespace zantofs
