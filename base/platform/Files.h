#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Files and folders by path. Paths are UTF-8, and both "/" and "\" separate their names. A path that
/// begins with two backslashes (`\\host\share\...` or `\\?\UNC\host\share\...`) lies on a network share
/// and never touches the local disk.
///
/// Every failure sets the thread's last error (LastError.h): "file not found" when only the last name of
/// the path is missing, "path not found" when its folder is. Any thread may call the functions.
namespace platform {

/// Bits of an attribute word.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeHidden = 0x02;
constexpr uint32_t kAttributeSystem = 0x04;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;  ///< What an ordinary file carries.
constexpr uint32_t kAttributeNormal = 0x80;
constexpr uint32_t kAttributeLink = 0x400;  ///< A symbolic link; the other bits describe its target.
/// Stands for the word of something that does not exist.
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

/// Bits of `FileStat::mode`, above the nine permission bits.
constexpr uint32_t kModeTypeMask = 0xF000;
constexpr uint32_t kModeDirectory = 0x4000;
constexpr uint32_t kModeRegular = 0x8000;

/// What is known about a file or folder. Times are seconds since 1970, UTC.
struct FileStat {
    uint64_t device = 0;
    uint64_t inode = 0;  ///< With `device`, tells files apart; 0 when the file system has no such number.
    uint32_t mode = 0;
    uint32_t linkCount = 0;
    uint32_t user = 0;
    uint32_t group = 0;
    int64_t size = 0;
    int64_t accessTime = 0;
    int64_t modifyTime = 0;
    int64_t changeTime = 0;

    bool IsDirectory() const { return (mode & kModeTypeMask) == kModeDirectory; }
};

/// One entry of a folder. Times are seconds since 1970, UTC.
struct FolderEntry {
    std::string name;
    uint32_t attributes = 0;
    int64_t size = 0;
    int64_t createTime = 0;
    int64_t modifyTime = 0;
};

/// On the local disk the three modes that write and make files, Update, Overwrite and Append, follow a link
/// in the file's own name as Replace does, since a host may write into folders that other users write: only
/// where each link on the way is the caller's or belongs to the owner of the file it leads to, and to make
/// the file that it names only where each is the caller's ("access denied" otherwise). They make a file only
/// where its name is free, write a file with other names only where Replace would write it where it lies
/// ("access denied" otherwise), and Overwrite empties the file that it opened, never another that took the
/// name meanwhile. The folder part of the path is followed as any opening follows it.
enum class OpenMode {
    Read,  ///< Reads an existing file.
    /// Reads and writes from the start; creates a missing file and keeps an existing one. Neither this
    /// mode nor the next waits on another process for more than 5 s: a lease holds the opening that long
    /// at most ("busy"), however often it is tried, and a write of which a FIFO or a terminal takes
    /// nothing for that long fails ("timeout"); a read of a FIFO or a terminal that holds nothing fails
    /// at once. No write raises SIGPIPE.
    Update,
    Overwrite,  ///< Reads and writes; creates a missing file and empties an existing one.
    /// Every write goes to the end; creates a missing file. As a log is kept, the opening waits on no other
    /// process: a FIFO without a reader fails at once ("not ready"), a lease holds it 5 s at most in all
    /// ("busy"), and a write of which a FIFO, pipe or terminal takes nothing for 5 s fails ("timeout"). On
    /// the local disk it writes a regular file, or a FIFO, a terminal or another character device of the
    /// caller's own; another user's, or a disk, is not opened ("access denied"), since a user who may write
    /// the folder could hold it.
    Append,
    /// Writes a new file that takes the place of an existing one at File::Commit(), with its owner, group,
    /// mode, ACL and extended attributes. Without that call nothing is left behind, however the process
    /// ends, and an existing file stays as it was. Meanwhile what is written is open to no one whom the
    /// finished file would not admit. The folder part of the path is followed as any opening follows it.
    /// A link in the file's own name stays a link, and is followed only where each link on the way is the
    /// caller's or belongs to the owner of the file it leads to, and to make the file that it names only
    /// where each is the caller's ("access denied" otherwise). The save stays with the folder and the file
    /// that it found: where by Commit() the name leads elsewhere, it fails ("busy") and changes nothing, and
    /// a file that took a free name meanwhile counts as an existing one.
    /// Where the new file cannot be given all of that, where the existing one has other names, where it
    /// may not be renamed over, or in a folder where names can be added but not removed, Commit() writes
    /// the content over the existing file instead; so it does in a folder that takes no new names, and on
    /// a share, where the content waits in the temporary folder meanwhile (`TMPDIR`, else /tmp). A file
    /// with other names is written so, and each name shows the new content, only where it is the caller's
    /// own, for a caller other than root, or where every user who may add names to its folder (the folder's
    /// owner, and each user and group that the folder's mode or ACL lets write it, in a sticky folder too)
    /// may write the file too: elsewhere it may be another user's file whose second name was moved there,
    /// so it is replaced as a file with one name would be, and its other names keep what they held; where
    /// it can only be written over, the opening or Commit() fails ("access denied") and writes nothing. On
    /// the local disk writing over happens only once the room it needs is sure, and where the file system can
    /// share blocks between files (btrfs, XFS) without writing over any block of the existing file, so that a
    /// quota cannot stop it part way: without the room, Commit() fails and the file stays as it was, unless
    /// another writer takes the room meanwhile. On a share a failure part way damages the file. A FIFO or a
    /// character device cannot wait: the one found is written at once, and nothing is made in its place
    /// where it is gone meanwhile. In a sticky folder it is written only where the kernel would let an
    /// opening that could make it open it ("access denied" otherwise); one without a reader fails at once
    /// ("not ready"). Nothing that another process holds keeps a save waiting for more than 5 s: a write of
    /// which a FIFO, pipe or terminal takes nothing for that long fails ("timeout"), as does an opening that
    /// a lease on the file stands in the way of ("busy"), and no write raises SIGPIPE. A disk or a folder is
    /// never written ("access denied").
    Replace,
};

/// An open file, closed with the object. Nothing is buffered, except where `OpenMode::Replace` says so.
/// One thread uses it at a time.
class File {
public:
    virtual ~File() = default;

