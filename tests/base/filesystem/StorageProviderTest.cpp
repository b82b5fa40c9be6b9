#include "base/filesystem/StorageProvider.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "base/filesystem/Directory.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedSettings.h"

namespace zantofs {
namespace {

namespace fs = std::filesystem;
using namespace zantobase;
using testing::Contains;
using testing::ElementsAre;
using testsupport::Here;
using testsupport::WriteFile;

/// "label|path|source type" of each item.
std::vector<std::string> Describe(const CFileItemArray& items) {
    std::vector<std::string> lines;
    for (const CFileItemPtr& item : items.GetItems()) {
        lines.push_back(item->m_label + "|" + item->m_path + "|" +
                        std::to_string(static_cast<int>(item->m_sourceType)));
    }
    return lines;
}

void Link(const fs::path& link, const std::string& target) {
    fs::create_directories(link.parent_path());
    fs::create_symlink(Here(target), link);
}

/// Enters a disk into the sysfs and dev of the current folder; with a label, also its one partition.
void AddDisk(const std::string& bus, const std::string& name, bool removable, const std::string& label = {}) {
    const std::string disk = "sys/devices/" + bus + "/block/" + name;
    WriteFile(disk + "/removable", removable ? "1\n" : "0\n");
    Link("sys/block/" + name, disk);
    Link("sys/class/block/" + name, disk);
    if (!label.empty()) {
        const std::string partition = name + "1";
        WriteFile(disk + "/" + partition + "/partition", "1\n");
        WriteFile("dev/" + partition);
        Link("sys/class/block/" + partition, disk + "/" + partition);
        Link("dev/disk/by-label/" + label, "dev/" + partition);
    }
}

TEST(StorageProvider, TypesAndLabelsTheDrivesOfAMachine) {
    AddDisk("ata1", "sda", false, "System");
    AddDisk("usb1", "sdb", true, "STICK");
    AddDisk("usb2", "sdc", false, "My\\x20Films");
    AddDisk("usb3", "sdd", true);
    AddDisk("ata2", "sde", false);
    AddDisk("ata3", "sr0", true);
    for (const char* path : {"media/stick/a", "media/my films/a", "run/a", "snap/a", "etc/hosts"}) {
        WriteFile(path);
    }
    WriteFile("proc/self/mounts", R"(proc /proc proc rw 0 0
/dev/sda1 / ext4 rw 0 0
tmpfs /run tmpfs rw 0 0
/dev/loop0 /snap squashfs ro 0 0
/dev/sda1 /etc/hosts ext4 rw 0 0
/dev/sdb1 /media/stick vfat rw 0 0
/dev/sdc1 /media/my\040films ext4 rw 0 0
nas:/films /mnt/nas nfs4 rw 0 0
/dev/sdb1 /media/stick vfat rw 0 0
)");
    CWin32StorageProvider provider(Here());

    CFileItemArray local;
    provider.ListLocalDrives(local);
    EXPECT_THAT(Describe(local), ElementsAre("/ (System)|/.|1", "/media/stick (STICK)|/media/stick|6",
                                             "/media/my films (My Films)|/media/my films|6",
                                             "/mnt/nas|/mnt/nas|4", "/dev/sdd|/dev/sdd|6"));
    CFileItemArray removable;
    provider.ListRemovableDrives(removable);
    EXPECT_THAT(Describe(removable), ElementsAre(Describe(local)[1], Describe(local)[2]));

    CFileItemArray optical;
    provider.GetDrivesByType(optical, CWin32StorageProvider::DriveKind::Optical, false);
    EXPECT_THAT(Describe(optical), ElementsAre("/dev/sr0 (cdrom)|/dev/sr0|2"));
    EXPECT_EQ(provider.GetFirstOpticalDevicePath(), "/dev/sr0");
}

TEST(StorageProvider, RootListsTheDrivesAndTheRootDriveItsContent) {
    const testsupport::ScopedSettings settings{{"CINEDEX_ROOT_DESKTOP", "/home/ann/Desktop"}};
    CFileItemArray items;
    ASSERT_EQ(CDirectory::GetDirectory("/", items, "no label matches this", 0), 0);
    EXPECT_EQ(Describe(items).at(0), "desktop|/home/ann/Desktop|1");
    EXPECT_THAT(Describe(items), Contains(testing::HasSubstr("|/.|")));

    ASSERT_EQ(CDirectory::GetDirectory("/.", items, "", 1), 0);
    EXPECT_THAT(Describe(items), Contains("etc|/./etc|1"));
}

}  // namespace
}  // namespace zantofs
