#include "base/shares/NFSContextCache.h"

#include <algorithm>
#include <functional>

#include "base/http/DNSNameCache.h"
#include "base/platform/LastError.h"
#include "base/utils/ElapsedTime.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantofs {

using namespace zantobase;

CNFSContextCache& CNFSContextCache::GetInstance() {
    static CNFSContextCache instance;
    return instance;
}

CNFSContextCache::~CNFSContextCache() {
    DestroyAllContexts();
    m_library.Unload();
}

bool CNFSContextCache::Connect(const CURL& url, std::string& relativePath) {
    const CScopedLock lock = Lock();
    relativePath.clear();
    LookUpServer(url);
    std::string exportPath;
    if (!MatchExport(url, exportPath, relativePath)) {
        return false;
    }
    const std::string& host = url.GetHostName();
    if (IsCurrent(host, exportPath)) {
        return true;
    }

    const ContextOrigin origin = getContextForExport(host + exportPath);
    if (origin == ContextOrigin::None || (origin == ContextOrigin::New && !MountCurrent(host, exportPath))) {
        return false;
    }
    m_currentExport = exportPath;
    m_currentHost = host;
    return true;
}

int CNFSContextCache::tmpContext(const CURL& url, platform::FileStat* status) {
    const CScopedLock lock = Lock();
    if (LoadLibrary() == nullptr) {
        return -1;
    }
    LookUpServer(url);
    std::string exportPath;
    std::string relativePath;
    const auto context =
        MatchExport(url, exportPath, relativePath) ? CNFSContext::Create(m_library) : nullptr;
    if (!context) {
        return -1;
    }
    if (const int result = context->Mount(m_currentServer, exportPath); result != 0) {
        return result;
    }
    QMSLog::Log(kLogDebug, "NFS: Connected to server %s and export %s in tmpContext\n",
                url.GetHostName().c_str(), exportPath.c_str());
    return context->Stat(relativePath, *status);
}

bool CNFSContextCache::MatchExport(const CURL& url, std::string& exportPath, std::string& relativePath) {
    std::vector<std::string>& exports = m_exportLists[m_currentServer];
    if (MatchExport(exports, url.GetFileName(), exportPath, relativePath)) {
        return true;
    }
    // The server may have gained the export since it was last asked.
    exports = LoadExportList();
    if (MatchExport(exports, url.GetFileName(), exportPath, relativePath)) {
        return true;
    }
    platform::SetLastError(exports.empty() ? platform::kErrorBadNetPath : platform::kErrorBadNetName);
    return false;
}

bool CNFSContextCache::MatchExport(const std::vector<std::string>& exports, const std::string& fileName,
                                   std::string& exportPath, std::string& relativePath) {
    const std::string path = fileName.empty() || fileName.starts_with('/') ? fileName : '/' + fileName;
    for (const std::string& candidate : exports) {
        const std::string folder = candidate.ends_with('/') ? candidate : candidate + '/';
        if (candidate.empty() || (!path.empty() && (path + '/').starts_with(folder))) {
            exportPath = candidate;
            relativePath = "//" + StringUtils::Mid(path, folder.size());
            return true;
        }
    }
    return false;
}

std::vector<std::string> CNFSContextCache::LoadExportList() {
    if (LoadLibrary() == nullptr || m_currentServer.empty()) {
        return {};
    }
    std::vector<std::string> exports = CNFSContext::FetchExports(m_library, m_currentServer);
    std::sort(exports.begin(), exports.end(), std::greater());
    return exports;
}

const DllLibNfsInterface* CNFSContextCache::LoadLibrary() {
    if (!m_library.Load()) {
        QMSLog::Log(kLogWarning, "NFS: Error loading libnfs.");
        return nullptr;
    }
    return &m_library;
}

void CNFSContextCache::DestroyAllContexts() {
    ResetCurrent();
    m_contexts.clear();
    m_exportLists.clear();
}

void CNFSContextCache::LookUpServer(const CURL& url) {
    // A failed lookup leaves its output alone, which must not be the address of an earlier host.
    m_currentServer.clear();
    if (!url.GetHostName().empty()) {
        CDNSNameCache::Lookup(url.GetHostName(), m_currentServer);
    }
}

bool CNFSContextCache::IsCurrent(const std::string& host, const std::string& exportPath) const {
    return m_currentContext && !m_currentContext->IsBroken() && exportPath == m_currentExport &&
           StringUtils::EqualsNoCase(host, m_currentHost) && GetElapsedMillis() - m_lastFetch <= m_timeoutMs;
}

bool CNFSContextCache::MountCurrent(const std::string& host, const std::string& exportPath) {
    // This keeps the list of exports from growing older than the mounts.
    m_exportLists.erase(m_currentServer);
    if (m_currentContext->Mount(m_currentServer, exportPath) != 0) {
        m_contexts.erase(host + exportPath);
        ResetCurrent();
        return false;
    }
    QMSLog::Log(kLogDebug, "NFS: Connected to server %s and export %s\n", host.c_str(), exportPath.c_str());
    QMSLog::Log(kLogDebug, "NFS: chunks: r/w %i/%i\n",
                static_cast<int>(m_currentContext->Call(&DllLibNfs::nfs_get_readmax)),
                static_cast<int>(m_currentContext->Call(&DllLibNfs::nfs_get_writemax)));
    return true;
}

CNFSContextCache::ContextOrigin CNFSContextCache::getContextForExport(const std::string& key) {
    if (LoadLibrary() == nullptr) {
        return ContextOrigin::None;
    }
    ResetCurrent();
    m_currentContext = FindCachedContext(key);
    m_lastFetch = GetElapsedMillis();
    if (m_currentContext) {
        QMSLog::Log(kLogDebug, "NFS: Using cached context.");
        return ContextOrigin::Cached;
    }

    QMSLog::Log(kLogDebug, "NFS: Context for %s not open - get a new context.", key.c_str());
    m_currentContext = CNFSContext::Create(m_library);
    if (!m_currentContext) {
        QMSLog::Log(kLogWarning, "NFS: Error initcontext in getContextForExport.");
        return ContextOrigin::None;
    }
    m_contexts[key] = {m_currentContext, m_lastFetch};
    return ContextOrigin::New;
}

std::shared_ptr<CNFSContext> CNFSContextCache::FindCachedContext(const std::string& key) {
    const auto found = m_contexts.find(key);
    if (found == m_contexts.end()) {
        return nullptr;
    }
    NFSContextEntry& entry = found->second;
    const uint32_t now = GetElapsedMillis();
    const bool timedOut = now - entry.lastUsed >= m_timeoutMs;
    if (timedOut) {
        QMSLog::Log(kLogDebug, "NFS: Old context timed out - destroying it");
    }
    if (timedOut || entry.context->IsBroken()) {
        m_contexts.erase(found);
        return nullptr;
    }
    QMSLog::Log(kLogDebug, "NFS: Refreshing context for %s, old: %u, new: %u", key.c_str(), entry.lastUsed,
                now);
    entry.lastUsed = now;
    return entry.context;
}

void CNFSContextCache::ResetCurrent() {
    m_currentExport.clear();
    m_currentHost.clear();
    m_currentContext.reset();
}

}  // namespace zantofs
