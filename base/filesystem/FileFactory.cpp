#include "base/filesystem/FileFactory.h"

#include "base/filesystem/HDFile.h"
#include "base/filesystem/ProtocolTable.h"
#include "base/filesystem/SpecialProtocolFile.h"

namespace zantofs {

using FileTable = CProtocolTable<IFile, CHDFile, CSpecialProtocolFile>;

std::unique_ptr<IFile> CFileFactory::CreateLoader(const zantobase::CURL& url) {
    return FileTable::Create(url, "zantofs::CFileFactory::CreateLoader");
}

void CFileFactory::Register(const std::string& protocol, Creator creator) {
    FileTable::GetInstance().Register(protocol, creator);
}

}  // namespace zantofs
