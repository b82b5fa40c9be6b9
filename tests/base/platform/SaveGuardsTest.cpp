// Saves where a medium or a kind of file makes one step of a save matter: a FIFO that takes the bytes as a
// reader wants them, standard output, a new file's mode, and a disk that tells it is full only when the bytes
// are flushed.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iomanip>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "tests/support/CallSupervisor.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::Here;
using testsupport::ReadFile;
using testsupport::RunAsNobody;
using testsupport::RunCommand;
using testsupport::TempFolder;
using testsupport::WriteFileInLockedFolder;

constexpr size_t kMebibyte = 1 << 20;

/// The read end of a FIFO, open before any writer comes, so that a writer that does not wait finds a reader.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (m_descriptor < 0) {
            throw std::runtime_error("cannot open the FIFO " + path);
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    ~FifoReader() { ::close(m_descriptor); }

    /// All that came, as fast as the reader takes it, until `writing` has ended and with it the writer.
    std::string ReadUntilDone(const std::future<bool>& writing) const {
        std::string taken;
        std::vector<char> piece(64 * 1024);
        for (;;) {
            const ssize_t count = ::read(m_descriptor, piece.data(), piece.size());
            if (count > 0) {
                taken.append(piece.data(), static_cast<size_t>(count));
            } else if (count == 0 && writing.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                return taken;
            } else {
                pollfd ready{.fd = m_descriptor, .events = POLLIN, .revents = 0};
                ::poll(&ready, 1, 10);
            }
        }
    }

private:
    int m_descriptor;
};

// A FIFO is opened without waiting for a reader, and then has to be written as any file is: one that
// refused to wait would give a slow reader only what its buffer holds.
TEST(SaveGuards, ASaveOntoAFifoGivesItsReaderEveryByte) {
    ASSERT_EQ(::mkfifo(Here("a.nfo").c_str(), 0666), 0);
    const std::string content(kMebibyte, 'n');
    const FifoReader reader(Here("a.nfo"));
    std::future<bool> saved = std::async(std::launch::async, [&] { return Save(Here("a.nfo"), content); });
    const std::string taken = reader.ReadUntilDone(saved);
    EXPECT_TRUE(saved.get());
    EXPECT_TRUE(taken == content) << taken.size() << " bytes of " << content.size();
}

/// Saves `content` as /dev/stdout while standard output is the file behind `descriptor`; the stream is
/// back as it was when the answer comes.
bool SaveAsStandardOutput(int descriptor, std::string_view content) {
    std::fflush(stdout);
    const testsupport::RestoredAtEnd restored(STDOUT_FILENO);
    return ::dup2(descriptor, STDOUT_FILENO) == STDOUT_FILENO && Save("/dev/stdout", content);
}

/// The names in `folder`.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    return names;
}

// /dev/stdout leads through a link of /proc to a descriptor, which leads to the file itself and to none of
// its names: the save writes that file where it lies, through the descriptor, and makes no other.
TEST(SaveGuards, ASaveToStandardOutputWritesTheFileBehindItWhereItLies) {
    const std::string nfo = "<movie><title>The Paper Lighthouse</title></movie>\n";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "a file with a name" : "a file whose name is gone");
        testsupport::WriteFile("out.nfo", std::string(4096, 'e'));
        const Descriptor out(::open("out.nfo", O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(out);
        if (!named) {
            fs::remove("out.nfo");
        }
        EXPECT_TRUE(SaveAsStandardOutput(out.Get(), nfo));
        const std::string written = ReadFile("/proc/self/fd/" + std::to_string(out.Get()));
        EXPECT_TRUE(written == nfo) << written.size() << " bytes: " << written.substr(0, 8);
        if (named) {
            struct stat file;
            struct stat name;
            ASSERT_EQ(::fstat(out.Get(), &file), 0);
            ASSERT_EQ(::stat("out.nfo", &name), 0);
            EXPECT_EQ(name.st_ino, file.st_ino);
        }
        EXPECT_EQ(NamesIn(Here()), named ? std::vector<std::string>{"out.nfo"} : std::vector<std::string>{});
        fs::remove("out.nfo");
    }
}

