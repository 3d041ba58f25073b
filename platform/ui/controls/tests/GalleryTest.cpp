// One dialog with every control the programs use, painted offscreen and written as a PNG
// (ONDINE_GALLERY_PNG names the file; otherwise it goes to the test's temporary folder), then
// checked at the pixels where a broken control would show.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/Presenter.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{
namespace
{

// OK keeps id 1; the other controls count up from 100, so IdStatus is 112.
enum : int
{
    IdOk = 1,
    IdPushed = 100,
    IdChecked,
    IdUnchecked,
    IdRadio1,
    IdRadio2,
    IdGroup,
    IdEdit,
    IdCombo,
    IdTrackbar,
    IdList,
    IdTree,
    IdTab,
    IdStatus,
};

// Builds a 300 by 200 dialog whose item positions are in dialog units. Each item gives class,
// text, id, style, extended style, then x, y, width and height. The static labels share id -1
// because none of them is looked up.
DialogTemplate GalleryTemplate()
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 10;
    t.y = 10;
    t.cx = 300;
    t.cy = 200;
    t.caption = "Control Gallery";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    t.items = {
        {"Button", "OK", IdOk, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 240, 6, 50, 14},
        {"Button", "Pushed", IdPushed, child | WS_TABSTOP | BS_PUSHBUTTON, 0, 240, 24, 50, 14},
        {"Button", "Options", IdGroup, child | BS_GROUPBOX, 0, 6, 4, 110, 62},
        {"Button", "Checked", IdChecked, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 14, 90, 10},
        {"Button", "Unchecked", IdUnchecked, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 12, 26, 90, 10},
        {"Button", "Radio one", IdRadio1, child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 12, 38, 90,
         10},
        {"Button", "Radio two", IdRadio2, child | BS_AUTORADIOBUTTON, 0, 12, 50, 90, 10},
        {"Static", "Left static", -1, child | SS_LEFT, 0, 122, 6, 110, 8},
        {"Static", "Centred static", -1, child | SS_CENTER, 0, 122, 16, 110, 8},
        {"Static", "Right static", -1, child | SS_RIGHT, 0, 122, 26, 110, 8},
        {"Static", "Sunken", -1, child | SS_LEFT | SS_SUNKEN, 0, 122, 36, 110, 10},
        {"Edit", "Edit text", IdEdit, child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 122, 50, 110, 12},
        {"ComboBox", "", IdCombo, child | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 0, 240, 44, 54, 60},
        {TRACKBAR_CLASS, "", IdTrackbar, child | WS_TABSTOP | TBS_AUTOTICKS, 0, 6, 70, 110, 20},
        {WC_LISTVIEW, "", IdList, child | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 6, 94,
         110, 80},
        {WC_TREEVIEW, "", IdTree,
         child | WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 122, 94, 80,
         80},
        {WC_TABCONTROL, "", IdTab, child | WS_TABSTOP, 0, 208, 94, 86, 80},
        {STATUSCLASSNAME, "Ready", IdStatus, child, 0, 0, 0, 0, 0},
    };
    return t;
}

// Puts each control into the state the test checks at pixel level. It also stores the tooltip's
// handle in the dialog's DWLP_USER slot for the test to find.
void FillControls(HWND dialog)
{
    CheckDlgButton(dialog, IdChecked, BST_CHECKED);
    // Checks IdRadio2 and clears every other button in the range IdRadio1 to IdRadio2.
    CheckRadioButton(dialog, IdRadio1, IdRadio2, IdRadio2);
    // Sets the pushed look without a click, so no command is sent.
    SendDlgItemMessage(dialog, IdPushed, BM_SETSTATE, TRUE, 0);
    SendDlgItemMessage(dialog, IdCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("48 kHz"));
    SendDlgItemMessage(dialog, IdCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("96 kHz"));
    // Index 1 is "96 kHz", the second string added, since the combo is not sorted.
    SendDlgItemMessage(dialog, IdCombo, CB_SETCURSEL, 1, 0);
    SendDlgItemMessage(dialog, IdTrackbar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendDlgItemMessage(dialog, IdTrackbar, TBM_SETPOS, TRUE, 75);

    HWND list = GetDlgItem(dialog, IdList);
    // wParam is the mask and lParam the values, so both flags are switched on.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMN column;
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 140;
    column.pszText = const_cast<LPSTR>("Channel");
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    const char* rows[] = {"Analog 1", "Analog 2", "ADAT 1"};
    for (int i = 0; i < 3; ++i)
    {
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPSTR>(rows[i]);
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    LVITEM state;
    state.stateMask = LVIS_STATEIMAGEMASK;
    // With LVS_EX_CHECKBOXES, state image 2 is the checked box, so row 0 shows checked.
    state.state = INDEXTOSTATEIMAGEMASK(2);
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    // The same struct is reused with only the selection and focus bits, making row 1 the
    // highlighted row checked later.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));

    HWND tree = GetDlgItem(dialog, IdTree);
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>("Converter");
    auto root =
        reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    insert.hParent = root;
    insert.item.pszText = const_cast<LPSTR>("Inputs");
    SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    insert.item.pszText = const_cast<LPSTR>("Outputs");
    SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    // Expanded, so both children are painted under the root.
    SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));

    HWND tab = GetDlgItem(dialog, IdTab);
    const char* pages[] = {"Clock", "Sync"};
    for (int i = 0; i < 2; ++i)
    {
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(pages[i]);
        SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }

    HWND tooltip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, dialog,
                                  nullptr, nullptr, nullptr);
    TOOLINFO tool;
    // TTF_IDISHWND makes uId the OK button's handle. TTF_SUBCLASS lets the tooltip see mouse
    // messages sent to OK, which is how the test's WM_MOUSEMOVE sets it off.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IdOk));
    tool.lpszText = const_cast<LPSTR>("Closes the gallery");
    SendMessage(tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(tooltip));
}

