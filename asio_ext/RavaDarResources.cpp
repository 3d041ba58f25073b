// The library's resources: the buffer-depth panel, dialog 104 of this module (Ondine's 104 is a
// different dialog).

#include "asio_ext/RavaDarResources.h"

#include "asio_ext/RavaDar.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Resources.h"

namespace
{

using namespace win;

ModuleResources MakeResources()
{
    ModuleResources resources;
    resources.dialogs.push_back(RavaDarPanelTemplate());
    return resources;
}

const ResourceRegistration& Registration()
{
    static const ResourceRegistration s_resources("VXFW_RavaDar", MakeResources());
    return s_resources;
}

// Registered at load, as the module handle is kept when the library is attached.
const ResourceRegistration& s_registered = Registration();

} // namespace

HINSTANCE RavaDarModule()
{
    return Registration().Module();
}

LPCSTR RavaDarPanelName()
{
    return MAKEINTRESOURCE(IDD_RAVADAR_PANEL);
}
