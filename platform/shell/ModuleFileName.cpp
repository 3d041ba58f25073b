/*
 * Maps load addresses to the loaded modules that hold them, and module handles to their file
 * paths, through the dynamic loader's dladdr queries. A null handle, or the executable's own
 * unnamed loader entry, is answered from QueryProcessImagePath, so a path presented there wins
 * over the real one. GetModuleFileNameA resolves the path first and only then looks at the
 * caller's buffer.
 */
#include "platform/shell/ModuleFileName.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/shell/ProcessImage.h"

namespace win
{

namespace
{

bool ExecutablePath(std::string& path)
{
    // The path the process presents itself with, when it stands in for another program.
    path = QueryProcessImagePath(GetCurrentProcessId());
    return !path.empty();
}

bool ModulePath(HMODULE module, std::string& path)
{
    if (module == nullptr)
    {
        return ExecutablePath(path);
    }
    Dl_info info{};
    link_map* map = nullptr;
    // The handle must be a module's base exactly: an address inside a module still resolves, but
    // dli_fbase then differs and the call fails.
    if (::dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr ||
        info.dli_fbase != static_cast<void*>(module))
    {
        return false;
    }
    // The executable's own entry in the loader's list has no name.
    if (map->l_name == nullptr || map->l_name[0] == '\0')
    {
        return ExecutablePath(path);
    }
    // Given a null buffer, realpath allocates the result with malloc, hence the free below.
    char* real = ::realpath(map->l_name, nullptr);
    if (real == nullptr)
    {
        // The file was removed or renamed after loading; the name it was loaded by is what is
        // known of it.
        path = map->l_name;
        return true;
    }
    path = real;
    std::free(real);
    return true;
}

} // namespace

HMODULE GetModuleHandleOfAddress(const void* address)
{
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
    {
        return nullptr;
    }
    return static_cast<HMODULE>(info.dli_fbase);
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module)
{
    if (module == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    *module = GetModuleHandleOfAddress(moduleName);
    if (*module == nullptr)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    std::string path;
    // A handle that is no module fails with ERROR_MOD_NOT_FOUND even when no buffer is given.
    if (!ModulePath(module, path))
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Example: the path "/a/bc" (5 characters) with size 4 copies "/a/" plus a zero and returns 4;
    // with size 6 the whole path fits and 5 is returned.
    if (path.size() >= size)
    {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

} // namespace win
