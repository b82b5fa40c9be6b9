#include "tests/support/WebClient.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <stdexcept>

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"

namespace testsupport {
namespace {

constexpr std::chrono::seconds kPatience(30);

int NumberBehind(const std::string& text, std::string_view label) {
    const size_t position = text.find(label);
    return position == std::string::npos ? 0 : std::stoi(text.substr(position + label.size()));
}

}  // namespace

std::string RpcText(const std::string& method, const std::string& params, int id) {
    return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","method":")" + method + R"(","params":)" +
           params + "}";
}

std::string HttpPost(const std::string& body, const std::string& path, const std::string& headers) {
    return "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string BinaryFrame(const std::string& payload) {
    const auto byte = [&](int index) { return static_cast<char>(payload.size() >> (8 * index)); };
    return std::string{'$', 0, byte(0), byte(1), byte(2), byte(3), '\r', '\n'} + payload;
}

WebClient::WebClient(int port, const std::string& ownAddress) {
    if (!m_socket.Bind({ownAddress, 0}) ||
        !m_socket.Connect({"127.0.0.1", static_cast<uint16_t>(port)}, kPatience)) {
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
    }
    m_socket.SetNoDelay();
}

bool WebClient::Send(std::string_view bytes) const {
    return m_socket.SendAll(bytes, kPatience);
}

bool WebClient::ReceiveMore() {
    if (platform::WaitReadable(m_socket, kPatience) != platform::WaitResult::Ready) {
        throw std::runtime_error("the server neither answers nor closes");
    }
    char buffer[65536];
    const platform::Received received = m_socket.Receive(buffer);
    m_received.append(buffer, received.size);
    return received.status == platform::ReceiveStatus::Data ||
           received.status == platform::ReceiveStatus::Empty;
}

std::string WebClient::Read(size_t count) {
    while (m_received.size() < count && ReceiveMore()) {
    }
    std::string bytes = m_received.substr(0, count);
    m_received.erase(0, count);
    return bytes;
}

WebClient::Answer WebClient::ReadAnswer() {
    size_t headEnd = 0;
    while ((headEnd = m_received.find("\r\n\r\n")) == std::string::npos) {
        if (!ReceiveMore()) {
            return {};
        }
    }
    Answer answer{.head = Read(headEnd + 4)};
    const size_t length = NumberBehind(answer.head, "\r\nContent-Length: ");
    answer.body = Read(length);
    if (answer.head.starts_with("HTTP/1.1 ") && answer.body.size() == length) {
        answer.status = NumberBehind(answer.head, " ");
    }
    return answer;
}

WebClient::Answer WebClient::Exchange(std::string_view request) {
    return Send(request) ? ReadAnswer() : Answer();
}

std::string WebClient::Call(const std::string& method, const std::string& params) {
    const auto answer = zantobase::CJsonReader::Parse(Exchange(HttpPost(RpcText(method, params))).body);
    return zantobase::CJsonWriter::Write(answer["result"], /*compact=*/true);
}

void WebClient::Abort() {
    const linger atOnce{.l_onoff = 1, .l_linger = 0};
    setsockopt(m_socket.Handle(), SOL_SOCKET, SO_LINGER, &atOnce, sizeof atOnce);
    m_socket.Close();
}

int FindSocketConnectedTo(int peerPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename());
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            peer.sin_family == AF_INET && ntohs(peer.sin_port) == peerPort) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace testsupport
