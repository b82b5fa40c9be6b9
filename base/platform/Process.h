#pragma once

#include <optional>
#include <string>

namespace platform {

/// The value of an environment variable; nothing when it is not set.
std::optional<std::string> GetEnvironmentValue(const char* name);

/// The absolute folder of the binary that holds this code, with a trailing "/"; empty when unknown.
std::string GetLibraryFolder();

}  // namespace platform
