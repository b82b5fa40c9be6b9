/*
 * Wraps IPv4 TCP and UDP sockets whose handles do not block, so waiting happens in poll() and not
 * in the socket calls. Connect(), SendAll(), Waker::Sleep() and both WaitReadable() turn their
 * timeout into a deadline and end in Poll(), where a Waker can cut short the waits that take one.
 * Receive(), ReceiveFrom() and Accept() return at once, so a caller waits for readability first.
 * Failures leave their reason in errno, which LastSocketError() must read before another call
 * changes it.
 */
#include "base/platform/Sockets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Accept() passes these too, since on Linux an accepted socket does not inherit them from the
// listening one.
constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;

// The C calls stop at a zero byte, and would accept a text with anything behind one.
bool HasZeroByte(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool ParseDotted(const std::string& text, in_addr& address) {
    if (!HasZeroByte(text) && inet_pton(AF_INET, text.c_str(), &address) == 1) {
        return true;
    }
    errno = EINVAL;
    return false;
}

std::string ToDotted(in_addr address) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The address must be of AF_INET, as a whole sockaddr_in is read from it. Copying avoids reading
// the bytes through a pointer of another type.
std::string ToDotted(const sockaddr* address) {
    sockaddr_in ipv4;
    std::memcpy(&ipv4, address, sizeof ipv4);
    return ToDotted(ipv4.sin_addr);
}

/// An endpoint in the form that the system calls take and give.
struct SystemAddress {
    // `size` goes in as the room available and comes back as the length the kernel wrote, so each
    // call starts with a new SystemAddress.
    sockaddr_in value{};
    socklen_t size = sizeof value;

    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&value); }
    Endpoint ToEndpoint() const { return {ToDotted(value.sin_addr), ntohs(value.sin_port)}; }
    bool Assign(const Endpoint& endpoint) {
        value.sin_family = AF_INET;
        value.sin_port = htons(endpoint.port);
        return ParseDotted(endpoint.ip, value.sin_addr);
    }
};

template <typename Value>
bool SetOption(int handle, int level, int name, const Value& value) {
    return setsockopt(handle, level, name, &value, sizeof value) == 0;
}

// poll() skips an entry with a negative handle and leaves its `revents` at 0. A null waker thus
// still fills the last place, which Poll() relies on, but never fires.
pollfd WakerEntry(const Waker* waker) {
    return {waker ? waker->Handle() : -1, POLLIN, 0};
}

/// The last of `entries` is the waker's. The host's signals do not cut the wait short.
WaitResult Poll(std::span<pollfd> entries, Clock::time_point deadline) {
    for (;;) {
        // Rounded up, since 0.4 ms left would otherwise become 0 and end the wait early. A
        // deadline already past is clamped to 0 and still gets one look; a negative timeout would
        // make poll() wait forever.
        const int64_t left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
        const int count =
            poll(entries.data(), entries.size(), static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX)));
        if (count > 0) {
            // The waker wins when a socket is ready at the same moment. Ready also covers an error
            // or hang-up, which the next call on the socket then reports.
            return entries.back().revents != 0 ? WaitResult::Woken : WaitResult::Ready;
        }
        if (count == 0) {
            errno = ETIMEDOUT;
            return WaitResult::TimedOut;
        }
        if (errno != EINTR) {
            return WaitResult::Failed;
        }
    }
}

WaitResult PollOne(int handle, short events, Clock::time_point deadline, const Waker* waker) {
    std::array entries{pollfd{handle, events, 0}, WakerEntry(waker)};
    return Poll(entries, deadline);
}

// Goes by errno, so it must directly follow the failed call.
Received ReceiveFailure() {
    return {errno == EAGAIN ? ReceiveStatus::Empty : ReceiveStatus::Failed, 0};
}

}  // namespace

Waker::Waker() : m_handle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Waker::~Waker() {
    if (m_handle >= 0) {
        close(m_handle);
    }
}

// Adds to a counter that keeps the handle readable until Reset() reads it back to 0. A wake-up
// before the wait begins is therefore not lost, several count as one, and waits leave it in place
// for other waiters.
void Waker::Wake() {
    eventfd_write(m_handle, 1);
}

void Waker::Reset() {
    eventfd_t count = 0;
    eventfd_read(m_handle, &count);
}

// Waits on the waker alone, since the handle -1 is ignored. True means that no wake-up ended the
// sleep.
bool Waker::Sleep(milliseconds duration) const {
    return PollOne(-1, 0, Clock::now() + duration, this) != WaitResult::Woken;
}

