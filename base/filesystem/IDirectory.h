#pragma once

#include <string>

#include "base/utils/FileItem.h"
#include "base/utils/JsonValue.h"

namespace zantofs {

/// Flags of a listing.
constexpr int kListNoFolders = 0x02;
constexpr int kListNoFiles = 0x04;
constexpr int kListFoldersUnmasked = 0x08;  ///< Folders are kept whatever the mask says.
constexpr int kListAllowPrompt = 0x10;      ///< The caller can ask its user for a login.
constexpr int kListHidden = 0x40;           ///< Hidden entries are kept.

/// The folders of one protocol. CDirectory makes one object for each operation and filters what it lists.
class IDirectory {
public:
    virtual ~IDirectory() = default;

    /// Appends the entries of one folder. Gives 0, or an error code of the protocol. A symbolic link is
    /// to carry `platform::kAttributeLink`: that keeps recursive listings out of cycles and recursive
    /// deletes out of its target.
    virtual int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) = 0;
    virtual double ReservedValue() { return 0.0; }
    virtual void ReservedHook() {}
    virtual bool Create(const std::string& /*path*/) { return false; }
    virtual bool Exists(const std::string& /*path*/) { return false; }
    virtual bool Remove(const std::string& /*path*/) { return false; }

    /// Keeps the mask in lower case and, unless it is empty, with "|" at its end.
    void SetMask(const std::string& mask);
    const std::string& GetMask() const { return m_mask; }
    void SetFlags(int flags) { m_flags = flags; }
    int GetFlags() const { return m_flags; }

    /// Notes that the listing needs a login for `url`, which must hold no password.
    void RequireAuthentication(const std::string& url);
    /// What the caller must supply before the listing can succeed: null, or {"type":
    /// "authenticate", "url": ...}.
    const zantobase::CJsonValue& GetRequirement() const { return m_requirement; }

private:
    std::string m_mask;
    int m_flags = 0;
    zantobase::CJsonValue m_requirement;
};

}  // namespace zantofs
