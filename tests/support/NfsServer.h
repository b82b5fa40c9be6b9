#pragma once

#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace testsupport {

/// A real NFS-Ganesha, and the port mapper that leads to it, in the sandbox. It opens files by handle, so a
/// test begins with REQUIRE_ROOT(NfsServer::kNeedsRoot). Throws, with its log, when it does not come up or
/// does not serve an export.
///
/// It exports the folders "media" and "media2", under their local paths.
class NfsServer {
public:
    static constexpr const char* kNeedsRoot = "an NFS server, which opens files by handle";

    NfsServer();

    /// The local path of something like "media/film.mkv", and its URL.
    std::string Path(const std::string& relative) const { return m_folder / relative; }
    std::string Url(const std::string& relative) const { return "nfs://127.0.0.1" + Path(relative); }

    /// Ends the server without a word to its clients; Start() brings it back with the same content.
    void Kill() { m_server.reset(); }
    void Start();
    /// Keeps the connections open and answers nothing, until Kill().
    void Freeze();

private:
    TempFolder m_folder;
    Process m_portMapper;
    std::optional<Process> m_server;
};

}  // namespace testsupport
