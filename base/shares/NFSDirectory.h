#pragma once

#include <string>

#include "base/filesystem/IDirectory.h"
#include "base/shares/NFSContextCache.h"

namespace zantofs {

/// What a listing gives besides 0 and the negative results of libnfs.
enum NfsResult : int { kNfsNoLibrary = 1, kNfsNotConnected = 2 };

/// The NFS servers of the local network ("nfs://"), the exports of one ("nfs://host/") and the folders of an
/// export.
class CNFSDirectory : public IDirectory {
public:
    /// A link is listed under its own name with the URL and the facts of its target, and is left out when
    /// that cannot be reached. So are the housekeeping folders of file systems.
    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override;
    /// Creates one level. True as well when the name is taken.
    bool Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    /// True as well when there is no such folder.
    bool Remove(const std::string& path) override;

private:
    int ListServers(zantobase::CFileItemArray& items);
    void ListExports(std::string hostUrl, zantobase::CFileItemArray& items);
    int ListFolder(const std::string& folderUrl, const std::string& folder, zantobase::CFileItemArray& items);
    bool ResolveLink(const std::string& folder, const std::string& name, platform::FileStat& status,
                     std::string& targetUrl);
    bool ConnectWithoutSlash(std::string url, std::string& folder);

    CNFSContextCache& m_cache = CNFSContextCache::GetInstance();
};

}  // namespace zantofs