    /// Reads up to `size` bytes. Gives their count, 0 at the end of the file, -1 on failure.
    virtual int64_t Read(void* buffer, size_t size) = 0;
    /// Gives the count of bytes written, which is less than `size` only on failure.
    virtual size_t Write(const void* bytes, size_t size) = 0;
    /// `whence` is SEEK_SET, SEEK_CUR or SEEK_END. Gives the new position, or -1.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    /// Cuts or extends the file; the position stays.
    virtual bool Truncate(int64_t size) = 0;
    /// Waits until what was written is on the medium. Other processes see it without this.
    virtual bool Flush() = 0;
    virtual std::optional<FileStat> Stat() = 0;
    /// Ends the writing of a file opened with `OpenMode::Replace`.
    virtual bool Commit() { return true; }

    /// True when every byte was written.
    bool WriteAll(std::string_view bytes) { return Write(bytes.data(), bytes.size()) == bytes.size(); }
    /// The size in bytes, or -1.
    int64_t Size() { return Stat().value_or(FileStat{.size = -1}).size; }
};

/// Null on failure. A folder cannot be opened ("access denied").
std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode);

/// The whole content of a small file.
std::optional<std::string> ReadWholeFile(const std::string& path);

/// Describes a file or folder; of a link, its target.
std::optional<FileStat> StatPath(const std::string& path);

/// The attribute word of a file or folder. A link has one even when its target is gone.
std::optional<uint32_t> GetAttributes(const std::string& path);

/// On the local disk a name that begins with "." is hidden and no other is, so there this succeeds only
/// when the name already says what is asked for.
bool SetHidden(const std::string& path, bool hidden);

/// Removes a file, or a link itself.
bool RemoveFile(const std::string& path);

/// Moves a file or folder within one file system. An existing target is an error ("already exists").
bool RenameFile(const std::string& from, const std::string& to);

/// Creates one folder in an existing one. "Already exists" when the name is taken.
bool CreateFolder(const std::string& path);

/// Removes an empty folder.
bool RemoveFolder(const std::string& path);

/// What RemoveChosenEntries() left of the entries it chose; a worse outcome comes later in the list.
enum class ChosenRemoval {
    Whole,   ///< every chosen entry is gone
    Spared,  ///< all that is left belongs to other users, or is a folder that holds what they own
    Failed,  ///< something else is left too; the last error says why
};

/// Removes the entries of the local folder `path` whose names `chosen` picks, each with all that it holds
/// where it is a folder. Only the calling user's entries go: another user's entry, with all below it, stays
/// as it was, and so does each folder above it. The folder is held by one descriptor from the start, and
/// each removal works relative to the descriptors of the folders on the way down, so that it lands where
/// the walk began whatever is renamed meanwhile. No link is followed: a link is removed itself, also one
/// that takes the place of a folder during the walk, and nothing behind it. The walk stays on the file
/// system of `path`: a mount point in it, a bind mount of the same file system included, is neither entered
/// nor removed. What cannot be removed is left, and the rest goes on. A share's folder is not supported,
/// and nothing is touched then. `chosen` runs on the calling thread, once for each name, "." and ".." left
/// out.
ChosenRemoval RemoveChosenEntries(const std::string& path,
                                  const std::function<bool(const std::string& name)>& chosen);

/// The entries of a folder in byte order of their names, without "." and "..", and without names that
/// hold a backslash, since no path could address them.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path);

}  // namespace platform
