#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/utils/Url.h"

class TiXmlElement;

namespace zantofs {

enum class ShareType { Other = 0, Smb = 1, Nfs = 2 };

/// One configured share.
struct NetworkSourceEntry {
    std::string url;  ///< as written in the file
    std::string hostKey;
    std::string user;
    std::string password;
    std::string domain;
    bool visible = false;
};

/// The shares that the user has written, with their logins, into "special://profile/networksources.xml":
///
///     <networksources><smb><path>smb://domain;user:password@nas/films</path></smb></networksources>
///
/// The file is looked for until it has been read once; later changes are not seen. Any thread may call.
class CNetworkSources {
public:
    static CNetworkSources& GetInstance();

    CNetworkSources() { Init(); }

    /// Gives `result` the domain, user name and password of the first entry of `type` for the host of `url`,
    /// whose letter case counts. False, with `result` untouched, when there is none.
    bool GetCredentials(ShareType type, const zantobase::CURL& url, zantobase::CURL& result);

    /// "protocol://host".
    static std::string GetHostKey(const zantobase::CURL& url);

private:
    bool Init();
    bool Load();
    bool LoadXML(const TiXmlElement& root);

    std::string m_path;
    std::map<ShareType, std::vector<NetworkSourceEntry>> m_sources;
    bool m_loaded = false;
    std::mutex m_lock;
};

}  // namespace zantofs
