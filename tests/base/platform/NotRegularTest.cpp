// Saves onto what is no regular file: a FIFO or a character device is written where it lies, and only as
// far as the kernel would let an opening that could make it open it. Nothing is ever made in its place.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "SaveFixtures.h"
#include "base/platform/LastError.h"
#include "base/platform/linux/Descriptor.h"
#include "base/platform/linux/save/HeldFolder.h"
#include "base/platform/linux/save/StickyGuard.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SmallDisk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::DiskKind;
using testsupport::GiveTo;
using testsupport::Here;
using testsupport::RunAs;
using testsupport::SharedWithChildren;
using testsupport::SmallDisk;

constexpr const char* kNfo = "<movie><title>The Paper Lighthouse</title></movie>\n";

enum class Kind { Fifo, CharacterDevice, Regular };

const char* NameOf(Kind kind) {
    return kind == Kind::Fifo ? "FIFO" : kind == Kind::CharacterDevice ? "character device" : "regular file";
}

/// A file of `kind`, of mode 0666, owned by `owner`. A character device has the numbers of /dev/null, so
/// that writing it keeps nothing.
void MakeFile(const std::string& path, Kind kind, uid_t owner) {
    if (kind == Kind::Regular) {
        testsupport::WriteFile(path);
    } else {
        const mode_t type = kind == Kind::Fifo ? S_IFIFO : S_IFCHR;
        struct stat null {};
        ASSERT_EQ(::stat("/dev/null", &null), 0);
        ASSERT_EQ(::mknod(path.c_str(), type | 0666, kind == Kind::Fifo ? 0 : null.st_rdev), 0) << path;
    }
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    GiveTo(path, owner);
}

/// A file in a folder of its own, as one case of the table.
struct Placed {
    mode_t folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    Kind kind;
    std::string folder;
    std::string path;
};

/// Every kind of file, of every owner, in folders of every owner and of the modes that the guards tell
/// apart. The folders' group is the other user's, so that it can enter those that only their group may.
std::vector<Placed> PlaceFiles() {
    std::vector<Placed> placed;
    for (const mode_t mode : {01777, 01770, 0777}) {
        for (const uid_t folderOwner : {kRoot, kOtherUser}) {
            for (const uid_t fileOwner : {kRoot, kOtherUser, kNobody}) {
                for (const Kind kind : {Kind::Fifo, Kind::CharacterDevice, Kind::Regular}) {
                    const std::string folder = Here("folder" + std::to_string(placed.size()));
                    fs::create_directory(folder);
                    EXPECT_EQ(::chown(folder.c_str(), folderOwner, kOtherUser), 0);
                    EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
                    placed.push_back({mode, folderOwner, fileOwner, kind, folder, folder + "/file"});
                    MakeFile(placed.back().path, kind, fileOwner);
                }
            }
        }
    }
    return placed;
}

/// Whether the kernel lets `user` open `path` with O_CREAT, and whether the library lets it save there:
/// the guard alone for a regular file, which a save replaces and never opens so. The kernel is asked before
/// and after, since the settings hold for the whole machine, where another test may set them meanwhile.
struct Answers {
    bool kernel = false;
    bool kernelAfter = false;
    bool library = false;
    int libraryError = 0;
};

Answers AnswersOnce(uid_t user, const Placed& file) {
    const SharedWithChildren<Answers> answers;
    const auto kernel = [&] {
        return static_cast<bool>(
            Descriptor(::open(file.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666)));
    };
    EXPECT_TRUE(RunAs(user, [&] {
        answers->kernel = kernel();
        if (file.kind == Kind::Regular) {
            struct stat status {};
            answers->library = ::stat(file.path.c_str(), &status) == 0 &&
                               PassesStickyGuard(HeldFolder::Open(file.folder), status);
        } else {
            answers->library = Save(file.path, kNfo);
        }
        answers->libraryError = GetLastError();
        answers->kernelAfter = kernel();
        return true;
    }));
    return *answers;
}

Answers AnswersFor(uid_t user, const Placed& file) {
    constexpr int kMostTries = 5;
    Answers answers = AnswersOnce(user, file);
    for (int tries = 1; tries < kMostTries && answers.kernel != answers.kernelAfter; ++tries) {
        answers = AnswersOnce(user, file);
    }
    EXPECT_EQ(answers.kernel, answers.kernelAfter) << "the settings changed all the while";
    return answers;
}

