#pragma once

#include <string>

#include "base/filesystem/IDirectory.h"

namespace zantofs {

constexpr int kAllLevels = -1;

/// What a listing is to hold.
struct DirectoryHints {
    /// A case-sensitive regular expression that must match somewhere in an entry's label; empty for none.
    std::string mask;
    /// Bits `kList...`.
    int flags = 0;
    /// How many levels to list: 1 is the folder alone.
    int depth = kAllLevels;
};

/// Folders named by a local path or a URL of any protocol that CDirectoryFactory serves.
/// Nothing here throws: a failure is a result and a line in the log. Any thread may call.
class CDirectory {
public:
    /// Appends a folder's entries, then those of each sub-folder, and filters the whole list. Gives 0, or the
    /// error code of the first folder that could not be listed; what was listed until then stays.
    /// The path "/" gives the machine's drives, whatever the hints.
    static int GetDirectory(const std::string& path, zantobase::CFileItemArray& items,
                            const DirectoryHints& hints);
    /// The same without flags, into a list that is cleared first.
    static int GetDirectory(const std::string& path, zantobase::CFileItemArray& items,
                            const std::string& mask, int depth);

    /// The walk of GetDirectory() without its filter. A link back to a folder above it is
    /// listed but not entered.
    static int RecursiveGetItems(zantobase::CFileItemArray& items, const std::string& path,
                                 const DirectoryHints& hints);
    /// Drops the entries that the hints rule out, and writes the paths with "/". A mask that does not compile
    /// leaves the list as it is.
    static void FilterByHints(zantobase::CFileItemArray& items, const DirectoryHints& hints);
    /// True when the item has the property "file:hidden", whatever its value.
    static bool HasHiddenProperty(const zantobase::CFileItem& item);

    /// On the local disk this creates the missing folders above it too. True as well
    /// when it was there before.
    static bool Create(const std::string& path);
    static bool Exists(const std::string& path);
    /// Removes an empty folder.
    static bool Remove(const std::string& path);
};

}  // namespace zantofs
