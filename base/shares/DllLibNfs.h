#pragma once

#include <nfsc/libnfs.h>
// The raw headers need the one above.
#include <nfsc/libnfs-raw-mount.h>
#include <nfsc/libnfs-raw.h>

#include "base/dllloader/DllDynamic.h"

// The entry points of libnfs, in the order they are bound. The last rows put a limit on every wait, and
// describe files in a record that is the same on all systems.
// clang-format off
#define CINEDEX_NFS_ENTRIES(X)                                                                             \
    X(mount_free_export_list) X(mount_getexports) X(nfs_find_local_servers) X(free_nfs_srvr_list)          \
    X(nfs_init_context) X(nfs_destroy_context) X(nfs_get_readmax) X(nfs_get_writemax) X(nfs_get_error)     \
    X(nfs_readdir) X(nfs_closedir) X(nfs_mount) X(nfs_stat) X(nfs_fstat) X(nfs_open) X(nfs_close)          \
    X(nfs_pread) X(nfs_read) X(nfs_pwrite) X(nfs_write) X(nfs_lseek) X(nfs_fsync) X(nfs_truncate)          \
    X(nfs_ftruncate) X(nfs_mkdir) X(nfs_rmdir) X(nfs_creat) X(nfs_unlink) X(nfs_opendir) X(nfs_statvfs)    \
    X(nfs_readlink) X(nfs_chmod) X(nfs_fchmod) X(nfs_chown) X(nfs_fchown) X(nfs_utimes) X(nfs_utime)       \
    X(nfs_access) X(nfs_symlink) X(nfs_rename) X(nfs_link)                                                 \
    X(nfs_set_timeout) X(nfs_set_tcp_syncnt) X(nfs_set_autoreconnect) X(nfs_set_dircache)                  \
    X(mount_getexports_async) X(nfs_get_rpc_context) X(nfs_get_fd) X(nfs_which_events) X(nfs_service)      \
    X(nfs_stat64) X(nfs_lstat64)
// clang-format on

/// The functions of libnfs under their own names; null until they are bound.
struct DllLibNfsInterface {
#define X(name) decltype(&::name) name = nullptr;
    CINEDEX_NFS_ENTRIES(X)
#undef X
};

/// libnfs, loaded at run time from the application's folder.
class DllLibNfs : public zantobase::DllDynamic, public DllLibNfsInterface {
public:
    DllLibNfs() : DllDynamic("special://apphome/system/libnfs.dll") {}

    bool ResolveExports() override {
#define X(name) Bind(#name, name)&&
        return CINEDEX_NFS_ENTRIES(X) true;
#undef X
    }
};
