#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace testsupport {

/// Filters the later calls of the calling thread, and of the threads and children it makes, with `rest`,
/// which begins with the number of a call of this architecture loaded; the calls of another pass. What
/// seccomp() answers for `flags`; -1 where the kernel does not let the thread filter its calls.
long InstallCallFilter(std::initializer_list<sock_filter> rest, unsigned flags);

/// The answer to a supervised call, given the call; its id is filled in.
using CallAnswer = std::function<seccomp_notif_resp(const seccomp_notif& call)>;

/// The answer that lets a call run as it would.
constexpr seccomp_notif_resp kLetTheCallRun{
    .id = 0, .val = 0, .error = 0, .flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE};

/// The text that argument `index` of the waiting call `call` points to, read from the caller's memory by the
/// kernel, as a supervisor must: the caller wrote it, and a read of one's own would be a race to the thread
/// checker. Empty where it cannot be read.
std::string CallText(const seccomp_notif& call, int index);

/// Runs `work` on a thread of its own, whose calls that `filter` (as InstallCallFilter() takes it) hands
/// over with SECCOMP_RET_USER_NOTIF the calling thread answers with `answer`, one at a time, while the
/// call waits. Since both threads share their memory, `answer` may read what the call's arguments point
/// to. Bounded in time: a call still waiting then fails. What `work` returned; nothing where the kernel
/// does not let a thread filter its calls.
std::optional<bool> RunSupervised(std::initializer_list<sock_filter> filter, const CallAnswer& answer,
                                  const std::function<bool()>& work);

/// Runs `work`, which opens the file `a` by its name, on a thread of its own, and exchanges the names `a` and
/// `b` right after the opening: at the first close() after it looked at the name without following it
/// (fstatat() with AT_SYMLINK_NOFOLLOW), as an opening that makes sure the name still leads to the file it
/// opened does last. True when the work returned true and the names were exchanged then.
bool RunExchangingAfterTheOpening(const std::string& a, const std::string& b,
                                  const std::function<bool()>& work);

}  // namespace testsupport
