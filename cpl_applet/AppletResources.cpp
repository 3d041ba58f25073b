/*
 * Holds the applet library's two strings and its single icon, an embedded PNG, and answers lookups
 * by resource id. The same tables are copied once into a win::ResourceRegistration under the
 * module name; the namespace-scope reference makes that happen during static initialisation, and
 * AppletResourceModule returns the module handle that registration provides.
 */
#include "cpl_applet/AppletResources.h"

#include "cpl_applet/Resource.h"
#include "platform/ui/Resources.h"

namespace resources
{
extern const unsigned char ostr_cpl_ext_applet_png[];
extern const std::size_t ostr_cpl_ext_applet_png_size;
} // namespace resources

namespace
{

struct AppletString
{
    win::UINT id;
    const char* text;
};

// Language 1031 with English text, as the library has always shipped.
const AppletString s_strings[] = {
    {IDS_APPLET_NAME, "Ostrand 1394 Audio"},
    {IDS_APPLET_INFO, "Ostrand 1394 Audio Driver Control Panel"},
};

} // namespace

// Linear search over the string table; an unknown id gives null.
const char* FindAppletString(win::UINT id)
{
    for (const AppletString& entry : s_strings)
    {
        if (entry.id == id)
        {
            return entry.text;
        }
    }
    return nullptr;
}

const AppletIcon* FindAppletIcon(win::UINT id)
{
    // A function-local static, so the icon is built on first call, even when that call comes from
    // the registration lambda during static initialisation.
    static const AppletIcon s_icon{static_cast<win::UINT>(IDI_APPLET), resources::ostr_cpl_ext_applet_png,
                                   resources::ostr_cpl_ext_applet_png_size};
    return id == s_icon.id ? &s_icon : nullptr;
}

namespace
{

const win::ResourceRegistration& Registration()
{
    static const win::ResourceRegistration s_resources(
        OSTR_CPL_EXT_MODULE_NAME,
        []
        {
            win::ModuleResources tables;
            for (const AppletString& entry : s_strings)
            {
                tables.strings.push_back({entry.id, entry.text});
            }
            // Not null: the id asked for is the icon's own.
            const AppletIcon* icon = FindAppletIcon(IDI_APPLET);
            tables.icons.push_back({icon->id, icon->png, icon->size, {}});
            return tables;
        }());
    return s_resources;
}

[[maybe_unused]] const win::ResourceRegistration& s_registered = Registration();

} // namespace

win::HINSTANCE AppletResourceModule()
{
    return Registration().Module();
}
