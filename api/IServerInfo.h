#pragma once

#include <cstdint>

/// One media-server device, from `ICinedexAPI::GetServer`.
///
/// The object belongs to the library: do not delete it, and do not use it once `Uninit` has begun or, when
/// `IsFromCloud()`, once the next `FreshCloudSsdpServers` has. Any thread may call any operation. Those that
/// ask the device block for at most the time given. Texts are UTF-8, never null, and stay readable for as
/// long as the object lives.
class IServerInfo {
public:
    /// Asks the device for its drives (3 s) and keeps one SMB URL for each storage drive. Only the first
    /// call asks, even when it fails and leaves the list empty.
    virtual void LoadSharePaths() = 0;

    /// The IPv4 address or host name. It follows the device when that is reported again.
    virtual const char* GetIP() = 0;

    /// The TCP port of the device's JSON-RPC service.
    virtual int32_t GetPort() = 0;

    /// The display name. It follows the device when that is reported again.
    virtual const char* GetName() = 0;

    /// A URL such as "smb://192.168.1.5/share/sda1/Helvok/"; empty when `index` is out of range.
    virtual const char* GetSharePath(int32_t index) = 0;

    /// The identifier. No two devices of the list have the same.
    virtual const char* GetUUID() = 0;

    /// Whether the device answers, and names its version (2 s).
    virtual bool GetServerInfo() = 0;

    /// The free space behind the share at `index`, as the device reports it (2 s); -1 on failure.
    virtual int64_t GetDiskFreeSpace(int32_t index) = 0;

    /// Whether the device reports at least one storage drive (3 s).
    virtual bool IsDiskExist() = 0;

    /// True for a device of the cloud account, false for one found on the local network.
    virtual bool IsFromCloud() = 0;

    /// The number of share URLs; 0 before `LoadSharePaths`.
    virtual int32_t GetSharePathCount() = 0;

    /// Asks the device for its version (2 s); empty on failure.
    virtual const char* GetVersion() = 0;

    /// Replaces the address that requests go to. Null counts as the empty text.
    virtual void SetIP(const char* ip) = 0;

    /// Replaces the display name. Null counts as the empty text.
    virtual void SetName(const char* name) = 0;

    virtual ~IServerInfo() = default;
};
