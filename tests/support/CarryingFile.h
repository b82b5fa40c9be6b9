#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/SmallDisk.h"

namespace testsupport {

/// Ways in which a file carries more than its bytes, each of which a save over it has to keep.
enum class Carrying {
    Acl,           ///< mode 0640 and an entry that lets another user write it
    NoAcl,         ///< none, in a folder whose default ACL gives each new file one
    Attribute,     ///< an extended attribute of the user's
    SecondName,    ///< a second hard link, and anyone may write it, so that a save writes it where it lies
    OtherOwner,    ///< root's, and anyone may write it
    StickyFolder,  ///< root's, anyone may write it, in a folder where only an owner may rename
};

constexpr Carrying kCarryings[] = {Carrying::Acl,        Carrying::NoAcl,      Carrying::Attribute,
                                   Carrying::SecondName, Carrying::OtherOwner, Carrying::StickyFolder};

const char* NameOf(Carrying carrying);

/// An earlier file that a save as nobody is to write over.
struct CarryingFile {
    std::string path;
    std::vector<std::string> otherNames;
};

/// Writes `content` as `media/name` on `disk`, in a folder where anyone may add names, so that a save can
/// put a draft beside it, carrying what `carrying` says; the file is nobody's unless that says otherwise.
/// Needs root; throws on failure.
CarryingFile WriteCarryingFile(const SmallDisk& disk, Carrying carrying, const std::string& name,
                               std::string_view content);

/// The owner, group, mode, link count, ACL and extended attributes of a file, as one text.
std::string DescribeCarried(const std::string& path);

}  // namespace testsupport
