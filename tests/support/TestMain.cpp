#include <gmock/gmock.h>

#include <filesystem>
#include <optional>

#include "tests/support/Files.h"
#include "tests/support/Sandbox.h"

namespace {

/// Gives every test a fresh current folder.
class FolderPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        std::filesystem::current_path(m_folder.emplace().Path());
    }

    void OnTestEnd(const testing::TestInfo&) override {
        std::filesystem::current_path(m_startFolder);
        m_folder.reset();
    }

    const std::filesystem::path m_startFolder = std::filesystem::current_path();
    std::optional<testsupport::TempFolder> m_folder;
};

}  // namespace

/// For LeakSanitizer: libsmbclient loses the name of its log file when its last context is freed. Contexts
/// and open files do not come from this allocator, so losing one of them is still reported.
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
    return "leak:libtalloc.so\n";
}

/// For ThreadSanitizer:
/// - libsmbclient's name cache tries out its locks in a child process, and the handler that it sets for that
///   child's end changes `errno`;
/// - the stand-in services run on cpp-httplib, which is built without the sanitizer: its copies on the
///   connection threads are seen, the atomic operations compiled into it that order them are not.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_suppressions() {
    return "signal:libtdb.so\n"
           "race:libcpp-httplib.so\n";
}

/// AddressSanitizer guesses the bounds of a loaded library's thread-local data from its address, and its leak
/// check crashes when the guess is wrong.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv) {
    testsupport::EnterSandbox(argv);
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<FolderPerTest>().release());
    return RUN_ALL_TESTS();
}
