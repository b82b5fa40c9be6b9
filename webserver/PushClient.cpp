#include "webserver/PushClient.h"

#include <openssl/err.h>

#include <array>
#include <cstdio>
#include <mutex>

#include "base/utils/Base64.h"
#include "base/utils/Log.h"
#include "base/utils/Settings.h"
#include "webserver/PushFrame.h"

using namespace std::chrono_literals;
using namespace zantobase;

namespace {

constexpr uint16_t kGatewayPort = 2195;
constexpr auto kStepTimeout = 5s;
constexpr auto kShutdownTimeout = 1s;

std::mutex g_pushCertFileLock;
std::string g_pushCertFile;
uint32_t g_pushNotificationId = 0;

std::string GetCertFile() {
    const std::lock_guard lock(g_pushCertFileLock);
    return g_pushCertFile;
}

PushResult Fail(PushResult result, const char* message) {
    QMSLog::Log(kLogWarning, "%s", message);
    return result;
}

bool LoadPrivateKey(SSL_CTX* context, const std::string& file) {
    // Even an empty pass phrase is handed over: without one, OpenSSL would prompt on the host's terminal.
    std::string passPhrase = CBase64::Decode(Settings::Get().pushPassphraseBase64);
    SSL_CTX_set_default_passwd_cb_userdata(context, passPhrase.data());
    const bool loaded = SSL_CTX_use_PrivateKey_file(context, file.c_str(), SSL_FILETYPE_PEM) == 1;
    SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
    return loaded;
}

// Roots that cannot be loaded need no report of their own: the handshake fails without them.
void RequireTrustedPeer(SSL_CTX* context) {
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const std::string& caFile = Settings::Get().caFile;
    if (caFile.empty()) {
        SSL_CTX_set_default_verify_paths(context);
    } else {
        SSL_CTX_load_verify_file(context, caFile.c_str());
    }
}

bool RequirePeerName(SSL* ssl, const std::string& host) {
    // The server name extension may carry only a name, never an address.
    return SSL_set1_host(ssl, host.c_str()) == 1 &&
           (platform::IsDottedIPv4(host) || SSL_set_tlsext_host_name(ssl, host.c_str()) == 1);
}

PushResult FailHandshake(int sslResult) {
    QMSLog::Log(kLogWarning, "Error connecting SSL object>>%d", sslResult);
    return PushResult::HandshakeFailed;
}

}  // namespace

void CPushClient::InitOpenSsl() {
    OPENSSL_init_ssl(0, nullptr);
}

void CPushClient::SetCertFile(const std::string& path) {
    const std::lock_guard lock(g_pushCertFileLock);
    g_pushCertFile = path;
}

PushResult CPushClient::SendNotification(std::string_view token, std::string_view payload) {
    const std::optional<std::string> tokenBytes = DecodeDeviceToken(token);
    if (!tokenBytes) {
        return PushResult::BadToken;
    }
    if (const std::optional<PushResult> failure = Open(Settings::Get().pushHost)) {
        return *failure;
    }

    const int written = WriteFrame(*tokenBytes, payload);
    std::printf("push ret[%d]\n", written);
    const bool accepted = ShutDownWithoutAlert();
    if (written <= 0) {
        return PushResult::NotWritten;
    }
    // In TLS 1.3 our side of the handshake is over before the gateway has judged our certificate.
    return accepted ? PushResult::Sent : FailHandshake(-1);
}

std::optional<PushResult> CPushClient::Open(const std::string& host) {
    const std::string certFile = GetCertFile();
    m_context.reset(SSL_CTX_new(TLS_client_method()));
    if (!m_context ||
        SSL_CTX_use_certificate_file(m_context.get(), certFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        return Fail(PushResult::NoCertificate, "Error loading certificate from file");
    }
    if (!LoadPrivateKey(m_context.get(), certFile)) {
        return Fail(PushResult::NoPrivateKey, "Error loading private key from file");
    }
    RequireTrustedPeer(m_context.get());

    if (!m_bio.Create()) {
        return Fail(PushResult::NoConnectionObject, "Error creating connection BIO");
    }
    // Checked where the connection would be made, so that a certificate or key that fails is told first.
    if (host.empty()) {
        LogNotConfigured("The push gateway", "CINEDEX_PUSH_HOST");
        return PushResult::NotConnected;
    }
    if (!m_bio.Connect(host, kGatewayPort, kStepTimeout)) {
        return Fail(PushResult::NotConnected, "Error connection to remote machine");
    }
    m_ssl.reset(SSL_new(m_context.get()));
    if (!m_ssl || !RequirePeerName(m_ssl.get(), host)) {
        return Fail(PushResult::NoTlsObject, "Error creating an SSL contexxt");
    }
    m_bio.AttachTo(m_ssl.get());

    m_bio.SetTimeLimit(kStepTimeout);
    if (const int result = SSL_connect(m_ssl.get()); result <= 0) {
        return FailHandshake(result);
    }
    return std::nullopt;
}

int CPushClient::WriteFrame(std::string_view token, std::string_view payload) {
    if (payload.size() > kMaxPushPayloadSize) {
        return 0;
    }
    const std::string frame = BuildPushNotificationFrame(token, payload, ++g_pushNotificationId);
    m_bio.SetTimeLimit(kStepTimeout);
    return SSL_write(m_ssl.get(), frame.data(), static_cast<int>(frame.size()));
}

// Waits briefly for the gateway's own goodbye. Closing a socket that has unread bytes, such as session
// tickets, resets the connection, and the frame is lost if it is still on its way.
bool CPushClient::ShutDownWithoutAlert() {
    m_bio.SetTimeLimit(kShutdownTimeout);
    SSL_shutdown(m_ssl.get());
    ERR_clear_error();
    std::array<char, 256> ignored;
    while (SSL_read(m_ssl.get(), ignored.data(), static_cast<int>(ignored.size())) > 0) {
    }
    const unsigned long error = ERR_peek_error();
    return ERR_GET_LIB(error) != ERR_LIB_SSL || ERR_GET_REASON(error) < SSL_AD_REASON_OFFSET;
}
