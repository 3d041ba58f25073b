/*
 * Keeps a table of registered libraries keyed by normalised name and a map of loaded modules keyed
 * by handle value, both guarded by one mutex in a state object that is never destroyed.
 * LoadLibraryA normalises the name, then either reuses a loaded module with the same key by adding
 * a reference, or copies the table entry's exports into a new module under a freshly allocated
 * handle value. GetProcAddress and FreeLibrary find the module by that value, and the last
 * FreeLibrary erases it. Because each module holds its own copy of the exports, later table
 * changes leave loaded modules untouched.
 */
#include "platform/mixer/Library.h"

#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"

namespace win
{

namespace
{

struct LoadedModule
{
    std::string key;
    LibraryExports exports;
    // Counts loads not yet matched by FreeLibrary; the module is erased when this reaches zero.
    int references = 0;
};

struct LibraryState
{
    std::mutex mutex;
    std::map<std::string, LibraryExports> table; // by normalised name
    std::unordered_map<DWORD, LoadedModule> modules;
};

LibraryState& State()
{
    // Allocated and never deleted, so the state stays usable from code that runs during static
    // destruction.
    static auto* state = new LibraryState;
    return *state;
}

std::string NormalisedName(const std::string& name)
{
    std::string key;
    key.reserve(name.size() + 4);
    for (char c : name)
    {
        key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // A dot counts only if it comes after the last separator. For example, "winmm" becomes
    // "WINMM.DLL", "lib.d\\winmm" becomes "LIB.D\\WINMM.DLL", "a.drv" stays "A.DRV", and "winmm."
    // becomes "WINMM".
    std::size_t lastSeparator = key.find_last_of("\\/");
    std::size_t dot = key.find_last_of('.');
    bool hasExtension =
        dot != std::string::npos && (lastSeparator == std::string::npos || dot > lastSeparator);
    if (!hasExtension)
    {
        key += ".DLL";
    }
    else if (dot == key.size() - 1)
    {
        // A trailing dot means "no extension": the name is taken as it is, without the dot.
        key.pop_back();
    }
    return key;
}

DWORD ModuleBits(HMODULE module)
{
    // Handle values come from AllocateHandleValue as DWORDs, so truncating the pointer to 32 bits
    // recovers the map key.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(module));
}

} // namespace

void RegisterLibrary(const std::string& name, LibraryExports exports)
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    state.table[NormalisedName(name)] = std::move(exports);
}

void UnregisterLibrary(const std::string& name)
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    state.table.erase(NormalisedName(name));
}

void ClearLibraries()
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    state.table.clear();
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (fileName == nullptr || *fileName == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string key = NormalisedName(fileName);
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    // A linear search by key, so a later load under any case, with or without .DLL, shares the
    // module, even if the name has since left the table.
    for (auto& [value, module] : state.modules)
    {
        if (module.key == key)
        {
            ++module.references;
            return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(value));
        }
    }
    auto it = state.table.find(key);
    if (it == state.table.end())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    DWORD value = AllocateHandleValue();
    // The exports are copied into the module here, so later registrations cannot change them.
    state.modules.emplace(value, LoadedModule{key, it->second, 1});
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(value));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.modules.find(ModuleBits(module));
    if (module == nullptr || it == state.modules.end())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (procName == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto entry = it->second.exports.find(procName);
    // An export registered with a null function counts as not exported.
    if (entry == it->second.exports.end() || entry->second == nullptr)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return entry->second;
}

BOOL FreeLibrary(HMODULE module)
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.modules.find(ModuleBits(module));
    if (module == nullptr || it == state.modules.end())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if (--it->second.references == 0)
    {
        state.modules.erase(it);
    }
    return TRUE;
}

std::size_t LoadedModuleCount()
{
    LibraryState& state = State();
    std::lock_guard lock(state.mutex);
    return state.modules.size();
}

} // namespace win
