#pragma once

struct stat;

namespace platform {

class HeldFolder;

/// True where this thread may open the file that `file` describes, of the folder `folder`, as the kernel
/// lets an opening that may create it: in a sticky folder, a FIFO (fs.protected_fifos) or a regular file
/// (fs.protected_regular) of neither the folder's owner nor the thread's file-system user only where the
/// folder is writable by neither everyone nor, at the setting 2, its group; any other kind of file, a
/// character device too, only where the folder is not writable by everyone, whatever the settings. The
/// kernel guards only openings that may create, which an opening of the file found must not be. The
/// settings are read at each call, and taken as their strictest where they cannot be read. False, with
/// "access denied", where the kernel would refuse, or with the last error set where the folder cannot be
/// looked at. Any thread may call it.
bool PassesStickyGuard(const HeldFolder& folder, const struct stat& file);

}  // namespace platform
