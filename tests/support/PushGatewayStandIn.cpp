/*
 * Accepts TLS connections that present a client certificate, one after another on a single thread,
 * and decodes what each one sent as one notification frame. A frame is decoded only after reading
 * ends, so a notification appears in the list some time after the client has written it. The list
 * is shared with the test's threads under m_lock.
 */
#include "tests/support/PushGatewayStandIn.h"

#include <fcntl.h>
#include <openssl/ssl.h>

#include <csignal>
#include <optional>
#include <stdexcept>

#include "base/utils/StringUtils.h"

namespace testsupport {
namespace {

using Notification = PushGatewayStandIn::Notification;

// The bytes 01 02 give 258; no bytes give 0.
uint32_t BigEndianValue(std::string_view bytes) {
    uint32_t value = 0;
    for (const unsigned char byte : bytes) {
        value = value << 8 | byte;
    }
    return value;
}

/// Takes a one-byte tag, a length and that many bytes off the front. Throws when they are not there.
std::string_view TakeTagged(std::string_view& bytes, char tag, size_t lengthSize,
                            std::optional<size_t> size = {}) {
    // substr() itself throws std::out_of_range when its start lies past the end, which covers an
    // empty view and a cut-off length. A content cut short is merely shortened, so its size is
    // compared below.
    const size_t length = BigEndianValue(bytes.substr(1, lengthSize));
    const std::string_view content = bytes.substr(1 + lengthSize, length);
    if (bytes.front() != tag || content.size() != length || size.value_or(length) != length) {
        throw std::out_of_range("malformed frame");
    }
    // For 05 00 01 0A with a two-byte length, the content is 0A and all four bytes are taken.
    bytes.remove_prefix(1 + lengthSize + length);
    return content;
}

// The frame is tag 2 with a four-byte length, around items 1 to 5 in exactly this order.
std::optional<Notification> DecodeFrame(std::string_view bytes) try {
    std::string_view items = TakeTagged(bytes, 2, 4);
    Notification notification;
    // The 32 bytes of the token become 64 lower-case hexadecimal digits.
    for (const unsigned char byte : TakeTagged(items, 1, 2, 32)) {
        notification.token += zantobase::StringUtils::Format("%02x", byte);
    }
    notification.payload = TakeTagged(items, 2, 2);
    notification.identifier = BigEndianValue(TakeTagged(items, 3, 2, 4));
    notification.expirationDate = BigEndianValue(TakeTagged(items, 4, 2, 4));
    notification.priority = BigEndianValue(TakeTagged(items, 5, 2, 1));
    // Bytes left over, inside the frame or after it, make the whole input invalid.
    return bytes.empty() && items.empty() ? std::optional(notification) : std::nullopt;
} catch (const std::out_of_range&) {
    return std::nullopt;
}

// Runs on the server thread in the middle of the handshake. The hook comes before the check, and
// the check's result decides whether the handshake goes on.
int VerifyClient(X509_STORE_CTX* store, void* options) {
    if (const auto& hook = static_cast<PushGatewayOptions*>(options)->onClientCertificate) {
        hook();
    }
    return X509_verify_cert(store);
}

}  // namespace

PushGatewayStandIn::PushGatewayStandIn(PushGatewayOptions options)
    : m_options(std::move(options)), m_context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free) {
    SSL_CTX* context = m_context.get();
    const char* identity = m_options.certificateFile.c_str();
    if (SSL_CTX_use_certificate_file(context, identity, SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity, SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_file(context, m_options.caFile.c_str()) != 1 || !m_listener.SetReuseAddress() ||
        !m_listener.Bind({"127.0.0.1", kPort}) || !m_listener.Listen()) {
        throw std::runtime_error("the push gateway cannot start");
    }
    // Under TLS 1.3 a client can finish its side of the handshake before its certificate is
    // refused; under 1.2 it cannot.
    SSL_CTX_set_max_proto_version(context, m_options.tls12 ? TLS1_2_VERSION : TLS1_3_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    SSL_CTX_set_cert_verify_callback(context, VerifyClient, &m_options);
    // The thread starts last because Run() uses the context, the options and the listener.
    m_thread = std::thread(&PushGatewayStandIn::Run, this);
}

PushGatewayStandIn::~PushGatewayStandIn() {
    // This ends only the wait for the next connection. A client still being served must close its
    // connection before join() can return.
    m_stop.Wake();
    m_thread.join();
}

std::vector<Notification> PushGatewayStandIn::Notifications() const {
    const std::lock_guard lock(m_lock);
    return m_notifications;
}

void PushGatewayStandIn::Run() {
    // On this thread only: a SIGPIPE raised by the library must still end the test.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);

    while (WaitReadable(m_listener, std::chrono::hours(1), &m_stop) == platform::WaitResult::Ready) {
        // Counted before the handshake, so connections that fail it are included.
        ++m_connectionCount;
        Serve(m_listener.Accept());
    }
}

void PushGatewayStandIn::Serve(const platform::Socket& client) {
    // On a non-blocking socket SSL_accept() and SSL_read() would fail whenever data had not
    // arrived yet, and the frame would be cut short.
    fcntl(client.Handle(), F_SETFL, 0);  // blocking
    client.SetNoDelay();
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(m_context.get()), SSL_free);
    SSL_set_fd(ssl.get(), client.Handle());
    if (SSL_accept(ssl.get()) != 1) {
        return;
    }
    std::string bytes;
    char buffer[4096];
    for (int count = 0; (count = SSL_read(ssl.get(), buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, count);
    }
    if (const std::optional<Notification> notification = DecodeFrame(bytes)) {
        const std::lock_guard lock(m_lock);
        m_notifications.push_back(*notification);
    }
    // The notification is listed by now, so a client that waits for this closing message can rely
    // on finding it there.
    SSL_shutdown(ssl.get());
}

}  // namespace testsupport
