#include "base/shares/NFSDirectory.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantofs {

using namespace zantobase;
using Nfs = DllLibNfsInterface;

namespace {

constexpr int kNfsPort = 2049;
constexpr int kLongestLink = 260;

// The type numbers of NFS version 3.
constexpr uint32_t kTypeFolder = 2;
constexpr uint32_t kTypeLink = 5;

constexpr std::string_view kUnlistedNames[] = {".",        "..",           "lost+found",
                                               "RECYCLER", "$RECYCLE.BIN", "System Volume Information"};

bool IsListed(std::string_view name) {
    // A URL takes a backslash for a separator, so the path of such an entry would name something else.
    return name.find('\\') == std::string_view::npos &&
           std::none_of(std::begin(kUnlistedNames), std::end(kUnlistedNames),
                        [&](std::string_view unlisted) { return StringUtils::EqualsNoCase(name, unlisted); });
}

platform::FileStat StatusOf(const nfsdirent& entry) {
    return {.mode = entry.type == kTypeFolder ? platform::kModeDirectory : platform::kModeRegular,
            .size = static_cast<int64_t>(entry.size),
            .modifyTime = entry.mtime.tv_sec,
            .changeTime = entry.ctime.tv_sec};
}

CFileItemPtr MakeFolderItem(const std::string& label, std::string path, SourceType sourceType) {
    auto item = std::make_shared<CFileItem>(label);
    item->m_path = std::move(path);
    item->m_kind = ItemKind::Folder;
    item->m_sourceType = sourceType;
    return item;
}

CFileItemPtr MakeEntryItem(const std::string& name, std::string path, const platform::FileStat& status) {
    auto item = std::make_shared<CFileItem>(name);
    item->m_path = std::move(path);
    item->m_modified =
        CDateTime::FromUnixTime(status.modifyTime != 0 ? status.modifyTime : status.changeTime);
    item->m_size = status.size;
    item->m_sourceType = SourceType::Network;
    if (status.IsDirectory()) {
        item->m_kind = ItemKind::Folder;
        UrlUtils::AddSlashAtEnd(item->m_path);
    }
    if (name.starts_with('.')) {
        item->PropertyRef(kHiddenProperty) = true;
    }
    return item;
}

CURL UrlOnServer(const std::string& server, const std::filesystem::path& absolutePath) {
    CURL url;
    url.SetProtocol("nfs");
    url.SetHostName(server);
    url.SetPort(kNfsPort);
    url.SetFileName(absolutePath.lexically_normal().relative_path().generic_string());
    return url;
}

}  // namespace

int CNFSDirectory::GetDirectory(const std::string& path, CFileItemArray& items) {
    const CScopedLock lock = m_cache.Lock();
    std::string folderUrl = path;
    UrlUtils::AddSlashAtEnd(folderUrl);
    const CURL url(folderUrl);
    if (std::string folder; m_cache.Connect(url, folder)) {
        return ListFolder(folderUrl, folder, items);
    }
    if (!url.GetShareName().empty()) {
        return kNfsNotConnected;
    }
    if (url.GetHostName().empty()) {
        return ListServers(items);
    }
    ListExports(folderUrl, items);
    return 0;
}

int CNFSDirectory::ListServers(CFileItemArray& items) {
    const Nfs* library = m_cache.LoadLibrary();
    if (library == nullptr) {
        return kNfsNoLibrary;
    }
    const std::unique_ptr<nfs_server_list, void (*)(nfs_server_list*)> servers(
        library->nfs_find_local_servers(), library->free_nfs_srvr_list);
    if (!servers) {
        QMSLog::Log(kLogNotice, "no nfs servers.");
    }
    for (const nfs_server_list* server = servers.get(); server != nullptr; server = server->next) {
        const std::string path = StringUtils::Format("nfs://%s/", server->addr);
        items.Add(MakeFolderItem(server->addr, path, SourceType::Unknown));
        QMSLog::Log(kLogNotice, "find a nfs server path: %s", path.c_str());
    }
    return 0;
}

void CNFSDirectory::ListExports(std::string hostUrl, CFileItemArray& items) {
    const std::vector<std::string> exports = m_cache.LoadExportList();
    if (exports.empty()) {
        QMSLog::Log(kLogWarning, "exportlist is empty.");
    }
    UrlUtils::RemoveSlashAtEnd(hostUrl);
    for (const std::string& exportPath : exports) {
        items.Add(MakeFolderItem(exportPath, hostUrl + exportPath + '/', SourceType::Network));
    }
}

