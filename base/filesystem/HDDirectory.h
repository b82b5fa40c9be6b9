#pragma once

#include <string>

#include "base/filesystem/IDirectory.h"
#include "base/platform/Files.h"

namespace zantofs {

/// The folders of the local disk, named by a plain path or a "file" URL.
/// A failure leaves its cause in the thread's last error.
class CHDDirectory : public IDirectory {
public:
    /// Gives 0, also for a folder that exists but cannot be read, or the last error.
    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override;
    /// Creates the missing folders above it too. True when the folder exists afterwards.
    bool Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    /// True as well when not even the folder above it exists.
    bool Remove(const std::string& path) override;
};

/// The item for an entry that the platform layer has listed; `path` is the entry's own path or URL.
zantobase::CFileItemPtr MakeFileItem(const platform::FolderEntry& entry, std::string path,
                                     zantobase::SourceType sourceType);

}  // namespace zantofs
