#include "base/dllloader/LibraryLoader.h"

#include "base/utils/Log.h"

using namespace zantobase;

LibraryLoader::LibraryLoader(std::string fileName) : m_fileName(std::move(fileName)) {}

void* LibraryLoader::ResolveOrdinal(unsigned long ordinal) {
    QMSLog::Log(kLogWarning, "%s - Unable to resolve %lu in dll %s", "LibraryLoader::ResolveOrdinal", ordinal,
                GetName().c_str());
    return nullptr;
}

std::string LibraryLoader::GetName() const {
    return m_fileName.substr(m_fileName.rfind('/') + 1);
}

std::string LibraryLoader::GetPath() const {
    const size_t backslash = m_fileName.rfind('\\');
    return m_fileName.substr(0, (backslash != std::string::npos ? backslash : m_fileName.rfind('/')) + 1);
}
