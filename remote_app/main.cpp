// Ondine, the remote-control program, on the simulated world PLATFORM_WORLD chooses (the
// default world when it is unset), shown on X11 or offscreen as PLATFORM_DISPLAY chooses.
//
//   Ondine [--snapshot FILE] [--snapshot-after MS] [--snapshot-and-exit]
//
// Offscreen (no display), or whenever --snapshot is given, the main window is written as a PNG
// once the meters have moved (after MS of the program's own clock, default 3000), and the path
// is printed. --snapshot-and-exit ends the program after that picture, with status 1 when it
// could not be written; otherwise it runs until its window is closed. A wrong argument is named
// and ends the program with status 2; --help prints the usage line.

#include <charconv>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/display/DisplaySession.h"
#include "platform/display/Presenter.h"
#include "platform/framework/App.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/Display.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Surface.h"
#include "remote_app/OndineApp.h"
#include "sim/world/WorldEnvironment.h"

namespace
{

struct Options
{
    std::string snapshotPath;
    // --snapshot or --snapshot-and-exit; offscreen a picture is taken without being asked for.
    bool snapshotRequested = false;
    bool exitAfterSnapshot = false;
    unsigned snapshotAfterMs = 3000;
    bool help = false;
};

constexpr unsigned MAX_SNAPSHOT_AFTER_MS = 600000;

Options g_options;
win::UINT_PTR g_snapshotTimer = 0;
bool g_snapshotWritten = false;
// Kept to the end of the process: the application object, destroyed after main, still closes
// the converter on it.
sim::World* g_world = nullptr;

int Usage(std::ostream& out, int code)
{
    out << "usage: Ondine [--snapshot FILE] [--snapshot-after MS] [--snapshot-and-exit]\n";
    return code;
}

// Reads the options into options; on a wrong argument, error says which one and why.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help")
        {
            options.help = true;
        }
        else if (arg == "--snapshot")
        {
            if (!hasValue || argv[i + 1][0] == '\0')
            {
                error = hasValue ? "--snapshot needs a file name, not ''" : "--snapshot needs a file name";
                return false;
            }
            options.snapshotPath = argv[++i];
            options.snapshotRequested = true;
        }
        else if (arg == "--snapshot-after")
        {
            const std::string limits = "--snapshot-after needs a number of milliseconds from 0 to " +
                                       std::to_string(MAX_SNAPSHOT_AFTER_MS);
            if (!hasValue)
            {
                error = limits;
                return false;
            }
            // Digits only (from_chars takes no sign and no spaces for an unsigned number).
            const std::string value = argv[++i];
            unsigned long ms = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
            if (ec != std::errc() || end != value.data() + value.size() || ms > MAX_SNAPSHOT_AFTER_MS)
            {
                error = limits + ", not '" + value + "'";
                return false;
            }
            options.snapshotAfterMs = static_cast<unsigned>(ms);
        }
        else if (arg == "--snapshot-and-exit")
        {
            options.exitAfterSnapshot = true;
            options.snapshotRequested = true;
        }
        else
        {
            error =
                (arg.size() > 1 && arg[0] == '-' ? "unknown option '" : "unexpected argument '") + arg + "'";
            return false;
        }
    }
    return true;
}

void WriteSnapshot(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || main->GetSafeHwnd() == nullptr)
    {
        return;
    }
    win::KillTimer(nullptr, g_snapshotTimer);
    const std::shared_ptr<win::gdi::Surface> surface = win::GetWindowSurface(main->GetSafeHwnd());
    std::error_code ec;
    const std::string path = std::filesystem::absolute(g_options.snapshotPath, ec).string();
    std::error_code writeError;
    if (surface == nullptr)
    {
        std::cerr << "Ondine: could not write the snapshot to " << path << ": the main window has no picture"
                  << std::endl;
    }
    else if (win::display::WritePng(*surface, path, writeError))
    {
        g_snapshotWritten = true;
        std::cout << "Ondine: snapshot of the main window written to " << path << std::endl;
    }
    else
    {
        std::cerr << "Ondine: could not write the snapshot to " << path << ": " << writeError.message()
                  << std::endl;
    }
    if (g_options.exitAfterSnapshot)
    {
        main->PostMessage(win::WM_CLOSE);
    }
}

} // namespace

// The one application object, made before the framework starts and destroyed at exit.
static COndineApp theApp;

int main(int argc, char** argv)
{
    std::string optionError;
    if (!ParseOptions(argc, argv, g_options, optionError))
    {
        std::cerr << "Ondine: " << optionError << "\n";
        return Usage(std::cerr, 2);
    }
    if (g_options.help)
    {
        return Usage(std::cout, 0);
    }
    std::string error;
    std::unique_ptr<sim::World> world = sim::InstallWorldFromEnvironment(error);
    if (!world)
    {
        std::cerr << "Ondine: " << error << "\n";
        return 1;
    }
    g_world = world.release();
    win::display::DisplaySession display("Ondine");
    const bool takeSnapshot = g_options.snapshotRequested || display.Offscreen();
    if (takeSnapshot && g_options.snapshotPath.empty())
    {
        g_options.snapshotPath = "ondine.png";
    }
    if (takeSnapshot)
    {
        // A thread timer: it runs in the program's own message loop once the window is up.
        g_snapshotTimer = win::SetTimer(nullptr, 0, g_options.snapshotAfterMs, &WriteSnapshot);
    }
    const int code = AfxWinMain(argc, argv);
    // The running Ondine has been brought forward in this one's place (and beeped); a picture
    // asked for would otherwise be missing without a word.
    if (g_options.snapshotRequested && theApp.FoundRunningOndine())
    {
        std::cerr << "Ondine: another Ondine is running, so no snapshot was taken" << std::endl;
        return 1;
    }
    // A caller that runs Ondine for its picture learns that there is none.
    if (g_options.exitAfterSnapshot && !g_snapshotWritten)
    {
        return 1;
    }
    return code;
}
