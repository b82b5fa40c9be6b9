#include "base/filesystem/FileOperation.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "base/filesystem/Directory.h"
#include "base/filesystem/File.h"
#include "base/filesystem/FileIdentity.h"
#include "base/utils/Log.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/UrlUtils.h"

namespace zantofs {

using namespace zantobase;

namespace {

constexpr int64_t kCopyBufferSize = 1024 * 1024;

std::string Redacted(const std::string& path) {
    return CURL::GetRedacted(path);
}

/// Logs a warning that names a path, and gives false.
bool Fail(const char* before, const std::string& path, const char* after) {
    QMSLog::Log(kLogWarning, "%s '%s'%s", before, Redacted(path).c_str(), after);
    return false;
}

bool FailAsSameFile(const std::string& source, const std::string& destination) {
    QMSLog::Log(kLogWarning, "'%s' and '%s' are the same file.", Redacted(source).c_str(),
                Redacted(destination).c_str());
    return false;
}

/// The attribute word; 0 when there is none.
uint32_t AttributesOf(const std::string& path) {
    uint32_t attributes = 0;
    return CFile::GetAttributes(path, &attributes) ? attributes : 0;
}

bool IsFolder(const std::string& path) {
    return (AttributesOf(path) & platform::kAttributeDirectory) != 0;
}

bool IsFolderAndNoLink(uint32_t attributes) {
    return (attributes & (platform::kAttributeDirectory | platform::kAttributeLink)) ==
           platform::kAttributeDirectory;
}

/// As UrlUtils::Split(), which does not take a leading "/" for a folder.
std::pair<std::string, std::string> SplitAtName(const std::string& path) {
    std::string folder;
    std::string name;
    UrlUtils::Split(path, folder, name);
    if (folder.empty() && name.starts_with('/')) {
        return {"/", name.substr(1)};
    }
    return {folder, name};
}

bool RemoveFileOrLink(const std::string& path) {
    return CFile::Delete(path) || !CFileOperation::Exists(path);
}

bool RemoveTree(const std::string& path) {
    CFileItemArray items;
    // The listing of "/" is the drives, and they are not to be emptied.
    if (SpecialPath::Resolve(path) == "/" || CDirectory::GetDirectory(path, items, {.depth = 1}) != 0) {
        return Fail("GetDirectory from", path, " failed.");
    }
    for (const CFileItemPtr& item : items.GetItems()) {
        const bool isLink = (item->m_attributes & platform::kAttributeLink) != 0;
        // A lister that follows a link may have given the item the path of the link's target.
        const std::string entry = isLink ? UrlUtils::AddFileToFolder(path, item->m_label) : item->m_path;
        if (item->IsFolder() && !isLink) {
            if (!RemoveTree(entry)) {
                return Fail("delete dir", entry, " failed.");
            }
        } else if (!RemoveFileOrLink(entry)) {
            return Fail("delete file", entry, " failed.");
        }
    }
    CDirectory::Remove(path);
    return !CDirectory::Exists(path);
}

bool CopyBytes(CFile& from, CFile& to, const std::string& destination) {
    const int64_t length = from.GetLength();
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(length, 0, kCopyBufferSize)));
    int64_t count = 0;
    while (count != length && (count = from.Read(buffer.data(), std::ssize(buffer))) > 0) {
        if (to.Write(buffer.data(), count) != count) {
            return Fail("writing to file", destination, " failed.");
        }
    }
    if (const int64_t copied = to.GetLength(); copied != length) {
        QMSLog::Log(kLogWarning, "source file len: %" PRId64 ", but destination file len: %" PRId64, length,
                    copied);
        return false;
    }
    return true;
}

}  // namespace

bool CFileOperation::Exists(const std::string& path) {
    return IsFolder(path) ? CDirectory::Exists(path) : CFile::Exists(path);
}

bool CFileOperation::RemoveAll(const std::string& path) {
    if (!Exists(path)) {
        return true;
    }
    return IsFolderAndNoLink(AttributesOf(path)) ? RemoveTree(path) : RemoveFileOrLink(path);
}

bool CFileOperation::Copy(const std::string& source, const std::string& destination) {
    if (source == destination) {
        return FailAsSameFile(source, destination);
    }
    if (!Exists(source)) {
        return Fail("cannot stat", source, ": No such file or directory");
    }
    if (IsFolder(source)) {
        return Fail("omitting directory", source, "");
    }
    const auto [folder, name] = SplitAtName(source);
    if (folder.empty() || name.empty()) {
        QMSLog::Log(kLogWarning, "'%s' or '%s' is empty, from '%s'.", Redacted(folder).c_str(), name.c_str(),
                    Redacted(source).c_str());
        return false;
    }

    if (CDirectory::Exists(destination)) {
        const std::string target = UrlUtils::AddFileToFolder(destination, name);
        if (CDirectory::Exists(target)) {
            return Fail("cannot overwrite directory", target, " with non-directory.");
        }
        return CopyFile(source, target);
    }
    const auto [newFolder, newName] = SplitAtName(destination);
    if (CFile::Exists(destination) || (!newName.empty() && CDirectory::Exists(newFolder))) {
        return CopyFile(source, destination);
    }
    return Fail("cannot create regular file:", destination, ": no such file or directory.");
}

bool CFileOperation::CopyFile(const std::string& source, const std::string& destination) {
    CFile from;
    if (!from.Open(source)) {
        return Fail("open", source, " failed.");
    }
    // Opening the destination would empty the source.
    if (CFile::Exists(destination) && (source == destination || IsSameFile(source, destination))) {
        return FailAsSameFile(source, destination);
    }
    CFile to;
    if (!to.OpenForWrite(destination, true)) {
        return Fail("open for write", destination, " failed.");
    }
    return CopyBytes(from, to, destination);
}

}  // namespace zantofs
