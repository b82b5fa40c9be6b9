#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/platform/Files.h"
#include "base/platform/linux/Descriptor.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace platform {

/// Writes `content` through OpenMode::Replace, and whether the save was whole.
inline bool Save(const std::string& path, std::string_view content) {
    const auto file = OpenFile(path, OpenMode::Replace);
    return file && file->WriteAll(content) && file->Commit();
}

/// Runs a program to its end; throws, with what it printed, unless it succeeded.
inline void Succeed(const std::vector<std::string>& command) {
    const testsupport::CommandResult result = testsupport::RunCommand(command);
    if (result.exitCode != 0) {
        throw std::runtime_error(command.front() + ": " + result.output);
    }
}

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 4001;  // writes the media folders too, and would like to write more

/// The owner of a file, or of a link itself; root's when there is no such file.
inline uid_t OwnerOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_uid;
}

/// A folder of mode `mode`, owned by `owner` and the group of the same number; with `acl` given to
/// setfacl -m where it is not empty.
inline void MakeFolder(const std::string& path, std::filesystem::perms mode, uid_t owner = kRoot,
                       const std::string& acl = {}) {
    std::filesystem::create_directories(path);
    testsupport::GiveTo(path, owner);
    std::filesystem::permissions(path, mode);
    if (!acl.empty()) {
        Succeed({"setfacl", "-m", acl, path});
    }
}

/// Writes a file of `owner`'s.
inline void WriteFileOf(uid_t owner, const std::string& path, std::string_view content) {
    testsupport::WriteFile(path, content);
    testsupport::GiveTo(path, owner);
}

/// The other user's folder `media` in `parent`, which everyone may write, and nobody's own folder
/// `nobody's` beside it, each with a film of its owner's.
inline void MakeTwoFolders(const std::string& parent) {
    MakeFolder(parent + "/media", std::filesystem::perms{0777}, kOtherUser);
    WriteFileOf(kOtherUser, parent + "/media/Film.nfo", "the other user's");
    MakeFolder(parent + "/nobody's", std::filesystem::perms{0755}, kNobody);
    WriteFileOf(kNobody, parent + "/nobody's/Film.nfo", "nobody's");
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

/// Runs `work` on this thread with the file permissions of `user` and the group of the same number, as a
/// host that is not root has them, and gives its answer; the caller needs root, which it has again after.
template <typename Work>
auto WithPermissionsOf(uid_t user, Work work) {
    ::setfsgid(user);
    ::setfsuid(user);
    auto answer = work();
    ::setfsuid(0);
    ::setfsgid(0);
    return answer;
}

using testsupport::Exchange;

/// Whether the file system of `folder` exchanges two names in one step, tried on two files of its own;
/// throws when they cannot be made.
inline bool ExchangesNames(const std::string& folder) {
    const std::string a = folder + "/exchanged a";
    const std::string b = folder + "/exchanged b";
    testsupport::WriteFile(a, "a");
    testsupport::WriteFile(b, "b");
    const bool exchanged = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
    std::filesystem::remove(a);
    std::filesystem::remove(b);
    return exchanged;
}

/// Reads and drops what `descriptor`, which does not block, holds at the moment, in at most 1000 reads; how
/// many of them gave something.
inline int ReadAway(int descriptor) {
    constexpr int kMostReads = 1000;
    alignas(inotify_event) char piece[4096];  // whole events, where it is a watch
    int reads = 0;
    for (; reads < kMostReads; ++reads) {
        if (::read(descriptor, piece, sizeof piece) <= 0) {
            break;  // nothing more at the moment
        }
    }
    return reads;
}

/// Watches a file, a device among them, from the construction on, for being opened by any of its names or
/// through a descriptor; an opening to look at it (O_PATH) does not count. Throws when it cannot watch.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (!m_watch || ::inotify_add_watch(m_watch.Get(), path.c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("cannot watch " + path);
        }
    }

    /// True when the file was opened since the construction or the last call.
    bool Opened() const { return ReadAway(m_watch.Get()) > 0; }

private:
    Descriptor m_watch;
};

/// How each save of SaveWhileAnotherUserMeddles() ends.
enum class SaveEnd { Committed, Abandoned };

/// Saves `path` as a host would, `saves` times at most, while `user` runs `meddle` again and again: in
/// rounds, bounded in time too, after each of which `check` looks at the files while nobody meddles. Whether
/// it held each time.
inline bool SaveWhileAnotherUserMeddles(const std::string& path, uid_t user,
                                        const std::function<bool()>& meddle,
                                        const std::function<bool()>& check, SaveEnd end = SaveEnd::Committed,
                                        int saves = 20'000) {
    using namespace std::chrono_literals;
    constexpr int kSavesARound = 500;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    for (int round = 0; round * kSavesARound < saves && std::chrono::steady_clock::now() < bound; ++round) {
        testsupport::WriteFile("meddling");
        testsupport::ChildAs meddling(user, [&] {
            while (std::filesystem::exists(testsupport::Here("meddling"))) {
                meddle();
            }
            return true;
        });
        for (int save = 0; save < std::min(kSavesARound, saves - round * kSavesARound); ++save) {
            if (end == SaveEnd::Committed) {
                Save(path, "new");
            } else if (const auto file = OpenFile(path, OpenMode::Replace)) {
                file->WriteAll("new");
            }
        }
        std::filesystem::remove("meddling");
        if (!meddling.Wait() || !check()) {
            ADD_FAILURE() << "after round " << round;
            return false;
        }
    }
    return true;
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
    /// Waits until no other test, in this process or another, holds the same setting.
    KernelSetting(const std::string& name, std::string_view value)
        : m_path("/proc/sys/" + name), m_lock(Lock(name)), m_earlier(testsupport::ReadFile(m_path)) {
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
    // Tests run side by side, each in a namespace of its own with a /proc of its own, and the setting holds
    // for all of them: a lock on a file of the machine's temporary folder, which they share, keeps the
    // tests that set it apart. Its lock goes with the descriptor.
    static Descriptor Lock(std::string name) {
        std::replace(name.begin(), name.end(), '/', '.');
        const std::string path = "/tmp/cinedex-kernel-setting-" + name + ".lock";
        Descriptor lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!lock || TEMP_FAILURE_RETRY(::flock(lock.Get(), LOCK_EX)) != 0) {
            throw std::runtime_error("cannot lock " + path);
        }
        return lock;
    }

    bool Write(std::string_view value) const { return static_cast<bool>(std::ofstream(m_path) << value); }

    std::string m_path;
    Descriptor m_lock;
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

/// Runs `work` on a thread of its own, with `meddle` run once, as another process would, just before the
/// first openat() of the work whose flags hold all of `flags` and not O_PATH, which then runs on; the work's
/// answer, or nothing where the calls cannot be supervised.
inline std::optional<bool> MeddleBeforeOpening(int flags, const std::function<void()>& meddle,
                                               const std::function<bool()>& work) {
    bool meddled = false;
    return testsupport::RunSupervised(
        {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        },
        [&](const seccomp_notif& call) {
            const auto opening = static_cast<int>(call.data.args[2]);
            if (!meddled && (opening & flags) == flags && (opening & O_PATH) == 0) {
                meddle();
                meddled = true;
            }
            return testsupport::kLetTheCallRun;
        },
        work);
}

}  // namespace platform
