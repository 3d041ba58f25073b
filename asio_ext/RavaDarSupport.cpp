/*
 * Host-side helpers for the extension: locating top-level windows by title prefix, deciding
 * whether a window belongs to a named program, and reading and writing registry values.
 * WindowBelongsToProgram resolves the owner's path (this process's module name or another
 * process's executable), strips it with TakeBaseName and compares it with SameNameNoCase. The
 * registry helpers each open and close their own key per call, so no handle is shared between
 * calls; the DWORD pair works only under the local machine and reads back only a true four-byte
 * REG_DWORD.
 */
#include "asio_ext/RavaDarSupport.h"

#include <cstring>
#include <string>

#include "platform/shell/ProcessImage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

win::HWND FindWindowByTitlePrefix(const char* prefix, win::HWND after)
{
    return win::FindTopLevelWindowByTitlePrefix(prefix, after);
}

bool SameNameNoCase(const char* a, const char* b)
{
    // Walks both strings together, lower-casing ASCII capitals only; a shorter string fails when
    // its terminator meets a character of the other, so "cubase4" against "Cubase4x" is false.
    for (;; ++a, ++b)
    {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
        {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z')
        {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y)
        {
            return false;
        }
        // Reached only when x equals y, so both strings end here together.
        if (x == '\0')
        {
            return true;
        }
    }
}

void TakeBaseName(const char* path, char* name, std::size_t size)
{
    if (size == 0)
    {
        return;
    }
    const char* start = path;
    // Keeps the position after the last '/' or '\\', so either separator works: "C:\\Program
    // Files\\Nuendo3.exe" starts at "Nuendo3.exe".
    for (const char* p = path; *p != '\0'; ++p)
    {
        if (*p == '/' || *p == '\\')
        {
            start = p + 1;
        }
    }
    std::size_t length = std::strlen(start);
    // The last extension goes; a name that is all extension (".profile") stays as it is.
    const char* dot = std::strrchr(start, '.');
    // A dot only at the start is not an extension; "Nuendo3.exe" gives length 7, "a.b.c" gives
    // "a.b", "sam9_e" has no dot and keeps its length.
    if (dot != nullptr && dot != start)
    {
        length = static_cast<std::size_t>(dot - start);
    }
    // Truncates to fit the buffer with its terminator: size 4 and "Nuendo3" copy "Nue".
    if (length >= size)
    {
        length = size - 1;
    }
    std::memcpy(name, start, length);
    name[length] = '\0';
}

bool WindowBelongsToProgram(win::HWND hwnd, const char* programName)
{
    win::DWORD processId = 0;
    // A zero thread id means the window could not be queried, and is treated as not belonging.
    if (win::GetWindowThreadProcessId(hwnd, &processId) == 0)
    {
        return false;
    }
    std::string owner;
    // A window of this process is judged by the module registered for its instance handle rather
    // than by this process's executable, so a window created by another module here is told apart.
    if (processId == win::GetCurrentProcessId())
    {
        auto module = reinterpret_cast<win::HINSTANCE>(win::GetWindowLongPtr(hwnd, win::GWLP_HINSTANCE));
        if (module == nullptr)
        {
            return false;
        }
        owner = win::GetResourceModuleName(module);
    }
    else
    {
        owner = win::QueryProcessImagePath(processId);
    }
    if (owner.empty())
    {
        return false;
    }
    // The buffer is one longer than the whole path, so TakeBaseName never truncates the name,
    // however long the folder part is.
    std::string name(owner.size() + 1, '\0');
    TakeBaseName(owner.c_str(), name.data(), name.size());
    return SameNameNoCase(name.c_str(), programName);
}

bool WriteRegistryValue(win::HKEY root, const char* key, const char* name, const void* data, win::DWORD size,
                        win::DWORD type)
{
    win::HKEY hkey = nullptr;
    if (win::RegCreateKeyEx(root, key, 0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_SET_VALUE, nullptr, &hkey,
                            nullptr) != win::ERROR_SUCCESS)
    {
        return false;
    }
    // The flush is done only after a successful set; the key is closed in both cases.
    bool ok = win::RegSetValueEx(hkey, name, 0, type, static_cast<const win::BYTE*>(data), size) == win::ERROR_SUCCESS;
    if (ok)
    {
        win::RegFlushKey(hkey);
    }
    win::RegCloseKey(hkey);
    return ok;
}

bool ReadRegistryValue(win::HKEY root, const char* key, const char* name, void* data, win::DWORD* size,
                       win::DWORD* type)
{
    win::HKEY hkey = nullptr;
    if (win::RegOpenKeyEx(root, key, 0, win::KEY_QUERY_VALUE, &hkey) != win::ERROR_SUCCESS)
    {
        return false;
    }
    bool ok =
        win::RegQueryValueEx(hkey, name, nullptr, type, static_cast<win::BYTE*>(data), size) == win::ERROR_SUCCESS;
    win::RegCloseKey(hkey);
    return ok;
}

bool WriteRegistryDword(const char* key, const char* name, win::DWORD value)
{
    return WriteRegistryValue(win::HKEY_LOCAL_MACHINE, key, name, &value, sizeof value, win::REG_DWORD);
}

bool ReadRegistryDword(const char* key, const char* name, win::DWORD* value)
{
    win::DWORD data = 0;
    win::DWORD size = sizeof data;
    win::DWORD type = 0;
    // A string or binary value of four bytes is not a number this key holds.
    if (!ReadRegistryValue(win::HKEY_LOCAL_MACHINE, key, name, &data, &size, &type) || type != win::REG_DWORD ||
        size != sizeof data)
    {
        return false;
    }
    *value = data;
    return true;
}
