#pragma once

#include <sys/mount.h>

#include <stdexcept>
#include <string>

#include "tests/support/Files.h"

namespace testsupport {

/// A file system of 16 KiB, mounted inside the sandbox until the end of the scope.
class SmallDisk {
public:
    SmallDisk() { Mount(0); }
    ~SmallDisk() { ::umount2(Path().c_str(), MNT_DETACH); }

    const std::string& Path() const { return m_folder.Path(); }
    std::string operator/(const std::string& relative) const { return m_folder / relative; }

    void MakeReadOnly() { Mount(MS_REMOUNT | MS_RDONLY); }

private:
    void Mount(unsigned long flags) {
        if (::mount("tmpfs", Path().c_str(), "tmpfs", flags, "size=16k") != 0) {
            throw std::runtime_error("cannot mount " + Path());
        }
    }

    TempFolder m_folder;
};

}  // namespace testsupport
