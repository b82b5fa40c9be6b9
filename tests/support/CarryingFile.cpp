/*
 * Prepares files that carry an ACL, an attribute, a second link or a special owner, and describes
 * that state as text, so that a test can compare it before and after a save. WriteCarryingFile()
 * sets the owner and mode first and then adds the one special thing, through command line tools or
 * a hard link.
 */
#include "tests/support/CarryingFile.h"

#include <filesystem>
#include <stdexcept>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace testsupport {
namespace {

constexpr const char* kOtherUser = "4321";

// Turns a failed command into an exception, so that a missing tool or an unsupported file system
// does not pass for a prepared file.
std::string Output(const std::vector<std::string>& command) {
    const CommandResult result = RunCommand(command);
    if (result.exitCode != 0) {
        throw std::runtime_error(command.front() + ": " + result.output);
    }
    return result.output;
}

}  // namespace

const char* NameOf(Carrying carrying) {
    switch (carrying) {
        case Carrying::Acl:
            return "an ACL";
        case Carrying::NoAcl:
            return "no ACL in a folder with a default one";
        case Carrying::Attribute:
            return "an extended attribute";
        case Carrying::SecondName:
            return "a second name";
        case Carrying::OtherOwner:
            return "another owner";
        case Carrying::StickyFolder:
            return "a sticky folder";
    }
    return "?";
}

CarryingFile WriteCarryingFile(const SmallDisk& disk, Carrying carrying, const std::string& name,
                               std::string_view content) {
    const std::string folder = disk / "media";
    CarryingFile file{folder + "/" + name, {}};
    WriteFile(file.path, content);
    const bool roots = carrying == Carrying::OtherOwner || carrying == Carrying::StickyFolder;
    // A file with a second name is written where it lies only where each user who could have named it
    // could write it too.
    const bool open = roots || carrying == Carrying::SecondName;
    // Set explicitly, since the umask would cut the mode of a newly made file or folder.
    fs::permissions(folder, fs::perms{carrying == Carrying::StickyFolder ? 01777u : 0777u});
    fs::permissions(file.path, fs::perms{open ? 0666u : 0640u});
    // The other two kinds stay with root, who wrote them.
    if (!roots) {
        GiveToNobody(file.path);
    }
    switch (carrying) {
        case Carrying::Acl:
            // Has to follow the permissions: a later chmod to 0640 would set the ACL's mask to
            // `r--` and take away the write access granted here.
            Output({"setfacl", "-m", std::string("u:") + kOtherUser + ":rw", file.path});
            break;
        case Carrying::NoAcl:
            // The file exists already, so it gets no entry itself; only files created in the
            // folder from now on inherit one.
            Output({"setfacl", "-d", "-m", std::string("u:") + kOtherUser + ":rwx", folder});
            break;
        case Carrying::Attribute:
            Output({"setfattr", "-n", "user.origin", "-v", "kept", file.path});
            break;
        case Carrying::SecondName:
            file.otherNames.push_back(folder + "/second name");
            fs::create_hard_link(file.path, file.otherNames.back());
            break;
        case Carrying::OtherOwner:
        case Carrying::StickyFolder:
            break;
    }
    return file;
}

std::string DescribeCarried(const std::string& path) {
    // getfacl and getfattr print the path as well, so two descriptions are comparable only for the
    // same name. `--match=-` includes attributes outside the `user.` namespace.
    return Output({"stat", "--format=%u:%g %A %h", path}) +
           Output({"getfacl", "--numeric", "--absolute-names", path}) +
           Output({"getfattr", "--dump", "--match=-", "--absolute-names", path});
}

}  // namespace testsupport