// A pipe behind /dev/stdout has no name to open either: it is opened through the descriptor, and has to take
// every byte, as fast as its reader wants them.
TEST(SaveGuards, ASaveToStandardOutputGivesAPipeEveryByte) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    const std::string content(kMebibyte, 'n');
    const FifoReader reader("/proc/self/fd/" + std::to_string(readEnd.Get()));
    std::future<bool> saved = std::async(std::launch::async, [&] {
        // The reader sees the end once standard output is back and this, the last writer, is closed.
        const Descriptor writer = std::move(writeEnd);
        return SaveAsStandardOutput(writer.Get(), content);
    });
    const std::string taken = reader.ReadUntilDone(saved);
    EXPECT_TRUE(saved.get());
    EXPECT_TRUE(taken == content) << taken.size() << " bytes of " << content.size();
    EXPECT_THAT(NamesIn(Here()), testing::IsEmpty());
}

/// Permission bits in octal, as `ls` and `chmod` show them.
std::string ModeOf(mode_t mode) {
    std::ostringstream octal;
    octal << std::oct << std::setfill('0') << std::setw(4) << (mode & 07777);
    return octal.str();
}

/// The permission bits of a file in octal; "?" when there is no such file.
std::string ModeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? ModeOf(status.st_mode) : "?";
}

