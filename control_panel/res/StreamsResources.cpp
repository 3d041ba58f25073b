// The streams page's template (143).

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/Static.h"

using namespace win;

namespace
{

DialogTemplate StreamsPageTemplate()
{
    const DWORD child = WS_CHILD | WS_VISIBLE;
    DialogTemplate t;
    t.id = IDD_PAGE_STREAMS;
    // Created hidden: the view shows the page when its tree item is selected.
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 350;
    t.cy = 239;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {WC_LISTVIEW, "", IDC_STREAM_LIST,
         child | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7, 7, 336, 116},
        // Four plugs of three lines each.
        {"Static", "", IDC_STREAM_DETAILS, child | SS_LEFTNOWORDWRAP | SS_SUNKEN, 0, 7, 128, 336, 104},
    };
    return t;
}

const ResourceRegistration s_streamsResources(KIV_CPL_MODULE_NAME, {.dialogs = {StreamsPageTemplate()}});

} // namespace

win::HINSTANCE StreamsResourceModule()
{
    return s_streamsResources.Module();
}
