/*
 * Builds the Devices page template and the device-name dialog template, and registers both under
 * the panel's module name. As with the channels templates, a function-local static holds the
 * registration, so the load-time reference and DevicesResourceModule share one instance, whichever
 * runs first. Each template function returns a fresh value on every call.
 */
#include "control_panel/res/DevicesResources.h"

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/CommCtrl.h"

using namespace win;

namespace
{

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD PUSH = CHILD | BS_PUSHBUTTON | WS_TABSTOP;

// Both templates go into one table, registered once.
ModuleResources DevicesResources()
{
    ModuleResources resources;
    resources.dialogs.push_back(DevicesPageTemplate());
    resources.dialogs.push_back(DeviceNameEditTemplate());
    return resources;
}

const ResourceRegistration& Registration()
{
    // Constructed on the first call only, and later calls reuse it.
    static const ResourceRegistration s_resources(KIV_CPL_MODULE_NAME, DevicesResources());
    return s_resources;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] const ResourceRegistration& s_registered = Registration();

} // namespace

DialogTemplate DevicesPageTemplate()
{
    DialogTemplate t;
    t.id = IDD_PAGE_DEVICES;
    // Created hidden: the view shows the page when its tree item is selected.
    t.style = DS_SHELLFONT | DS_CONTROL | WS_CHILD;
    t.cx = 350;
    t.cy = 238;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // The list is 306 wide, ending at x 313, which leaves a column at x 319 for Up and Down. Those
    // buttons are 24 wide and end at 343, 7 units inside the page edge. The hint's text is empty
    // in the template.
    t.items = {
        {WC_LISTVIEW, "", IDC_DEVICE_LIST,
         CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, 7, 7, 306, 135},
        {WC_BUTTON, "Edit Device Name", IDC_EDIT_DEVICE_NAME, PUSH, 0, 7, 148, 100, 14},
        {WC_BUTTON, "Up", IDC_DEVICE_UP, PUSH, 0, 319, 54, 24, 14},
        {WC_BUTTON, "Down", IDC_DEVICE_DOWN, PUSH, 0, 319, 75, 24, 14},
        {WC_STATIC, "", IDC_RANKING_HINT, CHILD | SS_LEFT, 0, 19, 182, 294, 21},
        {WC_BUTTON, "Apply", IDC_APPLY_RANKING, PUSH, 0, 283, 216, 60, 15},
    };
    return t;
}

DialogTemplate DeviceNameEditTemplate()
{
    DialogTemplate t;
    t.id = IDD_EDIT_DEVICE_NAME;
    // Same layout as the channel-name dialog: modal with a caption, and OK as the default button
    // so Enter confirms.
    t.style = DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 152;
    t.cy = 61;
    t.caption = "Edit Device Name";
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {WC_STATIC, "Device name", IDC_DEVICE_NAME_LABEL, CHILD | SS_LEFT, 0, 7, 7, 138, 8},
        {WC_EDIT, "", IDC_DEVICE_NAME, CHILD | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 7, 18, 138, 14},
        {WC_BUTTON, "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 7, 40, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, PUSH, 0, 95, 40, 50, 14},
    };
    return t;
}

HINSTANCE DevicesResourceModule()
{
    // Calling Registration() first ensures the templates are registered before the handle is
    // returned.
    return Registration().Module();
}
