#pragma once

#include <string>

/// One loaded library. DllLoaderContainer makes, counts and deletes these.
class LibraryLoader {
public:
    /// `fileName` is the text that the caller named the library by.
    explicit LibraryLoader(std::string fileName);
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;
    virtual ~LibraryLoader() = default;

    /// True when the library is loaded afterwards; a failure is logged.
    virtual bool Load() = 0;
    virtual void Unload() = 0;

    /// Stores the address of the export `name` in `*function`, loading the library first if need be.
    /// False when there is none, which is logged if `logFailure` is set.
    virtual bool ResolveExport(const char* name, void** function, bool logFailure) = 0;

    /// Exports have no numbers here: logs the request and gives null.
    virtual void* ResolveOrdinal(unsigned long ordinal);

    /// True for a library whose imports are left alone. Such a one is never counted or released.
    virtual bool IsSystemDll() const = 0;

    /// The system's handle of the library; null while it is not loaded.
    virtual void* GetHModule() const = 0;

    virtual bool HasSymbols() const = 0;

    const std::string& GetFileName() const { return m_fileName; }

    /// The file name after its last "/".
    std::string GetName() const;

    /// The file name up to and including its last "\", or else its last "/"; empty without either.
    std::string GetPath() const;

    /// The count of users, 1 at first. Changed only under the lock of DllLoaderContainer.
    int GetRefCount() const { return m_refCount; }
    void AddRef() { ++m_refCount; }
    int DropRef() { return --m_refCount; }

private:
    const std::string m_fileName;
    int m_refCount = 1;
};
