#include "base/filesystem/HDDirectory.h"

#include "base/filesystem/HDFile.h"
#include "base/platform/LastError.h"

namespace zantofs {

using namespace zantobase;

namespace {

std::string LocalPath(const std::string& path) {
    return CHDFile::GetLocalPath(CURL(path));
}

bool IsFolder(const std::string& localPath) {
    return (platform::GetAttributes(localPath).value_or(0) & platform::kAttributeDirectory) != 0;
}

bool CreateFolders(const std::string& localPath) {
    if (IsFolder(localPath)) {
        return true;
    }
    const size_t separator = localPath.find_last_of("/\\", localPath.find_last_not_of("/\\"));
    const bool hasParent = separator != 0 && separator != std::string::npos;
    if (hasParent && platform::GetLastError() == platform::kErrorPathNotFound &&
        !CreateFolders(localPath.substr(0, separator))) {
        return false;
    }
    // Someone else may have been quicker.
    return platform::CreateFolder(localPath) ||
           (platform::GetLastError() == platform::kErrorAlreadyExists && IsFolder(localPath));
}

}  // namespace

int CHDDirectory::GetDirectory(const std::string& path, CFileItemArray& items) {
    const std::string localPath = LocalPath(path);
    const auto entries = platform::ListFolder(localPath);
    if (!entries) {
        // A folder that is there but cannot be read lists as empty, so that a recursive walk goes on past it.
        const int error = platform::GetLastError();
        return IsFolder(localPath) ? 0 : error;
    }
    const std::string folder = path.ends_with('/') || path.ends_with('\\') ? path : path + '/';
    for (const platform::FolderEntry& entry : *entries) {
        items.Add(MakeFileItem(entry, folder + entry.name, SourceType::Local));
    }
    return 0;
}

bool CHDDirectory::Create(const std::string& path) {
    return CreateFolders(LocalPath(path));
}

bool CHDDirectory::Exists(const std::string& path) {
    return IsFolder(LocalPath(path));
}

bool CHDDirectory::Remove(const std::string& path) {
    return platform::RemoveFolder(LocalPath(path)) ||
           platform::GetLastError() == platform::kErrorPathNotFound;
}

CFileItemPtr MakeFileItem(const platform::FolderEntry& entry, std::string path, SourceType sourceType) {
    const bool isFolder = (entry.attributes & platform::kAttributeDirectory) != 0;
    auto item = std::make_shared<CFileItem>(entry.name);
    item->m_path = std::move(path);
    item->m_kind = isFolder ? ItemKind::Folder : ItemKind::File;
    item->m_created = CDateTime::FromUnixTime(entry.createTime);
    item->m_modified = CDateTime::FromUnixTime(entry.modifyTime);
    item->m_size = isFolder ? 0 : entry.size;
    item->m_sourceType = sourceType;
    item->m_attributes = entry.attributes;
    if ((entry.attributes & platform::kAttributeHidden) != 0) {
        item->PropertyRef(kHiddenProperty) = true;
    }
    return item;
}

}  // namespace zantofs
