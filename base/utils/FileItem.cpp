#include "base/utils/FileItem.h"

#include <algorithm>

#include "base/utils/StringUtils.h"

namespace zantobase {

bool CFileItem::KeyOrder::operator()(const std::string& left, const std::string& right) const {
    return StringUtils::CompareNoCase(left.c_str(), right.c_str()) < 0;
}

CFileItemPtr CFileItemArray::Get(int index) const {
    CScopedLock lock(m_lock);
    return HasIndex(index) ? m_items[index] : nullptr;
}

std::vector<CFileItemPtr> CFileItemArray::GetItems() const {
    CScopedLock lock(m_lock);
    return m_items;
}

int CFileItemArray::Size() const {
    CScopedLock lock(m_lock);
    return static_cast<int>(m_items.size());
}

void CFileItemArray::Add(CFileItemPtr item) {
    CScopedLock lock(m_lock);
    m_items.push_back(std::move(item));
}

void CFileItemArray::AddOrReplaceByPath(CFileItemPtr item) {
    CScopedLock lock(m_lock);
    const auto same = std::find_if(m_items.begin(), m_items.end(), [&item](const CFileItemPtr& entry) {
        return entry->m_path == item->m_path;
    });
    if (same == m_items.end()) {
        m_items.push_back(std::move(item));
    } else {
        *same = std::move(item);
    }
}

void CFileItemArray::Remove(int index) {
    CScopedLock lock(m_lock);
    if (HasIndex(index)) {
        m_items.erase(m_items.begin() + index);
    }
}

void CFileItemArray::Clear() {
    CScopedLock lock(m_lock);
    m_items.clear();
}

}  // namespace zantobase
