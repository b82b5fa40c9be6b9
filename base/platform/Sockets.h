#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The address that stands for every local interface.
inline constexpr char kAnyAddress[] = "0.0.0.0";

/// A dotted IPv4 address and a port.
struct Endpoint {
    std::string ip;
    uint16_t port = 0;
};

/// Ends the waits of other threads early. Once woken it stays so, for every waiter, until Reset().
/// Any thread may call any operation. It holds a descriptor; when the system has none to give,
/// waits run to their time-out.
class Waker {
public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    void Wake();
    void Reset();

    /// Sleeps for `duration`. False when woken before its end.
    bool Sleep(std::chrono::milliseconds duration) const;

    int Handle() const { return m_handle; }

private:
    int m_handle;
};

enum class ReceiveStatus {
    Data,     ///< `size` bytes arrived; only a datagram can have none
    Empty,    ///< nothing is waiting
    Closed,   ///< the peer has ended the connection
    TooLong,  ///< a datagram did not fit into the buffer and is lost
    Failed,
};

struct Received {
    ReceiveStatus status = ReceiveStatus::Failed;
    size_t size = 0;
};

/// Owns one IPv4 socket. Only the operations that take a time-out block, and none raises SIGPIPE.
/// After a failure LastSocketError() says why. Threads may send and receive at the same time, but
/// nobody may be using a socket that is being closed or assigned to.
class Socket {
public:
    /// Asks Listen() for as long a queue as the system allows.
    static constexpr int kLargestBacklog = 0x7fffffff;

    /// A new socket, which is not open when the system refuses it.
    static Socket CreateTcp();
    static Socket CreateUdp();

    Socket() = default;
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    ~Socket() { Close(); }

    bool IsOpen() const { return m_handle >= 0; }
    /// The system's number of the socket, or -1.
    int Handle() const { return m_handle; }
    void Close();
    /// Ends the connection in both directions, which also ends the waits on it. It stays open.
    void Shutdown() const;

    /// Port 0 lets the system choose. After a failure another port may be tried.
    bool Bind(const Endpoint& local) const;
    bool Listen(int backlog = kLargestBacklog) const;
    /// The next waiting connection, which is not open when there is none.
    Socket Accept(Endpoint* peer = nullptr) const;
    /// False when the peer refuses, the time is up or `cancel` is woken.
    bool Connect(const Endpoint& peer, std::chrono::milliseconds timeout,
                 const Waker* cancel = nullptr) const;
    /// The socket's own address; an empty address and port 0 on failure.
    Endpoint LocalEndpoint() const;

    /// Takes what a connection has waiting, at most the size of `buffer`, which must not be empty.
    Received Receive(std::span<char> buffer) const;
    /// Takes one waiting datagram.
    Received ReceiveFrom(std::span<char> buffer, Endpoint& sender) const;
    /// False unless the system took every byte within `timeout` in all; a part may have gone out.
    bool SendAll(std::string_view data, std::chrono::milliseconds timeout) const;
    /// Sends one datagram.
    bool SendTo(std::string_view data, const Endpoint& target) const;

    /// Before Bind(). A listener gets its port back while old connections linger, but never shares
    /// it with another listener; UDP sockets that all ask for it do share a port.
    bool SetReuseAddress() const;
    bool SetNoDelay() const;
    bool SetBufferSizes(int sendBytes, int receiveBytes) const;
    /// Breaks the connection when it has been silent for `idle` and `probes` probes, `interval`
    /// apart, stay unanswered, or when sent data stays unacknowledged for as long.
    bool SetKeepAlive(std::chrono::seconds idle, std::chrono::seconds interval, int probes) const;
    bool SetMulticastTtl(int hops) const;
    bool SetMulticastLoopback() const;
    /// Joins `group` on the interface that has the address `localIp`. True too when the socket has
    /// joined there already.
    bool JoinGroup(const std::string& group, const std::string& localIp) const;

private:
    explicit Socket(int handle) : m_handle(handle) {}

    int m_handle = -1;
};

enum class WaitResult { Ready, TimedOut, Woken, Failed };

/// Waits until `socket` has data, a waiting connection, an end or an error to report.
/// A woken `waker` takes precedence.
WaitResult WaitReadable(const Socket& socket, std::chrono::milliseconds timeout,
                        const Waker* waker = nullptr);

/// The same for any number of sockets. `ready` gets the indexes of the readable ones in rising
/// order, also when the result is Woken.
WaitResult WaitReadable(std::span<const Socket* const> sockets, std::vector<size_t>& ready,
                        std::chrono::milliseconds timeout, const Waker* waker = nullptr);

/// The system's number for the calling thread's last socket failure; for log lines.
int LastSocketError();

/// The dotted IPv4 addresses of the interfaces that are up, without loopback; empty on failure.
std::vector<std::string> LocalIPv4Addresses();

/// The first IPv4 address of `host` in dotted form. Blocks while the resolver works.
std::optional<std::string> ResolveIPv4(const std::string& host);

/// True for exactly four decimal numbers of 0 to 255, without leading zeros, joined by dots.
bool IsDottedIPv4(const std::string& text);

/// The dotted form of an address in any traditional notation, such as "127.1" or "0x7f000001".
std::optional<std::string> NormalizeIPv4(const std::string& text);

}  // namespace platform
