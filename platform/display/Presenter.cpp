/*
 * Chooses the presenter from the environment and builds snapshot file names; the PNG writers only
 * forward to the gdi PNG functions.
 */
#include "platform/display/Presenter.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/ui/gdi/CodePage.h"
#include "platform/ui/gdi/Png.h"

namespace win::display
{

namespace
{

// Unset and empty environment variables count alike.
bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

std::unique_ptr<Presenter> ChoosePresenter(const std::string& programName)
{
    const char* choice = std::getenv("PLATFORM_DISPLAY");
    bool wantX11 = false;
    // PLATFORM_DISPLAY, when set, overrides DISPLAY; any value other than x11 or offscreen still
    // ends offscreen, after a warning.
    if (IsSet(choice))
    {
        if (std::strcmp(choice, "x11") == 0)
        {
            wantX11 = true;
        }
        else if (std::strcmp(choice, "offscreen") != 0)
        {
            std::cerr << "PLATFORM_DISPLAY: unknown display \"" << choice << "\"; using offscreen\n";
        }
    }
    else
    {
        wantX11 = IsSet(std::getenv("DISPLAY"));
    }
    if (wantX11)
    {
        // A null result from CreateX11Presenter falls through to the offscreen presenter.
        if (std::unique_ptr<Presenter> x11 = CreateX11Presenter(nullptr, programName))
        {
            return x11;
        }
        std::cerr << "display: cannot open the X11 display; using offscreen\n";
    }
    return CreateOffscreenPresenter();
}

std::string SnapshotPath(const std::string& folder, int sequence, const std::string& titleCp1252)
{
    std::string name;
    for (const char c : titleCp1252)
    {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
        {
            name.push_back(c);
        }
        else if (u == ' ' && !name.empty() && name.back() != '_')
        {
            name.push_back('_');
        }
    }
    // A trailing underscore, from trailing spaces or the title itself, is cut.
    while (!name.empty() && name.back() == '_')
    {
        name.pop_back();
    }
    if (name.empty())
    {
        name = "window";
    }
    std::string number = std::to_string(sequence);
    // Pads to two digits: sequence 7 gives "07", while 123 stays "123".
    if (number.size() < 2)
    {
        number.insert(0, 2 - number.size(), '0');
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
    {
        path.push_back('/');
    }
    // Folder "shots", sequence 3 and title "Main Window" give "shots/03-Main_Window.png".
    return path + number + "-" + name + ".png";
}

bool WritePng(const gdi::Surface& surface, const std::string& path, std::error_code& error)
{
    return gdi::WritePngFile(surface, path, error);
}

bool WritePng(const gdi::Surface& surface, const std::string& path)
{
    return gdi::WritePngFile(surface, path);
}

} // namespace win::display
