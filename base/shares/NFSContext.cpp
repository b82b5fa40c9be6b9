#include "base/shares/NFSContext.h"

#include <cerrno>
#include <cstring>

#include "base/platform/Descriptors.h"
#include "base/platform/LastError.h"
#include "base/platform/Shares.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantofs {

using namespace zantobase;
using Nfs = DllLibNfsInterface;

namespace {

constexpr int kConnectRetransmissions = 3;  // About 15 seconds.
constexpr int kReconnectAttempts = 2;
constexpr std::chrono::milliseconds kServiceInterval{100};
constexpr uint32_t kModeLink = 0xA000;

struct ExportAnswer {
    bool arrived = false;
    std::vector<std::string> exports;
};

void OnExports(rpc_context*, int status, void* data, void* privateData) {
    auto& answer = *static_cast<ExportAnswer*>(privateData);
    answer.arrived = true;
    if (status != RPC_STATUS_SUCCESS) {
        return;
    }
    exportnode node{};
    for (const void* next = *static_cast<exportnode**>(data); next != nullptr; next = node.ex_next) {
        // libnfs does not align the nodes that it decodes.
        std::memcpy(&node, next, sizeof node);
        answer.exports.emplace_back(StringUtils::OrEmpty(node.ex_dir));
    }
}

}  // namespace

CNFSContext::CNFSContext(const Nfs& library)
    : m_library(library), m_context(library.nfs_init_context(), library.nfs_destroy_context) {}

std::shared_ptr<CNFSContext> CNFSContext::Create(const Nfs& library) {
    auto context = std::make_shared<CNFSContext>(library);
    if (!context->m_context) {
        return nullptr;
    }
    // Left alone, libnfs waits and reconnects without end.
    context->Call(&Nfs::nfs_set_timeout, static_cast<int>(platform::GetShareTimeout().count()));
    context->Call(&Nfs::nfs_set_tcp_syncnt, kConnectRetransmissions);
    context->Call(&Nfs::nfs_set_autoreconnect, kReconnectAttempts);
    // Its cache of listings does not notice that a file has grown.
    context->Call(&Nfs::nfs_set_dircache, 0);
    return context;
}

std::vector<std::string> CNFSContext::FetchExports(const Nfs& library, const std::string& server) {
    // mount_getexports() takes no time-out. `answer` must outlive the context, whose end cancels the request.
    ExportAnswer answer;
    const auto context = Create(library);
    if (!context || library.mount_getexports_async(context->Call(&Nfs::nfs_get_rpc_context), server.c_str(),
                                                   OnExports, &answer) != 0) {
        return {};
    }
    nfs_context* raw = context->m_context.get();
    while (!answer.arrived) {
        const int events =
            platform::WaitForEvents(library.nfs_get_fd(raw), library.nfs_which_events(raw), kServiceInterval);
        if (library.nfs_service(raw, events) < 0) {
            break;
        }
    }
    return answer.exports;
}

int CNFSContext::Mount(const std::string& server, const std::string& exportPath) {
    const int result = Call(&Nfs::nfs_mount, server.c_str(), exportPath.c_str());
    if (result != 0) {
        QMSLog::Log(kLogWarning, "NFS: Failed to mount nfs share: %s (%s)\n", exportPath.c_str(), GetError());
    }
    return result;
}

int CNFSContext::Stat(const std::string& path, platform::FileStat& status) {
    nfs_stat_64 found{};
    const int result = Call(&Nfs::nfs_stat64, path.c_str(), &found);
    if (result == 0) {
        status = {.device = found.nfs_dev,
                  .inode = found.nfs_ino,
                  .mode = static_cast<uint32_t>(found.nfs_mode),
                  .linkCount = static_cast<uint32_t>(found.nfs_nlink),
                  .user = static_cast<uint32_t>(found.nfs_uid),
                  .group = static_cast<uint32_t>(found.nfs_gid),
                  .size = static_cast<int64_t>(found.nfs_size),
                  .accessTime = static_cast<int64_t>(found.nfs_atime),
                  .modifyTime = static_cast<int64_t>(found.nfs_mtime),
                  .changeTime = static_cast<int64_t>(found.nfs_ctime)};
    }
    return result;
}

bool CNFSContext::IsLink(const std::string& path) {
    nfs_stat_64 found{};
    return Call(&Nfs::nfs_lstat64, path.c_str(), &found) == 0 &&
           (found.nfs_mode & platform::kModeTypeMask) == kModeLink;
}

const char* CNFSContext::GetError() {
    return StringUtils::OrEmpty(Call(&Nfs::nfs_get_error));
}

bool CNFSContext::LogFailure(const char* operation) {
    QMSLog::Log(kLogWarning, "%s - Error( %s )", operation, GetError());
    return false;
}

int CNFSContext::Review(int result) {
    // libnfs reconnects onto the old descriptor number, which makes it inheritable.
    platform::SetCloseOnExec(m_library.nfs_get_fd(m_context.get()));

    // It reports a failed connection as EFAULT or EIO, and a time-out as EINTR.
    if (result == -EFAULT || result == -EINTR) {
        platform::SetLastError(result == -EINTR ? platform::kErrorTimeout : platform::kErrorNetNameDeleted);
    } else if (result < 0) {
        platform::SetLastError(platform::ErrorFromErrno(-result));
    }
    m_broken = m_broken || result == -EFAULT || result == -EINTR || result == -EIO || result == -ESTALE;
    return result;
}

}  // namespace zantofs
