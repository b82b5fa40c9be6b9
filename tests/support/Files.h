#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

/// A fresh folder that everyone may enter, removed with its content at the end of the scope.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    /// Absolute, without a trailing "/".
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

/// Writes a file, creating the folders on its way. Throws on failure.
void WriteFile(const std::string& path, std::string_view content = {});

/// Writes a file that anyone may write, in a folder where only root may add names.
void WriteFileInLockedFolder(const std::string& path, std::string_view content);

/// Exchanges the names of two files of the same folder as another user would, in three renames where the
/// file system cannot exchange them in one.
bool Exchange(const std::string& a, const std::string& b);

/// A file's content; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// Makes a FIFO of mode `mode` at `path` and runs `save`, which writes there: gives its answer when it came
/// without a reader, and nothing when `save` waited for one and was freed by one a few seconds on. The FIFO
/// stays. Throws when it cannot be made.
std::optional<bool> SaveOntoAFifo(const std::string& path, const std::function<bool()>& save,
                                  unsigned mode = 0666);

/// The absolute form of a path relative to the current folder, which is a fresh one for every test.
std::string Here(const std::string& relative = {});

}  // namespace testsupport