int CNFSDirectory::ListFolder(const std::string& folderUrl, const std::string& folder,
                              CFileItemArray& items) {
    const std::shared_ptr<CNFSContext> context = m_cache.GetContext();
    nfsdir* opened = nullptr;
    if (const int result = context->Call(&Nfs::nfs_opendir, folder.c_str(), &opened); result != 0) {
        QMSLog::LogErrorRecord("CNFSDirectory", "nfs_opendir failed",
                               {{"errmsg", context->GetError()}, {"path", CURL::GetRedacted(folderUrl)}});
        return result;
    }
    const auto close = [&](nfsdir* listing) { context->Call(&Nfs::nfs_closedir, listing); };
    const std::unique_ptr<nfsdir, decltype(close)> listing(opened, close);

    while (const nfsdirent* entry = context->Call(&Nfs::nfs_readdir, listing.get())) {
        const bool isLink = entry->type == kTypeLink;
        platform::FileStat status = StatusOf(*entry);
        std::string path = folderUrl + entry->name;
        if (IsListed(entry->name) && (!isLink || ResolveLink(folder, entry->name, status, path))) {
            CFileItemPtr item = MakeEntryItem(entry->name, std::move(path), status);
            item->m_attributes = isLink ? platform::kAttributeLink : 0;
            items.Add(std::move(item));
        }
    }
    return 0;
}

bool CNFSDirectory::ResolveLink(const std::string& folder, const std::string& name,
                                platform::FileStat& status, std::string& targetUrl) {
    CNFSContext& context = *m_cache.GetContext();
    const std::string link = folder + '/' + name;
    // libnfs does not count the NUL that it writes.
    char target[kLongestLink + 1] = {};
    if (context.Call(&Nfs::nfs_readlink, link.c_str(), target, kLongestLink) != 0) {
        QMSLog::Log(kLogWarning, "Failed to readlink(%s) %s\n", link.c_str(), context.GetError());
        return false;
    }

    // An absolute target may lie in another export.
    const bool isAbsolute = target[0] == '/';
    const std::string path = isAbsolute ? target : folder + '/' + target;
    const CURL url = UrlOnServer(m_cache.GetServer(), isAbsolute ? path : m_cache.GetExport() + path);
    if ((isAbsolute ? m_cache.tmpContext(url, &status) : context.Stat(path, status)) != 0) {
        QMSLog::Log(kLogWarning, "NFS: Failed to stat(%s) on link resolve %s\n", path.c_str(),
                    context.GetError());
        return false;
    }
    targetUrl = url.Get();
    return true;
}

bool CNFSDirectory::ConnectWithoutSlash(std::string url, std::string& folder) {
    UrlUtils::RemoveSlashAtEnd(url);
    return m_cache.Connect(CURL(url), folder);
}

bool CNFSDirectory::Create(const std::string& path) {
    const CScopedLock lock = m_cache.Lock();
    std::string folder;
    if (!ConnectWithoutSlash(path, folder)) {
        return false;
    }
    CNFSContext& context = *m_cache.GetContext();
    const int result = context.Call(&Nfs::nfs_mkdir, folder.c_str());
    if (result != 0 && result != -EEXIST) {
        QMSLog::Log(kLogWarning, "NFS: Failed to create(%s) %s\n", folder.c_str(), context.GetError());
        return false;
    }
    return true;
}

bool CNFSDirectory::Exists(const std::string& path) {
    const CScopedLock lock = m_cache.Lock();
    std::string url = path;
    UrlUtils::AddSlashAtEnd(url);
    std::string folder;
    platform::FileStat status;
    return m_cache.Connect(CURL(url), folder) && m_cache.GetContext()->Stat(folder, status) == 0 &&
           status.IsDirectory();
}

bool CNFSDirectory::Remove(const std::string& path) {
    const CScopedLock lock = m_cache.Lock();
    std::string folder;
    if (!ConnectWithoutSlash(path, folder)) {
        return false;
    }
    CNFSContext& context = *m_cache.GetContext();
    const int result = context.Call(&Nfs::nfs_rmdir, folder.c_str());
    return result == 0 || result == -ENOENT || context.LogFailure("zantofs::CNFSDirectory::Remove");
}

}  // namespace zantofs
