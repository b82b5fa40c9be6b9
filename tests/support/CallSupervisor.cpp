/*
 * Lets a test step in while another thread waits inside a system call. A seccomp filter on a
 * worker thread hands chosen calls to a listener descriptor, which the calling thread polls and
 * answers until the work is done or 30 seconds have passed. RunExchangingAfterTheOpening() builds
 * on this to swap two file names at a precise moment of an opening.
 */
#include "tests/support/CallSupervisor.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

#include "base/platform/linux/Descriptor.h"
#include "tests/support/Files.h"

namespace testsupport {
namespace {

#if defined(__aarch64__)
constexpr uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#endif

/// How long the supervisor waits for a call before it looks whether the work is done.
constexpr int kPollMilliseconds = 10;

void AnswerCall(int listener, const CallAnswer& answer) {
    // Must be zeroed: the kernel refuses to fill a structure that is not.
    seccomp_notif call{};
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
        return;  // the caller went away meanwhile
    }
    seccomp_notif_resp response = answer(call);
    // The id ties the response to the waiting call, so the callbacks can return a constant such as
    // kLetTheCallRun.
    response.id = call.id;
    ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
}

}  // namespace

std::string CallText(const seccomp_notif& call, int index) {
    constexpr size_t kMostText = 4096;
    constexpr uintptr_t kPage = 4096;
    std::string text;
    auto at = static_cast<uintptr_t>(call.data.args[index]);
    while (text.size() < kMostText) {
        // A piece never crosses a page, so that the last one cannot fail on a page that is not mapped.
        char piece[kPage];
        // At address 0x1ff0 the first piece is 16 bytes, and the next starts at 0x2000 with a full
        // 4096.
        const size_t size = kPage - at % kPage;
        iovec local{.iov_base = piece, .iov_len = size};
        iovec remote{.iov_base = reinterpret_cast<void*>(at), .iov_len = size};
        const ssize_t count = ::process_vm_readv(static_cast<pid_t>(call.pid), &local, 1, &remote, 1, 0);
        // A failure in a later piece discards the earlier ones too, so a cut text is never taken
        // for a whole one.
        if (count <= 0) {
            return {};
        }
        const std::string_view read(piece, static_cast<size_t>(count));
        const size_t end = read.find('\0');
        text += read.substr(0, end);
        if (end != std::string_view::npos) {
            return text;
        }
        at += static_cast<uintptr_t>(count);
    }
    return text;
}

long InstallCallFilter(std::initializer_list<sock_filter> rest, unsigned flags) {
    // The equal architecture jumps over the ALLOW; then the call number is loaded, which is where
    // `rest` takes over.
    std::vector<sock_filter> steps = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    steps.insert(steps.end(), rest);
    const sock_fprog program{.len = static_cast<unsigned short>(steps.size()), .filter = steps.data()};
    // Without this flag the kernel refuses a filter from a thread that lacks CAP_SYS_ADMIN.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
               ? ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program)
               : -1;
}

std::optional<bool> RunSupervised(std::initializer_list<sock_filter> filter, const CallAnswer& answer,
                                  const std::function<bool()>& work) {
    using namespace std::chrono_literals;
    std::promise<int> listening;
    std::atomic<bool> done = false;
    std::optional<bool> worked;
    std::thread worker([&] {
        // Installed on the worker, so that the calling thread stays unfiltered and can make the
        // same calls while it answers.
        const int listener = static_cast<int>(InstallCallFilter(filter, SECCOMP_FILTER_FLAG_NEW_LISTENER));
        // Handed over before the work starts: its first supervised call would otherwise wait with
        // nobody to answer.
        listening.set_value(listener);
        if (listener >= 0) {
            worked = work();
        }
        done = true;
    });
    platform::Descriptor listener(listening.get_future().get());
    const auto bound = std::chrono::steady_clock::now() + 30s;
    while (listener && !done && std::chrono::steady_clock::now() < bound) {
        pollfd waiting{.fd = listener.Get(), .events = POLLIN, .revents = 0};
        if (::poll(&waiting, 1, kPollMilliseconds) > 0 && (waiting.revents & POLLIN) != 0) {
            AnswerCall(listener.Get(), answer);
        }
    }
    // Has to come before the join, which could otherwise wait forever for a worker stuck in a
    // supervised call.
    listener = platform::Descriptor();  // a call that waits still fails at once
    worker.join();
    // Written by the worker without a lock, and read only after the join.
    return worked;
}

bool RunExchangingAfterTheOpening(const std::string& a, const std::string& b,
                                  const std::function<bool()>& work) {
    constexpr uint32_t kArgumentFlags = offsetof(seccomp_data, args[3]);
    // Both are touched only by the calling thread, where `answer` runs, so they need no lock.
    bool looked = false;
    bool exchanged = false;
    const auto answer = [&](const seccomp_notif& call) {
        if (call.data.nr == SYS_newfstatat && (call.data.args[3] & AT_SYMLINK_NOFOLLOW) != 0) {
            looked = true;
        } else if (call.data.nr == SYS_close && looked && !exchanged) {
            // The worker is held in its close() meanwhile, so it cannot run on before the names
            // are swapped. If the exchange fails, the next close() tries again.
            exchanged = Exchange(a, b);
        }
        return kLetTheCallRun;
    };
    // Jumps count the steps to skip: close() skips four, straight to USER_NOTIF. Any call but
    // newfstatat skips two, to ALLOW. The number must be compared first, as loading the flags
    // overwrites it.
    const std::optional<bool> worked = RunSupervised(
        {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_newfstatat, 0, 2),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgumentFlags),
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_SYMLINK_NOFOLLOW, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        },
        answer, work);
    return worked.value_or(false) && exchanged;
}

}  // namespace testsupport
