#pragma once

#include <string>

namespace zantobase {

/// The process-wide cache from host name to dotted IPv4 address. Entries never expire.
/// Any thread may call.
class CDNSNameCache {
public:
    /// Gives the address of `host`, a name or an address in any notation ("127.1").
    /// False, with a warning in the log and `ip` untouched, for an unknown name; that is not cached.
    static bool Lookup(const std::string& host, std::string& ip);

    /// Like Lookup(), but silent, and asks no resolver. Names are compared exactly.
    static bool GetCached(const std::string& host, std::string& ip);

    /// Remembers an address; the first one given for a host stays.
    static void Add(const std::string& host, const std::string& ip);
};

}  // namespace zantobase
