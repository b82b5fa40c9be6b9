#include "base/shares/NetworkSources.h"

#include "base/filesystem/File.h"
#include "base/filesystem/TinyXmlWrapper.h"
#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantofs {

using namespace zantobase;

namespace {

ShareType TypeNamed(std::string_view name) {
    return name == "smb" ? ShareType::Smb : name == "nfs" ? ShareType::Nfs : ShareType::Other;
}

/// `visible` carries over from the element before to one whose name does not say.
std::vector<NetworkSourceEntry> ReadEntries(const TiXmlElement& group, bool& visible) {
    std::vector<NetworkSourceEntry> entries;
    for (const TiXmlElement* share = group.FirstChildElement(); share; share = share->NextSiblingElement()) {
        const std::string_view name = share->Value();
        visible = name == "path" || (visible && name != "unvisiblepath");
        if (const char* text = share->GetText()) {
            const CURL url(text);
            entries.push_back({text, CNetworkSources::GetHostKey(url), url.GetUserName(), url.GetPassword(),
                               url.GetDomain(), visible});
        }
    }
    return entries;
}

}  // namespace

CNetworkSources& CNetworkSources::GetInstance() {
    static CNetworkSources instance;
    return instance;
}

std::string CNetworkSources::GetHostKey(const CURL& url) {
    return url.GetProtocol() + "://" + url.GetHostName();
}

bool CNetworkSources::GetCredentials(ShareType type, const CURL& url, CURL& result) {
    const std::lock_guard lock(m_lock);
    m_loaded = m_loaded || Load();
    const auto entries = m_sources.find(type);
    if (entries == m_sources.end()) {
        return false;
    }
    const std::string hostKey = GetHostKey(url);
    for (const NetworkSourceEntry& entry : entries->second) {
        if (entry.hostKey == hostKey) {
            result.SetDomain(entry.domain);
            result.SetUserName(entry.user);
            result.SetPassword(entry.password);
            return true;
        }
    }
    return false;
}

bool CNetworkSources::Init() {
    m_path = UrlUtils::AddFileToFolder(SpecialPath::Resolve("special://profile"), "networksources.xml");
    m_loaded = Load();
    return !m_path.empty();
}

bool CNetworkSources::Load() {
    // No test for a folder here: with the profile on a share, that would ask this object for the login.
    CTinyXmlWrapper document;
    if (!CFile::Exists(m_path) || !document.LoadFile(m_path)) {
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement();
    return root != nullptr && StringUtils::EqualsNoCase(root->Value(), "networksources") && LoadXML(*root);
}

bool CNetworkSources::LoadXML(const TiXmlElement& root) {
    try {
        bool visible = false;
        for (const TiXmlElement* group = root.FirstChildElement(); group;
             group = group->NextSiblingElement()) {
            m_sources.emplace(TypeNamed(group->Value()), ReadEntries(*group, visible));
        }
        return true;
    } catch (...) {
        QMSLog::Log(kLogWarning, "%s: exception. ", "CNetworkSources::LoadXML");
        return false;
    }
}

}  // namespace zantofs
