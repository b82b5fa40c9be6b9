#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Libraries loaded at run time. Any thread may call the functions.
namespace platform {

/// The system's handle of a loaded library. It owns nothing.
using ModuleHandle = void*;

/// False when the system refuses.
bool FreeModule(ModuleHandle module);

struct ModuleReleaser {
    void operator()(ModuleHandle module) const { FreeModule(module); }
};

/// One use of a library, which stays loaded while it has any.
using Module = std::unique_ptr<void, ModuleReleaser>;

/// The file that a library name stands for on this system: ".dll" at its end means ".so". The functions
/// below apply this themselves.
std::string ModuleFileName(std::string name);

/// Loads a library by path, or by bare name in the system's search order. The libraries it needs are also
/// looked for in its own folder. Null on failure, with the last error set and the system's words in `reason`;
/// an empty name always fails.
Module LoadModule(const std::string& name, std::string& reason);

/// The library of that path or name if the process has it loaded, else null.
ModuleHandle FindModule(const std::string& name);

/// The path that the library was first loaded by, links not followed; for null, the path of the program.
std::string GetModulePath(ModuleHandle module);

/// The address of an export, or null.
void* FindSymbol(ModuleHandle module, const char* name);

/// A place where a library keeps the address of something that it takes from another.
/// Valid while the library is loaded.
struct ImportSlot {
    const char* name;
    void** address;
    bool readOnly;
};

struct ModuleImports {
    std::vector<std::string> libraries;
    std::vector<ImportSlot> slots;
};

/// Nothing when the library has no tables of imports.
std::optional<ModuleImports> ReadImports(ModuleHandle module);

/// Stores `value` in the slot and leaves its page protected as it was. Other threads may be running the
/// library meanwhile, but not writing its slots.
bool WriteImport(const ImportSlot& slot, void* value);

}  // namespace platform
