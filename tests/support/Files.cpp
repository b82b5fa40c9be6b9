/*
 * Gives tests their files and folders, among them ones that are awkward to save to: a file in a
 * folder closed to others, a FIFO without a reader, and two names that change places. The helpers
 * that make something throw when they fail, while ReadFile gives an empty string and Exchange
 * gives false.
 */
#include "tests/support/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempFolder::TempFolder() : m_path(fs::temp_directory_path() / "cinedex-XXXXXX") {
    // Replaces the X's within m_path itself, so the member then holds the real name. The folder
    // starts with mode 0700.
    if (mkdtemp(m_path.data()) == nullptr) {
        throw std::runtime_error("cannot create " + m_path);
    }
    // Servers drop their rights before they read from it.
    fs::permissions(m_path, fs::perms{0755});
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code, because a destructor must not throw.
    fs::remove_all(m_path, ignored);
}

void WriteFile(const std::string& path, std::string_view content) {
    fs::create_directories(fs::absolute(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    // The flush brings a failed write to light here; the stream's destructor would swallow it.
    if (!(file << content << std::flush)) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteFileInLockedFolder(const std::string& path, std::string_view content) {
    WriteFile(path, content);
    // Set afterwards, because the umask cuts the mode that a new file gets.
    fs::permissions(path, fs::perms{0666});
    fs::permissions(fs::absolute(path).parent_path(), fs::perms{0755});
}

std::string ReadFile(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(content).str();
}

std::string Here(const std::string& relative) {
    // Appending an empty path would leave a slash at the end.
    return relative.empty() ? fs::current_path() : fs::current_path() / relative;
}

std::optional<bool> SaveOntoAFifo(const std::string& path, const std::function<bool()>& save, unsigned mode) {
    using namespace std::chrono_literals;
    fs::create_directories(fs::absolute(path).parent_path());
    // The chmod restores the bits that the umask took from mkfifo.
    if (::mkfifo(path.c_str(), mode) != 0 || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot make the FIFO " + path);
    }
    // Runs on a thread of its own, so that the wait can give up. The future waits for that thread
    // when it is destroyed, so a blocked save must be freed before the return.
    auto answer = std::async(std::launch::async, save);
    // A save that waits for a reader never answers by itself.
    if (answer.wait_for(5s) == std::future_status::ready) {
        return answer.get();
    }
    // A non-blocking open for reading succeeds without a writer, and lets a save go on that is
    // stuck opening the other end. The loop then drains the FIFO until the save is done, in case
    // it writes more than fits.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char piece[4096];
    while (answer.wait_for(10ms) != std::future_status::ready) {
        while (::read(reader, piece, sizeof piece) > 0) {
        }
    }
    ::close(reader);
    return std::nullopt;
}

bool Exchange(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    const std::string aside = a + ".aside";
    // EINVAL means that the file system does not know the exchange; any other error counts as
    // failure. The steps are a to a.aside, b to a, a.aside to b, so for a moment the name a does
    // not exist.
    return errno == EINVAL && ::rename(a.c_str(), aside.c_str()) == 0 &&
           ::rename(b.c_str(), a.c_str()) == 0 && ::rename(aside.c_str(), b.c_str()) == 0;
}

}  // namespace testsupport
