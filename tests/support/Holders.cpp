/*
 * Makes things that block whoever writes to them or opens them, and keeps them that way. The
 * functions leave their descriptors open on purpose: those are what holds the FIFO, terminal, pipe
 * or lease, until the process ends. Holder runs such a function in a child process, which reports
 * success through a file and then sleeps.
 */
#include "tests/support/Holders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/Files.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {
namespace {

constexpr size_t kMostFill = 1 << 20;  // far past any pipe's capacity
constexpr size_t kFillPiece = 4096;
constexpr mode_t kEveryoneMayWrite = 0666;

// Writes to `descriptor`, which does not block, until it takes no more.
bool Fill(int descriptor) {
    const std::string piece(kFillPiece, 'p');
    for (size_t filled = 0; filled < kMostFill;) {
        // A piece is as long as PIPE_BUF on Linux, so it goes in whole or not at all. A pipe of
        // 65536 bytes takes 16 pieces, and the 17th write fails with EAGAIN, the one error that
        // means full.
        if (::write(descriptor, piece.data(), piece.size()) <= 0) {
            return errno == EAGAIN;
        }
        filled += piece.size();
    }
    return false;
}

}  // namespace

// The path in m_ready must be set before the child starts, as the child uses it; the order of the
// members sees to that. When `make` fails no file appears, and Ready gives false only after all of
// kNoAnswer.
Holder::Holder(uid_t user, const std::string& folder, const std::function<bool()>& make)
    : m_ready(folder + "/ready"), m_child(user, [this, make] {
          if (!make()) {
              return false;
          }
          WriteFile(m_ready);
          // Longer than a save is waited for, so that one that waits for ever shows.
          std::this_thread::sleep_for(2 * kNoAnswer);
          return true;
      }) {}

bool Holder::Ready() const {
    return WaitUntil([&] { return std::filesystem::exists(m_ready); }, kNoAnswer);
}

bool HoldAFifo(const std::string& path) {
    // Opening for both reading and writing does not wait for another process, as opening one end
    // would.
    return ::mkfifo(path.c_str(), kEveryoneMayWrite) == 0 && ::open(path.c_str(), O_RDWR | O_CLOEXEC) >= 0;
}

bool HoldAFullFifo(const std::string& path) {
    if (!HoldAFifo(path)) {
        return false;
    }
    // Fill needs a descriptor that does not block. This open succeeds because HoldAFifo still
    // holds a reading end.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0 && Fill(writer);
}

bool HoldAStoppedTerminal(const std::string& path) {
    const int leader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (leader < 0 || ::grantpt(leader) != 0 || ::unlockpt(leader) != 0) {
        return false;
    }
    // Copied at once, since ptsname returns a buffer that its next call overwrites.
    const std::string terminal = ::ptsname(leader);
    const int follower = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return follower >= 0 && ::tcflow(follower, TCOOFF) == 0 && ::symlink(terminal.c_str(), path.c_str()) == 0;
}

bool HoldAFullPipe(const std::string& path) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0 || !Fill(ends[1])) {
        return false;
    }
    // Names the process by its number, since "/proc/self" would mean whichever process follows the
    // link. It leads to the pipe only while this process lives.
    const std::string link = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(ends[1]);
    return ::symlink(link.c_str(), path.c_str()) == 0;
}

int HoldALease(const std::string& path) {
    sigset_t asked;
    sigemptyset(&asked);
    sigaddset(&asked, SIGIO);
    // Blocked before the lease is taken, so that a request to give it back cannot arrive while
    // SIGIO would still end the process.
    sigprocmask(SIG_BLOCK, &asked, nullptr);
    // Read-only, because a read lease is refused on a descriptor that can write.
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return held >= 0 && ::fcntl(held, F_SETLEASE, F_RDLCK) == 0 ? held : -1;
}

}  // namespace testsupport
