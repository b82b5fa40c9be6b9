#include "base/utils/DiskId.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "base/platform/LastError.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

using namespace StringUtils;

constexpr size_t kMaxDisks = 16;
constexpr unsigned kSectorSize = 512;

/// Where things are in the identify block.
enum Word {
    kConfiguration = 0,
    kSerialFirst = 10,
    kSerialLast = 19,
    kBufferSectors = 21,
    kRevisionFirst = 23,
    kRevisionLast = 26,
    kModelFirst = 27,
    kModelLast = 46,
    kSectors28First = 60,
    kSectors28Last = 61,
    kCommandSets = 83,
    kSectors48First = 100,
    kSectors48Last = 103,
};

std::string TextAt(const platform::IdentifyBlock& words, int first, int last) {
    std::string text;
    for (int word = first; word <= last; ++word) {
        text += {static_cast<char>(words[word] >> 8), static_cast<char>(words[word])};
    }
    text.resize(std::min(text.find('\0'), text.size()));
    return TrimRight(text);
}

uint64_t NumberAt(const platform::IdentifyBlock& words, int first, int last) {
    uint64_t number = 0;
    for (int word = last; word >= first; --word) {
        number = number << 16 | words[word];
    }
    return number;
}

int64_t SizeInBytes(const platform::IdentifyBlock& words) {
    constexpr uint16_t kHas48BitAddresses = 1 << 10;
    const uint64_t sectors = (words[kCommandSets] & kHas48BitAddresses) != 0
                                 ? NumberAt(words, kSectors48First, kSectors48Last)
                                 : NumberAt(words, kSectors28First, kSectors28Last);
    return static_cast<int64_t>(sectors * kSectorSize);
}

const char* DriveType(const platform::IdentifyBlock& words) {
    constexpr uint16_t kRemovable = 1 << 7;
    constexpr uint16_t kFixed = 1 << 6;
    if ((words[kConfiguration] & kRemovable) != 0) {
        return "Removable";
    }
    return (words[kConfiguration] & kFixed) != 0 ? "Fixed" : "Unknown";
}

const char* ControllerName(int position) {
    constexpr const char* kNames[] = {"Primary Controller - ", "Secondary Controller - ",
                                      "Tertiary Controller - ", "Quaternary Controller - "};
    return position / 2 < std::ssize(kNames) ? kNames[position / 2] : "";
}

bool IsPrintable(char c) {
    return c >= ' ' && c <= '~';
}

/// Nothing unless every pair of digits stands for a printable character or a NUL.
std::optional<std::string> DecodeHex(std::string_view text) {
    std::string decoded;
    int byte = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int digit = IsSpace(text[i]) ? 0 : HexDigitValue(text[i]);
        if (digit < 0) {
            return std::nullopt;
        }
        byte = byte * 16 + digit;
        if (i % 2 == 0) {
            continue;
        }
        if (byte != 0 && !IsPrintable(static_cast<char>(byte))) {
            return std::nullopt;
        }
        // Blanks are padding, and must not end the text ahead of its first character.
        decoded += byte != 0 ? static_cast<char>(byte) : ' ';
        byte = 0;
    }
    return decoded;
}

int64_t MakerOffset(const std::string& model) {
    const auto has = [&](const char* maker) { return model.find(maker) != std::string::npos; };
    if (has("IBM-")) {
        return 300'000'000;
    }
    if (has("MAXTOR") || has("Maxtor")) {
        return 400'000'000;
    }
    return has("WDC ") ? 500'000'000 : 600'000'000;
}

}  // namespace

std::string GetDiskSerialId() {
    CDiskId probe;
    probe.ReadDriveIds();
    return probe.GetSerial();
}

int64_t CDiskId::ReadDriveIds() {
    m_firstSerial.clear();
    m_disks = platform::ListDisks();
    m_disks.resize(std::min(m_disks.size(), kMaxDisks));

    std::printf("\nTrying to read the drive IDs using physical access with admin rights\n");
    ReadPhysicalDriveInNTWithAdminRights();
    std::printf("\nTrying to read the drive IDs using the SCSI back door\n");
    ReadDriveThroughScsiMiniport();
    std::printf("\nTrying to read the drive IDs using physical access with zero rights\n");
    ReadPhysicalDriveInNTWithZeroRights();
    std::printf("\nTrying to read the drive IDs using Smart\n");
    ReadPhysicalDriveInNTUsingSmart();

    std::printf("\nHard Drive Serial Number__________: %s\n", m_firstSerial.c_str());
    std::printf("\nHard Drive Model Number___________: %s\n", m_firstModel.c_str());
    std::printf("\nComputer ID_______________________: %" PRId64 "\n", GetComputerId());
    return GetComputerId();
}

