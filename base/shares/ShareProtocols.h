#pragma once

namespace zantofs {

/// Enters "smb" and "nfs" into the file and directory factories. It loads no library and opens no socket, so
/// it may run while the library is being loaded. Calling it again changes nothing.
void RegisterShareProtocols();

}  // namespace zantofs
