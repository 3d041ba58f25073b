// control_panel_host: stands in for the Control Panel. It loads applet libraries by absolute
// path, lists their applets with names and descriptions, and opens one, sending the messages in
// the order the Control Panel does:
//   CPL_INIT, CPL_GETCOUNT, CPL_INQUIRE for each applet, [CPL_DBLCLK], CPL_STOP for each applet,
//   CPL_EXIT, then the library is unloaded.
//
//   control_panel_host [--open <applet>] [file.cpl ...]
//   control_panel_host --register | --unregister file.cpl ...
//
// Without files, the libraries listed under the Control Panel's Cpls key are loaded. --open
// double-clicks applet number <applet> (counted over every library listed, from 0).
// --register and --unregister call the libraries' RegisterCPLExt or UnregisterCPLExt, as an
// installer would, and send no Control Panel message.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "platform/display/DisplaySession.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ControlPanel.h"
#include "platform/ui/Resources.h"

namespace
{

using namespace win;

constexpr char CPLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";
// More applets than this in one library is a broken answer, not a list to walk.
constexpr LONG MAX_APPLETS = 64;

struct Options
{
    std::vector<std::string> files;
    long openIndex = -1;
    const char* registration = nullptr; // "RegisterCPLExt" or "UnregisterCPLExt"
};

void Usage()
{
    std::fprintf(stderr, "usage: control_panel_host [--open <applet>] [file.cpl ...]\n"
                         "       control_panel_host --register | --unregister file.cpl ...\n");
}

bool CallRegistration(const std::string& given, const char* exportName)
{
    char real[PATH_MAX];
    void* library = ::realpath(given.c_str(), real) != nullptr
                        ? ::dlopen(real, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)
                        : nullptr;
    if (library == nullptr)
    {
        std::printf("%s: cannot load\n", given.c_str());
        return false;
    }
    auto function = reinterpret_cast<void (*)()>(::dlsym(library, exportName));
    if (function == nullptr)
    {
        std::printf("%s: no %s entry point\n", real, exportName);
        ::dlclose(library);
        return false;
    }
    function();
    std::printf("%s: %s called\n", real, exportName);
    ::dlclose(library);
    return true;
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--open" && i + 1 < argc)
        {
            char* end = nullptr;
            options.openIndex = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || options.openIndex < 0)
            {
                return false;
            }
        }
        else if (arg == "--register" || arg == "--unregister")
        {
            options.registration = arg == "--register" ? "RegisterCPLExt" : "UnregisterCPLExt";
        }
        else if (arg == "--help" || arg == "-h" || (arg.size() > 1 && arg[0] == '-'))
        {
            return false;
        }
        else
        {
            options.files.push_back(arg);
        }
    }
    return true;
}

// The Control Panel keeps its list of applet files under its own key, which is there on the
// system it stands in for before any applet is installed; applets open it and never create it.
// Where the machine's settings cannot be written, it stays missing, as without administrative
// rights.
void EnsureCplsKey()
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, CPLS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                       nullptr) == ERROR_SUCCESS)
    {
        RegCloseKey(key);
    }
}

// The data of every text value under the Cpls key: each names an applet library.
std::vector<std::string> RegisteredApplets()
{
    std::vector<std::string> files;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, CPLS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
    {
        return files;
    }
    for (DWORD index = 0;; ++index)
    {
        char name[1024];
        char data[1024];
        DWORD nameLength = sizeof(name);
        DWORD dataSize = sizeof(data) - 1;
        DWORD type = REG_NONE;
        LONG result = RegEnumValue(key, index, name, &nameLength, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data), &dataSize);
        if (result == ERROR_NO_MORE_ITEMS)
        {
            break;
        }
        if (result != ERROR_SUCCESS || type != REG_SZ)
        {
            continue;
        }
        data[dataSize] = '\0';
        files.emplace_back(data);
    }
    RegCloseKey(key);
    return files;
}

