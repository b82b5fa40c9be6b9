#include <optional>

#include "base/filesystem/Directory.h"
#include "base/filesystem/File.h"
#include "base/utils/FileItem.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "base/utils/Url.h"
#include "base/utils/UrlUtils.h"
#include "metadata/scan/Scanner.h"

using namespace zantobase;
using zantofs::CDirectory;

namespace {

struct DiscLayout {
    const char* kind;
    const char* subFolder;
    const char* index;             ///< Its name when the path is the sub-folder itself.
    const char* indexInSubFolder;  ///< Its name when the path is the top of the disc.
};

constexpr DiscLayout kDvd = {"DVD", "VIDEO_TS", "VIDEO_TS.IFO", "VIDEO_TS.IFO"};
constexpr DiscLayout kBdmv = {"BDMV", "BDMV", "index.bdmv", "index.bdmv"};
constexpr DiscLayout kBdav = {"BDAV", "BDAV", "index.bdav", "info.bdav"};

/// A path in which names are looked up in any letter case, since Linux often mounts a disc in lower case.
/// It is listed once for all lookups, and the usual path, a media file, costs a single probe.
class CFolder {
public:
    explicit CFolder(std::string path) : m_path(std::move(path)) {
        if (m_path.empty() || !CDirectory::Exists(m_path)) {
            return;
        }
        CFileItemArray items;
        const int result = CDirectory::GetDirectory(m_path, items, {"", zantofs::kListHidden, 1});
        // A folder that one may enter but not read lists as empty, so an empty listing proves nothing.
        m_isUnlistable = result != 0 || items.Size() == 0;
        m_entries = items.GetItems();
    }

    const std::string& Path() const { return m_path; }
    std::string Join(const std::string& name) const { return UrlUtils::AddFileToFolder(m_path, name); }

    /// The path of the entry as it is on disk; of several spellings, the exact one.
    std::optional<std::string> Find(const std::string& name, ItemKind kind) const {
        if (m_isUnlistable) {
            const std::string path = Join(name);
            const bool exists =
                kind == ItemKind::Folder ? CDirectory::Exists(path) : zantofs::CFile::Exists(path);
            return exists ? std::optional(path) : std::nullopt;
        }
        std::optional<std::string> found;
        for (const CFileItemPtr& entry : m_entries) {
            if (entry->m_kind == kind && StringUtils::EqualsNoCase(entry->m_label, name) &&
                (!found || entry->m_label == name)) {
                found = Join(entry->m_label);
            }
        }
        return found;
    }

private:
    std::string m_path;
    std::vector<CFileItemPtr> m_entries;
    bool m_isUnlistable = false;  ///< Names are looked up one by one, in their usual spelling only.
};

bool HasStructure(const CFolder& folder, const DiscLayout& layout, std::string& marker) {
    std::optional<std::string> index = folder.Find(layout.index, ItemKind::File);
    if (!index) {
        if (const auto subFolder = folder.Find(layout.subFolder, ItemKind::Folder)) {
            index = CFolder(*subFolder).Find(layout.indexInSubFolder, ItemKind::File);
        }
    }
    marker = index ? *index : folder.Join(std::string(layout.subFolder) + '/' + layout.indexInSubFolder);
    return index.has_value();
}

bool IsIncomplete(const CFolder& folder, const DiscLayout& layout, std::string& marker) {
    if (folder.Path().ends_with(layout.subFolder)) {
        return true;
    }
    const std::optional<std::string> subFolder = folder.Find(layout.subFolder, ItemKind::Folder);
    marker = subFolder ? *subFolder : folder.Join(layout.subFolder);
    return subFolder.has_value();
}

}  // namespace

bool CScanner::isDiscFoler(const std::string& path, std::string& marker) {
    const CFolder folder(path);
    for (const DiscLayout& layout : {kDvd, kBdmv, kBdav}) {
        if (HasStructure(folder, layout, marker)) {
            return true;
        }
        if (IsIncomplete(folder, layout, marker)) {
            QMSLog::Log(kLogWarning, "CScanner::isDiscFoler: path[%s] is the incomplete %s folder, skip it",
                        CURL::GetRedacted(folder.Path()).c_str(), layout.kind);
            return true;
        }
    }
    return false;
}

bool CScanner::HasDvdStructure(const std::string& path, std::string& marker) {
    return HasStructure(CFolder(path), kDvd, marker);
}

bool CScanner::HasBdmvStructure(const std::string& path, std::string& marker) {
    return HasStructure(CFolder(path), kBdmv, marker);
}

bool CScanner::HasBdavStructure(const std::string& path, std::string& marker) {
    return HasStructure(CFolder(path), kBdav, marker);
}

bool CScanner::IsIncompleteDvdFolder(const std::string& path, std::string& marker) {
    return IsIncomplete(CFolder(path), kDvd, marker);
}

bool CScanner::IsIncompleteBdmvFolder(const std::string& path, std::string& marker) {
    return IsIncomplete(CFolder(path), kBdmv, marker);
}

bool CScanner::IsIncompleteBdavFolder(const std::string& path, std::string& marker) {
    return IsIncomplete(CFolder(path), kBdav, marker);
}
