#pragma once

#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace testsupport {

struct NginxOptions {
    int port = 8080;
    std::string serverText = {};       ///< Further directives of the server block, such as locations.
    std::string certificateFile = {};  ///< From TestCertificates; makes the server speak HTTPS.
};

/// The distribution's nginx, as one process on loopback, from construction to the end of the scope.
class NginxServer {
public:
    /// Returns once the port is open. Throws, with nginx's own words, when it does not start.
    explicit NginxServer(const NginxOptions& options = {});

    /// The local file that is served as `path`, which begins with "/".
    std::string File(const std::string& path) const { return m_folder / ("root" + path); }
    std::string Url(const std::string& path = "") const { return m_url + path; }

private:
    TempFolder m_folder;
    std::string m_url;
    std::optional<Process> m_process;
};

}  // namespace testsupport
