#include "base/filesystem/StorageManager.h"

namespace zantofs {
namespace {

CStorageManager g_storageManager;

}  // namespace

CStorageManager& CStorageManager::GetInstance() {
    return g_storageManager;
}

void CStorageManager::ListLocalDrives(zantobase::CFileItemArray& items) {
    const zantobase::CScopedLock lock(m_listingLock);
    m_provider->ListLocalDrives(items);
}

}  // namespace zantofs
