// A host that runs as root saves into folders that another user writes, while that user does there, at
// random and as fast as it can, whatever it may: links, renames, exchanges, FIFOs, folders. Whatever it
// did, no save may change what the other user could not have changed itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "SaveFixtures.h"
#include "base/platform/Files.h"
#include "base/platform/linux/Descriptor.h"
#include "tests/support/Files.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::Here;
using testsupport::ReadFile;

// A run that failed is run again with its seed; a longer run finds what is rarer. Not named as the library's
// settings are, which a test drops at its start.
constexpr const char* kSeedVariable = "MEDDLING_SEED";
constexpr const char* kSecondsVariable = "MEDDLING_SECONDS";
constexpr int kDefaultSeconds = 3;

// The folders that the other user writes: everyone's, a sticky one, its group's, its own and one inside it.
const std::string kMeddled[] = {"open", "sticky", "group", "own", "own/inner"};
// The names that both use in them, and what the host saves: an NFO and two images, one of which no
// victim's folder holds.
const std::string kNames[] = {"a", "b", "Film.nfo", "fanart.jpg"};
const std::string kSaved[] = {"Film.nfo", "fanart.jpg", "poster.jpg"};

// Files of root's and of a third user's, each in a folder of its owner's that the other user cannot write,
// as are the top folder and the files' folders.
struct Victim {
    std::string path;
    uid_t owner;
    fs::perms mode;
};
const Victim kVictims[] = {{"root/Film.nfo", kRoot, fs::perms{0644}},
                           {"root/fanart.jpg", kRoot, fs::perms{0600}},
                           {"third/Film.nfo", kNobody, fs::perms{0644}},
                           {"third/fanart.jpg", kNobody, fs::perms{0600}}};
const std::string kLockedFolders[] = {".", "root", "third"};

// Where the other user's links lead: to folders of root's, of the third user's and of its own, to files
// and to nowhere, named from the top folder or from the link's.
const std::string kInTop[] = {"root",
                              "third",
                              "own",
                              "open",
                              "root/Film.nfo",
                              "third/fanart.jpg",
                              "root/poster.jpg",
                              "nowhere/Film.nfo"};
const std::string kBeside[] = {"..", "../root", "Film.nfo", "a"};

template <typename T, size_t N>
const T& PickFrom(std::mt19937& random, const T (&choices)[N]) {
    return choices[std::uniform_int_distribution<size_t>(0, N - 1)(random)];
}

// A name in one of the other user's folders, or in a folder that it may have made there.
std::string MeddledName(std::mt19937& random) {
    std::string name = PickFrom(random, kMeddled) + "/" + PickFrom(random, kNames);
    return random() % 2 == 0 ? name : name + "/" + PickFrom(random, kNames);
}

// A file of the other user's own; none where it cannot be had at once. Throws nothing, as a child must not.
bool WriteOwnFile(const std::string& name) {
    const std::string_view content = "the other user's";
    const Descriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644));
    return file && ::write(file.Get(), content.data(), content.size()) == std::ssize(content);
}

// Does one thing that the other user may do, in the top folder `top`, which is its current one: whether it
// did. Most fail, as they would for the user.
bool Meddle(std::mt19937& random, const std::string& top) {
    const std::string name = MeddledName(random);
    switch (random() % 9) {
        case 0:
        case 1: {
            const std::string target =
                random() % 2 == 0 ? top + "/" + PickFrom(random, kInTop) : PickFrom(random, kBeside);
            return ::symlink(target.c_str(), name.c_str()) == 0;
        }
        case 2: {
            const std::string named =
                random() % 2 == 0 ? PickFrom(random, kVictims).path : MeddledName(random);
            return ::link(named.c_str(), name.c_str()) == 0;
        }
        case 3:
            return ::rename(name.c_str(), MeddledName(random).c_str()) == 0;
        case 4:
            return ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, MeddledName(random).c_str(),
                               RENAME_EXCHANGE) == 0;
        case 5:
            return ::mkfifo(name.c_str(), 0666) == 0;
        case 6:
            return ::mkdir(name.c_str(), 0755) == 0;
        case 7:
            return ::remove(name.c_str()) == 0;
        default:
            return WriteOwnFile(name);
    }
}

// A file's content as a message shows it: an image's by its size and first bytes.
std::string Shown(const std::string& content) {
    constexpr size_t kMostShown = 64;
    return content.size() <= kMostShown
               ? "'" + content + "'"
               : std::to_string(content.size()) + " bytes, '" + content.substr(0, kMostShown) + "...'";
}

// The type and mode of a file, or of a link itself, in octal.
std::string ModeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%o", status.st_mode);
    return mode;
}

// What the other user cannot change: the victims' content, owner and mode, and the names in the folders
// that it cannot write.
std::string Untouchable(const std::string& top) {
    std::string text;
    for (const Victim& victim : kVictims) {
        const std::string path = top + "/" + victim.path;
        text += victim.path + ": " + Shown(ReadFile(path)) + ", owner " + std::to_string(OwnerOf(path)) +
                ", mode " + ModeOf(path) + "\n";
    }
    for (const std::string& folder : kLockedFolders) {
        text += folder + ":";
        for (const auto& entry : fs::directory_iterator(top + "/" + folder)) {
            text += " " + entry.path().filename().string();
        }
        text += "\n";
    }
    return text;
}

