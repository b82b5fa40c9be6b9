#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// What the physical disks say about themselves.
namespace platform {

/// The answer to the ATA IDENTIFY command.
using IdentifyBlock = std::array<uint16_t, 256>;

/// The ways to send that command. Each needs root and works only with some drivers.
enum class IdentifyMethod { AtaIdentify, ScsiPassThrough, DriveCommand };

/// What the system knows of a disk; reading it needs no rights. The texts are as the driver has them.
struct DiskDescriptor {
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
    bool removable = false;
    int64_t sizeBytes = 0;
};

/// The names of the physical disks, in an order that is the same at every call.
std::vector<std::string> ListDisks();

/// Nothing when the disk does not answer this way.
std::optional<IdentifyBlock> IdentifyDisk(const std::string& disk, IdentifyMethod method);

/// Nothing, with the last error set, when the disk has gone.
std::optional<DiskDescriptor> DescribeDisk(const std::string& disk);

}  // namespace platform
