#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/platform/linux/SmbSession.h"

/// The process's table of SMB connections. A resource is "host" or "host/share", in any ASCII case.
/// Every function that uses the table needs an SmbGuard.
namespace platform::SmbConnections {

bool IsSameResource(const std::string& first, const std::string& second);

/// Gives 0 once `resource` is connected under `login`, or an error code.
int Connect(const std::string& resource, const SmbLogin& login);

/// False when there is no such connection.
bool Disconnect(const std::string& resource);

/// The resources that Connect() has connected.
std::vector<std::string> List();

/// The session that serves `resource`, connected now if need be. Null, with the last error set, on failure.
std::shared_ptr<SmbSession> GetSession(const std::string& resource);

/// Runs `operation` on the session of `resource`; its result converts to false on failure. A connection that
/// broke while it was idle shows only now, so then the operation gets a second try on a new one.
template <typename Operation>
auto Run(const std::string& resource, Operation operation) {
    std::invoke_result_t<Operation, SmbSession&> result{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::shared_ptr<SmbSession> session = GetSession(resource);
        if (!session) {
            break;
        }
        result = operation(*session);
        if (result || !session->IsLost() || GetLastError() == kErrorTimeout) {
            break;
        }
    }
    return result;
}

}  // namespace platform::SmbConnections
