#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/platform/Files.h"
#include "base/shares/DllLibNfs.h"

namespace zantofs {

/// Owns one libnfs context, that is one connection, on which no call waits for ever. Whoever uses or drops it
/// holds the lock of CNFSContextCache. An `int` result is libnfs's: a negative `errno` value on failure.
class CNFSContext {
public:
    /// Null when libnfs makes none.
    static std::shared_ptr<CNFSContext> Create(const DllLibNfsInterface& library);

    /// The exports of the server at a dotted address, in its own order; none on failure.
    static std::vector<std::string> FetchExports(const DllLibNfsInterface& library,
                                                 const std::string& server);

    explicit CNFSContext(const DllLibNfsInterface& library);

    /// Calls a function of libnfs on this context. A negative `int` result also sets the last error.
    template <typename Entry, typename... Arguments>
    auto Call(Entry DllLibNfsInterface::*entry, Arguments... arguments) {
        const auto call = [&] { return (m_library.*entry)(m_context.get(), arguments...); };
        if constexpr (std::is_same_v<decltype(call()), int>) {
            return Review(call());
        } else {
            return call();
        }
    }

    /// Logs a failure.
    int Mount(const std::string& server, const std::string& exportPath);

    /// Describes a file or folder; of a link, its target.
    int Stat(const std::string& path, platform::FileStat& status);
    bool IsLink(const std::string& path);

    /// libnfs's text for the last failure; valid until the next call.
    const char* GetError();

    /// Logs that text as the failure of `operation`, and gives false.
    bool LogFailure(const char* operation);

    /// Whether a call has found the connection, or the mount, gone.
    bool IsBroken() const { return m_broken; }

private:
    int Review(int result);

    const DllLibNfsInterface& m_library;
    const std::unique_ptr<nfs_context, void (*)(nfs_context*)> m_context;
    bool m_broken = false;
};

}  // namespace zantofs
