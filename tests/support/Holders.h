#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/Process.h"

namespace testsupport {

/// How long a test waits for a child process that has not answered: far past any bound of a save, which
/// waits 5 s at most on what another process holds.
constexpr std::chrono::seconds kNoAnswer{30};

/// The most that a test lets an operation take that waits 5 s at most on what another process holds: room
/// for a slow machine, and no measure of speed.
constexpr std::chrono::seconds kLooseBound{10};

/// A child process of `user` that makes something in `folder` with `make`, says so with the file "ready"
/// there, and then holds what it made, never reading it, for longer than a save is waited for; killed at the
/// end of the scope.
class Holder {
public:
    Holder(uid_t user, const std::string& folder, const std::function<bool()>& make);

    /// False when the child could not make what it holds.
    [[nodiscard]] bool Ready() const;

private:
    const std::string m_ready;
    ChildAs m_child;
};

/// Makes a FIFO, and holds it open at both ends.
bool HoldAFifo(const std::string& path);

/// The same, with the FIFO filled, so that it takes no further byte.
bool HoldAFullFifo(const std::string& path);

/// Opens a terminal, stops its output as XOFF does, and links `path` to it.
bool HoldAStoppedTerminal(const std::string& path);

/// Makes a pipe, fills it, and links `path` to its writing end in /proc.
bool HoldAFullPipe(const std::string& path);

/// Takes a read lease on the file `path`, which the calling process owns, and keeps SIGIO, with which the
/// kernel asks for it back, from ending the process. The descriptor that holds it, or -1.
int HoldALease(const std::string& path);

}  // namespace testsupport
