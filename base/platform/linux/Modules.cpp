#include "base/platform/Modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <span>

#include "base/platform/LastError.h"

namespace platform {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kCallRelocation = R_X86_64_JUMP_SLOT;
constexpr uint32_t kAddressRelocation = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kCallRelocation = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kAddressRelocation = R_AARCH64_GLOB_DAT;
#else
#error "Name this processor's relocations of the global offset table."
#endif

/// Taking the text also keeps the host from finding our error in its own next dlerror().
std::string TakeLoaderError() {
    const char* text = dlerror();
    return text != nullptr ? text : "";
}

/// dlopen takes no folder to search. But its error begins with the name of the library that is missing, and
/// once that one is loaded the name is served from memory.
Module LoadWithNeighbours(const std::string& path, std::set<std::string>& tried, std::string& reason) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<Module> neighbours;
    for (;;) {
        if (Module module{dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)}) {
            return module;
        }
        reason = TakeLoaderError();
        const std::string missing = folder + reason.substr(0, reason.find(':'));
        if (folder.empty() || access(missing.c_str(), F_OK) != 0 || !tried.insert(missing).second) {
            return nullptr;
        }
        neighbours.push_back(LoadWithNeighbours(missing, tried, reason));
        if (!neighbours.back()) {
            return nullptr;
        }
    }
}

const link_map* LinkMapOf(ModuleHandle module) {
    link_map* map = nullptr;
    return module != nullptr && dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

uintptr_t PageSize() {
    return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
}

uintptr_t PageOf(uintptr_t address) {
    return address & ~(PageSize() - 1);
}

/// The tables of one loaded ELF object.
class ElfImage {
public:
    explicit ElfImage(const link_map& map) : m_map(map) { dl_iterate_phdr(&NoteReadOnlyPages, this); }

    std::optional<ModuleImports> Imports() const {
        if (Value(DT_SYMTAB) == 0 || Value(DT_STRTAB) == 0) {
            return std::nullopt;
        }
        ModuleImports imports;
        for (const Elf64_Dyn* entry = m_map.l_ld; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_NEEDED) {
                imports.libraries.emplace_back(Table<char>(DT_STRTAB) + entry->d_un.d_val);
            }
        }
        AddSlots(DT_JMPREL, DT_PLTRELSZ, imports.slots);
        AddSlots(DT_RELA, DT_RELASZ, imports.slots);
        return imports;
    }

private:
    static int NoteReadOnlyPages(dl_phdr_info* info, size_t /*size*/, void* context) {
        auto& image = *static_cast<ElfImage*>(context);
        if (info->dlpi_addr != image.m_map.l_addr) {
            return 0;
        }
        for (const Elf64_Phdr& header : std::span(info->dlpi_phdr, info->dlpi_phnum)) {
            if (header.p_type == PT_GNU_RELRO) {
                // Both ends round down: a page that the segment only begins is shared with writable data.
                image.m_readOnlyBegin = PageOf(info->dlpi_addr + header.p_vaddr);
                image.m_readOnlyEnd = PageOf(info->dlpi_addr + header.p_vaddr + header.p_memsz);
            }
        }
        return 1;
    }

    uintptr_t Value(Elf64_Sxword tag) const {
        for (const Elf64_Dyn* entry = m_map.l_ld; entry != nullptr && entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == tag) {
                return entry->d_un.d_val;
            }
        }
        return 0;
    }

    /// The system's loader adds the load address to these entries only where it can write them.
    template <typename Entry>
    const Entry* Table(Elf64_Sxword tag) const {
        const uintptr_t value = Value(tag);
        return reinterpret_cast<const Entry*>(value < m_map.l_addr ? m_map.l_addr + value : value);
    }

    void AddSlots(Elf64_Sxword tableTag, Elf64_Sxword sizeTag, std::vector<ImportSlot>& slots) const {
        const auto* symbols = Table<Elf64_Sym>(DT_SYMTAB);
        const auto* names = Table<char>(DT_STRTAB);
        for (const auto& entry :
             std::span(Table<Elf64_Rela>(tableTag), Value(sizeTag) / sizeof(Elf64_Rela))) {
            const uint32_t type = ELF64_R_TYPE(entry.r_info);
            const Elf64_Sym& symbol = symbols[ELF64_R_SYM(entry.r_info)];
            // A library calls its own exports through this table too; those are no imports.
            if ((type == kCallRelocation || type == kAddressRelocation) && symbol.st_shndx == SHN_UNDEF) {
                const uintptr_t address = m_map.l_addr + entry.r_offset;
                slots.push_back({names + symbol.st_name, reinterpret_cast<void**>(address),
                                 address >= m_readOnlyBegin && address < m_readOnlyEnd});
            }
        }
    }

    const link_map& m_map;
    uintptr_t m_readOnlyBegin = 0;
    uintptr_t m_readOnlyEnd = 0;
};

}  // namespace

bool FreeModule(ModuleHandle module) {
    return dlclose(module) == 0;
}

std::string ModuleFileName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    for (const std::string_view extension : {".dll", ".DLL"}) {
        if (name.ends_with(extension)) {
            name.replace(name.size() - extension.size(), extension.size(), ".so");
        }
    }
    return name;
}

Module LoadModule(const std::string& name, std::string& reason) {
    reason = ErrorText(kErrorModuleNotFound);
    std::set<std::string> tried;
    // For an empty name dlopen would hand back the program.
    Module module = name.empty() ? nullptr : LoadWithNeighbours(ModuleFileName(name), tried, reason);
    if (!module) {
        SetLastError(kErrorModuleNotFound);
    }
    return module;
}

ModuleHandle FindModule(const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const ModuleHandle module = dlopen(ModuleFileName(name).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    // Even a lookup counts as a use.
    const Module use{module};
    TakeLoaderError();
    return module;
}

std::string GetModulePath(ModuleHandle module) {
    if (const link_map* map = LinkMapOf(module)) {
        return map->l_name;
    }
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

void* FindSymbol(ModuleHandle module, const char* name) {
    void* address = dlsym(module, name);
    if (address == nullptr) {
        SetLastError(kErrorProcNotFound);
    }
    return address;
}

std::optional<ModuleImports> ReadImports(ModuleHandle module) {
    const link_map* map = LinkMapOf(module);
    return map != nullptr ? ElfImage(*map).Imports() : std::nullopt;
}

bool WriteImport(const ImportSlot& slot, void* value) {
    void* page = reinterpret_cast<void*>(PageOf(reinterpret_cast<uintptr_t>(slot.address)));
    if (slot.readOnly && mprotect(page, PageSize(), PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    std::atomic_ref<void*>(*slot.address).store(value);
    if (slot.readOnly) {
        mprotect(page, PageSize(), PROT_READ);
    }
    return true;
}

}  // namespace platform
