// Saves onto what another process holds: a FIFO, a pipe or a terminal that takes nothing, a lease that is
// not given up, a reader that goes away. None may hold a save for longer than a few seconds, nor end the
// host with SIGPIPE.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "tests/support/CarryingFile.h"
#include "tests/support/Files.h"
#include "tests/support/Holders.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WaitUntil.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::Here;
using testsupport::Holder;
using testsupport::kLooseBound;
using testsupport::kNoAnswer;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr size_t kMebibyte = 1 << 20;

/// A folder that every user may add names to, as a media folder of a root host may be.
std::string MediaFolder() {
    const std::string folder = Here("media");
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all);
    return folder;
}

/// How a save that ran in a host's process ended, and how long it took.
struct HostEnd {
    std::string how;  ///< "saved", "not saved, error N", "killed by signal N", or "no answer"
    Clock::duration took{};
};

/// Saves `content` as `path`, or does other work that writes, in a child process, as a host that leaves
/// SIGPIPE at its default, as any C or C++ program does. Start it while no other thread runs.
class HostSave {
public:
    HostSave(const std::string& path, const std::string& content)
        : HostSave([&] { return Save(path, content); }) {}

    explicit HostSave(const std::function<bool()>& work) : m_start(Clock::now()), m_id(::fork()) {
        if (m_id == 0) {
            std::signal(SIGPIPE, SIG_DFL);
            sigset_t brokenPipe;
            sigemptyset(&brokenPipe);
            sigaddset(&brokenPipe, SIGPIPE);
            sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
            const bool saved = work();
            *m_error = GetLastError();
            std::_Exit(saved ? 0 : 1);
        }
    }
    HostSave(const HostSave&) = delete;
    HostSave& operator=(const HostSave&) = delete;
    ~HostSave() { End(); }

    /// True once the save has ended, one way or another.
    bool Ended() {
        if (!m_status && m_id > 0) {
            int status = 0;
            if (TEMP_FAILURE_RETRY(::waitpid(m_id, &status, WNOHANG)) == m_id) {
                m_status = status;
                m_took = Clock::now() - m_start;
            }
        }
        return m_status.has_value() || m_id <= 0;
    }

    /// Waits for the end, for `kNoAnswer` at most, after which the child is killed.
    HostEnd End() {
        if (!testsupport::WaitUntil([&] { return Ended(); }, kNoAnswer)) {
            ::kill(m_id, SIGKILL);
            TEMP_FAILURE_RETRY(::waitpid(m_id, nullptr, 0));
            m_id = -1;
            return {"no answer", Clock::now() - m_start};
        }
        if (!m_status || WIFSIGNALED(*m_status)) {
            return {m_status ? "killed by signal " + std::to_string(WTERMSIG(*m_status)) : "not started",
                    m_took};
        }
        return {WEXITSTATUS(*m_status) == 0 ? "saved" : "not saved, error " + std::to_string(*m_error),
                m_took};
    }

private:
    const Clock::time_point m_start;
    const testsupport::SharedWithChildren<int> m_error;
    pid_t m_id;
    std::optional<int> m_status;
    Clock::duration m_took{};
};

std::string NotSaved(int error) {
    return "not saved, error " + std::to_string(error);
}

// A write that takes nothing for 5 s ends the save, whatever holds it: before, each held it for ever.
TEST(SaveWaits, WhatTakesNothingEndsTheSaveWithinTheBound) {
    REQUIRE_ROOT("holders of another user's");
    const struct {
        const char* what;
        bool (*hold)(const std::string& path);
    } cases[] = {{"a FIFO held at both ends and never read", testsupport::HoldAFifo},
                 {"the other user's link to its own stopped terminal", testsupport::HoldAStoppedTerminal},
                 {"the other user's link to a full pipe of its own, in /proc", testsupport::HoldAFullPipe}};
    const std::string content(kMebibyte, 'n');
    for (const auto& [what, hold] : cases) {
        SCOPED_TRACE(what);
        const std::string folder = MediaFolder();
        const std::string path = folder + "/a.nfo";
        const Holder holder(kNobody, folder, [&, hold = hold] { return hold(path); });
        ASSERT_TRUE(holder.Ready());
        const HostEnd end = HostSave(path, content).End();
        EXPECT_EQ(end.how, NotSaved(kErrorTimeout));
        EXPECT_LT(end.took, kLooseBound);
        fs::remove_all(folder);
    }
}

