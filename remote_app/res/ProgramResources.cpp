/*
 * Builds the main frame's menu bar, the channel-mode popup, the F6 pane accelerators, the title,
 * status and command strings, and the About box template. It registers them once under the
 * program's module name. ProgramResources keeps the registration in a function-local static built
 * on its first call. The namespace-scope reference at the end makes that call while static objects
 * are initialised, so the tables are in place before any window loads them.
 */
#include "remote_app/res/ProgramResources.h"

#include "converter_link/MidiPortsDialog.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "remote_app/res/ProgramIds.h"

using namespace win;

namespace
{

// The maker's notice lines; the first is replaced at run time by the program's own.
constexpr char LEGAL_NOTICE[] = "Copyright (c) Tern Audio. All rights reserved.";
// Placed side by side in one row of the About box, at x 10 and x 170, each 150 units wide.
constexpr char SUPPORT_EMAIL[] = "support@ternaudio.com";
constexpr char WEB_ADDRESS[] = "www.ternaudio.com";

// One popup whose first child is the separator, followed by the framework's About and Exit
// commands.
MenuResource MainMenu()
{
    // The connection items are inserted above the separator each time the menu opens.
    return {IDR_MAINFRAME,
            {{"&Mixer",
              0,
              MF_POPUP,
              {{"", 0, MF_SEPARATOR, {}},
               {"&About Ondine Remote...", ID_APP_ABOUT, 0, {}},
               {"E&xit", ID_APP_EXIT, 0, {}}}}}};
}

// In menu text a single & marks the underlined key, so && shows one ampersand, as in "Analog 1-8 &
// Digital 1-8". Items 1M and 1S both underline 1, and so do 3M and 3S.
MenuResource VxFwMenu()
{
    return {IDR_VXFW_MENU,
            {{"&VX-FW",
              0,
              MF_POPUP,
              {{"Channel &Mode",
                0,
                MF_POPUP,
                {{"&1M: Analog 1-8 Multichannel", ID_VXFW_MODE_1M, 0, {}},
                 {"&1S: Analog 1-8 Stereo", ID_VXFW_MODE_1S, 0, {}},
                 {"&2: Analog 1-8 && Digital 1-8", ID_VXFW_MODE_2, 0, {}},
                 {"&3M: Analog 1-16 Multichannel", ID_VXFW_MODE_3M, 0, {}},
                 {"&3S: Analog 1-16 Stereo", ID_VXFW_MODE_3S, 0, {}},
                 {"&4: Analog 1-16 && Digital 1-16", ID_VXFW_MODE_4, 0, {}}}},
               {"Control &Panel...", ID_VXFW_CONTROL_PANEL, 0, {}}}}}};
}

DialogTemplate AboutTemplate()
{
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 330;
    t.cy = 200;
    t.caption = "About Ondine Remote Control";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD text = WS_CHILD | WS_VISIBLE | SS_LEFT;
    t.items = {
        {WC_STATIC, "Tern Ondine Remote Control Version:", IDC_ABOUT_VERSION, text, 0, 10, 8, 310, 8},
        {WC_STATIC, "Build Date:", IDC_ABOUT_BUILD_DATE, text, 0, 10, 18, 310, 8},
    };
    // Four rows of three lines each: description, board, firmware (or a slot card's two lines).
    for (int r = 0; r < ABOUT_ROWS; ++r)
    {
        const short y = static_cast<short>(34 + r * 30);
        t.items.push_back({WC_STATIC, "", IDC_ABOUT_ROW_FIRST_COLUMN + r, text, 0, 10, y, 310, 8});
        t.items.push_back(
            {WC_STATIC, "", IDC_ABOUT_ROW_SECOND_COLUMN + r, text, 0, 10, static_cast<short>(y + 9), 310, 8});
        t.items.push_back(
            {WC_STATIC, "", IDC_ABOUT_ROW_THIRD_COLUMN + r, text, 0, 10, static_cast<short>(y + 18), 310, 8});
    }
    t.items.push_back({WC_STATIC, LEGAL_NOTICE, IDC_ABOUT_LEGAL, text, 0, 10, 156, 310, 8});
    t.items.push_back({WC_STATIC, SUPPORT_EMAIL, IDC_ABOUT_EMAIL, text, 0, 10, 166, 150, 8});
    t.items.push_back({WC_STATIC, WEB_ADDRESS, IDC_ABOUT_WEB, text, 0, 170, 166, 150, 8});
    t.items.push_back(
        {WC_STATIC, "This information has been placed in the clipboard.", -1, text, 0, 10, 182, 250, 8});
    // Giving the default button IDOK lets Enter close the box as well.
    t.items.push_back({WC_BUTTON, "Close", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                       270, 179, 50, 14});
    return t;
}

// There is one prompt per listed connection, ID_CONNECTION_FIRST + 0 to + 7, matching the eight
// ids up to ID_CONNECTION_LAST. Texts with a newline carry two parts: the longer prompt first,
// then a short name after it.
std::vector<StringResource> Strings()
{
    return {
        {AFX_IDS_APP_TITLE, "Tern Ondine Mixer"},
        {IDR_MAINFRAME, "Tern Ondine Mixer"},
        {ID_INDICATOR_CONNECTION, "CONNECT"},
        {ID_CONNECTION_FIRST + 0, "Selects the first Ondine to control"},
        {ID_CONNECTION_FIRST + 1, "Selects the second Ondine to control"},
        {ID_CONNECTION_FIRST + 2, "Selects the third Ondine to control"},
        {ID_CONNECTION_FIRST + 3, "Selects the fourth Ondine to control"},
        {ID_CONNECTION_FIRST + 4, "Selects the fifth Ondine to control"},
        {ID_CONNECTION_FIRST + 5, "Selects the sixth Ondine to control"},
        {ID_CONNECTION_FIRST + 6, "Selects the seventh Ondine to control"},
        {ID_CONNECTION_FIRST + 7, "Selects the eighth Ondine to control"},
        {ID_VXFW_MODE_1M, "Selects Channel Mode 1M: Analog 1-8 (1 Eight-Channel Device)"},
        {ID_VXFW_MODE_1S, "Selects Channel Mode 1S: Analog 1-8 (4 Two-Channel Devices)"},
        {ID_VXFW_MODE_2, "Selects Channel Mode 2: Analog 1-8 and Digital 1-8 (2 Eight-Channel Devices)"},
        {ID_VXFW_MODE_3M, "Selects Channel Mode 3M: Analog 1-16 (2 Eight-Channel Devices)"},
        {ID_VXFW_MODE_3S, "Selects Channel Mode 3S: Analog 1-16 (8 Two-Channel Devices)"},
        {ID_VXFW_MODE_4,
         "Selects Channel Mode 4: Analog 1-16 and Digital 1-16 (4 Eight-Channel Devices) Maximum 96kHz"},
        {ID_VXFW_CONTROL_PANEL, "Shows the VX-FW card's buffer depths and drop-outs\nControl Panel"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT, "Quit the application\nExit"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    };
}

ModuleResources Tables()
{
    ModuleResources resources;
    resources.menus = {MainMenu(), VxFwMenu()};
    // F6 moves to the next pane and Shift+F6 to the previous one; this table shares IDR_MAINFRAME
    // with the menu bar and the title string.
    resources.accelerators = {
        {IDR_MAINFRAME,
         {{FVIRTKEY, static_cast<WORD>(VK_F6), static_cast<WORD>(ID_NEXT_PANE)},
          {FVIRTKEY | FSHIFT, static_cast<WORD>(VK_F6), static_cast<WORD>(ID_PREV_PANE)}}}};
    resources.strings = Strings();
    resources.dialogs = {AboutTemplate()};
    return resources;
}

} // namespace

// Returns the same object on every call; it is built on the first one and kept until the program
// ends.
const ResourceRegistration& ProgramResources()
{
    static const ResourceRegistration s_resources(ONDINE_MODULE_NAME, Tables());
    return s_resources;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] static const ResourceRegistration& s_registered = ProgramResources();
