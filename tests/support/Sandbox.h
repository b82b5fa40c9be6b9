#pragma once

#include <string>

namespace testsupport {

/// The sandbox's own address on its one network interface, "veth0" (a /24).
inline constexpr const char* kSandboxAddress = "10.77.0.1";

/// Starts the program again under scripts/sandbox unless it is inside already, so that even a binary run by
/// hand cannot reach the machine's network. Also drops the caller's own CINEDEX_* settings.
void EnterSandbox(char** argv);

/// Whether we are the machine's root, not just the root of a user namespace.
bool HasRealRoot();

/// The absolute path of a file of the source tree, given from its root.
std::string SourcePath(const std::string& relative);

/// The absolute path of a file of the build folder, such as "libcinedex.so".
std::string BuildPath(const std::string& relative);

}  // namespace testsupport
