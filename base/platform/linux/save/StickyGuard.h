#pragma once

struct stat;

namespace platform {

class HeldFolder;

/// True where this thread may open the file that `file` describes, of the folder `folder`, as the kernel
/// lets an opening that may create it. The kernel guards only sticky folders, and there only files of
/// neither the folder's owner nor the thread's file-system user: a FIFO (fs.protected_fifos) or a regular
/// file (fs.protected_regular) at the setting 1 where everyone may write the folder, at 2 also where its
/// group may, and at 0 not at all; any other kind of file, a character device too, where everyone may write
/// the folder, whatever the settings. An opening of the file found must not be one that may create, so the
/// kernel does not guard it. The settings are read at each call, and taken as their strictest where they
/// cannot be read. False, with "access denied", where the kernel would refuse, or with the last error set
/// where the folder cannot be looked at. Any thread may call it.
bool PassesStickyGuard(const HeldFolder& folder, const struct stat& file);

}  // namespace platform