// The bound counts from the last byte taken: a reader that takes a little at a time, with pauses, gets every
// byte, however long that takes in all.
TEST(SaveWaits, AFifoWhoseReaderTakesALittleAtATimeGetsEveryByte) {
    ASSERT_EQ(::mkfifo(Here("a.nfo").c_str(), 0666), 0);
    const int reader = ::open(Here("a.nfo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const AtEnd closeReader{[&] { ::close(reader); }};
    const std::string content(kMebibyte, 'n');
    HostSave save(Here("a.nfo"), content);
    constexpr size_t kStep = 16 * 1024;  // with the pauses, some 6 s for the whole, more than the bound
    constexpr auto kPause = 100ms;
    std::string taken;
    std::vector<char> piece(kStep);
    const Clock::time_point deadline = Clock::now() + kNoAnswer;
    while (Clock::now() < deadline) {
        const ssize_t count = ::read(reader, piece.data(), piece.size());
        if (count > 0) {
            taken.append(piece.data(), static_cast<size_t>(count));
            std::this_thread::sleep_for(kPause);
        } else if (count == 0 && save.Ended()) {
            break;
        } else {
            pollfd ready{.fd = reader, .events = POLLIN, .revents = 0};
            ::poll(&ready, 1, 10);
        }
    }
    EXPECT_EQ(save.End().how, "saved");
    EXPECT_TRUE(taken == content) << taken.size() << " bytes of " << content.size();
}

// A save in place opens the earlier file at Commit(), where another user's read lease stands in the way. A
// holder that lets go when asked, as a file server does, is waited for; one that never does holds the save
// for 5 s at most, not for the kernel's lease-break-time (45 s by default), which is left as it is.
TEST(SaveWaits, ASaveInPlaceWaitsForALeaseOnlyWhileItsHolderLetsGo) {
    REQUIRE_ROOT("a loop-device disk, and a lease of another user's");
    for (const bool letsGo : {true, false}) {
        SCOPED_TRACE(letsGo ? "the holder lets go when asked" : "the holder never lets go");
        const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
        // A second name keeps the save in place.
        const std::string path =
            testsupport::WriteCarryingFile(disk, testsupport::Carrying::SecondName, "a.nfo", "earlier").path;
        const std::string leased = disk / "leased";
        testsupport::ChildAs holder(kNobody, [&] {
            const int held = testsupport::HoldALease(path);
            if (held < 0) {
                return false;
            }
            WriteFile(leased);
            sigset_t asked;
            sigemptyset(&asked);
            sigaddset(&asked, SIGIO);
            const timespec bound{.tv_sec = std::chrono::seconds(kNoAnswer).count(), .tv_nsec = 0};
            const bool wasAsked = sigtimedwait(&asked, nullptr, &bound) == SIGIO;
            if (!letsGo) {
                std::this_thread::sleep_for(kNoAnswer);
            }
            return ::fcntl(held, F_SETLEASE, F_UNLCK) == 0 && wasAsked;
        });
        ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(leased); }, kNoAnswer));
        const HostEnd end = HostSave(path, "new").End();
        EXPECT_EQ(end.how, letsGo ? "saved" : NotSaved(kErrorBusy));
        EXPECT_LT(end.took, kLooseBound);
        EXPECT_EQ(ReadFile(path), letsGo ? "new" : "earlier");
        if (letsGo) {
            EXPECT_TRUE(holder.Wait());
        }
    }
}

