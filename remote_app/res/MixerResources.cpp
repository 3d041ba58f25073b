/*
 * Builds the resource tables of the sixteen-strip monitor-mixer page, the pan page, the
 * buffer-depth settings dialog, the input-source menu, the strip tool tips, two unit words and the
 * mute button's two bitmaps. It registers them under the program's module name. MixerTables
 * gathers the builders' output, and Registration turns it into one ResourceRegistration held in a
 * function-local static. The namespace-scope reference below makes the first call while static
 * objects are initialised. MixerResourceModule hands out that same registration's module handle.
 */
#include "remote_app/res/MixerResources.h"

#include <cstdio>
#include <string>

#include "converter_link/MidiPortsDialog.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/Trackbar.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/res/MixerIds.h"

namespace resources
{
// Image bytes and byte counts of the mute button's two faces; MixerTables pairs each array with
// its size under IDB_MUTE_OFF and IDB_MUTE_ON.
extern const unsigned char MuteOffPng[];
extern const std::size_t MuteOffPng_size;
extern const unsigned char MuteOnPng[];
extern const std::size_t MuteOnPng_size;
} // namespace resources

using namespace win;

namespace
{

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// Narrows a computed x to the short a template item holds; the largest value built here, for strip
// 15, is 2 + 19 * 15 = 287.
short Dlu(int value)
{
    return static_cast<short>(value);
}

// Sixteen strips side by side, 19 units apart.
DialogTemplate VolumePageTemplate()
{
    DialogTemplate t;
    t.id = IDD_VOLUME_PAGE;
    t.style = DS_SETFONT | DS_CONTROL | WS_CHILD;
    t.cx = 307;
    t.cy = 149;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        // Each kind of control has its own block of 20 ids, so strip s uses FIRST + s in every
        // block; strip 15's value box runs from x 287 to 303, inside the page width of 307.
        const short x = Dlu(2 + 19 * s);
        t.items.push_back({WC_BUTTON, "A1", static_cast<int>(IDC_SOURCE_BUTTON_FIRST + s),
                           CHILD | BS_PUSHBUTTON | WS_TABSTOP, 0, x, 2, 13, 12});
        t.items.push_back(
            {FADER_CLASS, "", static_cast<int>(IDC_FADER_FIRST + s), CHILD | WS_TABSTOP, 0, x, 17, 11, 83});
        t.items.push_back(
            {FADER_VALUE_CLASS, "", static_cast<int>(IDC_FADER_VALUE_FIRST + s), CHILD, 0, x, 101, 16, 8});
        // Owner-drawn, so the button class paints no face of its own; the "M" is only the window
        // text.
        t.items.push_back({WC_BUTTON, "M", static_cast<int>(IDC_MUTE_BUTTON_FIRST + s),
                           CHILD | BS_OWNERDRAW | WS_TABSTOP, 0, x, 110, 16, 10});
        t.items.push_back({WC_STATIC, std::to_string(s + 1), static_cast<int>(IDC_STRIP_LABEL_FIRST + s),
                           CHILD | SS_CENTER, 0, x, 139, 13, 8});
    }
    return t;
}

// Sixteen panners on the monitor-mixer page's strips; the program never creates this page.
DialogTemplate PanPageTemplate()
{
    DialogTemplate t;
    t.id = IDD_PAN_PAGE;
    t.style = DS_SETFONT | DS_CONTROL | WS_CHILD;
    t.cx = 307;
    t.cy = 40;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        const short x = Dlu(2 + 19 * s);
        // Same x as the volume page's strip s; each panner is 16 units wide, with its numbered
        // label 14 units below it.
        t.items.push_back(
            {PANNER_CLASS, "", static_cast<int>(IDC_PANNER_FIRST + s), CHILD | WS_TABSTOP, 0, x, 4, 16, 10});
        t.items.push_back({WC_STATIC, std::to_string(s + 1), static_cast<int>(IDC_PANNER_LABEL_FIRST + s),
                           CHILD | SS_CENTER, 0, x, 18, 16, 8});
    }
    return t;
}

