/*
 * Carries out file and folder operations on SMB shares, for paths written as
 * "host/share/folder/name". The path operations go through OnShare, which takes the SmbGuard, gets
 * the session of the share from SmbConnections::Run and hands it to a lambda. A lambda reports
 * failure by a result that converts to false, with the reason in the last error; Run reads both to
 * decide on a second try. An opened file leaves that path: it holds its own session and handle,
 * and its calls are not repeated on a new connection.
 */
#include <algorithm>
#include <cstdio>

#include "base/platform/linux/FileSystem.h"
#include "base/platform/linux/SmbConnections.h"

namespace platform {
namespace {

/// An open file stays with the connection it was opened on, and is of no more use once that has failed.
class ShareFile final : public File {
public:
    ShareFile(std::shared_ptr<SmbSession> session, SMBCFILE* handle, bool appends)
        : m_session(std::move(session)), m_handle(handle), m_appends(appends) {}

    // Closing may set the last error, so the old one is put back. A caller can drop the file after
    // a failed call and still read why that call failed.
    ~ShareFile() override {
        const int lastError = GetLastError();
        m_session->Call(&SmbLibrary::Close, m_handle);
        SetLastError(lastError);
    }

    int64_t Read(void* buffer, size_t size) override { return Call(&SmbLibrary::Read, buffer, size); }

    // Append mode moves to the end before each write, because OpenFlags asks for no append flag. A
    // failure gives 0 bytes: the -1 is raised to 0 before the cast, which would otherwise turn it
    // into a huge count.
    size_t Write(const void* bytes, size_t size) override {
        if (m_appends && Seek(0, SEEK_END) < 0) {
            return 0;
        }
        return static_cast<size_t>(std::max<int64_t>(Call(&SmbLibrary::Write, bytes, size), 0));
    }

    // Works out the absolute position itself and then seeks from the start. With SEEK_END in a
    // file of 100 bytes, an offset of -100 leads to 0, while -101 is refused and leaves the
    // position where it was.
    int64_t Seek(int64_t offset, int whence) override {
        // libsmbclient would take a position before the start.
        const int64_t origin = whence == SEEK_END   ? Size()
                               : whence == SEEK_SET ? 0
                                                    : Call(&SmbLibrary::Lseek, 0, whence);
        // The size or the current position could not be had; the last error from that call stands.
        if (origin < 0) {
            return -1;
        }
        // The origin is not negative here, so neither -origin nor INT64_MAX - origin can overflow.
        // The sum below is formed only once it is known to fit.
        if (offset < -origin || offset > INT64_MAX - origin) {
            SetLastError(kErrorInvalidParameter);
            return -1;
        }
        return Call(&SmbLibrary::Lseek, origin + offset, SEEK_SET);
    }

    bool Truncate(int64_t size) override { return Call(&SmbLibrary::Ftruncate, size) == 0; }

    /// The server has acknowledged every write, and libsmbclient has no way to ask for more.
    bool Flush() override { return !m_broken; }

    std::optional<FileStat> Stat() override {
        struct stat status {};
        return Call(&SmbLibrary::Fstat, &status) == 0 ? std::optional(ToFileStat(status)) : std::nullopt;
    }

private:
    // Runs one library operation on this file's handle. The member pointer picks the operation,
    // and the handle goes in ahead of the other arguments.
    template <typename Operation, typename... Arguments>
    int64_t Call(Operation SmbLibrary::*operation, Arguments... arguments) {
        // Otherwise a silent server would cost every later call, and so every log line, a whole time-out.
        if (m_broken) {
            SetLastError(kErrorNetNameDeleted);
            return -1;
        }
        const int64_t result = m_session->Call(operation, m_handle, arguments...);
        // The last error counts only after a negative result, as it may be left over from
        // something else. Once true, the flag stays true, since the early return above keeps later
        // calls from reaching this line.
        m_broken = result < 0 && IsConnectionError(GetLastError());
        return result;
    }

