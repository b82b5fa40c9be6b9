#pragma once

#include "base/platform/Files.h"

struct stat;

namespace platform {

/// Where the calls of Files.h end up; that header tells what each does. Paths arrive with "/" as their only
/// separator and without one at the end. `ListFolder` may give any order and need not leave out anything.
class FileSystem {
public:
    virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode) = 0;
    virtual std::optional<FileStat> StatPath(const std::string& path) = 0;
    virtual std::optional<uint32_t> GetAttributes(const std::string& path) = 0;
    virtual bool SetHidden(const std::string& path, bool hidden) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
    virtual bool CreateFolder(const std::string& path) = 0;
    virtual bool RemoveFolder(const std::string& path) = 0;
    virtual std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) = 0;

protected:
    /// Not virtual, so that an implementation without state needs no destruction and
    /// serves the log to the end.
    ~FileSystem() = default;
};

FileSystem& LocalFileSystem();

/// Serves the UNC paths, which it gets as "host/share/folder/name". It never sees `OpenMode::Replace`.
FileSystem& ShareFileSystem();

FileStat ToFileStat(const struct stat& status);

}  // namespace platform
