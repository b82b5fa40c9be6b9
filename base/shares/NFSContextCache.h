#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/shares/NFSContext.h"
#include "base/utils/LockSection.h"
#include "base/utils/Url.h"

namespace zantofs {

/// The process's NFS connections: one mounted context for each host and export, given up after four minutes.
/// Open files share their context with the cache, so it lasts until its last user is done.
///
/// One recursive lock guards the cache and every call of libnfs. Callers hold it across an operation and
/// their use of what it gives. The log may be written while it is held.
class CNFSContextCache {
public:
    static constexpr uint32_t kContextTimeoutMs = 240000;

    static CNFSContextCache& GetInstance();

    CNFSContextCache() = default;
    CNFSContextCache(const CNFSContextCache&) = delete;
    CNFSContextCache& operator=(const CNFSContextCache&) = delete;
    ~CNFSContextCache();

    [[nodiscard]] zantobase::CScopedLock Lock() { return zantobase::CScopedLock(m_lock); }

    /// Makes the mounted export of `url` the current context, and gives the path inside it.
    bool Connect(const zantobase::CURL& url, std::string& relativePath);

    /// Describes `url` through a mount of its own, leaving the current context as it is. 0 on success.
    int tmpContext(const zantobase::CURL& url, platform::FileStat* status);

    /// Splits the path of `url`, which lies on the current server, into an export and "//" with the rest.
    bool MatchExport(const zantobase::CURL& url, std::string& exportPath, std::string& relativePath);

    /// The same for a given file name and list. The first export that is a run of whole names at its start
    /// wins.
    static bool MatchExport(const std::vector<std::string>& exports, const std::string& fileName,
                            std::string& exportPath, std::string& relativePath);

    /// Asks the current server for its exports. A longer one comes before those it lies in. None on failure.
    std::vector<std::string> LoadExportList();

    /// libnfs, loaded now if need be. Null, with a warning in the log, when that fails.
    const DllLibNfsInterface* LoadLibrary();

    /// Forgets every context.
    void DestroyAllContexts();

    /// Valid after a successful Connect().
    const std::shared_ptr<CNFSContext>& GetContext() const { return m_currentContext; }
    const std::string& GetExport() const { return m_currentExport; }
    /// The dotted address of the latest URL's host; empty when it has none.
    const std::string& GetServer() const { return m_currentServer; }

    /// For tests.
    void SetContextTimeout(uint32_t milliseconds) { m_timeoutMs = milliseconds; }

private:
    enum class ContextOrigin { None = 0, New = 1, Cached = 2 };

    struct NFSContextEntry {
        std::shared_ptr<CNFSContext> context;
        uint32_t lastUsed = 0;
    };

    void LookUpServer(const zantobase::CURL& url);
    bool IsCurrent(const std::string& host, const std::string& exportPath) const;
    bool MountCurrent(const std::string& host, const std::string& exportPath);
    ContextOrigin getContextForExport(const std::string& key);
    std::shared_ptr<CNFSContext> FindCachedContext(const std::string& key);
    void ResetCurrent();

    zantobase::CLockSection m_lock;
    DllLibNfs m_library;
    std::shared_ptr<CNFSContext> m_currentContext;
    std::string m_currentExport;
    std::string m_currentHost;
    std::string m_currentServer;
    std::map<std::string, NFSContextEntry> m_contexts;              ///< by host name and export
    std::map<std::string, std::vector<std::string>> m_exportLists;  ///< by server
    uint32_t m_lastFetch = 0;
    uint32_t m_timeoutMs = kContextTimeoutMs;
};

}  // namespace zantofs
