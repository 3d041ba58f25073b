/*
 * Builds the channels page template and the channel-name dialog template, and registers both under
 * the panel's module name. The registration lives in a function-local static, so it is constructed
 * once, by whichever comes first: the namespace-scope reference at load time or a call to
 * ChannelsResourceModule. This does not depend on the order in which other files initialise their
 * statics. Each template function returns a fresh value on every call.
 */
#include "control_panel/res/ChannelsResources.h"

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/CommCtrl.h"

using namespace win;

namespace
{

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD PUSH = CHILD | BS_PUSHBUTTON | WS_TABSTOP;

// Collects both templates into one table for a single registration.
ModuleResources ChannelsResources()
{
    ModuleResources resources;
    resources.dialogs.push_back(ChannelsPageTemplate());
    resources.dialogs.push_back(ChannelNameEditTemplate());
    return resources;
}

const ResourceRegistration& Registration()
{
    // Constructed on the first call only, and later calls return the same registration.
    static const ResourceRegistration s_resources(KIV_CPL_MODULE_NAME, ChannelsResources());
    return s_resources;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] const ResourceRegistration& s_registered = Registration();

} // namespace

DialogTemplate ChannelsPageTemplate()
{
    DialogTemplate t;
    t.id = IDD_PAGE_CHANNELS;
    // Created hidden: the view shows the page when its tree item is selected.
    t.style = DS_SHELLFONT | DS_CONTROL | WS_CHILD;
    t.cx = 350;
    t.cy = 238;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // The list fills the page width, 7 + 336 = 343 of 350 units. The check box's text breaks at
    // the newline because of BS_MULTILINE, and its 20-unit height gives room for two lines.
    t.items = {
        {WC_LISTVIEW, "", IDC_CHANNEL_LIST,
         CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 7, 7, 336, 172},
        {WC_BUTTON, "Edit Channel Name", IDC_EDIT_CHANNEL_NAME, PUSH, 0, 7, 186, 100, 14},
        {WC_BUTTON, "Include device name in\nASIO display name", IDC_INCLUDE_DEVICE_NAME,
         CHILD | BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0, 233, 183, 110, 20},
        {WC_STATIC, "Hardware name of selected channel:", IDC_HARDWARE_NAME_LABEL, CHILD | SS_LEFT, 0, 7, 213,
         120, 8},
        {WC_EDIT, "", IDC_HARDWARE_NAME, CHILD | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, 0,
         129, 210, 214, 14},
    };
    return t;
}

DialogTemplate ChannelNameEditTemplate()
{
    DialogTemplate t;
    t.id = IDD_EDIT_CHANNEL_NAME;
    // A modal pop-up with a caption. OK is the default button, so Enter closes it with IDOK.
    t.style = DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 152;
    t.cy = 61;
    t.caption = "Edit Channel Name";
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {WC_STATIC, "Channel name", IDC_CHANNEL_NAME_LABEL, CHILD | SS_LEFT, 0, 7, 7, 138, 8},
        {WC_EDIT, "", IDC_CHANNEL_NAME, CHILD | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 7, 18, 138, 14},
        {WC_BUTTON, "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 40, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, PUSH, 0, 95, 40, 50, 14},
    };
    return t;
}

HINSTANCE ChannelsResourceModule()
{
    // Going through Registration() ensures the table is registered before its module handle is
    // used.
    return Registration().Module();
}
