#pragma once

#include <sys/mount.h>

#include <fstream>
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

    /// Takes what room is left with the file `name`.
    void Fill(const std::string& name = "filler") const {
        const std::string block(4096, 'f');
        std::ofstream file(m_folder / name, std::ios::binary);
        while (file << block << std::flush) {
        }
    }

private:
    void Mount(unsigned long flags) {
        if (::mount("tmpfs", Path().c_str(), "tmpfs", flags, "size=16k") != 0) {
            throw std::runtime_error("cannot mount " + Path());
        }
    }

    TempFolder m_folder;
};

}  // namespace testsupport
