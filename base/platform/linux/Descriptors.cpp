#include "base/platform/Descriptors.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

#include "base/platform/linux/Descriptor.h"

namespace platform {
namespace {

/// 0 for anything but a connected internet socket.
int PeerPort(int descriptor) {
    // The port lies at the same place in both address families.
    sockaddr_in6 peer{};
    socklen_t size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
        return 0;
    }
    return peer.sin6_family == AF_INET || peer.sin6_family == AF_INET6 ? ntohs(peer.sin6_port) : 0;
}

bool IsLocalSocket(int descriptor) {
    int domain = 0;
    socklen_t size = sizeof domain;
    return getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
}

std::pair<int, int> NextTwoDescriptors() {
    const Descriptor first(eventfd(0, EFD_CLOEXEC));
    const Descriptor second(eventfd(0, EFD_CLOEXEC));
    return {first.Get(), second.Get()};
}

}  // namespace

void SetCloseOnExec(int descriptor) {
    if (descriptor >= 0) {
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    }
}

void SetCloseOnExecByPeerPort(int port) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end; entry != end;
         entry.increment(error)) {
        const int descriptor = std::atoi(entry->path().filename().c_str());
        if (PeerPort(descriptor) == port) {
            SetCloseOnExec(descriptor);
        }
    }
}

void SetCloseOnExecOfNewSocketPair(const std::function<void()>& open) {
    const auto [first, second] = NextTwoDescriptors();
    open();
    if (IsLocalSocket(first) && IsLocalSocket(second)) {
        SetCloseOnExec(first);
        SetCloseOnExec(second);
    }
}

int WaitForEvents(int descriptor, int events, std::chrono::milliseconds timeout) {
    pollfd request{descriptor, static_cast<short>(events), 0};
    return poll(&request, 1, static_cast<int>(timeout.count())) > 0 ? request.revents : 0;
}

}  // namespace platform
