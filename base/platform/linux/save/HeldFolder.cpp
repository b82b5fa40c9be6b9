#include "base/platform/linux/save/HeldFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "base/platform/LastError.h"
#include "base/platform/linux/save/Links.h"

namespace platform {
namespace {

constexpr int kStep = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Fails a walk with the cause that errno holds: "path not found" where a name is missing.
HeldFolder Failed() {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : ErrorFromErrno(errno));
    return HeldFolder();
}

// A walk of the folder part of a path, one name at a time, that follows each link met on the way only where
// MayFollow() lets it, judged by the folder that the link finally leads to. The kernel's own walk would
// follow every link, wherever it lies and whoever made it, and a user who may write a media folder could
// then lead a root host's save into any folder of the machine. `..` is walked as the kernel walks it, from
// the folder reached and not back along the names.
class FolderWalk {
public:
    FolderWalk(Descriptor at, std::string_view path) : m_at(std::move(at)) { AddNames(path); }

    HeldFolder Run() {
        for (;;) {
            if (!JudgeFollowed()) {
                return HeldFolder();
            }
            if (m_names.empty()) {
                return HeldFolder(std::move(m_at));
            }
            const std::string name = std::move(m_names.front());
            m_names.pop_front();
            if (!Enter(name)) {
                return Failed();
            }
        }
    }

private:
    // A link being followed, judged once the names of its target are walked.
    struct Followed {
        uid_t owner;
        size_t namesLeft;  // of the walk, once those of the target are walked
    };

    // Puts the names of `path` before those still to walk.
    void AddNames(std::string_view path) {
        std::vector<std::string> names;
        for (size_t at = 0; at < path.size();) {
            const size_t end = std::min(path.find('/', at), path.size());
            if (end > at) {
                names.emplace_back(path.substr(at, end - at));
            }
            at = end + 1;
        }
        m_names.insert(m_names.begin(), names.begin(), names.end());
    }

    // Steps into the folder `name` of the one reached, or follows the link of that name; false, with errno
    // set, where neither can be done.
    bool Enter(const std::string& name) {
        if (Descriptor next(TEMP_FAILURE_RETRY(::openat(m_at.Get(), name.c_str(), kStep))); next) {
            m_at = std::move(next);
            return true;
        }
        if (errno != ENOTDIR) {
            return false;
        }
        Descriptor link(
            TEMP_FAILURE_RETRY(::openat(m_at.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
        struct stat status;
        if (!link || ::fstat(link.Get(), &status) != 0) {
            return false;
        }
        if (!S_ISLNK(status.st_mode)) {  // no folder, or one that took the name meanwhile
            errno = ENOTDIR;
            return false;
        }
        return Follow(link.Get(), status.st_uid, name);
    }

    bool Follow(int link, uid_t owner, const std::string& name) {
        if (++m_links > kMostLinks) {
            errno = ELOOP;
            return false;
        }
        if (IsDescriptorLink(link)) {
            Descriptor next(
                TEMP_FAILURE_RETRY(::openat(m_at.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
            if (!next) {
                return false;
            }
            m_followed.push_back({owner, m_names.size()});
            m_at = std::move(next);
            return true;
        }
        const std::optional<std::string> target = TargetOf(link);
        if (!target) {
            errno = EIO;
            return false;
        }
        m_followed.push_back({owner, m_names.size()});
        AddNames(*target);
        if (target->starts_with('/')) {
            m_at = Descriptor(TEMP_FAILURE_RETRY(::open("/", kStep)));
        }
        return static_cast<bool>(m_at);
    }

    // Judges each link whose target has been walked by the folder that it led to; false, with "access
    // denied", where one may not be followed.
    bool JudgeFollowed() {
        while (!m_followed.empty() && m_followed.back().namesLeft >= m_names.size()) {
            struct stat folder;
            if (::fstat(m_at.Get(), &folder) != 0) {
                SetLastErrorFromErrno();
                return false;
            }
            if (!MayFollow(m_followed.back().owner, folder.st_uid)) {
                SetLastError(kErrorAccessDenied);
                return false;
            }
            m_followed.pop_back();
        }
        return true;
    }

    Descriptor m_at;  // the folder reached
    std::deque<std::string> m_names;
    std::vector<Followed> m_followed;
    int m_links = 0;
};

HeldFolder WalkFrom(int start, const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return Failed();
    }
    const char* first = path.front() == '/' ? "/" : ".";
    Descriptor at(TEMP_FAILURE_RETRY(::openat(start, first, kStep)));
    return at ? FolderWalk(std::move(at), path).Run() : Failed();
}

}  // namespace

HeldFolder HeldFolder::Open(const std::string& path) {
    return WalkFrom(AT_FDCWD, path);
}

HeldFolder HeldFolder::Walk(const std::string& path) const {
    return WalkFrom(Get(), path);
}

HeldFolder HeldFolder::Duplicate() const {
    Descriptor copy(::fcntl(Get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        SetLastErrorFromErrno();
    }
    return HeldFolder(std::move(copy));
}

bool HeldFolder::Leads(const std::string& name, const struct stat& file) const {
    struct stat now;
    if (::fstatat(Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !IsSameFile(now, file)) {
        SetLastError(kErrorBusy);
        return false;
    }
    return true;
}

bool HeldFolder::IsSame(const HeldFolder& other) const {
    struct stat mine;
    struct stat theirs;
    return ::fstat(Get(), &mine) == 0 && ::fstat(other.Get(), &theirs) == 0 && IsSameFile(mine, theirs);
}

bool HeldFolder::OnlyGrows() const {
    struct statx status;
    return ::statx(Get(), "", AT_EMPTY_PATH, 0, &status) == 0 &&
           (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_APPEND) != 0;
}

void HeldFolder::Remove(const std::string& name) const {
    ::unlinkat(Get(), name.c_str(), 0);
}

bool IsSameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace platform
