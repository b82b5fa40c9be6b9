#pragma once

namespace platform {

/// Makes the C library read and write numbers with a decimal point, on the calling thread only and until
/// the end of the scope. The process's locale, which belongs to the host, is not touched.
class ScopedClassicLocale {
public:
    ScopedClassicLocale();
    ScopedClassicLocale(const ScopedClassicLocale&) = delete;
    ScopedClassicLocale& operator=(const ScopedClassicLocale&) = delete;
    ~ScopedClassicLocale();

private:
    void* m_previous;
};

}  // namespace platform
