#include "base/platform/Faults.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <span>
#include <sstream>

namespace platform {
namespace {

void OnSignal(int signal, siginfo_t* info, void* context);

/// Our signal handlers: installed for the first thread that wants them, and taken out at unload.
class Handlers {
public:
    ~Handlers() {
        if (!m_installed) {
            return;
        }
        for (const auto& [signal, previous] : m_previous) {
            // A handler that the host has installed since then stays.
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_sigaction == OnSignal) {
                sigaction(signal, &previous, nullptr);
            }
        }
        pthread_key_delete(m_translator);
    }

    void SetTranslator(FaultTranslator translator) {
        const std::lock_guard lock(m_mutex);
        if (m_installed || Install()) {
            pthread_setspecific(m_translator, reinterpret_cast<void*>(translator));
        }
    }

    FaultTranslator Translator() const {
        return reinterpret_cast<FaultTranslator>(pthread_getspecific(m_translator));
    }

    struct sigaction Previous(int signal) const {
        for (const auto& entry : m_previous) {
            if (entry.signal == signal) {
                return entry.action;
            }
        }
        return {};
    }

private:
    bool Install() {
        if (pthread_key_create(&m_translator, nullptr) != 0) {
            return false;
        }
        struct sigaction ours {};
        ours.sa_sigaction = OnSignal;
        // A handler that throws never returns, so the signal must not be blocked for its duration.
        // The alternate stack is for hosts that catch their own stack overflows.
        ours.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        for (auto& [signal, previous] : m_previous) {
            sigaction(signal, nullptr, &previous);
            sigaction(signal, &ours, nullptr);
        }
        m_installed = true;
        return true;
    }

    std::mutex m_mutex;
    bool m_installed = false;
    // Not a thread_local: a thread's first use of one allocates, which a signal handler must not.
    pthread_key_t m_translator{};
    struct {
        int signal;
        struct sigaction action;
    } m_previous[4] = {{SIGSEGV, {}}, {SIGBUS, {}}, {SIGFPE, {}}, {SIGILL, {}}};
} g_handlers;

FaultCode CodeOf(const siginfo_t& info) {
    switch (info.si_signo) {
        case SIGSEGV:
            return kFaultAccessViolation;
        case SIGBUS:
            return kFaultInPageError;
        case SIGILL:
            return kFaultIllegalInstruction;
        default:
            if (info.si_code == FPE_INTDIV) {
                return kFaultIntegerDivideByZero;
            }
            return info.si_code == FPE_FLTDIV ? kFaultFloatDivideByZero : kFaultFloatInvalidOperation;
    }
}

void ReadRegisters([[maybe_unused]] const mcontext_t& registers, [[maybe_unused]] FaultRecord& fault) {
#if defined(__x86_64__)
    constexpr greg_t kPageFault = 14;
    constexpr greg_t kWriteBit = 0x02;
    constexpr greg_t kFetchBit = 0x10;
    fault.instruction = registers.gregs[REG_RIP];
    if (registers.gregs[REG_TRAPNO] == kPageFault) {
        const greg_t cause = registers.gregs[REG_ERR];
        const AccessKind dataAccess = (cause & kWriteBit) != 0 ? AccessKind::Write : AccessKind::Read;
        fault.access = (cause & kFetchBit) != 0 ? AccessKind::Execute : dataAccess;
    }
#elif defined(__aarch64__)
    fault.instruction = registers.pc;
#endif
}

_Unwind_Reason_Code AddFrame(_Unwind_Context* frame, void* argument) {
    auto& room = *static_cast<std::span<uintptr_t>*>(argument);
    room[0] = _Unwind_GetIP(frame);
    room = room.subspan(1);
    return room.empty() ? _URC_END_OF_STACK : _URC_NO_REASON;
}

void PassOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction previous = g_handlers.Previous(signal);
    const bool sentByProcess = info->si_code <= 0;
    if (previous.sa_handler == SIG_IGN && sentByProcess) {
        return;
    }
    const bool fatal = previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN;
    if (fatal || (previous.sa_flags & SA_RESETHAND) != 0) {
        std::signal(signal, SIG_DFL);
    }
    if (fatal) {
        // A real fault strikes again on return, and the core file then shows the right place.
        if (sentByProcess) {
            raise(signal);
        }
        return;
    }
    sigset_t blocked = previous.sa_mask;
    if ((previous.sa_flags & SA_NODEFER) == 0) {
        sigaddset(&blocked, signal);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else {
        previous.sa_handler(signal);
    }
}

void OnSignal(int signal, siginfo_t* info, void* context) {
    const FaultTranslator translator = g_handlers.Translator();
    // A signal sent with kill() merely happens to arrive on this thread.
    if (translator == nullptr || info->si_code <= 0) {
        PassOn(signal, info, context);
        return;
    }
    FaultRecord fault{.code = CodeOf(*info),
                      .signal = signal,
                      .threadId = gettid(),
                      .target = reinterpret_cast<uintptr_t>(info->si_addr)};
    ReadRegisters(static_cast<const ucontext_t*>(context)->uc_mcontext, fault);
    std::span<uintptr_t> room(fault.frames);
    _Unwind_Backtrace(AddFrame, &room);
    translator(fault);
}

/// The address with its module and offset, which is what addr2line needs.
void DescribeAddress(std::ostream& report, uintptr_t address) {
    report << "0x" << address;
    Dl_info module{};
    if (dladdr(reinterpret_cast<void*>(address), &module) != 0) {
        report << ' ' << module.dli_fname << "+0x" << address - reinterpret_cast<uintptr_t>(module.dli_fbase);
    }
    report << '\n';
}

int DescribeModule(dl_phdr_info* module, size_t /*size*/, void* report) {
    *static_cast<std::ostream*>(report)
        << "  0x" << module->dlpi_addr << ' '
        << (*module->dlpi_name != '\0' ? module->dlpi_name : "(program)") << '\n';
    return 0;
}

}  // namespace

