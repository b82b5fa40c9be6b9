#pragma once

#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace testsupport {

/// A real Samba on port 445 of the sandbox, with its own user database. It switches between user ids, so a
/// test begins with REQUIRE_ROOT(SambaServer::kNeedsRoot). Throws when it does not come up.
///
/// The share "public" lets guests read and write, "private" needs a login, "closed" turns everyone away,
/// "hidden$" is not advertised, and "printer" is one.
class SambaServer {
public:
    static constexpr const char* kNeedsRoot = "a Samba server, which switches between user ids";
    static constexpr const char* kUser = "viewer";
    static constexpr const char* kPassword = "opensesame";
    /// A second login, whose password is empty.
    static constexpr const char* kUserWithoutPassword = "kid";

    SambaServer();

    /// The two shares as URLs that end in "/"; that of the private one holds the login.
    static std::string GuestUrl() { return "smb://127.0.0.1/public/"; }
    static std::string LoginUrl();

    /// The local folders behind them, ending in "/".
    std::string GuestFolder() const { return m_folder / "public/"; }
    std::string LoginFolder() const { return m_folder / "private/"; }

    /// Ends the server without a word to its clients; Start() brings it back with the same content.
    void Kill() { m_server.reset(); }
    void Start();
    /// Keeps the connections open and answers nothing, until Kill().
    void Freeze();

private:
    void AddLogin(const std::string& account, const std::string& password) const;

    TempFolder m_folder;
    std::optional<Process> m_server;
};

}  // namespace testsupport
