#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// A program running in the background, in a process group of its own; killed at the end of the scope.
class Process {
public:
    /// Starts `command`, found through PATH, with both its output streams appended to `outputFile`.
    /// Throws when it cannot be started.
    explicit Process(const std::vector<std::string>& command, const std::string& outputFile = "/dev/null");
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Stop(); }

    pid_t Id() const { return m_id; }

    /// Waits for the end. The exit code, or 128 plus the number of the signal that ended it.
    int Wait();

    /// Signals the whole group and waits.
    int Stop(int signal = SIGKILL);

private:
    pid_t m_id = -1;
    int m_exitCode = -1;
};

struct CommandResult {
    int exitCode;
    std::string output;  ///< standard output and standard error
};

/// Runs a program to its end.
CommandResult RunCommand(const std::vector<std::string>& command);

/// Runs `work` in a child process as the user nobody, for whom the permissions of folders count as they do
/// not for root; the caller needs root. Whether `work` returned true.
bool RunAsNobody(const std::function<bool()>& work);

/// Runs `work` as RunAsNobody does, as the user `user` and the group of the same number, which need not be
/// known to the system.
bool RunAs(uid_t user, const std::function<bool()>& work);

/// A child process that runs `work` as RunAs() does, from its construction on, while the caller goes on;
/// ended and waited for at the end of the scope unless Wait() came first. Start it while no other thread
/// of the process runs: a lock that another thread holds at the fork, such as the allocator's, stays held
/// in the child forever.
class ChildAs {
public:
    ChildAs(uid_t user, const std::function<bool()>& work);
    ChildAs(const ChildAs&) = delete;
    ChildAs& operator=(const ChildAs&) = delete;
    ~ChildAs();

    /// Waits for the end: whether `work` returned true.
    bool Wait();

private:
    pid_t m_id;
    std::optional<bool> m_result;
};

/// Memory of `size` bytes that children made by fork() share with this process; throws when there is
/// none. Given back with UnmapShared().
void* MapShared(size_t size);
void UnmapShared(void* memory, size_t size);

/// A value of a trivially copyable type that the children which RunAs() and ChildAs() make share with
/// this process, so that they can give back more than whether their work succeeded. Throws when it
/// cannot be had.
template <typename T>
class SharedWithChildren {
public:
    SharedWithChildren() : m_value(new (MapShared(sizeof(T))) T()) {}
    SharedWithChildren(const SharedWithChildren&) = delete;
    SharedWithChildren& operator=(const SharedWithChildren&) = delete;
    ~SharedWithChildren() { UnmapShared(m_value, sizeof(T)); }

    T& operator*() const { return *m_value; }
    T* operator->() const { return m_value; }

private:
    T* m_value;
};

/// Gives a file to the user and group that RunAsNobody runs as; the caller needs root. Throws on failure.
void GiveToNobody(const std::string& path);

/// Gives a file, or a link itself, to the user `user` and the group of the same number; the caller needs
/// root. Throws on failure.
void GiveTo(const std::string& path, uid_t user);

/// Runs `work` as RunAsNobody does, and gives the most memory that the child held meanwhile, the part it
/// shares with this process included; nothing when `work` failed.
std::optional<size_t> PeakResidentBytesAsNobody(const std::function<bool()>& work);

/// Puts the file that a descriptor holds now back under its number at the end of the scope, whatever became
/// of the number meanwhile: a test may close a standard stream so that the next descriptor takes its number.
class RestoredAtEnd {
public:
    explicit RestoredAtEnd(int number);
    RestoredAtEnd(const RestoredAtEnd&) = delete;
    RestoredAtEnd& operator=(const RestoredAtEnd&) = delete;
    ~RestoredAtEnd();

private:
    const int m_number;
    const int m_copy;
};

/// Waits until a TCP port of loopback accepts connections.
[[nodiscard]] bool WaitForPort(int port);

/// How many threads and open descriptors this process has, and its resident memory.
size_t CountThreads();
size_t CountDescriptors();
size_t ResidentBytes();

}  // namespace testsupport
