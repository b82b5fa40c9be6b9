#include "base/filesystem/DirectoryFactory.h"

#include "base/filesystem/HDDirectory.h"
#include "base/filesystem/ProtocolTable.h"
#include "base/filesystem/SpecialProtocolDirectory.h"

namespace zantofs {

using DirectoryTable = CProtocolTable<IDirectory, CHDDirectory, CSpecialProtocolDirectory>;

std::unique_ptr<IDirectory> CDirectoryFactory::Create(const std::string& path) {
    if (path.empty()) {
        platform::SetLastError(platform::kErrorPathNotFound);
        return nullptr;
    }
    return DirectoryTable::Create(zantobase::CURL(path), "zantofs::CDirectoryFactory::Create");
}

void CDirectoryFactory::Register(const std::string& protocol, Creator creator) {
    DirectoryTable::GetInstance().Register(protocol, creator);
}

}  // namespace zantofs
