// The synchronisation page's template (145) and the device synch-mode dialog's (147).

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/ListView.h"

using namespace win;

namespace
{

// Adds WS_VISIBLE so every control appears as soon as its parent does. The page templates
// themselves leave WS_VISIBLE out.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Sizes and positions are in dialog units. The first group box spans y 4 to 182 and the "Sampling
// Rate" box spans y 188 to 232, both inside the page height of 238.
DialogTemplate SynchronisationPageTemplate()
{
    DialogTemplate t;
    t.id = IDD_PAGE_SYNCHRONISATION;
    // Created hidden: the view shows the page when its tree item is selected.
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 350;
    t.cy = 238;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // WS_GROUP on IDC_RATE_MANUAL starts a radio group that IDC_RATE_AUTOMATIC joins. The next
    // WS_GROUP, on the "Sampling Rate" group box, closes that group, so the two auto radio buttons
    // switch only each other.
    t.items = {
        {"Button", "Synchronisation Settings", -1, CHILD | BS_GROUPBOX, 0, 7, 4, 336, 178},
        {WC_LISTVIEW, "", IDC_SYNCH_LIST,
         CHILD | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
         0, 14, 16, 322, 110},
        {"Button", "Change Synchronisation Mode", IDC_CHANGE_SYNCH_MODE, CHILD | WS_TABSTOP | BS_PUSHBUTTON,
         0, 14, 131, 120, 14},
        {"Button", "Apply", IDC_APPLY_SYNCH, CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 286, 131, 50, 14},
        {"Button", "Sampling rate is set manually", IDC_RATE_MANUAL,
         CHILD | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 14, 151, 250, 10},
        {"Button", "Sampling rate is set automatically as defined by the clock master", IDC_RATE_AUTOMATIC,
         CHILD | BS_AUTORADIOBUTTON, 0, 14, 165, 300, 10},
        {"Button", "Sampling Rate", -1, CHILD | WS_GROUP | BS_GROUPBOX, 0, 7, 188, 336, 44},
        {"ComboBox", "", IDC_SAMPLE_RATE, CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 14, 204, 100,
         80},
        {"Button", "Apply", IDC_APPLY_SAMPLE_RATE, CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 286, 203, 50, 14},
    };
    return t;
}

// Template for a modal popup that is visible on creation and carries a caption. OK and Cancel use
// IDOK and IDCANCEL, so the dialog's standard handling of those two ids applies.
DialogTemplate DeviceSynchModeTemplate()
{
    DialogTemplate t;
    t.id = IDD_DEVICE_SYNCH_MODE;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
    t.cx = 224;
    t.cy = 122;
    t.caption = "Device Synchronisation Mode";
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // Reuses IDC_SYNCH_LIST, which is allowed because this is a separate dialog. Without
    // LVS_SINGLESEL, this list allows more than one row to be selected.
    t.items = {
        {WC_LISTVIEW, "", IDC_SYNCH_LIST, CHILD | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER, 0,
         7, 7, 210, 88},
        {"Button", "OK", IDOK, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 113, 101, 50, 14},
        {"Button", "Cancel", IDCANCEL, CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 167, 101, 50, 14},
    };
    return t;
}

// One registration carries both templates under the same module name as the string table.
const ResourceRegistration
    s_synchronisationResources(KIV_CPL_MODULE_NAME,
                               {.dialogs = {SynchronisationPageTemplate(), DeviceSynchModeTemplate()}});

} // namespace

// Returns the module the two templates were registered with.
win::HINSTANCE SynchronisationResourceModule()
{
    return s_synchronisationResources.Module();
}
