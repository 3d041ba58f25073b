// asio_host: stands in for the VX-FW card's ASIO driver inside an ASIO host program. It loads
// the extension by absolute path, presents itself as the host program whose name decides the
// extension's policy, and calls the exports from a script or from standard input, running the
// message loop on this thread between commands.
//
//   asio_host [--as HOST] [LIBRARY] [SCRIPT]
//
// HOST is the host's executable path or name (default: the name this program was started by,
// so a link named Cubase4 pretends to be Cubase4). LIBRARY defaults to the built
// VXFW_RavaDar.so; SCRIPT to standard input ("-" too). The simulated world is chosen by
// PLATFORM_WORLD.

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/display/DisplaySession.h"
#include "platform/shell/ProcessImage.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"
#include "sim/world/WorldEnvironment.h"
#include "tools/asio_host/AsioHostScript.h"

namespace
{

void RunMessageLoop(unsigned ms)
{
    const win::DWORD start = win::GetTickCount();
    for (;;)
    {
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE | win::PM_NOYIELD))
        {
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
        if (win::GetTickCount() - start >= ms)
        {
            return;
        }
        win::Sleep(1);
    }
}

template <typename Proc> bool Take(void* library, const char* name, Proc& proc)
{
    proc = reinterpret_cast<Proc>(::dlsym(library, name));
    if (proc == nullptr)
    {
        std::cerr << "asio_host: the library has no export " << name << "\n";
        return false;
    }
    return true;
}

int Usage()
{
    std::cerr << "usage: asio_host [--as HOST] [LIBRARY] [SCRIPT]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string host = argv[0];
    std::string libraryPath = VXFW_RAVADAR_DEFAULT_PATH;
    std::string scriptPath = "-";
    int positional = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--as") == 0)
        {
            if (++i == argc)
            {
                return Usage();
            }
            host = argv[i];
        }
        else if (std::strcmp(argv[i], "--help") == 0)
        {
            Usage();
            return 0;
        }
        else if (positional == 0)
        {
            libraryPath = argv[i];
            ++positional;
        }
        else if (positional == 1)
        {
            scriptPath = argv[i];
            ++positional;
        }
        else
        {
            return Usage();
        }
    }

    std::string error;
    auto world = sim::InstallWorldFromEnvironment(error);
    if (!world)
    {
        std::cerr << "asio_host: " << error << "\n";
        return 1;
    }
    // The extension's panel is a dialog of this process: it is shown like any program's window.
    win::display::DisplaySession display("asio_host");
    win::SetProcessImagePath(host);
    std::cout << "host: " << host << "\n";

    // The driver loads the extension by its full path, never through a search path.
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(libraryPath, ec).string();
    void* library = ::dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::cerr << "asio_host: cannot load " << absolute << ": " << ::dlerror() << "\n";
        return 1;
    }
    AsioExports exports;
    bool ok = Take(library, "AE_GetInterfaceVersion", exports.GetInterfaceVersion) &&
              Take(library, "AE_Init", exports.Init) && Take(library, "AE_Exit", exports.Exit) &&
              Take(library, "AE_SetChannelInfo", exports.SetChannelInfo) &&
              Take(library, "AE_CanInputMonitor", exports.CanInputMonitor) &&
              Take(library, "AE_SetInputMonitor", exports.SetInputMonitor) &&
              Take(library, "AE_ControlPanel", exports.ControlPanel);
    if (!ok)
    {
        ::dlclose(library);
        return 1;
    }

    std::ifstream file;
    std::istream* in = &std::cin;
    const bool interactive = scriptPath == "-";
    if (!interactive)
    {
        file.open(scriptPath);
        if (!file)
        {
            std::cerr << "asio_host: cannot read " << scriptPath << "\n";
            ::dlclose(library);
            return 1;
        }
        in = &file;
    }

    CAsioHostScript script(exports, std::cout, RunMessageLoop);
    int status = 0;
    std::string line;
    for (;;)
    {
        if (interactive)
        {
            std::cout << "> " << std::flush;
        }
        if (!std::getline(*in, line))
        {
            break;
        }
        ScriptResult result = script.RunLine(line);
        // What the extension or the world posted meanwhile is handled before the next command.
        RunMessageLoop(0);
        if (result == ScriptResult::Quit)
        {
            break;
        }
        if (result == ScriptResult::Error && !interactive)
        {
            status = 1;
        }
    }
    // As the driver does when the host lets it go.
    exports.Exit();
    ::dlclose(library);
    return status;
}
