#include "base/platform/Disks.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/platform/Files.h"
#include "base/platform/linux/Descriptor.h"

namespace platform {
namespace {

constexpr uint8_t kAtaIdentify = 0xEC;
constexpr int64_t kSectorSize = 512;

bool AskDriver(int disk, IdentifyBlock& block) {
    if (ioctl(disk, HDIO_GET_IDENTITY, block.data()) != 0) {
        return false;
    }
    // Unlike the other two ways, this one delivers the texts with their bytes already in reading order.
    for (const auto& [first, last] : {std::pair{10, 19}, {23, 46}}) {
        for (int word = first; word <= last; ++word) {
            block[word] = __builtin_bswap16(block[word]);
        }
    }
    return true;
}

bool PassThroughScsi(int disk, IdentifyBlock& block) {
    // ATA PASS-THROUGH (16): PIO data-in, one sector from the device.
    uint8_t command[16] = {0x85, 4 << 1, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, kAtaIdentify, 0};
    sg_io_hdr_t request{.interface_id = 'S',
                        .dxfer_direction = SG_DXFER_FROM_DEV,
                        .cmd_len = sizeof command,
                        .dxfer_len = sizeof block,
                        .dxferp = block.data(),
                        .cmdp = command,
                        .timeout = 10'000};
    return ioctl(disk, SG_IO, &request) == 0 && (request.info & SG_INFO_OK_MASK) == SG_INFO_OK;
}

bool SendDriveCommand(int disk, IdentifyBlock& block) {
    // Command, sector number, feature and sector count; the data follows them.
    constexpr size_t kHeaderSize = 4;
    uint8_t buffer[kHeaderSize + sizeof block] = {kAtaIdentify, 0, 0, 1};
    if (ioctl(disk, HDIO_DRIVE_CMD, buffer) != 0) {
        return false;
    }
    std::memcpy(block.data(), buffer + kHeaderSize, sizeof block);
    return true;
}

/// The first of the attributes that this disk's driver has.
std::string ReadAttribute(const std::string& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::string text = ReadWholeFile(folder + name).value_or("");
        if (!text.empty()) {
            return text.substr(0, text.find('\n'));
        }
    }
    return {};
}

std::string ReadSerial(const std::string& folder) {
    // SCSI and SATA disks have it only in this page of their product data, behind its header.
    constexpr size_t kPageHeaderSize = 4;
    const std::string page = ReadWholeFile(folder + "device/vpd_pg80").value_or("");
    return page.size() > kPageHeaderSize ? page.substr(kPageHeaderSize)
                                         : ReadAttribute(folder, {"serial", "device/serial"});
}

}  // namespace

std::vector<std::string> ListDisks() {
    std::vector<std::string> disks;
    for (const FolderEntry& entry : ListFolder("/sys/block").value_or(std::vector<FolderEntry>())) {
        // Loop, RAM and RAID devices have no device behind them; "sr" are optical drives.
        if (StatPath("/sys/block/" + entry.name + "/device") && !entry.name.starts_with("sr")) {
            disks.push_back(entry.name);
        }
    }
    // A stick or card that comes and goes must not get ahead of the built-in disks.
    std::stable_partition(disks.begin(), disks.end(), [](const std::string& disk) {
        return ReadAttribute("/sys/block/" + disk, {"/removable"}) != "1";
    });
    return disks;
}

std::optional<IdentifyBlock> IdentifyDisk(const std::string& disk, IdentifyMethod method) {
    const Descriptor device(open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const auto ask = method == IdentifyMethod::AtaIdentify       ? AskDriver
                     : method == IdentifyMethod::ScsiPassThrough ? PassThroughScsi
                                                                 : SendDriveCommand;
    IdentifyBlock block{};
    return device && ask(device.Get(), block) ? std::optional(block) : std::nullopt;
}

std::optional<DiskDescriptor> DescribeDisk(const std::string& disk) {
    const std::string folder = "/sys/block/" + disk + "/";
    if (!StatPath(folder)) {
        return std::nullopt;
    }
    return DiskDescriptor{
        .vendor = ReadAttribute(folder, {"device/vendor"}),
        .product = ReadAttribute(folder, {"device/model", "device/name"}),
        .revision = ReadAttribute(folder, {"device/rev", "device/firmware_rev"}),
        .serial = ReadSerial(folder),
        .removable = ReadAttribute(folder, {"removable"}) == "1",
        .sizeBytes = std::strtoll(ReadAttribute(folder, {"size"}).c_str(), nullptr, 10) * kSectorSize,
    };
}

}  // namespace platform
