#pragma once

#include <string>

namespace zantofs {

/// True when both paths or URLs lead to one existing file or folder, through links or in another spelling.
/// False when that cannot be told, as between two protocols.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace zantofs
