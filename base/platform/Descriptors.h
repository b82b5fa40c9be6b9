#pragma once

#include <chrono>
#include <functional>

/// Care for the descriptors that a loaded library opens and closes by itself.
namespace platform {

/// Keeps a descriptor from the programs that the host starts. Does nothing for a negative one.
void SetCloseOnExec(int descriptor);

/// The same for every socket of the process that is connected to `port` of some peer.
void SetCloseOnExecByPeerPort(int port);

/// The same for the pair of local sockets that `open` makes and does not hand out. The pair is found by the
/// numbers that were free just before, so it is missed when another thread opens a file at that moment.
void SetCloseOnExecOfNewSocketPair(const std::function<void()>& open);

/// Waits for some of the `poll` bits in `events`. Gives those that came, with the error bits; 0 for none.
int WaitForEvents(int descriptor, int events, std::chrono::milliseconds timeout);

}  // namespace platform
