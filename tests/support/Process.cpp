/*
 * Starts and reaps child processes in two ways: Process spawns another program, while ChildAs
 * forks this one and runs a function under another user. RunCommand(), RunAs() and the functions
 * built on them wait for their child before they return. Both classes remember the result of the
 * first wait, because a child can be reaped only once. The remaining functions share memory with
 * forked children, restore descriptors, probe ports and read this process's own figures from
 * /proc.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/Files.h"
#include "tests/support/WaitUntil.h"

namespace testsupport {
namespace {

constexpr uid_t kNobody = 65534;  // and the group of the same number

size_t CountEntries(const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

}  // namespace

Process::Process(const std::vector<std::string>& command, const std::string& outputFile) {
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (const std::string& argument : command) {
        // The pointers lead into `command`, which outlives the spawn call; posix_spawnp does not
        // change the strings, whatever its parameter type says.
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    // The child performs these actions in the order they are added, so standard output must be
    // opened before it is duplicated to standard error.
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&streams, STDOUT_FILENO, STDERR_FILENO);
    // A server must not keep the test's own sockets open.
    posix_spawn_file_actions_addclosefrom_np(&streams, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With the group left at its default of 0, the child leads a new group whose number is its own
    // process id. Stop() relies on that when it signals -m_id.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);

    const int error = posix_spawnp(&m_id, arguments[0], &streams, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot start " + command[0]);
    }
}

int Process::Wait() {
    // A negative code means the child has not been reaped yet; later calls return the stored one.
    if (m_exitCode < 0) {
        int status = 0;
        while (waitpid(m_id, &status, 0) < 0 && errno == EINTR) {
        }
        // A program that exits with 3 gives 3; one killed by SIGKILL, signal 9, gives 137.
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return m_exitCode;
}

int Process::Stop(int signal) {
    // Once the child is reaped its number may belong to another process, so no signal is sent
    // then.
    if (m_exitCode < 0) {
        kill(-m_id, signal);
    }
    return Wait();
}

CommandResult RunCommand(const std::vector<std::string>& command) {
    const TempFolder folder;
    // Wait() comes first, so the output is complete when it is read.
    const int exitCode = Process(command, folder / "output").Wait();
    return {exitCode, ReadFile(folder / "output")};
}

bool RunAsNobody(const std::function<bool()>& work) {
    return RunAs(kNobody, work);
}

bool RunAs(uid_t user, const std::function<bool()>& work) {
    return ChildAs(user, work).Wait();
}

ChildAs::ChildAs(uid_t user, const std::function<bool()>& work) : m_id(fork()) {
    if (m_id == 0) {
        // The order matters: after setuid() the process no longer has the right to change its
        // groups. If a step fails, `work` does not run at all.
        const bool dropped = setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
        // _exit() skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written twice.
        _exit(dropped && work() ? 0 : 1);
    }
}

ChildAs::~ChildAs() {
    if (!m_result && m_id > 0) {
        kill(m_id, SIGKILL);
        Wait();
    }
}

bool ChildAs::Wait() {
    if (!m_result) {
        int status = 0;
        // A failed fork, a child ended by a signal and a nonzero exit code all count as false.
        m_result = m_id > 0 && TEMP_FAILURE_RETRY(waitpid(m_id, &status, 0)) == m_id && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
    }
    return *m_result;
}

void GiveToNobody(const std::string& path) {
    GiveTo(path, kNobody);
}

void GiveTo(const std::string& path, uid_t user) {
    if (::lchown(path.c_str(), user, user) != 0) {
        throw std::runtime_error("cannot give " + path + " to " + std::to_string(user));
    }
}

std::optional<size_t> PeakResidentBytesAsNobody(const std::function<bool()>& work) {
    // An ordinary variable would not do: the child would write to its own copy of it.
    const SharedWithChildren<size_t> peak;
    const bool worked = RunAsNobody([&] {
        const bool done = work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        *peak = static_cast<size_t>(usage.ru_maxrss) * 1024;  // The kernel counts in KiB.
        return done;
    });
    return worked ? std::optional(*peak) : std::nullopt;
}

void* MapShared(size_t size) {
    // Anonymous shared pages start zeroed and stay common to parent and child after fork().
    void* const shared = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        throw std::runtime_error("cannot share memory with a child");
    }
    return shared;
}

void UnmapShared(void* memory, size_t size) {
    munmap(memory, size);
}

// The copy gets a number above the standard streams, so that it does not take one the test wants
// to free. If `number` is not open, the copy is -1 and the destructor does nothing.
RestoredAtEnd::RestoredAtEnd(int number)
    : m_number(number), m_copy(fcntl(number, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {}

RestoredAtEnd::~RestoredAtEnd() {
    if (m_copy >= 0) {
        // dup2() closes whatever holds the number by now.
        dup2(m_copy, m_number);
        close(m_copy);
    }
}

bool WaitForPort(int port) {
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}};
    return WaitUntil([&] {
        // Each attempt uses a fresh socket, since one whose connect failed is not portably
        // reusable.
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool accepted =
            connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        return accepted;
    });
}

size_t CountThreads() {
    return CountEntries("/proc/self/task");
}

// The count includes the descriptor through which the folder itself is being read; it cancels out
// when two counts are compared.
size_t CountDescriptors() {
    return CountEntries("/proc/self/fd");
}

size_t ResidentBytes() {
    size_t totalPages = 0;
    size_t residentPages = 0;
    std::ifstream("/proc/self/statm") >> totalPages >> residentPages;
    // The file counts in pages: 500 pages of 4096 bytes give 2048000.
    return residentPages * sysconf(_SC_PAGESIZE);
}

}  // namespace testsupport
