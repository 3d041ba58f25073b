#include "cpl_applet/OstrCplExt.h"

#include <cstdio>
#include <cstring>

#include "cpl_applet/Resource.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ControlPanel.h"
#include "platform/shell/ModuleFileName.h"
#include "platform/shell/MultiByte.h"
#include "platform/shell/ProcessStart.h"
#include "platform/ui/Geometry.h"

namespace
{

constexpr win::DWORD MODULE_PATH_SIZE = 260;
constexpr char PATH_SEPARATOR = '/';

win::HMODULE s_hModule = nullptr;

// The loader runs this when the library is mapped into a process, as a library's process
// attach does: the module handle is the library's own, whoever loaded it.
__attribute__((constructor)) void OnProcessAttach()
{
    s_hModule = win::GetModuleHandleOfAddress(reinterpret_cast<const void*>(&OnProcessAttach));
}

// The library's full path. A path longer than the buffer is a failure: a cut path would name
// another file, or register a value under a name that is not the library's.
bool GetOwnPath(char (&path)[MODULE_PATH_SIZE])
{
    if (s_hModule == nullptr)
    {
        return false;
    }
    win::DWORD length = win::GetModuleFileName(s_hModule, path, MODULE_PATH_SIZE);
    return length != 0 && length < MODULE_PATH_SIZE;
}

// The position of the last separator, found by walking the path as a multibyte string so that
// the trail byte of a double-byte character is never taken for a separator; -1 when there is none.
int FindLastSeparator(const char* path)
{
    int last = -1;
    for (int i = 0; path[i] != '\0';)
    {
        if (win::IsDBCSLeadByte(static_cast<win::BYTE>(path[i])) && path[i + 1] != '\0')
        {
            i += 2;
            continue;
        }
        if (path[i] == PATH_SEPARATOR)
        {
            last = i;
        }
        ++i;
    }
    return last;
}

void StartControlPanelProgram()
{
    char path[MODULE_PATH_SIZE];
    if (!GetOwnPath(path))
    {
        return;
    }
    int separator = FindLastSeparator(path);
    if (separator < 0)
    {
        return;
    }
    path[separator] = '\0';

    // Formed within the same bound as the module path; a program path that would not fit is not
    // started rather than started cut.
    char program[MODULE_PATH_SIZE];
    int length = std::snprintf(program, sizeof(program), "%s%c%s", path, PATH_SEPARATOR, KIV_CPL_PROGRAM);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(program))
    {
        return;
    }
    // A missing or unstartable program is not reported; the Control Panel has no use for it.
    win::ShellExecute(nullptr, "open", program, nullptr, nullptr, win::SW_SHOWNORMAL);
}

// Opens the Cpls key for changing its values; never creates it.
win::HKEY OpenCplsKey()
{
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, CPLS_KEY, 0,
                          win::KEY_READ | win::KEY_SET_VALUE | win::KEY_CREATE_SUB_KEY,
                          &key) != win::ERROR_SUCCESS)
    {
        return nullptr;
    }
    return key;
}

} // namespace

win::LONG CPlApplet(win::HWND, win::UINT msg, win::LPARAM, win::LPARAM lParam2)
{
    switch (msg)
    {
    case win::CPL_INIT:
        return 1;
    case win::CPL_GETCOUNT:
        return 1;
    case win::CPL_INQUIRE:
    {
        // One applet: every index gets the same description.
        auto* info = reinterpret_cast<win::CPLINFO*>(lParam2);
        if (info != nullptr)
        {
            info->idIcon = IDI_APPLET;
            info->idName = IDS_APPLET_NAME;
            info->idInfo = IDS_APPLET_INFO;
            info->lData = 0;
        }
        return 0;
    }
    case win::CPL_DBLCLK:
        StartControlPanelProgram();
        return 0;
    default:
        return 0;
    }
}

void RegisterCPLExt()
{
    char path[MODULE_PATH_SIZE];
    if (!GetOwnPath(path))
    {
        return;
    }
    win::HKEY key = OpenCplsKey();
    if (key == nullptr)
    {
        return;
    }
    win::RegSetValueEx(key, path, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(path),
                       static_cast<win::DWORD>(std::strlen(path) + 1));
    win::RegCloseKey(key);
}

void UnregisterCPLExt()
{
    char path[MODULE_PATH_SIZE];
    if (!GetOwnPath(path))
    {
        return;
    }
    win::HKEY key = OpenCplsKey();
    if (key == nullptr)
    {
        return;
    }
    win::RegDeleteValue(key, path);
    win::RegCloseKey(key);
}
