/*
 * Runs vsftpd as a child process on a configuration written into a temporary folder, which also
 * holds the served files, the log and the process's output. The constructor makes the root folder
 * and the configuration first, then starts the server and waits for its port.
 */
#include "tests/support/FtpServer.h"

#include <filesystem>
#include <stdexcept>

namespace testsupport {
namespace {

// Fixed, so that Url needs no instance; two servers cannot listen at the same time in one network
// namespace.
constexpr int kPort = 2121;

// No change of user and no sandbox of its own, so that it runs inside ours.
constexpr char kConfiguration[] = R"(listen=YES
listen_address=127.0.0.1
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
anonymous_enable=YES
anon_world_readable_only=NO
xferlog_enable=YES
log_ftp_protocol=YES
)";

constexpr char kTlsConfiguration[] = R"(ssl_enable=YES
ssl_ciphers=HIGH
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=NO
)";

}  // namespace

FtpServer::FtpServer(const std::string& certificateFile) {
    // File("") is the folder "root" itself, which anon_root names below.
    std::filesystem::create_directory(File(""));
    std::string text = kConfiguration;
    text += "listen_port=" + std::to_string(kPort) + "\nanon_root=" + File("") +
            "\nvsftpd_log_file=" + (m_folder / "log") + "\n";
    if (!certificateFile.empty()) {
        // No separate key file is named, so vsftpd looks for the private key in the certificate
        // file too.
        text += kTlsConfiguration + ("rsa_cert_file=" + certificateFile + "\n");
    }
    WriteFile(m_folder / "vsftpd.conf", text);
    m_process.emplace(std::vector<std::string>{"vsftpd", m_folder / "vsftpd.conf"}, m_folder / "output");
    if (!WaitForPort(kPort)) {
        throw std::runtime_error("vsftpd did not start: " + ReadFile(m_folder / "output"));
    }
}

std::string FtpServer::Url(const std::string& path) {
    return "ftp://127.0.0.1:" + std::to_string(kPort) + path;
}

}  // namespace testsupport
