#pragma once

#include <string>

#include "base/utils/Url.h"

/// Turns "special://root/rest" into a real path or URL through the roots of the settings. Any thread may
/// call.
namespace zantobase::SpecialPath {

/// The real path; empty when the root is unknown or leads back to itself. Any other text comes back
/// unchanged.
std::string Resolve(const std::string& path);

/// As Resolve(); a URL of another protocol gives its CURL::Get().
std::string ResolveUrl(const CURL& url);

/// The path stored for the root, or an empty text. Root names are case-sensitive.
std::string LookupRoot(const std::string& root);

}  // namespace zantobase::SpecialPath
