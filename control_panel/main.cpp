// KIV_CPL: the FireWire driver's control panel. It runs on the world PLATFORM_WORLD chooses
// (the built-in default world when unset) and shows itself on X11 or offscreen.

#include <iostream>
#include <string>

#include "control_panel/res/Strings.h"
#include "platform/display/DisplaySession.h"
#include "platform/framework/App.h"
#include "platform/ui/Resources.h"
#include "sim/world/WorldEnvironment.h"

int main(int argc, char** argv)
{
    std::string error;
    auto world = sim::InstallWorldFromEnvironment(error);
    if (!world)
    {
        std::cerr << "KIV_CPL: " << error << "\n";
        return 1;
    }
    win::display::DisplaySession display("KIV_CPL");
    // Resource lookups without a module go to the panel's own tables.
    win::SetMainResourceModule(KivCplResourceModule());
    return AfxWinMain(argc, argv);
}
