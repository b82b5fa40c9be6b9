#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace platform {

/// Writes `content` through OpenMode::Replace, and whether the save was whole.
inline bool Save(const std::string& path, std::string_view content) {
    const auto file = OpenFile(path, OpenMode::Replace);
    return file && file->WriteAll(content) && file->Commit();
}

/// The names of drafts that a save left in `folder`.
inline std::vector<std::string> DraftsIn(const std::string& folder) {
    std::vector<std::string> drafts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".cinedex-")) {
            drafts.push_back(entry.path());
        }
    }
    return drafts;
}

/// Runs a program to its end; throws, with what it printed, unless it succeeded.
inline void Succeed(const std::vector<std::string>& command) {
    const testsupport::CommandResult result = testsupport::RunCommand(command);
    if (result.exitCode != 0) {
        throw std::runtime_error(command.front() + ": " + result.output);
    }
}

/// Runs `end` at the end of the scope, however the test ends.
template <typename End>
struct AtEnd {
    End end;
    ~AtEnd() { end(); }
};

/// A setting of the kernel under /proc/sys, set for the scope and put back at its end: it holds for the
/// whole machine.
class KernelSetting {
public:
    KernelSetting(const std::string& name, std::string_view value)
        : m_path("/proc/sys/" + name), m_earlier(testsupport::ReadFile(m_path)) {
        m_set = !m_earlier.empty() && Write(value);
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    ~KernelSetting() {
        if (m_set) {
            Write(m_earlier);
        }
    }

    /// False where the machine does not let it be set.
    bool IsSet() const { return m_set; }

private:
    bool Write(std::string_view value) const { return static_cast<bool>(std::ofstream(m_path) << value); }

    std::string m_path;
    std::string m_earlier;
    bool m_set = false;
};

/// A loop device over a small image of zeros, which takes whatever a fault writes; detached at the end of
/// the scope. Needs root; throws when it cannot be made.
class LoopDevice {
public:
    static constexpr size_t kSize = 64 * 1024;

    explicit LoopDevice(const std::string& image) : m_image(image) {
        testsupport::WriteFile(image, std::string(kSize, '\0'));
        const testsupport::CommandResult attached =
            testsupport::RunCommand({"losetup", "--find", "--show", image});
        if (attached.exitCode != 0) {
            throw std::runtime_error("cannot attach " + image + ": " + attached.output);
        }
        m_device = attached.output.substr(0, attached.output.find('\n'));
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    ~LoopDevice() { testsupport::RunCommand({"losetup", "--detach", m_device}); }

    const std::string& Path() const { return m_device; }
    /// True while nothing was written to the device.
    bool IsBlank() const { return testsupport::ReadFile(m_image) == std::string(kSize, '\0'); }

private:
    std::string m_image;
    std::string m_device;
};

}  // namespace platform