Socket Socket::CreateTcp() {
    return Socket(socket(AF_INET, SOCK_STREAM | kSocketFlags, 0));
}

Socket Socket::CreateUdp() {
    return Socket(socket(AF_INET, SOCK_DGRAM | kSocketFlags, 0));
}

Socket::Socket(Socket&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    // With handle 5 here and 7 in `other`, this one ends with 7, `other` with -1 and `replaced`
    // with 5. Assigning a socket to itself keeps its handle, because the inner exchange reads it
    // before the outer one stores it back.
    const Socket replaced(std::exchange(m_handle, std::exchange(other.m_handle, -1)));
    return *this;
}

void Socket::Close() {
    if (IsOpen()) {
        close(std::exchange(m_handle, -1));
    }
}

// Ends the connection but keeps the handle, so a thread waiting on it wakes up while the number
// cannot yet pass to another file.
void Socket::Shutdown() const {
    shutdown(m_handle, SHUT_RDWR);
}

bool Socket::Bind(const Endpoint& local) const {
    SystemAddress address;
    return address.Assign(local) && bind(m_handle, address.Get(), address.size) == 0;
}

bool Socket::Listen(int backlog) const {
    return listen(m_handle, backlog) == 0;
}

Socket Socket::Accept(Endpoint* peer) const {
    SystemAddress address;
    Socket connection(accept4(m_handle, address.Get(), &address.size, kSocketFlags));
    if (connection.IsOpen() && peer) {
        *peer = address.ToEndpoint();
    }
    return connection;
}

bool Socket::Connect(const Endpoint& peer, milliseconds timeout, const Waker* cancel) const {
    SystemAddress address;
    if (!address.Assign(peer)) {
        return false;
    }
    if (connect(m_handle, address.Get(), address.size) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    if (PollOne(m_handle, POLLOUT, Clock::now() + timeout, cancel) != WaitResult::Ready) {
        return false;
    }

    // A handle becomes writable when the attempt ends, whether it succeeded or not. SO_ERROR tells
    // which, and goes into errno so that a refusal is reported like a direct failure.
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return false;
    }
    errno = error;
    return error == 0;
}

// After a Bind() to port 0 this tells the port the system chose.
Endpoint Socket::LocalEndpoint() const {
    SystemAddress address;
    if (getsockname(m_handle, address.Get(), &address.size) != 0) {
        return {};
    }
    return address.ToEndpoint();
}

// For a stream, 0 bytes mean that the peer has finished sending, so `buffer` must not be empty:
// that would give 0 as well.
Received Socket::Receive(std::span<char> buffer) const {
    const ssize_t size = recv(m_handle, buffer.data(), buffer.size(), 0);
    if (size < 0) {
        return ReceiveFailure();
    }
    return {size == 0 ? ReceiveStatus::Closed : ReceiveStatus::Data, static_cast<size_t>(size)};
}

Received Socket::ReceiveFrom(std::span<char> buffer, Endpoint& sender) const {
    // Linux cuts a long datagram short without a word; MSG_TRUNC makes it tell the whole length.
    SystemAddress address;
    const ssize_t size =
        recvfrom(m_handle, buffer.data(), buffer.size(), MSG_TRUNC, address.Get(), &address.size);
    if (size < 0) {
        return ReceiveFailure();
    }
    // A datagram of 2000 bytes for a buffer of 1500 gives 2000 here. It is already off the queue,
    // and `sender` stays unchanged. A size of 0 is a valid empty datagram, not an end.
    if (static_cast<size_t>(size) > buffer.size()) {
        errno = EMSGSIZE;
        return {ReceiveStatus::TooLong, 0};
    }
    sender = address.ToEndpoint();
    return {ReceiveStatus::Data, static_cast<size_t>(size)};
}