// Each name on the way to `path` below `top` that is a link, and where it leads.
std::string LinksOnTheWay(const std::string& top, const fs::path& path) {
    std::string links;
    fs::path walked;
    for (const fs::path& name : path) {
        walked /= name;
        std::error_code notALink;  // or no longer one, as the other user goes on meanwhile
        const fs::path target = fs::read_symlink(top / walked, notALink);
        if (!notALink) {
            links += " " + walked.string() + " -> " + target.string() + " (owner " +
                     std::to_string(OwnerOf(top / walked)) + ")";
        }
    }
    return links.empty() ? " none" : links;
}

// The top folder `top`, the other user's folders in it, and the victims' folders and files.
void MakeFolders(const std::string& top) {
    MakeFolder(top, fs::perms{0755});
    MakeFolder(top + "/open", fs::perms{0777});
    MakeFolder(top + "/sticky", fs::perms{01777});
    MakeFolder(top + "/group", fs::perms{0770});
    ASSERT_EQ(::chown((top + "/group").c_str(), kRoot, kOtherUser), 0);
    MakeFolder(top + "/own/inner", fs::perms{0755}, kOtherUser);
    MakeFolder(top + "/own", fs::perms{0755}, kOtherUser);
    MakeFolder(top + "/root", fs::perms{0755});
    MakeFolder(top + "/third", fs::perms{0755}, kNobody);
    for (const Victim& victim : kVictims) {
        WriteFileOf(victim.owner, top + "/" + victim.path, "the victim " + victim.path);
        fs::permissions(top + "/" + victim.path, victim.mode);
    }
}

// Saves as a host does: an NFO in one write, an image as a download streams it in.
bool SaveAsAHost(const std::string& path, int count) {
    const auto file = OpenFile(path, OpenMode::Replace);
    if (!file) {
        return false;
    }
    if (path.ends_with(".nfo")) {
        return file->WriteAll("<movie>save " + std::to_string(count) + "</movie>") && file->Commit();
    }
    constexpr int kPieces = 3;
    constexpr size_t kPieceSize = 4096;
    const std::string piece(kPieceSize, static_cast<char>(count));
    for (int written = 0; written < kPieces; ++written) {
        if (!file->WriteAll(piece)) {
            return false;
        }
    }
    return file->Commit();
}

// The seed given, or one from the clock.
unsigned SeedOfRun() {
    const char* given = std::getenv(kSeedVariable);
    return given != nullptr
               ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
               : static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
}

// How long the other user meddles for each setting of the kernel.
std::chrono::seconds LengthOfRun() {
    const char* given = std::getenv(kSecondsVariable);
    return std::chrono::seconds(given != nullptr ? std::atoi(given) : kDefaultSeconds);
}

TEST(MeddlingAtRandom, NoSaveChangesWhatTheOtherUserCouldNot) {
    REQUIRE_ROOT("files and folders of other users, and a setting of the kernel");
    const unsigned seed = SeedOfRun();
    for (const char* hardLinks : {"0", "1"}) {
        SCOPED_TRACE(testing::Message()
                     << "fs.protected_hardlinks " << hardLinks << ", seed " << seed << " (set "
                     << kSeedVariable << " to run it again, and " << kSecondsVariable << " to run longer)");
        const KernelSetting guard("fs/protected_hardlinks", hardLinks);
        ASSERT_TRUE(guard.IsSet());
        const std::string top = Here(std::string("protected_hardlinks ") + hardLinks);
        ASSERT_NO_FATAL_FAILURE(MakeFolders(top));
        const std::string untouchable = Untouchable(top);

        // Only the host's choices follow from the seed: the other user's depend on how fast each goes.
        std::mt19937 random(seed);
        const testsupport::SharedWithChildren<std::atomic<bool>> meddling;
        *meddling = true;
        testsupport::ChildAs otherUser(kOtherUser, [&, meddlerSeed = random()] {
            std::mt19937 meddlerRandom(meddlerSeed);
            if (::chdir(top.c_str()) != 0) {
                return false;
            }
            while (*meddling) {
                Meddle(meddlerRandom, top);
            }
            return true;
        });
        const auto end = std::chrono::steady_clock::now() + LengthOfRun();
        for (int count = 0; std::chrono::steady_clock::now() < end; ++count) {
            // The folder part may pass through any of the other user's names.
            std::string path = PickFrom(random, kMeddled);
            for (unsigned names = random() % 3; names > 0; --names) {
                path += "/" + PickFrom(random, kNames);
            }
            path += "/" + PickFrom(random, kSaved);
            const std::string linksBefore = LinksOnTheWay(top, path);
            const bool saved = SaveAsAHost(top + "/" + path, count);
            if (Untouchable(top) != untouchable) {
                *meddling = false;
                otherUser.Wait();
                ADD_FAILURE() << "save " << count << " of " << path << (saved ? " committed" : " failed")
                              << "; links on its way just before:" << linksBefore
                              << ", and after:" << LinksOnTheWay(top, path);
                EXPECT_EQ(Untouchable(top), untouchable);
                break;
            }
        }
        *meddling = false;
        EXPECT_TRUE(otherUser.Wait());
    }
}

}  // namespace
}  // namespace platform
