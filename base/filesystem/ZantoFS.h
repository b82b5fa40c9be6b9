#pragma once

#include <memory>

#include "base/filesystem/File.h"

namespace zantofs {

/// Owns one CFile, or none, and closes it with itself. Unlike a CFile it can be moved,
/// into a table for instance.
using CZantoFS = std::unique_ptr<CFile>;

}  // namespace zantofs