bool CDiskId::ReadIdentify(platform::IdentifyMethod method) {
    bool read = false;
    for (int position = 0; position < std::ssize(m_disks); ++position) {
        const auto words = platform::IdentifyDisk(m_disks[position], method);
        // Some bridges report success and deliver nothing.
        if (words && (*words)[kModelFirst] != 0) {
            DecodeIdentify(position, *words);
            read = true;
        }
    }
    return read;
}

bool CDiskId::ReadPhysicalDriveInNTWithZeroRights() {
    bool accepted = false;
    for (int position = 0; position < std::ssize(m_disks); ++position) {
        if (const auto descriptor = platform::DescribeDisk(m_disks[position])) {
            accepted |= DecodeDescriptor(position, *descriptor);
        } else {
            std::printf("\nDeviceIOControl IOCTL_STORAGE_QUERY_PROPERTY error = %d\n",
                        platform::GetLastError());
        }
    }
    return accepted;
}

void CDiskId::DecodeIdentify(int position, const platform::IdentifyBlock& words) {
    const std::string serial = TextAt(words, kSerialFirst, kSerialLast);
    const std::string model = TextAt(words, kModelFirst, kModelLast);
    Accept(serial, model);

    std::printf("\nDrive %d - %s%s drive\n\n", position, ControllerName(position),
                position % 2 == 0 ? "Master" : "Slave");
    std::printf("Drive Model Number________________: [%s]\n", model.c_str());
    std::printf("Drive Serial Number_______________: [%s]\n", serial.c_str());
    std::printf("Drive Controller Revision Number__: [%s]\n",
                TextAt(words, kRevisionFirst, kRevisionLast).c_str());
    std::printf("Controller Buffer Size on Drive___: %u bytes\n", words[kBufferSectors] * kSectorSize);
    std::printf("Drive Type________________________: %s\n", DriveType(words));
    std::printf("Drive Size________________________: %" PRId64 " bytes\n", SizeInBytes(words));
}

bool CDiskId::DecodeDescriptor(int position, const platform::DiskDescriptor& descriptor) {
    // The platform gives every text in reading order.
    const auto decode = [](const std::string& text) {
        return DecodeDescriptorText(text, /*swapPairs=*/false);
    };
    const std::string serial = decode(descriptor.serial);
    const std::string product = decode(descriptor.product);

    std::printf(
        "\n**** STORAGE_DEVICE_DESCRIPTOR for drive %d ****\n"
        "Vendor Id = [%s]\nProduct Id = [%s]\nProduct Revision = [%s]\nSerial Number = [%s]\n",
        position, decode(descriptor.vendor).c_str(), product.c_str(), decode(descriptor.revision).c_str(),
        serial.c_str());
    std::printf("\n**** DISK_GEOMETRY_EX for drive %d ****\nDisk is%s fixed\nDiskSize = %" PRId64 "\n",
                position, descriptor.removable ? " NOT" : "", descriptor.sizeBytes);
    return Accept(serial, product);
}

std::string CDiskId::DecodeDescriptorText(std::string_view text, bool swapPairs) {
    text = text.substr(0, text.find('\0'));
    const bool printable = std::all_of(text.begin(), text.end(), IsPrintable);
    std::string decoded = DecodeHex(text).value_or(std::string(printable ? text : ""));
    if (swapPairs) {
        decoded.resize(decoded.size() / 2 * 2);
        for (size_t i = 0; i < decoded.size(); i += 2) {
            std::swap(decoded[i], decoded[i + 1]);
        }
    }
    return std::all_of(decoded.begin(), decoded.end(), IsSpace) ? decoded : Trim(decoded);
}

bool CDiskId::Accept(const std::string& serial, const std::string& model) {
    // A serial number is aligned to the left or to the right of its field.
    constexpr size_t kLastOfField = 19;
    const auto validAt = [&](size_t index) { return index < serial.size() && IsAlnum(serial[index]); };
    if (!m_firstSerial.empty() || !(validAt(0) || validAt(kLastOfField))) {
        return false;
    }
    m_firstSerial = serial;
    m_firstModel = model;
    return true;
}

std::string CDiskId::GetSerial() const {
    std::string serial = m_firstSerial;
    return Trim(serial);
}

int64_t CDiskId::GetComputerId() const {
    std::string_view serial = m_firstSerial;
    if (serial.empty() || static_cast<unsigned char>(serial[0]) >= 0x80) {
        serial = {};
    } else if (serial.starts_with("WD-W")) {
        serial.remove_prefix(std::min<size_t>(5, serial.size()));
    }
    uint64_t id = 0;  // Unsigned, so that it may wrap.
    for (const char c : serial) {
        if (c != '-') {
            id = id * 10 + (IsDigit(c) ? c - '0' : 0) + (IsAlpha(c) ? LowerCase(c) - 'a' + 10 : 0);
        }
    }
    return static_cast<int64_t>(id) % 100'000'000 + MakerOffset(m_firstModel);
}

}  // namespace zantobase
