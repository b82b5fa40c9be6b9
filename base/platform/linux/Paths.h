#pragma once

#include <string>

namespace platform {

/// What precedes the last name of a path, with its "/"; "./" for a bare name.
std::string FolderOf(const std::string& path);

/// The last name of a path: what follows its last "/", empty where it ends in one.
std::string LastNameOf(const std::string& path);

/// The temporary folder, without a "/" at its end.
std::string TemporaryFolder();

/// The name under which the kernel reaches the file that `descriptor` holds, whatever became of the file's
/// own names; it leads nowhere without /proc.
std::string DescriptorPath(int descriptor);

/// Sets the last error after a call on `path` has failed, telling a missing name from a missing folder.
void SetLastErrorForPath(const std::string& path);

}  // namespace platform