// The library opens what it found without O_CREAT, and applies the kernel's guard itself: the two have to
// agree in every case, whatever the kernel does, a character device included.
TEST(NotRegular, TheGuardOfStickyFoldersIsTheKernels) {
    REQUIRE_ROOT("settings of the kernel, devices, and files of other users");
    const std::vector<Placed> files = PlaceFiles();
    // Every FIFO has a reader, so that an opening that does not wait finds one; the NFOs stay in it.
    std::vector<Descriptor> readers;
    for (const Placed& file : files) {
        if (file.kind == Kind::Fifo) {
            readers.emplace_back(::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            ASSERT_TRUE(readers.back());
        }
    }
    int refused = 0;
    for (const char* fifos : {"0", "1", "2"}) {
        for (const char* regular : {"0", "1", "2"}) {
            const KernelSetting fifoGuard("fs/protected_fifos", fifos);
            const KernelSetting regularGuard("fs/protected_regular", regular);
            if (!fifoGuard.IsSet() || !regularGuard.IsSet()) {
                GTEST_SKIP() << "cannot set fs.protected_fifos and fs.protected_regular here";
            }
            for (const Placed& file : files) {
                for (const uid_t user : {kRoot, kOtherUser}) {
                    SCOPED_TRACE(testing::Message()
                                 << "protected_fifos " << fifos << ", protected_regular " << regular << ", "
                                 << NameOf(file.kind) << " of " << file.fileOwner << " in a folder of mode "
                                 << std::oct << file.folderMode << std::dec << " of " << file.folderOwner
                                 << ", saved by " << user);
                    const Answers answers = AnswersFor(user, file);
                    EXPECT_EQ(answers.library, answers.kernel);
                    if (!answers.library) {
                        EXPECT_EQ(answers.libraryError, kErrorAccessDenied);
                        ++refused;
                    }
                }
            }
        }
    }
    EXPECT_GT(refused, 0);  // else the table would show nothing of the guard
    for (const Placed& file : files) {
        EXPECT_EQ(fs::symlink_status(file.path).type(), file.kind == Kind::Fifo ? fs::file_type::fifo
                                                        : file.kind == Kind::CharacterDevice
                                                            ? fs::file_type::character
                                                            : fs::file_type::regular);
    }
}

/// What the host and the other user tell each other through memory that both share.
struct Race {
    int savesDone = 0;   ///< by the host
    int ended = 0;       ///< by the host, once it saves no more
    int nfosRead = 0;    ///< by the other user, from its FIFOs
    int strayBytes = 0;  ///< by the other user: what it read that was no whole NFO
};

int Load(int& value) {
    return std::atomic_ref(value).load();
}

void Add(int& value, int amount) {
    std::atomic_ref(value).fetch_add(amount);
}

/// Waits until `condition` holds, or `deadline` has passed; whether it holds.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::steady_clock::time_point deadline) {
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return condition();
}

/// The read end of a FIFO that is gone, and the count of saves that had ended when it went.
struct GoneFifo {
    Descriptor reader;
    int savesBefore = 0;
};

/// Reads what writers left in a FIFO that has none left.
void Drain(Race& race, const Descriptor& reader) {
    std::string taken;
    char piece[4096];
    ssize_t count = 0;
    for (int pieces = 0; pieces < 1024 && (count = ::read(reader.Get(), piece, sizeof piece)) > 0; ++pieces) {
        taken.append(piece, static_cast<size_t>(count));
    }
    const std::string nfo = kNfo;
    int whole = 0;
    for (size_t at = 0; taken.compare(at, nfo.size(), nfo) == 0; at += nfo.size()) {
        ++whole;
    }
    Add(race.nfosRead, whole);
    Add(race.strayBytes, static_cast<int>(taken.size() - whole * nfo.size()));
}