// Sends first and waits only when the send buffer is full. The one deadline covers the whole text,
// and a false result may come after part of it has gone out. MSG_NOSIGNAL turns the SIGPIPE of a
// closed connection into an error.
bool Socket::SendAll(std::string_view data, milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (!data.empty()) {
        const ssize_t sent = send(m_handle, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (errno != EAGAIN) {
            return false;
        }
        if (PollOne(m_handle, POLLOUT, deadline, nullptr) != WaitResult::Ready) {
            return false;
        }
    }
    return true;
}

bool Socket::SendTo(std::string_view data, const Endpoint& target) const {
    SystemAddress address;
    return address.Assign(target) &&
           sendto(m_handle, data.data(), data.size(), MSG_NOSIGNAL, address.Get(), address.size) >= 0;
}

bool Socket::SetReuseAddress() const {
    return SetOption(m_handle, SOL_SOCKET, SO_REUSEADDR, 1);
}

bool Socket::SetNoDelay() const {
    return SetOption(m_handle, IPPROTO_TCP, TCP_NODELAY, 1);
}

bool Socket::SetBufferSizes(int sendBytes, int receiveBytes) const {
    return SetOption(m_handle, SOL_SOCKET, SO_SNDBUF, sendBytes) &&
           SetOption(m_handle, SOL_SOCKET, SO_RCVBUF, receiveBytes);
}

bool Socket::SetKeepAlive(std::chrono::seconds idle, std::chrono::seconds interval, int probes) const {
    // No probes go out while sent data waits to be acknowledged, and that wait lasts a quarter of an hour.
    const milliseconds patience = idle + probes * interval;
    // TCP_USER_TIMEOUT takes milliseconds, the others seconds: 60 s idle and 3 probes 10 s apart
    // give 90000.
    return SetOption(m_handle, SOL_SOCKET, SO_KEEPALIVE, 1) &&
           SetOption(m_handle, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(patience.count())) &&
           SetOption(m_handle, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(idle.count())) &&
           SetOption(m_handle, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(interval.count())) &&
           SetOption(m_handle, IPPROTO_TCP, TCP_KEEPCNT, probes);
}

bool Socket::SetMulticastTtl(int hops) const {
    return SetOption(m_handle, IPPROTO_IP, IP_MULTICAST_TTL, hops);
}

bool Socket::SetMulticastLoopback() const {
    return SetOption(m_handle, IPPROTO_IP, IP_MULTICAST_LOOP, 1);
}

bool Socket::JoinGroup(const std::string& group, const std::string& localIp) const {
    ip_mreq request{};
    if (!ParseDotted(group, request.imr_multiaddr) || !ParseDotted(localIp, request.imr_interface)) {
        return false;
    }
    // A membership belongs to the interface, so the second address of one finds it in place.
    return SetOption(m_handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, request) || errno == EADDRINUSE;
}

WaitResult WaitReadable(const Socket& socket, milliseconds timeout, const Waker* waker) {
    return PollOne(socket.Handle(), POLLIN, Clock::now() + timeout, waker);
}

// `ready` gets indexes into `sockets`, such as 0 and 2, and is filled even when the result is
// Woken. It is empty after a timeout or failure. The pointers must not be null.
WaitResult WaitReadable(std::span<const Socket* const> sockets, std::vector<size_t>& ready,
                        milliseconds timeout, const Waker* waker) {
    std::vector<pollfd> entries;
    entries.reserve(sockets.size() + 1);
    for (const Socket* socket : sockets) {
        entries.push_back({socket->Handle(), POLLIN, 0});
    }
    entries.push_back(WakerEntry(waker));

    const WaitResult result = Poll(entries, Clock::now() + timeout);
    ready.clear();
    for (size_t i = 0; i < sockets.size(); ++i) {
        if (entries[i].revents != 0) {
            ready.push_back(i);
        }
    }
    return result;
}

int LastSocketError() {
    return errno;
}

std::vector<std::string> LocalIPv4Addresses() {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) {
        return {};
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, freeifaddrs);

    std::vector<std::string> addresses;
    for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        // Keeps interfaces that are up and not loopback: with both flags set the masked value
        // differs from IFF_UP.
        if ((entry->ifa_flags & (IFF_UP | IFF_LOOPBACK)) != IFF_UP) {
            continue;
        }
        addresses.push_back(ToDotted(entry->ifa_addr));
    }
    return addresses;
}

std::optional<std::string> ResolveIPv4(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo() would list each address once per type. The call blocks
    // while the name is looked up, and the first address is taken.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* first = nullptr;
    if (HasZeroByte(host) || getaddrinfo(host.c_str(), nullptr, &hints, &first) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(first, freeaddrinfo);
    return ToDotted(first->ai_addr);
}

bool IsDottedIPv4(const std::string& text) {
    in_addr address{};
    return ParseDotted(text, address);
}

std::optional<std::string> NormalizeIPv4(const std::string& text) {
    in_addr address{};
    if (HasZeroByte(text) || inet_aton(text.c_str(), &address) == 0) {
        return std::nullopt;
    }
    return ToDotted(address);
}

}  // namespace platform
