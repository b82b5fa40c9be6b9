#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/platform/LastError.h"
#include "base/utils/Log.h"
#include "base/utils/Url.h"

namespace zantofs {

/// The body of both factories: a map from protocol to the function that makes its `Interface`.
template <typename Interface, typename Local, typename Special>
class CProtocolTable {
public:
    using Creator = std::unique_ptr<Interface> (*)();

    /// Made on first use, since protocols are entered while the library loads.
    static CProtocolTable& GetInstance() {
        static CProtocolTable table;
        return table;
    }

    void Register(const std::string& protocol, Creator creator) {
        const std::lock_guard lock(m_mutex);
        m_creators[protocol] = creator;
    }

    /// Null, with the last error set and a warning in the name of `caller`, when nothing serves the protocol.
    static std::unique_ptr<Interface> Create(const zantobase::CURL& url, const char* caller) {
        const std::string& protocol = url.GetProtocol();
        if (protocol.empty() || protocol == "file") {
            return std::make_unique<Local>();
        }
        if (protocol == "special") {
            return std::make_unique<Special>();
        }
        const Creator creator = GetInstance().Find(protocol);
        auto created = creator != nullptr ? creator() : nullptr;
        if (!created) {
            zantobase::QMSLog::Log(zantobase::kLogWarning, "%s - Unsupported protocol(%s) in %s", caller,
                                   protocol.c_str(), url.GetRedacted().c_str());
            platform::SetLastError(platform::kErrorNotSupported);
        }
        return created;
    }

private:
    Creator Find(const std::string& protocol) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_creators.find(protocol);
        return found != m_creators.end() ? found->second : nullptr;
    }

    std::mutex m_mutex;
    std::map<std::string, Creator> m_creators;
};

}  // namespace zantofs
