#pragma once

#include <string>

#include "base/platform/Faults.h"
#include "base/utils/LogSink.h"

namespace zantobase {

/// The root of the library's own exceptions. They are apart from `std::exception`.
class Exception {
public:
    virtual ~Exception() = default;

    /// Called by `CThread` with the name of the phase that the exception escaped from; it may be null.
    virtual void ReportUnhandled(const char* /*phase*/) const {}
    virtual const char* GetMessage() const { return m_message.c_str(); }
    const std::string& GetClassName() const { return m_className; }

    /// Sets the receiver of all exceptions' messages; null, the default, drops them. Not owned.
    static void SetLogger(ILogSink* logger);

protected:
    explicit Exception(const char* className) : m_className(className) {}

    std::string m_className;
    std::string m_message;
};

class UncheckedException : public Exception {
public:
    [[gnu::format(printf, 2, 3)]] explicit UncheckedException(const char* format, ...);
};

/// A processor fault on a `CThread`. Reporting it writes the crash dump.
class win32_exception : public UncheckedException {
public:
    explicit win32_exception(const platform::FaultRecord& fault)
        : win32_exception(fault, "win32_exception") {}

    void ReportUnhandled(const char* phase) const override;
    virtual const char* GetKindText() const;
    const platform::FaultRecord& GetFault() const { return m_fault; }

protected:
    win32_exception(const platform::FaultRecord& fault, const char* message)
        : UncheckedException("%s", message), m_fault(fault) {}

private:
    platform::FaultRecord m_fault;
};

/// A fault that is an access to an address that does not allow it.
class access_violation : public win32_exception {
public:
    explicit access_violation(const platform::FaultRecord& fault)
        : win32_exception(fault, "access_voilation") {}

    void ReportUnhandled(const char* phase) const override;
};

/// Throws the exception that stands for `fault`.
[[noreturn]] void TranslateStructuredException(const platform::FaultRecord& fault);

/// Writes a text report to "crashdump.dmp" in the current folder, in place of an earlier one.
bool WriteCrashDump(const platform::FaultRecord& fault);

}  // namespace zantobase
