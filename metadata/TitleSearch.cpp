/*
 * Splits a title for the searches, shortens it between them and judges candidates against it.
 */
#include "metadata/TitleSearch.h"

#include "base/utils/StringUtils.h"

namespace StringUtils = zantobase::StringUtils;

CTitleSearch::CTitleSearch(const std::string& title, CutRule cutRule)
    : m_title(title), m_current(title), m_cutRule(cutRule) {
    StringUtils::SplitLatinAndNative(title, m_native, m_latin);
}

bool CTitleSearch::Accepts(const std::string& candidateTitle) const {
    // The candidate must lie within our text: for "Alien 3", "Alien" holds and "Aliens" does not.
    const auto holds = [&](const std::string& text) {
        return text.find(candidateTitle) != std::string::npos;
    };
    return m_current == m_title || holds(m_title) || holds(m_latin) || holds(m_native);
}

bool CTitleSearch::Cut() {
    const size_t lastBlank = m_current.rfind(' ');
    if (lastBlank == std::string::npos) {
        return false;
    }
    // "Big Fish" stays whole; "The Big Fish" becomes "The Big".
    if (m_cutRule == CutRule::ThreeWords && StringUtils::Split(m_current, " ").size() < 3) {
        return false;
    }
    m_current.erase(lastBlank);
    return true;
}
