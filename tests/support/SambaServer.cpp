/*
 * Runs smbd from a temporary folder that holds its configuration, state, login database and
 * shares. The constructor must write the configuration before it adds logins, since pdbedit reads
 * it, and both must be there before the server starts. Killing and starting again touches only the
 * process, so files and logins survive.
 */
#include "tests/support/SambaServer.h"

#include <sys/mount.h>

#include <filesystem>
#include <stdexcept>

#include "base/utils/StringUtils.h"

namespace testsupport {
namespace {

// Has to agree with `smb ports` in the configuration below.
constexpr int kPort = 445;

// Logins are mapped to accounts that every machine has, so that none needs to be added.
constexpr const char* kConfiguration = R"([global]
server role = standalone server
smb ports = 445
disable netbios = yes
load printers = no
private dir = @/state
lock directory = @/state
state directory = @/state
cache directory = @/state
pid directory = @/state
ncalrpc dir = @/state/rpc
log file = @/state/log
username map = @/users
map to guest = bad user
guest account = root
read only = no
[public]
path = @/public
guest ok = yes
[private]
path = @/private
force user = root
[closed]
path = @/private
valid users = nobody
[hidden$]
path = @/private
[printer]
path = @/public
printable = yes
)";

}  // namespace

SambaServer::SambaServer() {
    // Samba's RPC daemons log here whatever the configuration says. Only the sandbox sees the mount.
    mount("tmpfs", "/var/log/samba", "tmpfs", 0, nullptr);
    for (const char* name : {"state", "public", "private"}) {
        std::filesystem::create_directory(m_folder / name);
    }
    std::string configuration = kConfiguration;
    // Replaces each "@" by the folder's path, so the template cannot use that character for
    // anything else.
    zantobase::StringUtils::Replace(configuration, "@", m_folder.Path());
    WriteFile(m_folder / "smb.conf", configuration);
    // The account stands on the left and the name that a client sends on the right: "viewer"
    // becomes root.
    WriteFile(m_folder / "users",
              zantobase::StringUtils::Format("root = %s\ndaemon = %s\n", kUser, kUserWithoutPassword));
    AddLogin("root", kPassword);
    AddLogin("daemon", "");
    Start();
}

std::string SambaServer::LoginUrl() {
    return zantobase::StringUtils::Format("smb://%s:%s@127.0.0.1/private/", kUser, kPassword);
}

void SambaServer::Start() {
    m_server.emplace(std::vector<std::string>{"smbd", "-F", "--no-process-group", "-s", m_folder / "smb.conf",
                                              "-l", m_folder / "state"},
                     m_folder / "state/log");
    if (!WaitForPort(kPort)) {
        throw std::runtime_error("smbd did not start: " + ReadFile(m_folder / "state/log"));
    }
}

void SambaServer::Freeze() {
    // The negative id addresses the whole process group, which reaches the children that smbd
    // forks for its connections.
    kill(-m_server->Id(), SIGSTOP);
}

void SambaServer::AddLogin(const std::string& account, const std::string& password) const {
    // The values arrive as $1 to $3, so the shell does not interpret what is in them. pdbedit
    // reads the password twice from its input, hence the two "$1".
    const CommandResult result =
        RunCommand({"sh", "-c", R"(printf '%s\n' "$1" "$1" | pdbedit -s "$2" -a -t -u "$3")", "sh", password,
                    m_folder / "smb.conf", account});
    if (result.exitCode != 0) {
        throw std::runtime_error("pdbedit failed: " + result.output);
    }
}

}  // namespace testsupport
