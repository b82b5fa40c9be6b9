#pragma once

#include <string>

namespace zantofs {

/// Operations on whole files and folders, by path or URL. A failure is logged as a warning,
/// and nothing is undone.
class CFileOperation {
public:
    /// True when a file or a folder is there.
    static bool Exists(const std::string& path);

    /// Deletes a file, or a folder with all it holds; of a symbolic link, only the link. True when nothing is
    /// left at the path. Hidden entries are spared, and with them their folders.
    static bool RemoveAll(const std::string& path);

    /// Copies a file over another, into an existing folder, or to a new name in an existing folder.
    /// Both paths must name a folder, if only "./".
    static bool Copy(const std::string& source, const std::string& destination);

    /// Writes the bytes of one file over another, and checks the length. A file is not copied onto itself,
    /// however the two are spelt.
    static bool CopyFile(const std::string& source, const std::string& destination);
};

}  // namespace zantofs
