#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/utils/DateTime.h"
#include "base/utils/JsonValue.h"
#include "base/utils/LockSection.h"

namespace zantobase {

enum class ItemKind : char { File = 0, Folder = 'd' };

/// Where an entry lives.
enum class SourceType { Unknown = 0, Local = 1, Optical = 2, Network = 4, Removable = 6 };

/// The property whose presence, whatever its value, marks a hidden entry.
inline constexpr char kHiddenProperty[] = "file:hidden";

/// One entry of a folder listing, a drive list or a share list.
/// It has no lock: its maker fills it before adding it to a list.
class CFileItem {
public:
    CFileItem() = default;
    explicit CFileItem(std::string label) : m_label(std::move(label)) {}

    /// The property of that key, in any ASCII case; a missing one is created as null.
    CJsonValue& PropertyRef(const std::string& key) { return m_properties[key]; }
    bool HasProperty(const std::string& key) const { return m_properties.contains(key); }

    bool IsFolder() const { return m_kind == ItemKind::Folder; }
    bool IsHidden() const { return HasProperty(kHiddenProperty); }

    std::string m_label;  ///< The name to show.
    std::string m_path;   ///< The full path or URL.
    ItemKind m_kind = ItemKind::File;
    CDateTime m_created = CDateTime::Invalid();
    CDateTime m_modified = CDateTime::Invalid();
    int64_t m_size = 0;  ///< In bytes; 0 for a folder.
    SourceType m_sourceType = SourceType::Unknown;
    uint32_t m_attributes = 0;  ///< The attribute word, where the lister has one.

private:
    struct KeyOrder {
        bool operator()(const std::string& left, const std::string& right) const;
    };

    std::map<std::string, CJsonValue, KeyOrder> m_properties;
};

using CFileItemPtr = std::shared_ptr<CFileItem>;

inline CFileItemPtr MakeSharedFileItem() {
    return std::make_shared<CFileItem>();
}

/// A listing: shared entries in the order they were added, and itself an item with the listing's own path.
/// Any thread may call its operations. Entries are never null.
class CFileItemArray : public CFileItem {
public:
    /// An empty pointer when the index is out of range.
    CFileItemPtr Get(int index) const;

    /// The entries as they are now, to loop over.
    std::vector<CFileItemPtr> GetItems() const;

    int Size() const;
    void Add(CFileItemPtr item);

    /// Replaces the first entry with exactly the same path, else appends. Walks the whole list.
    void AddOrReplaceByPath(CFileItemPtr item);

    /// Does nothing when the index is out of range.
    void Remove(int index);
    void Clear();

private:
    bool HasIndex(int index) const { return index >= 0 && index < Size(); }

    std::vector<CFileItemPtr> m_items;
    mutable CLockSection m_lock;
};

}  // namespace zantobase