INT_PTR GalleryProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        FillControls(dialog);
        // Returning FALSE from WM_INITDIALOG leaves the focus on the list, which must be focused
        // for its selected row to be highlighted.
        SetFocus(GetDlgItem(dialog, IdList));
        return FALSE;
    }
    return FALSE;
}

// A control's client rectangle in the dialog's framebuffer (window coordinates).
RECT InSurface(HWND dialog, HWND control, RECT client)
{
    RECT window;
    GetWindowRect(dialog, &window);
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    const LONG dx = origin.x - window.left;
    const LONG dy = origin.y - window.top;
    // Example: dialog window at screen (100, 50) and control client origin at (130, 90) give dx 30
    // and dy 40. Client rect (3, 1, 10, 9) then becomes (33, 41, 40, 49).
    return RECT{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
}

int CountPixels(const gdi::Surface& surface, RECT r, COLORREF color)
{
    int count = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
    {
        for (LONG x = r.left; x < r.right; ++x)
        {
            // Only exact colour matches count.
            count += gdi::ColorFromPixel(surface.At(x, y)) == color;
        }
    }
    return count;
}

TEST(Gallery, EveryControlPaintsAndTheStatesShowWhereTheyShould)
{
    // Virtual time lets RunFor advance the tooltip's delay without real waiting.
    testing::VirtualTime time;
    InitCommonControls();
    const DialogTemplate gallery = GalleryTemplate();
    HWND dialog = CreateDialogIndirectParam(nullptr, &gallery, nullptr, &GalleryProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    // Pending painting runs first, so the surface holds the drawn dialog.
    testing::RunPending();
    auto surface = GetWindowSurface(dialog);
    ASSERT_TRUE(surface);

    const char* named = std::getenv("ONDINE_GALLERY_PNG");
    // The test process's own temporary folder holds the state folder.
    const char* state = std::getenv("PLATFORM_STATE_DIR");
    // ONDINE_GALLERY_PNG is used as given. Otherwise the file goes beside the state folder:
    // "/tmp/t/state" gives "/tmp/t/gallery.png", and with neither variable set the result is
    // "./gallery.png".
    const std::string path =
        named ? named
              : (std::filesystem::path(state ? state : "./state").parent_path() / "gallery.png").string();
    // The path is printed if writing fails.
    EXPECT_TRUE(display::WritePng(*surface, path)) << path;

    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    // The check mark: the checked box's square has dark pixels the unchecked one has not.
    auto boxOf = [&](int id)
    {
        HWND button = GetDlgItem(dialog, id);
        RECT client;
        GetClientRect(button, &client);
        const LONG mid = (client.top + client.bottom) / 2;
        // A 7 by 8 area from x 3 to 10, centred vertically on the button. The checked box needs at
        // least 7 text-coloured pixels there; the unchecked one needs none.
        return InSurface(dialog, button, RECT{3, mid - 4, 10, mid + 4});
    };
    EXPECT_GE(CountPixels(*surface, boxOf(IdChecked), text), 7);
    EXPECT_EQ(CountPixels(*surface, boxOf(IdUnchecked), text), 0);

    // A pushed button is drawn flat in shadow; released, its left edge is raised (light, then white).
    auto edgeOf = [&](int id, LONG column)
    {
        // Reads a single pixel at row 5 of the given client column.
        RECT r = InSurface(dialog, GetDlgItem(dialog, id), RECT{column, 5, column + 1, 6});
        return gdi::ColorFromPixel(surface->At(r.left, r.top));
    };
    EXPECT_EQ(edgeOf(IdPushed, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(edgeOf(IdPushed, 1), GetSysColor(COLOR_BTNFACE));
    SendDlgItemMessage(dialog, IdPushed, BM_SETSTATE, FALSE, 0);
    // Repaints the released look before the pixels are read again.
    UpdateWindow(dialog);
    EXPECT_EQ(edgeOf(IdPushed, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(edgeOf(IdPushed, 1), GetSysColor(COLOR_BTNHIGHLIGHT));

    // The trackbar thumb sits three quarters along, with its raised left edge.
    HWND trackbar = GetDlgItem(dialog, IdTrackbar);
    RECT thumb;
    SendMessage(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    RECT channel;
    SendMessage(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const LONG thumbCentre = (thumb.left + thumb.right) / 2;
    // Example: a channel from 10 to 110 puts the expected centre at 85, with 82 to 88 accepted.
    EXPECT_NEAR(thumbCentre, channel.left + (channel.right - channel.left) * 3 / 4, 3);
    RECT edge = InSurface(
        dialog, trackbar,
        RECT{thumb.left, (thumb.top + thumb.bottom) / 2, thumb.left + 1, (thumb.top + thumb.bottom) / 2 + 1});
    EXPECT_EQ(gdi::ColorFromPixel(surface->At(edge.left, edge.top)), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(gdi::ColorFromPixel(surface->At(edge.left + 1, edge.top)), GetSysColor(COLOR_BTNHIGHLIGHT));
    // Halfway across the thumb is plain face colour.
    EXPECT_EQ(gdi::ColorFromPixel(surface->At(edge.left + (thumb.right - thumb.left) / 2, edge.top)),
              GetSysColor(COLOR_BTNFACE));

    // The selected row of the focused list is highlighted; the others are not.
    HWND list = GetDlgItem(dialog, IdList);
    auto rowOf = [&](int index)
    {
        RECT row{};
        // On input, LVM_GETITEMRECT reads which part to measure from left; LVIR_BOUNDS asks for
        // the whole row.
        row.left = LVIR_BOUNDS;
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&row));
        return InSurface(dialog, list, row);
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    RECT selected = rowOf(1);
    // More than two full lines of the row's width, so the row is filled, not just outlined.
    EXPECT_GT(CountPixels(*surface, selected, highlight), (selected.right - selected.left) * 2);
    EXPECT_EQ(CountPixels(*surface, rowOf(0), highlight), 0);
    EXPECT_EQ(CountPixels(*surface, rowOf(2), highlight), 0);

    // The tooltip pops up over the OK button after the pointer rests there; it is a window of its
    // own, so it gets a picture of its own beside the dialog's.
    HWND ok = GetDlgItem(dialog, IdOk);
    auto tooltip = reinterpret_cast<HWND>(GetWindowLongPtr(dialog, DWLP_USER));
    // The point (10, 5) is in OK's client coordinates and is sent straight to the button.
    SendMessage(ok, WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    // Advances 2000 ms of virtual time, past the tooltip's resting delay.
    testing::RunFor(2000);
    ASSERT_TRUE(IsWindowVisible(tooltip));
    // Paints the tooltip now, so its surface can be read.
    UpdateWindow(tooltip);
    auto tipSurface = GetWindowSurface(tooltip);
    ASSERT_TRUE(tipSurface);
    // The last four characters are dropped before the suffix: "out/gallery.png" becomes
    // "out/gallery-tooltip.png".
    EXPECT_TRUE(display::WritePng(*tipSurface, path.substr(0, path.size() - 4) + "-tooltip.png"));
    RECT tip;
    GetClientRect(tooltip, &tip);
    EXPECT_GT(CountPixels(*tipSurface, tip, GetSysColor(COLOR_INFOTEXT)), 10);
    // The client rect starts at 0, so right times bottom is its area; the background must fill
    // more than half of it.
    EXPECT_GT(CountPixels(*tipSurface, tip, GetSysColor(COLOR_INFOBK)), (tip.right * tip.bottom) / 2);

    // Destroying the dialog also takes down the tooltip, which was created with the dialog as its
    // owner.
    DestroyWindow(dialog);
}

} // namespace
} // namespace win