/// The other user makes its FIFO, with a reader, and removes it again, again and again until the host saves
/// no more. A save that found a FIFO may still open it through what it holds until that save has ended, so a
/// FIFO's reader is read and closed only once a save that began after the FIFO went has ended.
bool MakeAndRemoveAFifo(Race& race, const std::string& fifo) {
    constexpr int kMostFifos = 1000000;
    constexpr size_t kMostReaders = 256;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::deque<GoneFifo> gone;
    const auto drain = [&](bool all) {
        while (!gone.empty() && (all || Load(race.savesDone) > gone.front().savesBefore)) {
            Drain(race, gone.front().reader);
            gone.pop_front();
        }
    };
    for (int made = 0;
         made < kMostFifos && Load(race.ended) == 0 && std::chrono::steady_clock::now() < deadline; ++made) {
        if (::mkfifo(fifo.c_str(), 0666) != 0) {
            return false;  // something that it cannot remove took the name
        }
        Descriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!reader || ::unlink(fifo.c_str()) != 0) {
            return false;
        }
        gone.push_back({std::move(reader), Load(race.savesDone)});
        if (gone.size() >= kMostReaders) {
            WaitFor([&] { return Load(race.savesDone) > gone.front().savesBefore || Load(race.ended) != 0; },
                    deadline);
        }
        drain(false);
    }
    const bool ended = WaitFor([&] { return Load(race.ended) != 0; }, deadline);
    drain(true);
    return ended;
}

bool IsRegular(const std::string& path) {
    return fs::symlink_status(path).type() == fs::file_type::regular;
}

// A user's link leads to its own FIFO in a sticky folder, which it makes and removes again and again. A save
// that found the FIFO and finds it gone at the opening writes the FIFO it found, or nothing, and never makes
// a file of root's at the name that the user chose, which the user could not remove.
TEST(NotRegular, ASaveOntoAFifoThatComesAndGoesMakesNoFile) {
    REQUIRE_ROOT("disks, a setting of the kernel, and a FIFO of another user's");
    constexpr int kSaves = 1000;
    for (const auto& [kind, fifoGuard] : {std::pair{DiskKind::Ext4, "0"}, {DiskKind::Tmpfs, "1"}}) {
        SCOPED_TRACE(testing::Message() << testsupport::NameOf(kind) << ", protected_fifos " << fifoGuard);
        const SmallDisk disk(kind);
        const KernelSetting guard("fs/protected_fifos", fifoGuard);
        if (!guard.IsSet()) {
            GTEST_SKIP() << "cannot set fs.protected_fifos here";
        }
        const std::string folder = disk / "sticky";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms{01777});
        const std::string link = folder + "/Film.nfo";
        const std::string fifo = folder + "/fifo";
        fs::create_symlink("fifo", link);
        GiveTo(link, kOtherUser);

        const SharedWithChildren<Race> race;
        testsupport::ChildAs meddling(kOtherUser, [&] { return MakeAndRemoveAFifo(*race, fifo); });
        int saved = 0;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int save = 0; save < kSaves && std::chrono::steady_clock::now() < bound && !IsRegular(fifo);
             ++save) {
            saved += Save(link, kNfo) ? 1 : 0;
            Add(race->savesDone, 1);
        }
        Add(race->ended, 1);
        EXPECT_FALSE(IsRegular(fifo));
        EXPECT_TRUE(meddling.Wait());
        EXPECT_EQ(race->nfosRead, saved);
        EXPECT_EQ(race->strayBytes, 0);
        EXPECT_EQ(Load(race->savesDone), kSaves);
        if (std::string_view(fifoGuard) == "0") {
            EXPECT_GT(saved, 0);  // else no save would have reached a FIFO
        }
    }
}

/// What a FIFO's reader can take now.
std::string TakeFrom(const Descriptor& reader) {
    char piece[4096];
    const ssize_t count = ::read(reader.Get(), piece, sizeof piece);
    return count > 0 ? std::string(piece, static_cast<size_t>(count)) : std::string();
}

// A link of /proc to a descriptor leads to the file itself, which has no name to open: a pipe that the host
// holds is written through it.
TEST(NotRegular, APipeBehindALinkToADescriptorIsWritten) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const Descriptor reader(ends[0]);
    const Descriptor writer(ends[1]);
    EXPECT_TRUE(Save("/proc/self/fd/" + std::to_string(writer.Get()), kNfo));
    EXPECT_EQ(TakeFrom(reader), kNfo);
}

