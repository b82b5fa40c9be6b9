#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/// The numbers by which processor faults are reported.
enum FaultCode : uint32_t {
    kFaultAccessViolation = 0xC0000005,
    kFaultInPageError = 0xC0000006,
    kFaultIllegalInstruction = 0xC000001D,
    kFaultFloatDivideByZero = 0xC000008E,
    kFaultFloatInvalidOperation = 0xC0000090,
    kFaultIntegerDivideByZero = 0xC0000094,
};

enum class AccessKind { Unknown, Read, Write, Execute };

/// What was known at the moment of a fault.
struct FaultRecord {
    FaultCode code = kFaultAccessViolation;
    int signal = 0;
    int threadId = 0;
    uintptr_t instruction = 0;
    uintptr_t target = 0;  ///< the address that was accessed
    AccessKind access = AccessKind::Unknown;
    std::array<uintptr_t, 48> frames{};  ///< the call stack, innermost first; ends at the first 0
};

/// Runs in place of the faulting instruction and must throw.
using FaultTranslator = void (*)(const FaultRecord& fault);

class SignalStack;

/// Hands the calling thread's faults to `translator`, until the end of the scope. Faults of other threads
/// still reach whatever handler the host had, and that handler is put back when the library unloads.
/// For the same scope the thread has an alternate signal stack of its own, so that an overflow of its
/// stack is a fault like any other; the stack it had before is put back at the end.
///
/// The exception can only leave code built with -fnon-call-exceptions: a fault inside a `noexcept` function,
/// which includes most of the C library, ends the process as it would have without this.
class ScopedFaultTranslator {
public:
    explicit ScopedFaultTranslator(FaultTranslator translator);
    ScopedFaultTranslator(const ScopedFaultTranslator&) = delete;
    ScopedFaultTranslator& operator=(const ScopedFaultTranslator&) = delete;
    ~ScopedFaultTranslator();

private:
    std::unique_ptr<SignalStack> m_signalStack;
};

/// The text of a crash dump: signal, addresses, thread, backtrace and loaded modules.
std::string DescribeFault(const FaultRecord& fault);

}  // namespace platform