// The applet's text for a string id. Its tables live in the windowing layer's resources under
// the library's module name; a library with a platform of its own keeps them out of reach, and
// the id is shown instead.
std::string AppletText(const std::string& file, int id)
{
    std::string module = file.substr(file.find_last_of('/') + 1);
    if (module.size() > 4 && module.compare(module.size() - 4, 4, ".cpl") == 0)
    {
        module.resize(module.size() - 4);
    }
    if (HINSTANCE instance = GetModuleHandle(module.c_str()))
    {
        if (const char* text = FindResourceString(instance, static_cast<UINT>(id)))
        {
            return std::string("\"") + text + "\"";
        }
    }
    return "string " + std::to_string(id);
}

LONG Send(APPLET_PROC applet, const char* name, UINT message, LPARAM lParam1, LPARAM lParam2)
{
    LONG result = applet(nullptr, message, lParam1, lParam2);
    std::printf("  %s(%ld) -> %d\n", name, static_cast<long>(lParam1), result);
    return result;
}

// Runs one library through the Control Panel's messages; applets are numbered from *next on.
bool RunLibrary(const std::string& given, long openIndex, long* next)
{
    char real[PATH_MAX];
    if (::realpath(given.c_str(), real) == nullptr)
    {
        std::printf("%s: not found\n", given.c_str());
        return false;
    }
    // Closed after CPL_EXIT as the Control Panel closes it, but left mapped: a library may keep
    // state in objects meant to outlive the process's static destructors.
    void* library = ::dlopen(real, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr)
    {
        std::printf("%s: cannot load: %s\n", real, ::dlerror());
        return false;
    }
    auto applet = reinterpret_cast<APPLET_PROC>(::dlsym(library, CPL_ENTRY_POINT));
    if (applet == nullptr)
    {
        std::printf("%s: no %s entry point\n", real, CPL_ENTRY_POINT);
        ::dlclose(library);
        return false;
    }
    std::printf("%s\n", real);
    if (Send(applet, "CPL_INIT", CPL_INIT, 0, 0) == 0)
    {
        std::printf("  refused to start\n");
        ::dlclose(library);
        return false;
    }
    LONG count = Send(applet, "CPL_GETCOUNT", CPL_GETCOUNT, 0, 0);
    if (count < 0 || count > MAX_APPLETS)
    {
        std::printf("  applet count %d out of range\n", count);
        count = 0;
    }
    std::vector<CPLINFO> infos(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i)
    {
        CPLINFO& info = infos[static_cast<std::size_t>(i)];
        std::memset(&info, 0, sizeof(info));
        Send(applet, "CPL_INQUIRE", CPL_INQUIRE, i, reinterpret_cast<LPARAM>(&info));
        std::printf("  applet %ld: name %s, information %s, icon %d, data %ld\n", *next + i,
                    AppletText(real, info.idName).c_str(), AppletText(real, info.idInfo).c_str(), info.idIcon,
                    static_cast<long>(info.lData));
    }
    if (openIndex >= *next && openIndex < *next + count)
    {
        LONG i = static_cast<LONG>(openIndex - *next);
        Send(applet, "CPL_DBLCLK", CPL_DBLCLK, i, infos[static_cast<std::size_t>(i)].lData);
    }
    for (LONG i = 0; i < count; ++i)
    {
        Send(applet, "CPL_STOP", CPL_STOP, i, infos[static_cast<std::size_t>(i)].lData);
    }
    Send(applet, "CPL_EXIT", CPL_EXIT, 0, 0);
    ::dlclose(library);
    *next += count;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options))
    {
        Usage();
        return 2;
    }
    EnsureCplsKey();
    if (options.registration != nullptr)
    {
        if (options.files.empty() || options.openIndex >= 0)
        {
            Usage();
            return 2;
        }
        bool all = true;
        for (const std::string& file : options.files)
        {
            all = CallRegistration(file, options.registration) && all;
        }
        return all ? 0 : 1;
    }
    if (options.files.empty())
    {
        options.files = RegisteredApplets();
        if (options.files.empty())
        {
            std::printf("no applets registered\n");
        }
    }
    // What an applet shows (a message box when its program cannot start) is a window of this
    // process.
    win::display::DisplaySession display("control_panel_host");
    long next = 0;
    bool allLoaded = true;
    for (const std::string& file : options.files)
    {
        allLoaded = RunLibrary(file, options.openIndex, &next) && allLoaded;
    }
    if (options.openIndex >= next)
    {
        std::printf("no applet %ld\n", options.openIndex);
        return 1;
    }
    return allLoaded ? 0 : 1;
}
