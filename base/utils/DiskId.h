#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/Disks.h"

namespace zantobase {

/// The serial number of the machine's first disk, which names this machine on the network; empty when no
/// disk can be read. Prints a report of every disk it reads to standard output.
std::string GetDiskSerialId();

/// One probe of the disks. The first disk whose serial number looks valid wins.
class CDiskId {
public:
    /// Tries four ways in turn, since each works only with some rights and drivers. Gives `GetComputerId()`.
    int64_t ReadDriveIds();

    /// Report one disk and accept it when it is the first valid one. The second says whether it was.
    void DecodeIdentify(int position, const platform::IdentifyBlock& words);
    bool DecodeDescriptor(int position, const platform::DiskDescriptor& descriptor);

    /// A descriptor's text, which some USB bridges give in hexadecimal; empty when it is not printable.
    static std::string DecodeDescriptorText(std::string_view text, bool swapPairs);

    /// Without white space at its ends.
    std::string GetSerial() const;

    /// A nine-digit number made from the serial number and the disk's make.
    int64_t GetComputerId() const;

private:
    bool ReadPhysicalDriveInNTWithAdminRights() {
        return ReadIdentify(platform::IdentifyMethod::AtaIdentify);
    }
    bool ReadDriveThroughScsiMiniport() { return ReadIdentify(platform::IdentifyMethod::ScsiPassThrough); }
    bool ReadPhysicalDriveInNTWithZeroRights();
    bool ReadPhysicalDriveInNTUsingSmart() { return ReadIdentify(platform::IdentifyMethod::DriveCommand); }
    bool ReadIdentify(platform::IdentifyMethod method);
    bool Accept(const std::string& serial, const std::string& model);

    std::vector<std::string> m_disks;
    std::string m_firstSerial;
    std::string m_firstModel;
};

}  // namespace zantobase