// Update and Overwrite serve local copies, the emulated C runtime's fopen() and the crash dump, which another
// user who may write the folder can hold as a save is held; before, each waited for ever on a FIFO or a
// terminal, and on a lease for the kernel's lease-break-time.
TEST(SaveWaits, UpdateAndOverwriteEndWithinTheBound) {
    REQUIRE_ROOT("a loop-device disk, and holders of another user's");
    // Takes a lease on a file of its own, which it never gives up.
    const auto holdALease = [](const std::string& path) {
        WriteFileOf(kNobody, path, "earlier");
        return testsupport::HoldALease(path) >= 0;
    };
    const struct {
        const char* what;
        std::function<bool(const std::string& path)> hold;
        uint32_t error;
    } holders[] = {{"a FIFO held at both ends and never read", testsupport::HoldAFifo, kErrorTimeout},
                   {"the other user's link to its own stopped terminal", testsupport::HoldAStoppedTerminal,
                    kErrorTimeout},
                   {"a lease that is never given up", holdALease, kErrorBusy}};
    const std::string content(kMebibyte, 'n');
    // The cases run side by side, each in a folder of its own, so that their waits overlap.
    const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
    std::vector<std::string> traces;
    std::vector<uint32_t> errors;
    std::vector<std::unique_ptr<Holder>> held;
    for (const OpenMode mode : {OpenMode::Update, OpenMode::Overwrite}) {
        for (const auto& [what, hold, error] : holders) {
            traces.push_back(std::string(what) + (mode == OpenMode::Update ? ", Update" : ", Overwrite"));
            errors.push_back(error);
            const std::string folder = disk / ("case " + std::to_string(traces.size()));
            MakeFolder(folder, fs::perms::all);
            held.push_back(std::make_unique<Holder>(kNobody, folder,
                                                    [&, path = folder + "/a.nfo"] { return hold(path); }));
        }
    }
    std::vector<std::unique_ptr<HostSave>> saves;
    for (size_t index = 0; index < held.size(); ++index) {
        ASSERT_TRUE(held[index]->Ready()) << traces[index];
        const std::string path = disk / ("case " + std::to_string(index + 1) + "/a.nfo");
        const OpenMode mode = index < std::size(holders) ? OpenMode::Update : OpenMode::Overwrite;
        saves.push_back(std::make_unique<HostSave>([&content, path, mode] {
            const auto file = OpenFile(path, mode);
            return file && file->WriteAll(content);
        }));
    }
    for (size_t index = 0; index < saves.size(); ++index) {
        SCOPED_TRACE(traces[index]);
        const HostEnd end = saves[index]->End();
        EXPECT_EQ(end.how, NotSaved(errors[index]));
        EXPECT_LT(end.took, kLooseBound);
    }
}

// A host thread may block SIGPIPE and take the signal itself. What the saves' writes raise is theirs to take
// back, but one that was waiting before is the host's.
TEST(SaveWaits, AThreadThatBlocksSigpipeKeepsOnlyTheOneItHad) {
    const std::string path = Here("a.nfo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const bool hadOne : {false, true}) {
        SCOPED_TRACE(hadOne ? "one was waiting" : "none was waiting");
        bool brokenEveryTime = true;
        bool hasOne = false;
        std::thread host([&] {
            sigset_t brokenPipe;
            sigemptyset(&brokenPipe);
            sigaddset(&brokenPipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
            if (hadOne) {
                pthread_kill(pthread_self(), SIGPIPE);
            }
            constexpr int kSaves = 3;
            for (int save = 0; save < kSaves; ++save) {
                // The reader goes away between the opening and the write.
                Descriptor reader(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                const auto file = OpenFile(path, OpenMode::Replace);
                reader = Descriptor();
                brokenEveryTime = brokenEveryTime && file && !file->WriteAll("new") &&
                                  GetLastError() == ErrorFromErrno(EPIPE);
            }
            sigset_t pending;
            hasOne = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
            const timespec noWait{};
            sigtimedwait(&brokenPipe, nullptr, &noWait);
        });
        host.join();
        EXPECT_TRUE(brokenEveryTime);
        EXPECT_EQ(hasOne, hadOne);
    }
}

// A reader that goes away while the save waits for room makes the next write fail with EPIPE and raise
// SIGPIPE, which, at its default, would end the host.
TEST(SaveWaits, AReaderThatGoesAwayMidSaveLeavesTheHostAlive) {
    REQUIRE_ROOT("a holder of another user's");
    const std::string folder = MediaFolder();
    const std::string path = folder + "/a.nfo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    fs::permissions(path, fs::perms::all);
    // It holds both ends until the save has filled the FIFO, then ends.
    testsupport::ChildAs holder(kNobody, [&] {
        const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        WriteFile(folder + "/ready");
        const int capacity = ::fcntl(held, F_GETPIPE_SZ);
        return held >= 0 && testsupport::WaitUntil(
                                [&] {
                                    int waiting = 0;
                                    return ::ioctl(held, FIONREAD, &waiting) == 0 && waiting == capacity;
                                },
                                kNoAnswer);
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return fs::exists(folder + "/ready"); }, kNoAnswer));
    HostSave save(path, std::string(kMebibyte, 'n'));
    EXPECT_TRUE(holder.Wait());
    EXPECT_EQ(save.End().how, NotSaved(ErrorFromErrno(EPIPE)));
}

}  // namespace
}  // namespace platform
