#include "base/dllloader/DllDynamic.h"

#include "base/dllloader/SectionLoader.h"
#include "base/utils/Log.h"

namespace zantobase {

DllDynamic::DllDynamic(std::string fileName) : m_fileName(std::move(fileName)) {}

bool DllDynamic::Load() {
    if (m_library != nullptr) {
        return true;
    }
    m_library = CSectionLoader::Get().LoadDLL(m_fileName, m_delayUnload);
    if (m_library == nullptr) {
        return false;
    }
    if (!ResolveExports()) {
        QMSLog::Log(kLogWarning, "Unable to resolve exports from dll %s", m_fileName.c_str());
        DllDynamic::Unload();
        return false;
    }
    return true;
}

void DllDynamic::Unload() {
    if (m_library != nullptr) {
        CSectionLoader::Get().UnloadDll(m_fileName);
        m_library = nullptr;
    }
}

}  // namespace zantobase