/// The calling thread's alternate signal stack while the object lives. Without one, the handler of a stack
/// overflow would need the very stack that is used up, and the kernel would end the whole process.
/// A handler that throws leaves this stack for the thread's own, so one is enough for any number of faults.
class SignalStack {
public:
    SignalStack() : m_size(std::max<size_t>(SIGSTKSZ, kMinimumSize)) {
        m_memory = std::make_unique_for_overwrite<std::byte[]>(m_size);
        const stack_t ours{.ss_sp = m_memory.get(), .ss_flags = 0, .ss_size = m_size};
        m_installed = sigaltstack(&ours, &m_previous) == 0;
    }
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

    // The memory must not go while the kernel could still put a signal frame on it. The previous stack,
    // which a sanitizer may have set up and frees itself when the thread ends, comes back.
    ~SignalStack() {
        if (m_installed) {
            sigaltstack(&m_previous, nullptr);
        }
    }

private:
    // Room for the backtrace, the exception's allocation and the unwinder, also when instrumented.
    static constexpr size_t kMinimumSize = 64 * 1024;

    size_t m_size;
    std::unique_ptr<std::byte[]> m_memory;
    stack_t m_previous{};
    bool m_installed = false;
};

ScopedFaultTranslator::ScopedFaultTranslator(FaultTranslator translator)
    : m_signalStack(std::make_unique<SignalStack>()) {
    g_handlers.SetTranslator(translator);
    // A new thread inherits its creator's mask, and a fault whose signal is blocked kills the process.
    sigset_t faults;
    sigemptyset(&faults);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        sigaddset(&faults, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

ScopedFaultTranslator::~ScopedFaultTranslator() {
    g_handlers.SetTranslator(nullptr);
}

std::string DescribeFault(const FaultRecord& fault) {
    std::ostringstream text;
    std::ostream& report = text;
    report.imbue(std::locale::classic());
    report << "signal: SIG" << sigabbrev_np(fault.signal) << "\nprocess: " << getpid()
           << "\nthread: " << fault.threadId << std::hex << "\ncode: 0x" << fault.code << "\ntarget: 0x"
           << fault.target << "\ninstruction: ";
    DescribeAddress(report, fault.instruction);
    report << "\nbacktrace:\n";
    for (size_t i = 0; i < fault.frames.size() && fault.frames[i] != 0; ++i) {
        DescribeAddress(report << "  ", fault.frames[i]);
    }
    report << "\nmodules:\n";
    dl_iterate_phdr(DescribeModule, &report);
    return text.str();
}

}  // namespace platform
