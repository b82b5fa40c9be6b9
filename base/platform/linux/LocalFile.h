#pragma once

#include "base/platform/Files.h"

namespace platform {

/// `OpenFile` for the local disk.
std::unique_ptr<File> OpenLocalFile(const std::string& path, OpenMode mode);

/// Sets the last error after a call on `path` has failed, telling a missing name from a missing folder.
void SetLastErrorForPath(const std::string& path);

/// What precedes the last name of a path, with its "/"; "./" for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace platform
