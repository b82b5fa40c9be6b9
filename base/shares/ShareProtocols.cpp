#include "base/shares/ShareProtocols.h"

#include "base/filesystem/DirectoryFactory.h"
#include "base/filesystem/FileFactory.h"
#include "base/shares/NFSDirectory.h"
#include "base/shares/NFSFile.h"
#include "base/shares/SMBDirectoryProxy.h"
#include "base/shares/WINFileSMB.h"

namespace zantofs {
namespace {

template <typename File, typename Directory>
void Register(const std::string& protocol) {
    CFileFactory::Register(protocol, []() -> std::unique_ptr<IFile> { return std::make_unique<File>(); });
    CDirectoryFactory::Register(
        protocol, []() -> std::unique_ptr<IDirectory> { return std::make_unique<Directory>(); });
}

}  // namespace

void RegisterShareProtocols() {
    Register<CWINFileSMB, CSMBDirectoryProxy>("smb");
    Register<CNFSFile, CNFSDirectory>("nfs");
}

}  // namespace zantofs
