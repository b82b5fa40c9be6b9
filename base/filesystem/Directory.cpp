#include "base/filesystem/Directory.h"

#include <algorithm>
#include <optional>

#include "base/filesystem/DirectoryFactory.h"
#include "base/filesystem/FileIdentity.h"
#include "base/filesystem/StorageManager.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/utils/Log.h"
#include "base/utils/RegExp.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"

namespace zantofs {

using namespace zantobase;

namespace {

std::string ForLog(const std::string& path) {
    return CURL(path).GetWithoutUserDetails();
}

/// The last error, which may be none after an exception, as the result of a failed listing.
int LastErrorCode() {
    const int code = platform::GetLastError();
    return code != platform::kErrorSuccess ? code : platform::kErrorGeneralFailure;
}

/// Folders that a system keeps on its volumes and lets no user read.
bool IsSystemFolder(const std::string& path) {
    return path.ends_with("System Volume Information") || path.ends_with("$RECYCLE.BIN") ||
           path.ends_with("lost+found");
}

/// One recursive listing.
class FolderWalk {
public:
    FolderWalk(CFileItemArray& items, const DirectoryHints& hints) : m_items(items), m_hints(hints) {}

    int List(const std::string& path, int depth) {
        if (depth != kAllLevels && depth < 1) {
            return 0;
        }
        CFileItemArray listed;
        if (const int result = ListOneLevel(path, listed); result != 0) {
            return result;
        }
        const std::vector<CFileItemPtr> entries = listed.GetItems();
        for (const CFileItemPtr& entry : entries) {
            m_items.Add(entry);
        }
        if (depth == 1) {
            return 0;
        }

        int result = 0;
        m_openFolders.push_back(path);
        for (auto entry = entries.begin(); entry != entries.end() && result == 0; ++entry) {
            if ((*entry)->IsFolder() && !LeadsBack(**entry)) {
                result = List((*entry)->m_path, depth == kAllLevels ? depth : depth - 1);
            }
        }
        m_openFolders.pop_back();
        return result;
    }

private:
    int ListOneLevel(const std::string& path, CFileItemArray& listed) const {
        const auto directory = CDirectoryFactory::Create(path);
        if (!directory) {
            return LastErrorCode();
        }
        directory->SetMask(m_hints.mask);
        directory->SetFlags(m_hints.flags);
        const int result = directory->GetDirectory(path, listed);
        if (result == 0) {
            return 0;
        }
        if (IsSystemFolder(path)) {
            QMSLog::Log(kLogWarning, "Skip system dir %s", ForLog(path).c_str());
            listed.Clear();
            return 0;
        }
        QMSLog::Log(kLogWarning, "Error getting %s", ForLog(path).c_str());
        return result;
    }

    bool LeadsBack(const CFileItem& entry) const {
        const auto isTarget = [&](const std::string& folder) {
            return folder == entry.m_path || IsSameFile(folder, entry.m_path);
        };
        return (entry.m_attributes & platform::kAttributeLink) != 0 &&
               std::any_of(m_openFolders.begin(), m_openFolders.end(), isTarget);
    }

    CFileItemArray& m_items;
    const DirectoryHints& m_hints;
    std::vector<std::string> m_openFolders;  ///< from the top down to the one being walked
};

bool IsWanted(const CFileItem& item, const DirectoryHints& hints, CRegExp& mask) {
    const auto has = [&](int flag) { return (hints.flags & flag) != 0; };
    if (has(item.IsFolder() ? kListNoFolders : kListNoFiles) ||
        (!has(kListHidden) && CDirectory::HasHiddenProperty(item))) {
        return false;
    }
    return hints.mask.empty() || (item.IsFolder() && has(kListFoldersUnmasked)) ||
           mask.Find(item.m_label) >= 0;
}

/// Runs one operation on the path's IDirectory. Nothing when there is none or it throws.
std::optional<bool> OnFolder(bool (IDirectory::*operation)(const std::string&), const std::string& path) {
    try {
        if (const auto directory = CDirectoryFactory::Create(path)) {
            return ((*directory).*operation)(path);
        }
    } catch (...) {
        QMSLog::Log(kLogWarning, "Unhandled exception");
    }
    return std::nullopt;
}

bool Fail(const char* activity, const std::string& path) {
    QMSLog::Log(kLogWarning, "Error %s %s, %s", activity, ForLog(path).c_str(), GetLastErrorText().c_str());
    return false;
}

}  // namespace

int CDirectory::GetDirectory(const std::string& path, CFileItemArray& items, const DirectoryHints& hints) {
    int result = 0;
    try {
        if (path == "/") {
            CStorageManager::GetInstance().ListLocalDrives(items);
            return 0;
        }
        if (!CDirectoryFactory::Create(path)) {
            return LastErrorCode();
        }
        result = RecursiveGetItems(items, path, hints);
        FilterByHints(items, hints);
    } catch (...) {
        QMSLog::Log(kLogWarning, "Unhandled exception");
        result = LastErrorCode();
    }
    if (result != 0) {
        QMSLog::LogErrorRecord("CDirectory", "RecursiveGetItems failed",
                               {{"path", ForLog(path)}, {"errmsg", GetLastErrorText()}});
    }
    return result;
}

int CDirectory::GetDirectory(const std::string& path, CFileItemArray& items, const std::string& mask,
                             int depth) {
    items.Clear();
    return GetDirectory(path, items, {.mask = mask, .depth = depth});
}

int CDirectory::RecursiveGetItems(CFileItemArray& items, const std::string& path,
                                  const DirectoryHints& hints) {
    return FolderWalk(items, hints).List(path, hints.depth);
}

void CDirectory::FilterByHints(CFileItemArray& items, const DirectoryHints& hints) {
    if (items.Size() == 0) {
        return;
    }
    CRegExp mask;
    if (!hints.mask.empty() && !mask.Compile(hints.mask)) {
        QMSLog::Log(kLogWarning, "error re: %s", hints.mask.c_str());
        return;
    }

    // Removing the entries one by one would take quadratic time.
    std::vector<CFileItemPtr> entries = items.GetItems();
    items.Clear();
    for (CFileItemPtr& entry : entries) {
        if (IsWanted(*entry, hints, mask)) {
            // With two slashes in place of its two backslashes, a UNC path would name a local one.
            std::string& path = entry->m_path;
            std::replace(path.begin() + (path.starts_with(R"(\\)") ? 2 : 0), path.end(), '\\', '/');
            items.Add(std::move(entry));
        }
    }
}

bool CDirectory::HasHiddenProperty(const CFileItem& item) {
    return item.IsHidden();
}

bool CDirectory::Create(const std::string& path) {
    return OnFolder(&IDirectory::Create, path) == true || Fail("creating", path);
}

bool CDirectory::Exists(const std::string& path) {
    const auto exists = OnFolder(&IDirectory::Exists, path);
    return exists.has_value() ? *exists : Fail("checking for", path);
}

bool CDirectory::Remove(const std::string& path) {
    return OnFolder(&IDirectory::Remove, path) == true || Fail("removing", path);
}

}  // namespace zantofs
