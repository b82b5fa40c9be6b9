#pragma once

#include <string>
#include <vector>

#include "base/utils/FileItem.h"

namespace zantofs {

/// Knows the machine's drives, and gives them as folder items. Nothing fails: what
/// cannot be read is left out.
class IStorageProvider {
public:
    virtual ~IStorageProvider() = default;

    virtual void Start() = 0;
    virtual void Shutdown() = 0;
    /// Appends the "desktop" folder, when that root is set, and the fixed, removable and network drives.
    virtual void ListLocalDrives(zantobase::CFileItemArray& items) = 0;
    /// Appends the removable drives that are ready; a fixed disk on the USB bus counts as one.
    virtual void ListRemovableDrives(zantobase::CFileItemArray& items) = 0;
    /// Empty when there is no optical drive.
    virtual std::string GetFirstOpticalDevicePath() { return {}; }
    virtual bool EjectDrive() = 0;
    virtual std::vector<std::string> ListUsageLines() = 0;
    virtual bool TakeDrivesChanged() = 0;
};

/// The drives that the platform layer finds, asked for anew by every call. It does not
/// eject, measure or watch.
class CWin32StorageProvider : public IStorageProvider {
public:
    enum class DriveKind { Local = 1, Removable = 2, Optical = 3 };

    /// `systemRoot` is for `platform::ListDrives`.
    explicit CWin32StorageProvider(std::string systemRoot = "/") : m_systemRoot(std::move(systemRoot)) {}

    void Start() override {}
    void Shutdown() override {}
    void ListLocalDrives(zantobase::CFileItemArray& items) override;
    void ListRemovableDrives(zantobase::CFileItemArray& items) override;
    std::string GetFirstOpticalDevicePath() override;
    bool EjectDrive() override { return false; }
    std::vector<std::string> ListUsageLines() override { return {}; }
    bool TakeDrivesChanged() override { return false; }

    /// Adds the drives of one kind, each in place of an item with the same path. The root drive has the path
    /// "/.", since listing "/" gives the drives.
    void GetDrivesByType(zantobase::CFileItemArray& items, DriveKind kind, bool skipUnready) const;

private:
    std::string m_systemRoot;
};

}  // namespace zantofs
