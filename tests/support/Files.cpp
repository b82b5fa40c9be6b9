#include "tests/support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempFolder::TempFolder() : m_path(fs::temp_directory_path() / "cinedex-XXXXXX") {
    if (mkdtemp(m_path.data()) == nullptr) {
        throw std::runtime_error("cannot create " + m_path);
    }
    // Servers drop their rights before they read from it.
    fs::permissions(m_path, fs::perms{0755});
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void WriteFile(const std::string& path, std::string_view content) {
    fs::create_directories(fs::absolute(path).parent_path());
    std::ofstream file(path, std::ios::binary);
    if (!(file << content << std::flush)) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteFileInLockedFolder(const std::string& path, std::string_view content) {
    WriteFile(path, content);
    fs::permissions(path, fs::perms{0666});
    fs::permissions(fs::absolute(path).parent_path(), fs::perms{0755});
}

std::string ReadFile(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return std::move(content).str();
}

std::string Here(const std::string& relative) {
    return relative.empty() ? fs::current_path() : fs::current_path() / relative;
}

}  // namespace testsupport
