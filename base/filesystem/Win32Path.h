#pragma once

#include <string>

/// The long form of a path, in which shares are addressed: `\\?\UNC\host\share\...`.
namespace zantofs::Win32Path {

/// The long form of a UTF-8 path, with "\" for every separator. "." and ".." are resolved where backslashes
/// surround them. Empty for an empty path, and, with a warning in the log, for one that is not UTF-8.
std::u16string ConvertToWide(const std::string& path);

/// The same in UTF-8, which is what the platform layer takes.
std::string ConvertToLongPath(const std::string& path);

}  // namespace zantofs::Win32Path
