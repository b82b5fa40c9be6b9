#include "tests/support/NfsServer.h"

#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "base/utils/StringUtils.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {
namespace {

constexpr int kPortMapperPort = 111;

// Nothing is cached, since the tests also change the folders behind the server's back.
constexpr const char* kConfiguration = R"(
NFS_CORE_PARAM { Protocols = 3; Enable_NLM = false; Enable_RQUOTA = false; Bind_addr = 0.0.0.0; }
NFSv4 { Graceless = true; RecoveryRoot = "@"; }
NFS_KRB5 { Active_krb5 = false; }
MDCACHE { Dir_Chunk = 0; }
EXPORT_DEFAULTS { Protocols = 3; Access_Type = RW; Squash = None; Attr_Expiration_Time = 0; }
EXPORT { Export_Id = 1; Path = "@/media"; FSAL { Name = VFS; } }
EXPORT { Export_Id = 2; Path = "@/media2"; FSAL { Name = VFS; } }
)";

// In the sandbox the server logs critical lines of its own (it finds no D-Bus and no keytab), but only after
// it has loaded the exports: the first one says why an export is missing.
std::string FirstCriticalMessage(const std::string& log) {
    constexpr std::string_view kLevel = " :CRIT :";
    const std::size_t level = log.find(kLevel);
    if (level == std::string::npos) {
        return "its log names no cause";
    }
    const std::size_t start = level + kLevel.size();
    return log.substr(start, log.find('\n', start) - start);
}

}  // namespace

NfsServer::NfsServer() : m_portMapper({"rpcbind", "-f"}, m_folder / "rpcbind.log") {
    std::filesystem::create_directory(Path("media"));
    std::filesystem::create_directory(Path("media2"));
    std::string configuration = kConfiguration;
    zantobase::StringUtils::Replace(configuration, "@", m_folder.Path());
    WriteFile(Path("ganesha.conf"), configuration);
    if (!WaitForPort(kPortMapperPort)) {
        throw std::runtime_error("rpcbind did not start: " + ReadFile(Path("rpcbind.log")));
    }
    Start();
}

void NfsServer::Start() {
    const std::string log = Path("ganesha.log");
    WriteFile(log);
    m_server.emplace(std::vector<std::string>{"ganesha.nfsd", "-F", "-f", Path("ganesha.conf"), "-L", log,
                                              "-p", Path("ganesha.pid")},
                     log);
    if (!WaitUntil([&] { return ReadFile(log).find("NFS SERVER INITIALIZED") != std::string::npos; })) {
        throw std::runtime_error("ganesha.nfsd did not start: " + ReadFile(log));
    }
    // It comes up even where it could load no export, as without /etc/mtab, and says why only in its log. A
    // test may have moved a folder away, and then its export is missing by design.
    const std::vector<std::string> listing{"showmount", "--exports", "127.0.0.1"};
    CommandResult exports{};
    const bool answered = WaitUntil([&] { return (exports = RunCommand(listing)).exitCode == 0; });
    for (const char* name : {"media", "media2"}) {
        const bool served = answered && exports.output.find("\n" + Path(name) + " ") != std::string::npos;
        if (!served && std::filesystem::exists(Path(name))) {
            const std::string why =
                answered ? FirstCriticalMessage(ReadFile(log)) : "showmount had no answer";
            throw std::runtime_error("ganesha.nfsd does not serve " + Path(name) + ": " + why + "\n" +
                                     ReadFile(log) + "showmount: " + exports.output);
        }
    }
}

void NfsServer::Freeze() {
    kill(m_server->Id(), SIGSTOP);
    // Until then, its other threads go on answering.
    waitpid(m_server->Id(), nullptr, WUNTRACED);
}

}  // namespace testsupport
