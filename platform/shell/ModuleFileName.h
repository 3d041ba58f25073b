#pragma once

// Module handles and module file names. A module handle is the load address of an executable
// or shared object mapped into the process; a null handle is the process's executable. Names are
// real paths: symbolic links and "." or ".." are resolved.

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

namespace win
{

// The module that holds the address (a function or object of it); null when none does.
HMODULE GetModuleHandleOfAddress(const void* address);

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// Only the from-address form: moduleName is then an address inside the module. Reference counts
// are not changed, whatever the flags say; a shared object stays loaded while its loader holds it.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);

// Copies the module's full path. Returns its length without the terminating zero; when the
// buffer cannot hold path and zero, the path is cut to size - 1 characters, terminated, size is
// returned and the last error is ERROR_INSUFFICIENT_BUFFER, so a caller can tell a cut path from
// a whole one. 0 on failure (ERROR_MOD_NOT_FOUND for a handle that is no module).
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size)
{
    return GetModuleFileNameA(module, fileName, size);
}

} // namespace win
