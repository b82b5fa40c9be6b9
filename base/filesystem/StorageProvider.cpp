#include "base/filesystem/StorageProvider.h"

#include "base/platform/Drives.h"
#include "base/utils/SpecialPath.h"

namespace zantofs {

using namespace zantobase;

namespace {

using platform::Drive;
using platform::DriveType;
using DriveKind = CWin32StorageProvider::DriveKind;

bool IsOfKind(DriveType type, DriveKind kind) {
    switch (kind) {
        case DriveKind::Local:
            return type == DriveType::Removable || type == DriveType::Fixed || type == DriveType::Remote;
        case DriveKind::Removable:
            return type == DriveType::Removable;
        case DriveKind::Optical:
            return type == DriveType::Optical;
    }
    return false;
}

std::string LabelOf(const Drive& drive) {
    if (drive.type == DriveType::Optical) {
        return drive.ready ? drive.root : drive.root + " (cdrom)";
    }
    return drive.volumeName.empty() ? drive.root : drive.root + " (" + drive.volumeName + ")";
}

SourceType SourceTypeOf(const Drive& drive) {
    switch (drive.type) {
        case DriveType::Fixed:
            return SourceType::Local;
        case DriveType::Remote:
            return SourceType::Network;
        case DriveType::Optical:
            return drive.ready ? SourceType::Local : SourceType::Optical;
        case DriveType::Removable:
            return SourceType::Removable;
        default:
            return SourceType::Unknown;
    }
}

CFileItemPtr MakeFolderItem(std::string label, const std::string& path, SourceType sourceType) {
    auto item = std::make_shared<CFileItem>(std::move(label));
    item->m_path = path == "/" ? "/." : path;
    item->m_kind = ItemKind::Folder;
    item->m_sourceType = sourceType;
    return item;
}

}  // namespace

void CWin32StorageProvider::ListLocalDrives(CFileItemArray& items) {
    if (const std::string desktop = SpecialPath::LookupRoot("desktop"); !desktop.empty()) {
        items.Add(MakeFolderItem("desktop", desktop, SourceType::Local));
    }
    GetDrivesByType(items, DriveKind::Local, false);
}

void CWin32StorageProvider::ListRemovableDrives(CFileItemArray& items) {
    GetDrivesByType(items, DriveKind::Removable, true);
}

std::string CWin32StorageProvider::GetFirstOpticalDevicePath() {
    for (const Drive& drive : platform::ListDrives(m_systemRoot)) {
        if (drive.type == DriveType::Optical) {
            return drive.device;
        }
    }
    return {};
}

void CWin32StorageProvider::GetDrivesByType(CFileItemArray& items, DriveKind kind, bool skipUnready) const {
    for (Drive& drive : platform::ListDrives(m_systemRoot)) {
        if (drive.type == DriveType::Fixed && drive.onUsb) {
            drive.type = DriveType::Removable;
        }
        if (IsOfKind(drive.type, kind) && (drive.ready || !skipUnready)) {
            items.AddOrReplaceByPath(MakeFolderItem(LabelOf(drive), drive.root, SourceTypeOf(drive)));
        }
    }
}

}  // namespace zantofs
