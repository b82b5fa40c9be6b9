#include "base/platform/linux/SmbLibrary.h"

#include "base/platform/LastError.h"
#include "base/platform/Modules.h"

namespace platform {
namespace {

// Needs neither construction nor destruction, so it serves the log's file to the end.
std::recursive_mutex g_mutex;

// As early as the log's own state, which is destroyed after every other static object.
[[gnu::init_priority(101)]] std::shared_ptr<SmbLibrary> g_library;

template <typename Function>
bool Bind(ModuleHandle module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(FindSymbol(module, name));
    return function != nullptr;
}

template <typename Function>
bool BindOperation(ModuleHandle module, const char* getterName, SMBCCTX* context, Function& function) {
    Function (*getter)(SMBCCTX*) = nullptr;
    function = Bind(module, getterName, getter) ? getter(context) : nullptr;
    return function != nullptr;
}

}  // namespace

SmbGuard::SmbGuard() : m_lock(g_mutex) {}

std::shared_ptr<const SmbLibrary> SmbLibrary::Get() {
    if (!g_library) {
        auto library = std::make_shared<SmbLibrary>();
        if (!library->Load()) {
            SetLastError(kErrorModuleNotFound);
            return nullptr;
        }
        g_library = std::move(library);
    }
    return g_library;
}

bool SmbLibrary::Load() {
    std::string reason;
    // It stays for the life of the process: unloaded, it leaves some of its libraries and their memory
    // behind.
    ModuleHandle module = LoadModule("libsmbclient.so.0", reason).release();
    bool bound = module != nullptr;
#define X(name) bound = bound && Bind(module, "smbc_" #name, name);
    CINEDEX_SMB_EXPORTS(X)
#undef X
    if (!bound) {
        return false;
    }
    // Before the first context reads smb.conf, or complaints about that file go to the host's terminal.
    setLogCallback(nullptr, nullptr, [](void*, int, const char*) {});

    // Freeing the last context throws the configuration away, so this one outlives all others.
    m_firstContext = new_context();
    bound = m_firstContext != nullptr && init_context(m_firstContext) != nullptr;
#define X(name) bound = bound && BindOperation(module, "smbc_getFunction" #name, m_firstContext, name);
    CINEDEX_SMB_OPERATIONS(X)
#undef X
    return bound;
}

SmbLibrary::~SmbLibrary() {
    const SmbGuard guard;
    if (m_firstContext != nullptr) {
        free_context(m_firstContext, 1);
    }
    if (setLogCallback != nullptr) {
        setLogCallback(nullptr, nullptr, nullptr);
    }
}

}  // namespace platform
