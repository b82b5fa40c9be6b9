#pragma once

#include <memory>

#include "base/filesystem/StorageProvider.h"
#include "base/utils/LockSection.h"

namespace zantofs {

/// Owns the process's storage provider.
class CStorageManager {
public:
    static CStorageManager& GetInstance();

    ~CStorageManager() { m_provider->Shutdown(); }

    /// The provider's listing. Any thread may call; listings run one after the other.
    void ListLocalDrives(zantobase::CFileItemArray& items);

private:
    zantobase::CLockSection m_listingLock;
    std::unique_ptr<IStorageProvider> m_provider = std::make_unique<CWin32StorageProvider>();
};

}  // namespace zantofs
