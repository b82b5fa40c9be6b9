#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Operations on texts that are either a plain path or a URL (any text with "://" that does not begin with
/// "/"). Of a URL only the file name is read or changed, so that credentials and options survive. Both "/"
/// and "\" are separators; the one that gets added is always "/". Nothing here fails or touches a disk; any
/// thread may call.
namespace zantobase::UrlUtils {

/// Compares ignoring ASCII case and the kind of slash, with special paths resolved.
/// An empty prefix matches only an empty path.
bool PathStartsWith(const std::string& path, const std::string& prefix);

/// The extension with its dot, or an empty text.
std::string GetExtension(const std::string& path);

/// The text without its extension. A URL is treated like any other text.
[[nodiscard]] std::string RemoveExtension(const std::string& path);

/// The last component; empty when the path ends with a separator.
std::string GetFileName(const std::string& path);

/// Cuts the text behind its last separator, or behind the colon of a drive. The first character never counts
/// as one.
void Split(const std::string& path, std::string& folder, std::string& fileName);

/// The components between the "/" of the file name; for a URL, protocol, credentials and host come first, as
/// one.
std::vector<std::string> SplitPath(const std::string& path);

/// The folder that holds the file or folder, with a trailing "/"; empty when there is none.
std::string GetDirectory(const std::string& path);
void GetDirectory(const std::string& path, std::string& directory);

/// Resolves "." and ".." between backslashes, then turns every "/" into a backslash.
std::string ResolveDotSegments(const std::string& path);

/// True for a URL that names something inside an archive of that kind.
bool IsApk(const std::string& path);
bool IsZip(const std::string& path);
bool IsRar(const std::string& path);

/// Begins with "special:".
bool IsSpecial(std::string_view path);

/// Begins with a drive letter or, like a UNC path, with two backslashes.
bool IsDosPath(std::string_view path);

/// A URL or an absolute path.
bool IsFullPath(std::string_view path);

/// Appends "/" unless there is a separator already. An empty text becomes "/"; a URL without a file name
/// stays.
void AddSlashAtEnd(std::string& path);

/// Removes all trailing separators; "/" becomes an empty text.
void RemoveSlashAtEnd(std::string& path);

/// Joins the two with one separator. With a DOS path as the folder, the result is spelt as by FixSlashes().
std::string AddFileToFolder(const std::string& folder, const std::string& file);

/// Turns every "\" into "/", except the two that begin a UNC path, and except in URLs that carry other paths.
[[nodiscard]] std::string FixSlashes(std::string path);

}  // namespace zantobase::UrlUtils
