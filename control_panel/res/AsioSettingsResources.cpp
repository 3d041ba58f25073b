// Template 103, the Settings page: a hidden child dialog like every page, 350 x 238 units.

#include "control_panel/res/AsioSettingsResources.h"

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/Trackbar.h"

namespace
{

using namespace win;

// The style every control on the page uses. The page itself lacks WS_VISIBLE and starts hidden.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;
// All three depth sliders are horizontal, with tick marks on both edges and a tab stop.
constexpr DWORD DEPTH_SLIDER = CHILD | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH;
// The three Apply buttons share this style, and each sits to the right of its slider's value text.
constexpr DWORD APPLY_BUTTON = CHILD | WS_TABSTOP | BS_PUSHBUTTON;

// Each item gives class, text, id, style and extended style, then its position and size in dialog
// units. For example, each group box starts at x 7 and is 336 wide, ending at 343, which leaves 7
// units of the 350-unit page on each side.
DialogTemplate MakeTemplate()
{
    DialogTemplate t;
    t.id = IDD_PAGE_ASIO_SETTINGS;
    // DS_CONTROL lets the page take part in its parent's tab navigation. DS_SETFONT applies the
    // face and point size below.
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 350;
    t.cy = 238;
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // Labels and groups that code never addresses use -1. The ASIO and WDM value texts are 18
    // units high for their two lines, and the stream text is 8 units high for its one line.
    t.items = {
        {WC_BUTTON, "Isochronous Streaming", IDC_STREAM_GROUP, CHILD | BS_GROUPBOX, 0, 7, 7, 336, 48},
        {WC_STATIC, "Stream buffer depth:", IDC_STREAM_DEPTH_LABEL, CHILD | SS_LEFT, 0, 15, 27, 88, 8},
        {TRACKBAR_CLASS, "", IDC_STREAM_DEPTH_SLIDER, DEPTH_SLIDER, 0, 105, 19, 140, 24},
        {WC_STATIC, "0 ms", IDC_STREAM_DEPTH_TEXT, CHILD | SS_LEFT, 0, 250, 27, 48, 8},
        {WC_BUTTON, "Apply", IDC_APPLY_STREAM_DEPTH, APPLY_BUTTON, 0, 300, 24, 36, 14},

        {WC_BUTTON, "Audio Buffers", IDC_AUDIO_BUFFERS_GROUP, CHILD | BS_GROUPBOX, 0, 7, 62, 336, 80},
        {WC_STATIC, "ASIO buffer depth:", IDC_ASIO_DEPTH_LABEL, CHILD | SS_LEFT | SS_NOTIFY, 0, 15, 82, 88,
         8},
        {TRACKBAR_CLASS, "", IDC_ASIO_DEPTH_SLIDER, DEPTH_SLIDER, 0, 105, 74, 140, 24},
        {WC_STATIC, "0 ms\n0 samples", IDC_ASIO_DEPTH_TEXT, CHILD | SS_LEFT | SS_NOTIFY, 0, 250, 77, 48, 18},
        {WC_BUTTON, "Apply", IDC_APPLY_ASIO_DEPTH, APPLY_BUTTON, 0, 300, 79, 36, 14},
        {WC_STATIC, "WDM sound buffer depth:", IDC_WDM_DEPTH_LABEL, CHILD | SS_LEFT, 0, 15, 114, 88, 8},
        {TRACKBAR_CLASS, "", IDC_WDM_DEPTH_SLIDER, DEPTH_SLIDER, 0, 105, 106, 140, 24},
        {WC_STATIC, "0 ms\n0 samples", IDC_WDM_DEPTH_TEXT, CHILD | SS_LEFT, 0, 250, 109, 48, 18},
        {WC_BUTTON, "Apply", IDC_APPLY_WDM_DEPTH, APPLY_BUTTON, 0, 300, 111, 36, 14},

        {WC_BUTTON, "ASIO Statistics", -1, CHILD | BS_GROUPBOX, 0, 7, 149, 336, 30},
        {WC_STATIC, "Drop outs detected:", -1, CHILD | SS_LEFT, 0, 15, 163, 88, 8},
        {WC_STATIC, "", IDC_DROP_OUTS, CHILD | SS_LEFT, 0, 105, 163, 60, 8},
    };
    return t;
}

} // namespace

const win::DialogTemplate& AsioSettingsTemplate()
{
    // A function-local static, so the template is built once, on the first call, and every caller
    // gets the same object.
    static const win::DialogTemplate pageTemplate = MakeTemplate();
    return pageTemplate;
}

namespace
{

// The template is registered under the panel's module name while statics are initialised, so it is
// in the table before any page asks for it.
const win::ResourceRegistration s_resources(KIV_CPL_MODULE_NAME, {.dialogs = {AsioSettingsTemplate()}});

} // namespace