// A popup with a dialog frame, holding three depth rows and a statistics line. Each row is a
// label, a slider, a text that starts at "0 ms" and an Apply button. The group boxes and fixed
// labels carry id -1, and every other control has an id of its own.
DialogTemplate VXFWSettingsTemplate()
{
    DialogTemplate t;
    t.id = IDD_VXFW_SETTINGS;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 336;
    t.cy = 217;
    t.caption = "VX-FW Control Panel";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD slider = CHILD | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP;
    const DWORD button = CHILD | BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD label = CHILD | SS_LEFT;
    // Items are created in this order, so the tab stops run through the stream row, the ASIO row
    // and the WDM row, then OK and Cancel.
    t.items = {
        {WC_BUTTON, "Isochronous Streaming", -1, CHILD | BS_GROUPBOX, 0, 7, 7, 322, 46},
        {WC_STATIC, "Stream buffer depth:", -1, label, 0, 15, 25, 82, 8},
        {TRACKBAR_CLASS, "", static_cast<int>(IDC_STREAM_DEPTH_SLIDER), slider, 0, 97, 18, 150, 24},
        {WC_STATIC, "0 ms", static_cast<int>(IDC_STREAM_DEPTH_TEXT), label, 0, 251, 21, 40, 17},
        {WC_BUTTON, "Apply", static_cast<int>(IDC_APPLY_STREAM_DEPTH), button, 0, 293, 22, 30, 14},
        {WC_BUTTON, "Audio Buffers", -1, CHILD | BS_GROUPBOX, 0, 7, 59, 322, 76},
        {WC_STATIC, "ASIO buffer depth:", -1, label, 0, 15, 77, 82, 8},
        {TRACKBAR_CLASS, "", static_cast<int>(IDC_ASIO_DEPTH_SLIDER), slider, 0, 97, 70, 150, 24},
        {WC_STATIC, "0 ms\n0 samples", static_cast<int>(IDC_ASIO_DEPTH_TEXT), label, 0, 251, 73, 40, 17},
        {WC_BUTTON, "Apply", static_cast<int>(IDC_APPLY_ASIO_DEPTH), button, 0, 293, 74, 30, 14},
        {WC_STATIC, "WDM sound buffer depth:", -1, label, 0, 15, 109, 82, 8},
        {TRACKBAR_CLASS, "", static_cast<int>(IDC_WDM_DEPTH_SLIDER), slider, 0, 97, 102, 150, 24},
        {WC_STATIC, "0 ms\n0 samples", static_cast<int>(IDC_WDM_DEPTH_TEXT), label, 0, 251, 105, 40, 17},
        {WC_BUTTON, "Apply", static_cast<int>(IDC_APPLY_WDM_DEPTH), button, 0, 293, 106, 30, 14},
        {WC_BUTTON, "ASIO Statistics", -1, CHILD | BS_GROUPBOX, 0, 7, 141, 322, 30},
        {WC_STATIC, "Drop outs detected:", -1, label, 0, 15, 155, 82, 8},
        {WC_STATIC, "", static_cast<int>(IDC_DROPOUT_COUNT), label, 0, 97, 155, 60, 8},
        {WC_BUTTON, "OK", IDOK, CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 224, 193, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, button, 0, 279, 193, 50, 14},
    };
    return t;
}

// Makes one popup of count numbered items; item n has the text "prefix n+1" and the command
// ID_SOURCE_FIRST + first + n, so "VSlot In 5" (first 32, n 4) is 10036. snprintf cuts any text
// longer than 31 characters.
MenuTemplateItem SourceSubmenu(const char* title, const char* itemPrefix, int first, int count)
{
    MenuTemplateItem popup{title, 0, MF_POPUP, {}};
    for (int n = 0; n < count; ++n)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%s %d", itemPrefix, n + 1);
        popup.children.push_back({text, static_cast<UINT>(ID_SOURCE_FIRST + first + n), MF_STRING, {}});
    }
    return popup;
}

// The three submenus take source codes 0-15, 16-31 and 32-63, which together fill ID_SOURCE_FIRST
// to ID_SOURCE_LAST with no gap or overlap.
MenuResource SourceMenu()
{
    MenuTemplateItem popup{"Input Source", 0, MF_POPUP, {}};
    popup.children.push_back(SourceSubmenu("Analog Input", "Analog In", 0, 16));
    popup.children.push_back(SourceSubmenu("Digital Input", "Digital In", 16, 16));
    popup.children.push_back(SourceSubmenu("VSlot Input", "VSlot In", 32, 32));
    return MenuResource{IDR_SOURCE_MENU, {popup}};
}

ModuleResources MixerTables()
{
    ModuleResources tables;
    tables.dialogs.push_back(VolumePageTemplate());
    tables.dialogs.push_back(PanPageTemplate());
    tables.dialogs.push_back(VXFWSettingsTemplate());
    tables.menus.push_back(SourceMenu());
    tables.strings = {
        {IDS_TIP_MUTE, "Mute On/Off"},      {IDS_TIP_SOURCE, "Monitor Source Selection"},
        {IDS_TIP_VOLUME, "Monitor Volume"}, {IDS_UNIT_MS, "ms"},
        {IDS_UNIT_SAMPLES, "samples"},
    };
    tables.bitmaps = {
        {IDB_MUTE_OFF, resources::MuteOffPng, resources::MuteOffPng_size, {}},
        {IDB_MUTE_ON, resources::MuteOnPng, resources::MuteOnPng_size, {}},
    };
    return tables;
}

// Built on the first call only, even when several threads call at once, and kept until the program
// ends.
const ResourceRegistration& Registration()
{
    static const ResourceRegistration s_resources(ONDINE_MODULE_NAME, MixerTables());
    return s_resources;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] const ResourceRegistration& s_registered = Registration();

} // namespace

HINSTANCE MixerResourceModule()
{
    return Registration().Module();
}
