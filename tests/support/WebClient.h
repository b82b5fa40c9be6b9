#pragma once

#include <string>
#include <string_view>

#include "base/platform/Sockets.h"

namespace testsupport {

/// A JSON-RPC request in compact form; `params` is JSON text.
std::string RpcText(const std::string& method, const std::string& params = "{}", int id = 1);

/// An HTTP request that carries `body`; `headers` are whole lines.
std::string HttpPost(const std::string& body, const std::string& path = "/jsonrpc",
                     const std::string& headers = "");

/// A "$" frame that carries `payload`.
std::string BinaryFrame(const std::string& payload);

/// A mobile app that deals in bare bytes, on loopback. Its reads throw after 30 seconds of silence.
class WebClient {
public:
    struct Answer {
        int status = 0;  ///< 0 when the connection ended before the answer was whole
        std::string head;
        std::string body;
    };

    /// Throws when the server refuses.
    explicit WebClient(int port, const std::string& ownAddress = "127.0.0.1");

    bool Send(std::string_view bytes) const;
    /// Fewer bytes only when the connection ends.
    std::string Read(size_t count);
    std::string ReadToEnd() { return Read(std::string::npos); }
    Answer ReadAnswer();

    Answer Exchange(std::string_view request);
    /// The "result" of a command's answer, in compact form; "null" when there is none.
    std::string Call(const std::string& method, const std::string& params = "{}");

    /// Ends the connection with a reset.
    void Abort();
    const platform::Socket& Socket() const { return m_socket; }

private:
    bool ReceiveMore();

    platform::Socket m_socket = platform::Socket::CreateTcp();
    std::string m_received;
};

/// The descriptor of a socket of this process that is connected to `peerPort`; -1 when there is none.
int FindSocketConnectedTo(int peerPort);

}  // namespace testsupport
