#pragma once

#include <string>

#include "base/platform/linux/save/HeldFolder.h"

struct stat;

namespace platform {

/// Gives the draft behind `draft`, made in `folder` and named `draftName` there (empty for none), the name
/// `name` there, which must be free ("already exists" otherwise): a draft without a name is linked straight
/// under it, one with a name is renamed, and `draftName` is emptied then. False, with the last error set,
/// when the draft stays as it was.
bool PublishNew(const HeldFolder& folder, int draft, std::string& draftName, const std::string& name);

/// Puts the draft behind `draft`, made in `folder` and named `draftName` there (empty for none), in the
/// place of the file that `earlier` describes, which `name` there must lead to at that very moment: where
/// something else took the name meanwhile, that keeps it and the answer is "busy". `draftName` is emptied
/// once the draft has the name. False, with the last error set ("access denied" where the folder or the file
/// refused the rename, "busy" where the name led to another file or to none), when nothing changed.
bool PublishOver(const HeldFolder& folder, int draft, std::string& draftName, const std::string& name,
                 const struct stat& earlier);

/// rename() that fails with EEXIST where `to` exists. Only where the file system knows RENAME_NOREPLACE does
/// that hold for a name that appears while the call runs. -1, with errno set, on failure.
int RenameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

}  // namespace platform
