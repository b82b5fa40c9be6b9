#include "base/filesystem/IDirectory.h"

#include "base/utils/StringUtils.h"

namespace zantofs {

void IDirectory::SetMask(const std::string& mask) {
    m_mask = zantobase::StringUtils::Lowered(mask);
    if (!m_mask.empty() && !m_mask.ends_with('|')) {
        m_mask += '|';
    }
}

void IDirectory::RequireAuthentication(const std::string& url) {
    m_requirement.Clear();
    m_requirement["type"] = "authenticate";
    m_requirement["url"] = url;
}

}  // namespace zantofs
