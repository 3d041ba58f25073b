// Templates 100 (About box) and 101 (main form), menus 128 and 150, accelerators 128 and the
// icons 128, 130-132, 135, 136 and 146.

#include "control_panel/res/ProgramResources.h"

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/TreeView.h"

namespace resources
{
// Each icon's PNG bytes, paired with the length that follows. Icons() pairs each one with its
// resource id.
extern const unsigned char kiv_cpl_icon128_png[];
extern const std::size_t kiv_cpl_icon128_png_size;
extern const unsigned char kiv_cpl_icon130_png[];
extern const std::size_t kiv_cpl_icon130_png_size;
extern const unsigned char kiv_cpl_icon131_png[];
extern const std::size_t kiv_cpl_icon131_png_size;
extern const unsigned char kiv_cpl_icon132_png[];
extern const std::size_t kiv_cpl_icon132_png_size;
extern const unsigned char kiv_cpl_icon135_png[];
extern const std::size_t kiv_cpl_icon135_png_size;
extern const unsigned char kiv_cpl_icon136_png[];
extern const std::size_t kiv_cpl_icon136_png_size;
extern const unsigned char kiv_cpl_icon146_png[];
extern const std::size_t kiv_cpl_icon146_png_size;
} // namespace resources

namespace
{

using namespace win;

// Visible child style for the controls. The main form itself lacks WS_VISIBLE.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// In the icon static, the "#128" text names icon resource 128, the IDR_MAINFRAME icon, by number.
// SS_NOPREFIX on the text static shows '&' literally instead of treating it as a mnemonic marker.
DialogTemplate AboutBox()
{
    DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 233;
    t.cy = 82;
    t.caption = "About Control Panel";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        {WC_STATIC, "#128", -1, CHILD | SS_ICON, 0, 11, 17, 20, 20},
        {WC_STATIC, "", IDC_ABOUT_TEXT, CHILD | SS_LEFT | SS_NOPREFIX, 0, 40, 10, 186, 40},
        {WC_BUTTON, "OK", IDOK, CHILD | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 176, 61, 50, 14},
    };
    return t;
}

// The tree takes the left 80 units. The two 1-unit sunken statics draw lines: a vertical one at x
// 91 beside the tree and a horizontal one along the top edge.
DialogTemplate MainForm()
{
    DialogTemplate t;
    t.id = IDD_MAIN_FORM;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 450;
    t.cy = 239;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    t.items = {
        {WC_TREEVIEW, "", IDC_PAGE_TREE, CHILD | WS_BORDER | WS_TABSTOP | TVS_SHOWSELALWAYS, 0, 7, 7, 80,
         225},
        {WC_STATIC, "", -1, CHILD | SS_SUNKEN, 0, 91, 7, 1, 225},
        {WC_STATIC, "", -1, CHILD | SS_SUNKEN, 0, 1, 0, 449, 1},
    };
    return t;
}

std::vector<MenuResource> Menus()
{
    // IDR_MAINFRAME's menu: File holds Close (hide) and Quit (ID_APP_EXIT), and Info holds About.
    MenuResource main;
    main.id = IDR_MAINFRAME;
    main.items = {
        {"&File", 0, MF_POPUP, {{"&Close", ID_FILE_HIDE, 0, {}}, {"&Quit", ID_APP_EXIT, 0, {}}}},
        {"&Info", 0, MF_POPUP, {{"&About Control Panel...", ID_APP_ABOUT, 0, {}}}},
    };
    MenuResource tray;
    tray.id = IDR_TRAY_MENU;
    // The notification-area menu is one untitled pop-up holding Open and Quit, with the tray
    // commands' own ids.
    tray.items = {
        {"", 0, MF_POPUP, {{"&Open", ID_TRAY_OPEN, 0, {}}, {"&Quit", ID_TRAY_QUIT, 0, {}}}},
    };
    return {main, tray};
}

// The framework's edit and pane keys. The panel has no file, so the file commands and their
// keys are not here; the edit and pane commands have no handler and do nothing.
AcceleratorResource Accelerators()
{
    // Every entry gets FVIRTKEY, so the key is read as a virtual-key code. For example, FCONTROL
    // with 'Z' means Ctrl+Z.
    auto key = [](BYTE modifiers, int virtualKey, UINT command)
    {
        return ACCEL{static_cast<BYTE>(FVIRTKEY | modifiers), static_cast<WORD>(virtualKey),
                     static_cast<WORD>(command)};
    };
    AcceleratorResource table;
    table.id = IDR_MAINFRAME;
    table.entries = {
        key(FCONTROL, 'Z', ID_EDIT_UNDO),  key(FALT, VK_BACK, ID_EDIT_UNDO),
        key(FCONTROL, 'X', ID_EDIT_CUT),   key(FSHIFT, VK_DELETE, ID_EDIT_CUT),
        key(FCONTROL, 'C', ID_EDIT_COPY),  key(FCONTROL, VK_INSERT, ID_EDIT_COPY),
        key(FCONTROL, 'V', ID_EDIT_PASTE), key(FSHIFT, VK_INSERT, ID_EDIT_PASTE),
        key(0, VK_F6, ID_NEXT_PANE),       key(FSHIFT, VK_F6, ID_PREV_PANE),
    };
    return table;
}

// Entries pair each icon id with its PNG bytes and length. They are listed in the same order as
// the IDI ids in Resource.h, starting with the main icon.
std::vector<ImageResource> Icons()
{
    using namespace resources;
    return {
        {IDR_MAINFRAME, kiv_cpl_icon128_png, kiv_cpl_icon128_png_size, {}},
        {IDI_PAGE_NONE, kiv_cpl_icon130_png, kiv_cpl_icon130_png_size, {}},
        {IDI_PAGE_DEVICES, kiv_cpl_icon131_png, kiv_cpl_icon131_png_size, {}},
        {IDI_PAGE_SETTINGS, kiv_cpl_icon132_png, kiv_cpl_icon132_png_size, {}},
        {IDI_PAGE_CHANNELS, kiv_cpl_icon135_png, kiv_cpl_icon135_png_size, {}},
        {IDI_PAGE_STREAMS, kiv_cpl_icon136_png, kiv_cpl_icon136_png_size, {}},
        {IDI_PAGE_SYNCHRONISATION, kiv_cpl_icon146_png, kiv_cpl_icon146_png_size, {}},
    };
}

ModuleResources ProgramTables()
{
    ModuleResources tables;
    // The program's two templates. The page templates are registered by their own files under the
    // same module name.
    tables.dialogs = {AboutBox(), MainForm()};
    tables.menus = Menus();
    tables.accelerators = {Accelerators()};
    tables.icons = Icons();
    return tables;
}

// Registered during static initialisation, before main installs the module as the default resource
// source.
const win::ResourceRegistration s_programResources(KIV_CPL_MODULE_NAME, ProgramTables());

} // namespace

win::HINSTANCE KivCplProgramResourceModule()
{
    // Using this handle from main also keeps this file's registration in the link.
    return s_programResources.Module();
}