// Where the file system can make a file without a name, a new file is written as one, and has to end with
// the mode that opening it by its name would have given it.
TEST(SaveGuards, ANewFileHasTheModeThatOpeningItWouldGive) {
    const struct {
        mode_t umask;
        const char* defaultAcl;  // of the folder, which counts instead of the umask
    } cases[] = {{022, nullptr}, {027, nullptr}, {0, nullptr}, {077, "u::rw,g::rw,o::r"}};
    int number = 0;
    for (const auto& [umask, defaultAcl] : cases) {
        const std::string folder = Here(std::to_string(++number));
        fs::create_directory(folder);
        if (defaultAcl != nullptr) {
            const testsupport::CommandResult set = RunCommand({"setfacl", "-d", "-m", defaultAcl, folder});
            ASSERT_EQ(set.exitCode, 0) << set.output;
        }
        const mode_t kept = ::umask(umask);
        const int opened = ::open((folder + "/opened.nfo").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        const bool saved = Save(folder + "/saved.nfo", "plot");
        ::umask(kept);
        ASSERT_GE(opened, 0);
        ::close(opened);
        EXPECT_TRUE(saved);
        EXPECT_EQ(ModeOf(folder + "/saved.nfo"), ModeOf(folder + "/opened.nfo"))
            << "umask " << ModeOf(umask) << (defaultAcl ? ", a default ACL" : "");
    }
}

/// An ext2 disk on a loop device whose image, sparse, lies on a tmpfs that is full: the disk shows room
/// and takes writes, but a block it never wrote before fails once the bytes go to the image, which only a
/// flush tells. The blocks of what it held before it was made full are the image's already. Needs root.
class FullOnlyAtAFlush {
public:
    /// Writes `content` as `path`, below the disk's top folder, in a folder that only root may add names to,
    /// and then fills the tmpfs.
    FullOnlyAtAFlush(const std::string& path, std::string_view content) {
        Succeed({"mount", "-t", "tmpfs", "-o", "size=16m", "tmpfs", m_image.Path()});
        const std::string image = m_image / "disk.img";
        Succeed({"truncate", "-s", "32M", image});
        // Its inode tables are written now, so that a change of a file's length needs no new block.
        Succeed({"mkfs.ext2", "-q", "-F", "-m", "0", "-E", "lazy_itable_init=0", image});
        Succeed({"mount", "-o", "loop", image, m_disk.Path()});
        WriteFileInLockedFolder(m_disk / path, content);
        ::sync();
        std::ofstream filler(m_image / "filler", std::ios::binary);
        const std::string piece(64 * 1024, 'f');
        while (filler.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
        }
    }
    FullOnlyAtAFlush(const FullOnlyAtAFlush&) = delete;
    FullOnlyAtAFlush& operator=(const FullOnlyAtAFlush&) = delete;
    ~FullOnlyAtAFlush() {
        for (const std::string* mounted : {&m_disk.Path(), &m_image.Path()}) {
            ::umount2(mounted->c_str(), MNT_DETACH);
        }
    }

    std::string operator/(const std::string& relative) const { return m_disk / relative; }

private:
    TempFolder m_image;
    TempFolder m_disk;
};

// A save in place writes the part past the earlier end first, and only once that is sure does it write over
// the earlier bytes: where the disk tells only at a flush that it is full, the flush has to come before.
TEST(SaveGuards, ASaveInPlaceThatOnlyAFlushRefusesLeavesTheFileAsItWas) {
    REQUIRE_ROOT("a loop-device disk, and writes as another user");
    const std::string earlier(100'000, 'e');
    const FullOnlyAtAFlush disk("locked/a.nfo", earlier);
    const std::string path = disk / "locked/a.nfo";
    // The cause of the failure is told, not that of a later step.
    EXPECT_TRUE(RunAsNobody(
        [&] { return !Save(path, std::string(300'000, 'n')) && GetLastError() == kErrorDiskFull; }));
    EXPECT_TRUE(ReadFile(path) == earlier) << ReadFile(path).size() << " bytes";
}

/// Makes every later ftruncate() of this process to `length` bytes fail with EIO, as a failing disk would.
/// False where the kernel does not let the process filter its calls.
bool FailEveryCutTo(uint64_t length) {
    constexpr uint32_t kArgumentLength = offsetof(seccomp_data, args[1]);
    return testsupport::InstallCallFilter(
               {
                   BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 1, 0),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                   BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgumentLength),
                   BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(length), 1, 0),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                   BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgumentLength + 4),
                   BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(length >> 32), 1, 0),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                   BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
               },
               0) == 0;
}

// A save in place that fails after it wrote past the earlier end cuts the file back. Where that cut fails
// too, the file is no longer as it was, and the caller is told the cut's cause, not the first one.
TEST(SaveGuards, ASaveInPlaceWhoseCutBackFailsTellsThatCause) {
    REQUIRE_ROOT("a loop-device disk, and writes as another user");
    const testsupport::SmallDisk disk(testsupport::DiskKind::Ext4);
    const std::string path = disk / "locked/a.nfo";
    // The holes of the earlier file take room to overwrite, which the disk lacks, while the part past its
    // end fits.
    constexpr size_t kEarlier = kMebibyte;
    WriteFileInLockedFolder(path, std::string(4096, 'e'));
    fs::resize_file(path, kEarlier);
    disk.Fill("filler", 256 * 1024);
    const std::string content(kEarlier + 50'000, 'n');
    for (const bool cutFails : {false, true}) {
        SCOPED_TRACE(cutFails ? "the cut back fails" : "the cut back works");
        EXPECT_TRUE(RunAsNobody([&] {
            return (!cutFails || FailEveryCutTo(kEarlier)) && !Save(path, content) &&
                   GetLastError() == (cutFails ? kErrorIoDevice : kErrorDiskFull);
        }));
        EXPECT_EQ(fs::file_size(path), cutFails ? content.size() : kEarlier);
    }
}

/// The steps of a save in place that shares blocks: ftruncate(), ioctl(FICLONERANGE) and fsync().
enum class Step { Cut, Share, Flush };
constexpr size_t kSteps = 3;
constexpr char kStepLetters[kSteps + 1] = "csf";  // as RunWithFailedCalls() writes the steps down

/// A call to fail: the `nth`, counted from 1, of `step`'s calls, with `error`.
struct FailedCall {
    Step step;
    int nth;
    int error;
};

/// What RunWithFailedCalls() saw.
struct Supervised {
    std::optional<bool> worked;  ///< what the work returned; nothing where its calls could not be supervised
    std::string calls;           ///< the steps, in the order they came, "x" after one that was failed
};

/// Answers a step: fails it where `failures` names it, else lets it run. Counts it in `seen` and writes it
/// down in `calls`.
seccomp_notif_resp AnswerStep(const seccomp_notif& call, std::span<const FailedCall> failures,
                              int (&seen)[kSteps], std::string& calls) {
    const int number = static_cast<int>(call.data.nr);
    const Step step = number == SYS_ftruncate ? Step::Cut : number == SYS_fsync ? Step::Flush : Step::Share;
    const int nth = ++seen[static_cast<size_t>(step)];
    const auto failed =
        std::ranges::find_if(failures, [&](const FailedCall& f) { return f.step == step && f.nth == nth; });
    calls += std::string(1, kStepLetters[static_cast<size_t>(step)]) + std::to_string(nth) +
             (failed != failures.end() ? "x " : " ");
    if (failed == failures.end()) {
        return testsupport::kLetTheCallRun;
    }
    return {.id = call.id, .val = -1, .error = -failed->error, .flags = 0};
}

/// Runs `work` on a thread of its own, whose steps, and no other calls, this thread answers: those that
/// `failures` names fail with their error, and the others run as they would.
Supervised RunWithFailedCalls(std::span<const FailedCall> failures, const std::function<bool()>& work) {
    constexpr uint32_t kArgumentRequest = offsetof(seccomp_data, args[1]);
    int seen[kSteps] = {};
    Supervised supervised;
    supervised.worked = testsupport::RunSupervised(
        {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 5, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 4, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 2),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgumentRequest),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(FICLONERANGE), 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        },
        [&](const seccomp_notif& call) { return AnswerStep(call, failures, seen, supervised.calls); }, work);
    return supervised;
}

// On btrfs a save in place cuts the file to nothing and gives it the content's blocks, with a copy of its
// earlier blocks aside; where that fails, the undo cuts it again, shares the earlier blocks back and flushes.
// Only where each step of the undo succeeds is the file as it was, and the first failure told; otherwise the
// file may be damaged, and the step of the undo that failed is told.
TEST(SaveGuards, AnUndoneSaveInPlaceThatSharesBlocksTellsTheStepOfTheUndoThatFailed) {
    REQUIRE_ROOT("a loop-device disk");
    const testsupport::SmallDisk disk(testsupport::DiskKind::Btrfs);
    // A second name makes the save go in place, in a folder where only root could have given it.
    fs::create_directory(disk / "own");
    const std::string path = disk / "own/Film.nfo";
    const std::string secondName = disk / "own/second name";
    const std::string earlier(10'000, 'e');
    // The steps so far: the draft's flush, the copy of the earlier blocks, the cut, and the content's
    // blocks, which are refused.
    constexpr FailedCall kRefused{Step::Share, 2, ENOSPC};
    const struct {
        const char* undo;
        std::optional<FailedCall> failed;
        uint32_t told;
    } cases[] = {
        {"every step of the undo succeeds", std::nullopt, kErrorDiskFull},
        {"the cut fails", FailedCall{Step::Cut, 2, EIO}, kErrorIoDevice},
        {"sharing the earlier blocks back fails", FailedCall{Step::Share, 3, EIO}, kErrorIoDevice},
        {"the flush fails", FailedCall{Step::Flush, 2, EIO}, kErrorIoDevice},
    };
    for (const auto& [undo, failed, told] : cases) {
        SCOPED_TRACE(undo);
        testsupport::WriteFile(path, earlier);
        fs::remove(secondName);
        fs::create_hard_link(path, secondName);
        std::vector<FailedCall> failures{kRefused};
        if (failed) {
            failures.push_back(*failed);
        }
        uint32_t error = 0;
        const Supervised supervised = RunWithFailedCalls(failures, [&] {
            const bool saved = Save(path, std::string(30'000, 'n'));
            error = GetLastError();
            return saved;
        });
        ASSERT_TRUE(supervised.worked.has_value()) << "cannot filter the calls of a thread here";
        EXPECT_FALSE(*supervised.worked) << supervised.calls;
        EXPECT_EQ(error, told) << supervised.calls;
        if (!failed) {
            EXPECT_TRUE(ReadFile(path) == earlier) << ReadFile(path).size() << " bytes; " << supervised.calls;
            EXPECT_TRUE(ReadFile(secondName) == earlier);
        }
    }
}

}  // namespace
}  // namespace platform
