#pragma once

#include <memory>
#include <string>

#include "base/platform/Files.h"

namespace platform {

/// `OpenMode::Replace` for the local disk. The content goes to a draft beside the file, which takes the
/// file's place at Commit(), carrying all that the file does; where the draft cannot, the file takes the
/// draft's content then, and where no draft can be put beside it, the content waits in the temporary folder
/// until then. The file is written where it lies only where MayWriteWhereItLies() allows it, and Commit()
/// answers false with "busy", writing nothing, where the name leads to another file by then. Null, with
/// the last error set, when the file can be neither replaced nor written.
std::unique_ptr<File> OpenReplacement(const std::string& path);

}  // namespace platform
