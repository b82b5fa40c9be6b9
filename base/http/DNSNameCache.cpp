#include "base/http/DNSNameCache.h"

#include <map>

#include "base/platform/Sockets.h"
#include "base/utils/LockSection.h"
#include "base/utils/Log.h"

namespace zantobase {
namespace {

CLockSection g_lock;
std::map<std::string, std::string> g_addresses;

}  // namespace

bool CDNSNameCache::Lookup(const std::string& host, std::string& ip) {
    if (const auto literal = platform::NormalizeIPv4(host)) {
        ip = *literal;
        return true;
    }
    if (GetCached(host, ip)) {
        return true;
    }
    const auto resolved = platform::ResolveIPv4(host);
    if (!resolved) {
        QMSLog::Log(kLogWarning, "Unable to lookup host: '%s'", host.c_str());
        return false;
    }
    ip = *resolved;
    Add(host, ip);
    return true;
}

bool CDNSNameCache::GetCached(const std::string& host, std::string& ip) {
    CScopedLock lock(g_lock);
    const auto found = g_addresses.find(host);
    if (found == g_addresses.end()) {
        return false;
    }
    ip = found->second;
    return true;
}

void CDNSNameCache::Add(const std::string& host, const std::string& ip) {
    CScopedLock lock(g_lock);
    g_addresses.emplace(host, ip);
}

}  // namespace zantobase
