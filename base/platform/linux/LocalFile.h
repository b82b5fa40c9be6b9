#pragma once

#include <functional>

#include "base/platform/Files.h"

namespace platform {

/// `OpenFile` for the local disk.
std::unique_ptr<File> OpenLocalFile(const std::string& path, OpenMode mode);

/// Takes over, at Commit(), `size` bytes of `content`, read from its start. False, with the last error set,
/// when they could not be delivered.
using SpoolDelivery = std::function<bool(File& content, int64_t size)>;

/// A file whose content waits in an anonymous file of the temporary folder, not in memory, and goes to
/// `deliver` at Commit(). Nothing of it is left behind. Null when the folder can take no file.
std::unique_ptr<File> OpenSpool(SpoolDelivery deliver);

/// Copies `size` bytes from where `from` stands to where `to` stands, a piece at a time. False, with the last
/// error set, unless all of them were written.
bool CopyBytes(File& from, File& to, int64_t size);

/// Sets the last error after a call on `path` has failed, telling a missing name from a missing folder.
void SetLastErrorForPath(const std::string& path);

/// What precedes the last name of a path, with its "/"; "./" for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace platform
