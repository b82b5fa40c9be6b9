#pragma once

#include "base/filesystem/IDirectory.h"
#include "base/shares/WINSMBDirectory.h"

namespace zantofs {

/// Serves the folders of "smb" URLs: a CWINSMBDirectory, with the login taken from CNetworkSources where the
/// URL has none.
class CSMBDirectoryProxy : public IDirectory {
public:
    int GetDirectory(const std::string& path, zantobase::CFileItemArray& items) override;
    bool Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool Remove(const std::string& path) override;

private:
    CWINSMBDirectory m_directory;
};

}  // namespace zantofs