    // Keeps the context behind m_handle alive even after SmbConnections has dropped or replaced
    // the connection.
    const std::shared_ptr<SmbSession> m_session;
    SMBCFILE* const m_handle;
    const bool m_appends;
    bool m_broken = false;
};

/// "host/share" of "host/share/folder/name".
std::string ShareOf(const std::string& path) {
    // The search for the second slash starts after the first. Without a second one, find() gives
    // npos and the whole path comes back, so "host/share" yields itself.
    return path.substr(0, path.find('/', path.find('/') + 1));
}

std::optional<FileStat> StatOn(SmbSession& session, const std::string& path) {
    struct stat status {};
    if (session.Call(&SmbLibrary::Stat, ToSmbUrl(path).c_str(), &status) < 0) {
        return std::nullopt;
    }
    return ToFileStat(status);
}

/// libsmbclient has one error for a missing file and a missing folder above it.
void RefineNotFound(SmbSession& session, const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    // Only a path at least one folder below the share needs the check. For "host/share/name" the
    // folder is the share itself, and the error stays as it is. Other errors, such as a lost
    // connection, also pass through unchanged for Run to see.
    if (GetLastError() != kErrorFileNotFound || folder.size() <= ShareOf(path).size()) {
        return;
    }
    // This query may overwrite the last error, so the line below sets it in either case. A plain
    // file where the folder should be also counts as a missing path.
    const auto status = StatOn(session, folder);
    SetLastError(status && status->IsDirectory() ? kErrorFileNotFound : kErrorPathNotFound);
}

/// Runs `operation` with the session that serves `path` and with the URL of `path`.
template <typename Operation>
auto OnShare(const std::string& path, Operation operation) {
    using Result = std::invoke_result_t<Operation, SmbSession&, const char*>;
    // Both a host and a slash after it are required; "/share" and "host" are turned away before
    // any connection is tried.
    if (path.starts_with('/') || path.find('/') == std::string::npos) {
        SetLastError(kErrorBadNetName);
        return Result{};
    }
    // Held across both tries and the error refinement, so no other thread's use of the library
    // comes between them.
    const SmbGuard guard;
    return SmbConnections::Run(ShareOf(path), [&](SmbSession& session) {
        // The URL is a temporary that lasts until the operation returns, so an operation must not
        // keep the pointer.
        Result result = operation(session, ToSmbUrl(path).c_str());
        if (!result) {
            RefineNotFound(session, path);
        }
        return result;
    });
}

bool Fail(int error) {
    SetLastError(error);
    return false;
}

// Update and Append keep what the file holds and create it if it is missing; the default case
// empties it.
int OpenFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::Read:
            return O_RDONLY;
        case OpenMode::Update:
        case OpenMode::Append:
            return O_RDWR | O_CREAT;
        default:
            return O_RDWR | O_CREAT | O_TRUNC;
    }
}

/// libsmbclient hands a file's attributes over in its mode bits. A folder's get lost that way.
uint32_t AttributesOf(const FileStat& status) {
    if (status.IsDirectory()) {
        return kAttributeDirectory;
    }
    // Write permission is tested the other way round: its absence means read-only. Mode 0544 gives
    // read-only and archive, and 0644 gives none of the four, which becomes kAttributeNormal.
    const uint32_t attributes = ((status.mode & S_IWUSR) == 0 ? kAttributeReadOnly : 0) |
                                ((status.mode & S_IXOTH) != 0 ? kAttributeHidden : 0) |
                                ((status.mode & S_IXGRP) != 0 ? kAttributeSystem : 0) |
                                ((status.mode & S_IXUSR) != 0 ? kAttributeArchive : 0);
    return attributes != 0 ? attributes : kAttributeNormal;
}

