#include "webserver/SocketBio.h"

#include <optional>

namespace {

long Control(BIO*, int command, long, void*) {
    // Nothing is buffered, but a flush that is not confirmed fails the handshake.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

}  // namespace

bool CSocketBio::Create() {
    m_socket = platform::Socket::CreateTcp();
    m_method.reset(BIO_meth_new(BIO_TYPE_SOURCE_SINK, "cinedex socket"));
    if (!m_socket.IsOpen() || !m_method) {
        return false;
    }
    BIO_meth_set_read(m_method.get(), Read);
    BIO_meth_set_write(m_method.get(), Write);
    BIO_meth_set_ctrl(m_method.get(), Control);
    m_bio.reset(BIO_new(m_method.get()));
    if (!m_bio) {
        return false;
    }
    BIO_set_data(m_bio.get(), this);
    BIO_set_init(m_bio.get(), 1);
    m_socket.SetNoDelay();
    return true;
}

bool CSocketBio::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
    const std::optional<std::string> address = platform::ResolveIPv4(host);
    return address && m_socket.Connect({*address, port}, timeout);
}

void CSocketBio::AttachTo(SSL* ssl) {
    BIO* bio = m_bio.release();
    SSL_set_bio(ssl, bio, bio);
}

void CSocketBio::SetTimeLimit(std::chrono::milliseconds limit) {
    m_deadline = std::chrono::steady_clock::now() + limit;
}

std::chrono::milliseconds CSocketBio::TimeLeft() const {
    return std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
}

int CSocketBio::Read(BIO* bio, char* data, int size) {
    const CSocketBio& self = *static_cast<CSocketBio*>(BIO_get_data(bio));
    while (self.TimeLeft().count() > 0 &&
           WaitReadable(self.m_socket, self.TimeLeft()) == platform::WaitResult::Ready) {
        const platform::Received received = self.m_socket.Receive({data, static_cast<size_t>(size)});
        if (received.status != platform::ReceiveStatus::Empty) {
            return received.status == platform::ReceiveStatus::Failed ? -1 : static_cast<int>(received.size);
        }
    }
    return -1;
}

int CSocketBio::Write(BIO* bio, const char* data, int size) {
    const CSocketBio& self = *static_cast<CSocketBio*>(BIO_get_data(bio));
    return self.m_socket.SendAll({data, static_cast<size_t>(size)}, self.TimeLeft()) ? size : -1;
}
