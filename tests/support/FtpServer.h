#pragma once

#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace testsupport {

/// The distribution's vsftpd on loopback, open to anonymous readers until the end of the scope.
class FtpServer {
public:
    /// With a `certificateFile` from TestCertificates, the server insists on TLS.
    /// Returns once the port is open. Throws, with vsftpd's own words, when it does not start.
    explicit FtpServer(const std::string& certificateFile = "");

    /// The local file that is served as `path`, which begins with "/".
    std::string File(const std::string& path) const { return m_folder / ("root" + path); }
    static std::string Url(const std::string& path = "");

    /// The commands and answers so far.
    std::string Log() const { return ReadFile(m_folder / "log"); }

private:
    TempFolder m_folder;
    std::optional<Process> m_process;
};

}  // namespace testsupport
