#include "base/filesystem/SpecialProtocolDirectory.h"

#include "base/filesystem/Directory.h"
#include "base/utils/SpecialPath.h"
#include "base/utils/StringUtils.h"
#include "base/utils/UrlUtils.h"

namespace zantofs {

using namespace zantobase;

int CSpecialProtocolDirectory::GetDirectory(const std::string& path, CFileItemArray& items) {
    const std::string resolved = SpecialPath::Resolve(path);
    // Our caller goes down the levels and filters, so it needs one level, whole.
    const DirectoryHints hints{GetMask(), kListHidden | (GetFlags() & kListAllowPrompt), 1};
    items.Clear();
    if (const int result = CDirectory::GetDirectory(resolved, items, hints); result != 0) {
        return result;
    }

    items.m_path = path;
    for (const CFileItemPtr& item : items.GetItems()) {
        if (StringUtils::StartsWithNoCase(item->m_path, resolved)) {
            item->m_path = UrlUtils::AddFileToFolder(path, item->m_path.substr(resolved.size()));
        }
    }
    return 0;
}

bool CSpecialProtocolDirectory::Create(const std::string& path) {
    return CDirectory::Create(SpecialPath::Resolve(path));
}

bool CSpecialProtocolDirectory::Exists(const std::string& path) {
    return CDirectory::Exists(SpecialPath::Resolve(path));
}

bool CSpecialProtocolDirectory::Remove(const std::string& path) {
    return CDirectory::Remove(SpecialPath::Resolve(path));
}

}  // namespace zantofs
