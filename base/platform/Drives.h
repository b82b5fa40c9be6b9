#pragma once

#include <string>
#include <vector>

namespace platform {

enum class DriveType { Removable, Fixed, Remote, Optical, RamDisk };

/// A mounted file system, or a drive for exchangeable media that has none mounted.
struct Drive {
    /// The mount point; the device's path while the drive is not ready.
    std::string root;
    /// The block device, or whatever else is mounted there, such as "nas:/films".
    std::string device;
    std::string volumeName;
    DriveType type = DriveType::Fixed;
    /// The volume can be read.
    bool ready = false;
    bool onUsb = false;
};

/// The machine's drives in the order of mounting, those that are not ready last. The kernel's own file
/// systems are no drives. No network drive is contacted, so a dead server cannot hold the call up.
/// `systemRoot` is the folder that holds "proc", "sys" and "dev".
std::vector<Drive> ListDrives(const std::string& systemRoot = "/");

}  // namespace platform
