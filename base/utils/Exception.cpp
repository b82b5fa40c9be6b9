#include "base/utils/Exception.h"

#include <atomic>
#include <mutex>

#include "base/platform/Files.h"
#include "base/platform/LastError.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

constexpr const char* kCrashDumpName = "crashdump.dmp";

std::atomic<ILogSink*> g_logger = nullptr;
std::mutex g_crashDumpMutex;

}  // namespace

void Exception::SetLogger(ILogSink* logger) {
    g_logger = logger;
}

UncheckedException::UncheckedException(const char* format, ...) : Exception("UncheckedException") {
    va_list args;
    va_start(args, format);
    m_message = StringUtils::FormatV(format, args);
    va_end(args);
}

const char* win32_exception::GetKindText() const {
    switch (m_fault.code) {
        case platform::kFaultAccessViolation:
            return "Access violation";
        case platform::kFaultFloatDivideByZero:
        case platform::kFaultIntegerDivideByZero:
            return "Division by zero";
        default:
            return "Win32 exception";
    }
}

void win32_exception::ReportUnhandled(const char* phase) const {
    if (phase != nullptr) {
        ILogSink::Printf(g_logger, kLogError, "Unhandled exception in %s : %s (code:0x%08x) at 0x%08zx",
                         phase, GetKindText(), m_fault.code, m_fault.instruction);
    }
    WriteCrashDump(m_fault);
}

void access_violation::ReportUnhandled(const char* phase) const {
    const platform::FaultRecord& fault = GetFault();
    if (phase != nullptr && fault.access == platform::AccessKind::Write) {
        ILogSink::Printf(g_logger, kLogError,
                         "Unhandled exception in %s : %s at 0x%08zx: Writing location 0x%08zx", phase,
                         GetKindText(), fault.instruction, fault.target);
    }
    WriteCrashDump(fault);
}

void TranslateStructuredException(const platform::FaultRecord& fault) {
    if (fault.code == platform::kFaultAccessViolation) {
        throw access_violation(fault);
    }
    throw win32_exception(fault);
}

bool WriteCrashDump(const platform::FaultRecord& fault) {
    const std::lock_guard lock(g_crashDumpMutex);
    const auto file = platform::OpenFile(kCrashDumpName, platform::OpenMode::Overwrite);
    if (!file) {
        ILogSink::Printf(g_logger, kLogError, "CreateFile '%s' failed with error id %d", kCrashDumpName,
                         platform::GetLastError());
        return false;
    }
    if (!file->WriteAll(platform::DescribeFault(fault))) {
        ILogSink::Printf(g_logger, kLogError, "MiniDumpWriteDump failed with error id %d",
                         platform::GetLastError());
        return false;
    }
    return true;
}

}  // namespace zantobase
