#include "base/platform/linux/SmbConnections.h"

#include <map>
#include <optional>

namespace platform::SmbConnections {
namespace {

struct Connection {
    std::optional<SmbLogin> login;  // None when a file call made the connection.
    std::shared_ptr<SmbSession> session;
};

// As early as the log's own state, which is destroyed after every other static object.
[[gnu::init_priority(101)]] std::map<std::string, Connection> g_connections;

std::string KeyOf(std::string resource) {
    for (char& c : resource) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return resource;
}

std::string HostOf(const std::string& resource) {
    return resource.substr(0, resource.find('/'));
}

/// A machine that has accepted a login for one share is asked for its others under the same.
SmbLogin LoginOfHost(const std::string& host) {
    for (const auto& [key, connection] : g_connections) {
        if (connection.login && HostOf(key) == host) {
            return *connection.login;
        }
    }
    return {};
}

std::shared_ptr<SmbSession> OpenSession(const std::string& resource, const SmbLogin& login) {
    std::shared_ptr<SmbSession> session = SmbSession::Create(login);
    if (const int error = session ? session->Reach(resource) : kErrorSuccess) {
        SetLastError(error);
        return nullptr;
    }
    return session;
}

/// libsmbclient reports a refused login like a refused share. Whoever may log in may reach the machine
/// itself.
int ExplainRefusal(const std::string& resource, const SmbLogin& login) {
    const std::string host = HostOf(resource);
    if (resource != host && OpenSession(host, login)) {
        return kErrorAccessDenied;
    }
    return login.password.empty() ? kErrorLogonFailure : kErrorInvalidPassword;
}

}  // namespace

bool IsSameResource(const std::string& first, const std::string& second) {
    return KeyOf(first) == KeyOf(second);
}

int Connect(const std::string& resource, const SmbLogin& login) {
    const auto known = g_connections.find(KeyOf(resource));
    if (known != g_connections.end() && known->second.login == login && known->second.session &&
        !known->second.session->IsLost()) {
        return kErrorSuccess;
    }
    std::shared_ptr<SmbSession> session = OpenSession(resource, login);
    if (!session) {
        return GetLastError() == kErrorAccessDenied ? ExplainRefusal(resource, login) : GetLastError();
    }
    g_connections[KeyOf(resource)] = {login, std::move(session)};
    return kErrorSuccess;
}

bool Disconnect(const std::string& resource) {
    return g_connections.erase(KeyOf(resource)) != 0;
}

std::vector<std::string> List() {
    std::vector<std::string> resources;
    for (const auto& [key, connection] : g_connections) {
        if (connection.login) {
            resources.push_back(key);
        }
    }
    return resources;
}

std::shared_ptr<SmbSession> GetSession(const std::string& resource) {
    const std::string key = KeyOf(resource);
    Connection& connection = g_connections[key];
    if (!connection.session || connection.session->IsLost()) {
        connection.session = OpenSession(resource, connection.login.value_or(LoginOfHost(HostOf(key))));
    }
    if (!connection.session && !connection.login) {
        g_connections.erase(key);
        return nullptr;
    }
    return connection.session;
}

}  // namespace platform::SmbConnections
