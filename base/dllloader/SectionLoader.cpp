#include "base/dllloader/SectionLoader.h"

#include <algorithm>

#include "base/dllloader/DllLoaderContainer.h"
#include "base/dllloader/Lifetime.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

[[gnu::init_priority(kSectionLoaderPriority)]] CSectionLoader g_sectionLoader;

}  // namespace

CSectionLoader& CSectionLoader::Get() {
    return g_sectionLoader;
}

LibraryLoader* CSectionLoader::LoadDLL(const std::string& name, bool delayUnload) {
    if (name.empty()) {
        return nullptr;
    }
    const std::lock_guard lock(m_mutex);
    if (const auto section = Find(name); section != m_sections.end()) {
        ++section->users;
        return section->library;
    }
    QMSLog::Log(kLogDebug, "SECTION:LoadDLL(%s)\n", name.c_str());
    LibraryLoader* library = DllLoaderContainer::AcquireModule(name);
    if (library != nullptr) {
        m_sections.push_back({name, 1, library, delayUnload});
    }
    return library;
}

void CSectionLoader::UnloadDll(const std::string& name) {
    const std::lock_guard lock(m_mutex);
    const auto section = Find(name);
    if (section == m_sections.end() || --section->users != 0 || section->delayUnload) {
        return;
    }
    QMSLog::Log(kLogDebug, "SECTION:UnloadDll(%s)", name.c_str());
    DllLoaderContainer::ReleaseModule(section->library);
    m_sections.erase(section);
}

void CSectionLoader::UnloadAll() {
    const std::lock_guard lock(m_mutex);
    for (Section& section : m_sections) {
        QMSLog::Log(kLogDebug, "SECTION:UnloadAll(DLL: %s)", section.name.c_str());
        // This runs at every unload, where asking to release a system library would be logged as fatal.
        if (!section.library->IsSystemDll()) {
            DllLoaderContainer::ReleaseModule(section.library);
        }
    }
    m_sections.clear();
}

std::vector<CSectionLoader::Section>::iterator CSectionLoader::Find(const std::string& name) {
    return std::find_if(m_sections.begin(), m_sections.end(), [&](const Section& section) {
        return StringUtils::EqualsNoCase(section.name, name);
    });
}

}  // namespace zantobase
