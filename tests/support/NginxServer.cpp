/*
 * Writes an nginx configuration into a temporary folder, starts nginx on it and returns once the
 * port accepts connections. The folder is declared before the process, so nginx ends before its
 * files go.
 */
#include "tests/support/NginxServer.h"

#include <stdexcept>

namespace testsupport {
namespace {

// Relative paths lie in the server's folder; the built-in ones would need the machine's root.
constexpr char kConfigurationHead[] = R"(
daemon off;
master_process off;
user root;
pid nginx.pid;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path temp;
    proxy_temp_path temp;
    fastcgi_temp_path temp;
    uwsgi_temp_path temp;
    scgi_temp_path temp;
    types { text/html html; text/plain txt; application/json json; }
    default_type application/octet-stream;
    sendfile on;
    server {
        root root;
)";

std::string MakeConfiguration(const NginxOptions& options) {
    std::string text = kConfigurationHead;
    text += "listen 127.0.0.1:" + std::to_string(options.port);
    if (!options.certificateFile.empty()) {
        text += " ssl http2; ssl_certificate " + options.certificateFile + "; ssl_certificate_key " +
                options.certificateFile;
    }
    // The semicolon ends whichever directive came last, and the two braces close the server and
    // http blocks that the head leaves open.
    return text + ";\n" + options.serverText + "\n}}\n";
}

}  // namespace

NginxServer::NginxServer(const NginxOptions& options)
    : m_url((options.certificateFile.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") +
            std::to_string(options.port)) {
    WriteFile(m_folder / "nginx.conf", MakeConfiguration(options));
    m_process.emplace(
        std::vector<std::string>{"nginx", "-p", m_folder.Path(), "-c", "nginx.conf", "-e", "stderr"},
        m_folder / "output");
    if (!WaitForPort(options.port)) {
        // m_process is already set here, so the throw also ends an nginx that still runs.
        throw std::runtime_error("nginx did not start: " + ReadFile(m_folder / "output"));
    }
}

}  // namespace testsupport