class SmbFileSystem final : public FileSystem {
public:
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode) override {
        return OnShare(path, [&](SmbSession& session, const char* url) -> std::unique_ptr<File> {
            SMBCFILE* handle = session.Call(&SmbLibrary::Open, url, OpenFlags(mode), mode_t{0666});
            if (handle == nullptr) {
                return nullptr;
            }
            return std::make_unique<ShareFile>(session.shared_from_this(), handle, mode == OpenMode::Append);
        });
    }

    std::optional<FileStat> StatPath(const std::string& path) override {
        return OnShare(path, [&](SmbSession& session, const char*) { return StatOn(session, path); });
    }

    std::optional<uint32_t> GetAttributes(const std::string& path) override {
        const auto status = StatPath(path);
        return status ? std::optional(AttributesOf(*status)) : std::nullopt;
    }

    bool SetHidden(const std::string& path, bool hidden) override {
        // The attribute value is sent as decimal text, with its length given apart from the
        // terminating null.
        const std::string word = std::to_string(hidden ? kAttributeHidden : kAttributeNormal);
        return OnShare(path, [&](SmbSession& session, const char* url) {
            return session.Call(&SmbLibrary::Setxattr, url, "system.dos_attr.mode", word.c_str(), word.size(),
                                0) == 0;
        });
    }

    bool RemoveFile(const std::string& path) override {
        return OnShare(path, [&](SmbSession& session, const char* url) {
            // libsmbclient would remove an empty folder, and claim to have removed a full one.
            const auto status = StatOn(session, path);
            // A failed query falls through to the return below, which then skips Unlink and leaves
            // the query's error in place.
            if (status && status->IsDirectory()) {
                return Fail(kErrorAccessDenied);
            }
            return status && session.Call(&SmbLibrary::Unlink, url) == 0;
        });
    }

    // Works within one share only. The target takes the share's spelling from the source:
    // "nas/Media/a" to "NAS/media/b" becomes a rename to "nas/Media/b".
    bool RenameFile(const std::string& from, const std::string& to) override {
        if (!SmbConnections::IsSameResource(ShareOf(from), ShareOf(to))) {
            return Fail(kErrorNotSameDevice);
        }
        // libsmbclient compares the two shares byte by byte.
        const std::string target = ShareOf(from) + to.substr(ShareOf(to).size());
        return OnShare(from, [&](SmbSession& session, const char* url) {
            const auto source = StatOn(session, from);
            if (!source) {
                return false;
            }
            // libsmbclient would delete what is in the way. A mere change of case finds the file itself
            // there.
            const auto obstacle = StatOn(session, target);
            // Only "not found" shows that the target name is free. After any other error something
            // may be there, so the rename is not tried.
            if (!obstacle && GetLastError() != kErrorFileNotFound) {
                return false;
            }
            // An inode of 0 identifies nothing and counts as a different file. If source and
            // obstacle both have inode 42, they are one file and the rename goes ahead; 42 against
            // 43 is refused.
            if (obstacle && (obstacle->inode == 0 || obstacle->inode != source->inode)) {
                return Fail(kErrorAlreadyExists);
            }
            return session.Call(&SmbLibrary::Rename, url, session.Context(), ToSmbUrl(target).c_str()) == 0;
        });
    }

    bool CreateFolder(const std::string& path) override {
        return OnShare(path, [](SmbSession& session, const char* url) {
            return session.Call(&SmbLibrary::Mkdir, url, mode_t{0777}) == 0;
        });
    }

    bool RemoveFolder(const std::string& path) override {
        return OnShare(path, [](SmbSession& session, const char* url) {
            return session.Call(&SmbLibrary::Rmdir, url) == 0;
        });
    }

    // An empty folder gives an empty vector inside a filled optional, which counts as success;
    // nullopt means that the folder could not be opened.
    std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
        return OnShare(
            path, [](SmbSession& session, const char* url) -> std::optional<std::vector<FolderEntry>> {
                SMBCFILE* folder = session.Call(&SmbLibrary::Opendir, url);
                if (folder == nullptr) {
                    return std::nullopt;
                }
                std::vector<FolderEntry> entries;
                while (const libsmb_file_info* info = session.Call(&SmbLibrary::ReaddirPlus, folder)) {
                    // Times are kept in whole seconds; the finer part is dropped.
                    entries.push_back({info->name, info->attrs, static_cast<int64_t>(info->size),
                                       info->btime_ts.tv_sec, info->mtime_ts.tv_sec});
                }
                session.Call(&SmbLibrary::Closedir, folder);
                return entries;
            });
    }
};

}  // namespace

FileSystem& ShareFileSystem() {
    // Constant initialization makes the object ready before any dynamic initializer runs, so other
    // static objects may use it while they are being constructed.
    static constinit SmbFileSystem system;
    return system;
}

}  // namespace platform