/// Takes /proc away from this process, in a mount namespace of its own, which keeps /proc for the rest of
/// the test: the caller is a child that ends with the answer. Whether it is gone.
bool HideProc() {
    const bool unshared = ::unshare(CLONE_NEWNS) == 0;
    // The sandbox's /proc lies over another.
    while (unshared && ::umount2("/proc", MNT_DETACH) == 0) {
    }
    return unshared && !fs::exists("/proc/self");
}

// Without /proc a FIFO is opened by its name, which has to lead to the one found, and the guard, whose
// settings cannot be read then, is taken at its strictest.
TEST(NotRegular, WithoutProcAFifoIsOpenedByItsNameAndGuardedAtTheStrictest) {
    REQUIRE_ROOT("unmounting /proc, a setting of the kernel, and a FIFO of another user's");
    const KernelSetting guard("fs/protected_fifos", "0");
    if (!guard.IsSet()) {
        GTEST_SKIP() << "cannot set fs.protected_fifos here";
    }
    fs::create_directory("open");
    ASSERT_EQ(::mkfifo("open/fifo", 0666), 0);
    // Only the folder's group may write it, which only the strictest setting guards.
    fs::create_directory("sticky");
    fs::permissions("sticky", fs::perms{01770});
    MakeFile("sticky/fifo", Kind::Fifo, kNobody);
    const Descriptor open(::open("open/fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const Descriptor sticky(::open("sticky/fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(open && sticky);
    EXPECT_EXIT(
        {
            const bool hidden = HideProc();
            const bool guarded = !Save("sticky/fifo", kNfo) && GetLastError() == kErrorAccessDenied;
            std::_Exit(hidden && Save("open/fifo", kNfo) && guarded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(TakeFrom(open), kNfo);
    EXPECT_EQ(TakeFrom(sticky), "");
    // With the setting to be read, the same save is let through.
    EXPECT_TRUE(Save("sticky/fifo", kNfo));
    EXPECT_EQ(TakeFrom(sticky), kNfo);
}

// Without /proc a FIFO is opened by its name, which another user may give to another file, or take away,
// between the look at it and the opening: what is opened has to be the FIFO found, and a name gone
// meanwhile makes no file.
TEST(NotRegular, WithoutProcTheNameOpenedLeadsToTheFifoFoundOrToNothing) {
    REQUIRE_ROOT("unmounting /proc, and a loop device");
    const LoopDevice device(Here("device.img"));
    struct stat node;
    ASSERT_EQ(::stat(device.Path().c_str(), &node), 0);
    fs::create_directory("media");
    const struct {
        const char* meddling;
        std::function<void()> meddle;
        uint32_t error;
    } cases[] = {
        {"the name exchanged with a disk's", [] { Exchange("media/Film.nfo", "media/disk"); }, kErrorBusy},
        {"the name gone", [] { fs::remove("media/Film.nfo"); }, kErrorFileNotFound},
    };
    for (const auto& [meddling, meddle, told] : cases) {
        SCOPED_TRACE(meddling);
        fs::remove("media/Film.nfo");
        fs::remove("media/disk");
        ASSERT_EQ(::mkfifo("media/Film.nfo", 0666), 0);
        ASSERT_EQ(::mknod("media/disk", S_IFBLK | 0600, node.st_rdev), 0);
        const Descriptor reader(::open("media/Film.nfo", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(reader);
        EXPECT_EXIT(
            {
                const bool hidden = HideProc();
                uint32_t error = 0;
                const std::optional<bool> saved = MeddleBeforeOpening(O_WRONLY | O_NOFOLLOW, meddle, [&] {
                    const bool written = Save("media/Film.nfo", kNfo);
                    error = GetLastError();
                    return written;
                });
                std::_Exit(hidden && saved == false ? static_cast<int>(error) : 1);
            },
            testing::ExitedWithCode(static_cast<int>(told)), "");
        EXPECT_NE(fs::symlink_status("media/Film.nfo").type(), fs::file_type::regular);
    }
    EXPECT_TRUE(device.IsBlank());
}

}  // namespace
}  // namespace platform
