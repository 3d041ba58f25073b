#pragma once

// Loading libraries by name in the shape of the Windows loader. Names resolve only through the
// layer's own library table, which a world fills with each library's exported entry points; no
// search path is looked at and nothing is loaded from disk. Names compare without regard to
// case, and a name without an extension gets ".DLL", as on Windows ("winmm" finds "WINMM.DLL").
//
// Failures set the last error: a name not in the table ERROR_MOD_NOT_FOUND (126), an entry point
// the library does not export ERROR_PROC_NOT_FOUND (127).

#include <map>
#include <string>

#include "platform/base/WinTypes.h"

namespace win
{

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

// A generic entry point; callers cast it to the entry's real type. It is `void (*)()` rather
// than the INT_PTR-returning shape so that the cast to the real type is the one conversion the
// compiler accepts without a cast-function-type warning.
using FARPROC = void (*)();

template <class Function> FARPROC ToFarProc(Function* function)
{
    return reinterpret_cast<FARPROC>(function);
}

// Entry-point name (exact, case-sensitive, as exports are) to function.
using LibraryExports = std::map<std::string, FARPROC>;

// Adds or replaces a library of the table. Modules already loaded keep the exports they were
// loaded with, as a mapped image does.
void RegisterLibrary(const std::string& name, LibraryExports exports);
void UnregisterLibrary(const std::string& name);
// Forgets every library; loaded modules stay valid until freed.
void ClearLibraries();

// Each load of a loaded library returns its module with one more reference; the last
// FreeLibrary unloads it, and a later load gets a new module handle.
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCSTR fileName)
{
    return LoadLibraryA(fileName);
}
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// Number of loaded modules, for tests that check every load is freed.
std::size_t LoadedModuleCount();

} // namespace win
