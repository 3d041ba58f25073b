/*
 * Tests of the button control. Each test runs under testing::VirtualTime, and most build their
 * buttons with a Parent helper that records the notifications it receives in notices. The tests
 * check several things: user actions notify while BM_SETCHECK and BM_SETSTATE stay silent,
 * automatic radio buttons clear only their own WS_GROUP run, and WM_GETDLGCODE follows the current
 * style. In a real dialog, a push button with the focus takes the default look and gives it back
 * when the focus leaves. The last tests check the drawn pixels and the WM_DRAWITEM requests of
 * owner-drawn buttons.
 */
#include "platform/testing/Input.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Focus.h"
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;
using testing::RunPending;

TEST(Button, UserClicksNotifyAndAutomaticBoxesToggleButSetCheckIsSilent)
{
    testing::VirtualTime time;
    Parent parent;
    HWND autoBox = parent.Child(WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 100, 16, 101, "Auto");
    HWND plainBox = parent.Child(WC_BUTTON, BS_CHECKBOX, 10, 30, 100, 16, 102, "Plain");

    // BM_SETCHECK changes the state without sending anything to the parent, so the click below
    // starts from checked and flips the box to unchecked.
    SendMessage(autoBox, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(parent.notices.empty());
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_CHECKED);

    Click(autoBox, 5, 8);
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].message, static_cast<UINT>(WM_COMMAND));
    // The control id (101) comes in the low word of wParam, and the BN_CLICKED code sits beside
    // it.
    EXPECT_EQ(LOWORD(parent.notices[0].wParam), 101);
    EXPECT_EQ(parent.notices[0].code, BN_CLICKED);
    EXPECT_EQ(parent.notices[0].from, autoBox);

    // A plain check box leaves its state to the program.
    Click(plainBox, 5, 8);
    EXPECT_EQ(SendMessage(plainBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The plain box still notifies, so the count goes from 1 to 2, even though its check state
    // stays unchecked.
    EXPECT_EQ(parent.notices.size(), 2u);

    // Released outside: no click.
    SendMessage(autoBox, WM_LBUTTONDOWN, MK_LBUTTON, controls::LParamFromPoint({5, 8}));
    // x = 300 lies past the button's 100-pixel width, so the release happens outside it.
    SendMessage(autoBox, WM_MOUSEMOVE, MK_LBUTTON, controls::LParamFromPoint({300, 8}));
    SendMessage(autoBox, WM_LBUTTONUP, 0, controls::LParamFromPoint({300, 8}));
    EXPECT_EQ(parent.notices.size(), 2u);
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Pressed and moved off at once, both queued before the press took the capture, then
    // released there: the move went to the parent, and the release still is no click.
    POINT on{5, 8};
    POINT off{300, 8};
    // The queued-input helpers take screen points, so both client points are converted first.
    ClientToScreen(autoBox, &on);
    ClientToScreen(autoBox, &off);
    testing::QueueMouseDownAt(on);
    testing::QueueMouseMoveTo(off);
    testing::PumpInput();
    testing::MouseUpAt(off);
    EXPECT_EQ(parent.notices.size(), 2u);
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Space is a click too; BM_CLICK as well, but not on a disabled button.
    Key(autoBox, VK_SPACE);
    // Space turns the box from unchecked to checked, and BM_CLICK turns it back; the two clicks
    // raise the count from 2 to 4.
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessage(autoBox, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(autoBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(parent.notices.size(), 4u);
    EnableWindow(autoBox, FALSE);
    SendMessage(autoBox, BM_CLICK, 0, 0);
    // The count stays at 4, so the disabled button ignored BM_CLICK.
    EXPECT_EQ(parent.notices.size(), 4u);
}

TEST(Button, AutomaticRadioButtonsClearTheirGroupOnly)
{
    testing::VirtualTime time;
    Parent parent;
    // WS_GROUP on a starts a group that also takes in b, and WS_GROUP on c starts a new one.
    // Clicking b therefore clears a but leaves c checked.
    HWND a = parent.Child(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 16, 1, "A");
    HWND b = parent.Child(WC_BUTTON, BS_AUTORADIOBUTTON, 10, 30, 80, 16, 2, "B");
    HWND c = parent.Child(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 80, 16, 3, "C");
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(c, BM_SETCHECK, BST_CHECKED, 0);
    Click(b, 4, 8);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Exactly one BN_CLICKED arrives, from the click; the two BM_SETCHECK calls sent nothing.
    EXPECT_EQ(parent.Codes(WM_COMMAND), (std::vector<UINT>{BN_CLICKED}));
}

TEST(Button, DialogCodesTellTheKindOfButton)
{
    testing::VirtualTime time;
    Parent parent;
    struct Case
    {
        DWORD style;
        LRESULT code;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON}, {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},  {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON}, {BS_GROUPBOX, DLGC_STATIC},
    };
    // Each button is destroyed after its check, so the next one can reuse id 1.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        HWND button = parent.Child(WC_BUTTON, c.style, 0, 0, 50, 20, 1);
        EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code);
        DestroyWindow(button);
    }
    // The dialog manager moves the default with BM_SETSTYLE.
    HWND push = parent.Child(WC_BUTTON, BS_PUSHBUTTON, 0, 0, 50, 20, 1);
    // The style change turns a plain push button into a default one, and its dialog code follows
    // the new style rather than the style it was created with.
    SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

// The button commands a dialog of the test below received.
INT_PTR CommandLoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        // lParam here is the pointer given to CreateDialogIndirectParam. It is kept in DWLP_USER
        // so that later WM_COMMAND messages can reach the same vector.
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        // Appends the id of the clicked control, taken from the low word of wParam.
        reinterpret_cast<std::vector<int>*>(GetWindowLongPtr(hwnd, DWLP_USER))->push_back(LOWORD(wParam));
        return TRUE;
    }
    // Returning FALSE leaves every other message to the dialog's default handling.
    return FALSE;
}

TEST(Button, APushButtonLendsItsDefaultLookOnlyWhileItHasTheFocus)
{
    // A push button reached with Tab looks default; a click elsewhere in the dialog (a control
    // that takes the focus itself) gives the look back, and Enter there is the dialog's.
    testing::VirtualTime time;
    InitCommonControls();
    struct Case
    {
        const char* what;
        DWORD firstStyle; // the first button: the dialog's default or not
        int enterGives;
    };
    // With no default button, Enter yields IDOK; with First created as the default, Enter yields
    // First's id, 40.
    const Case cases[] = {
        {"no default button", BS_PUSHBUTTON, IDOK},
        {"a default button", BS_DEFPUSHBUTTON, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT;
        t.cx = 200;
        t.cy = 60;
        // WS_TABSTOP on all three controls lets Tab move the focus through them.
        const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        t.items = {
            {"Edit", "", 30, child | WS_BORDER, 0, 6, 6, 80, 12},
            {"Button", "First", 40, child | c.firstStyle, 0, 100, 6, 40, 14},
            {"Button", "Second", 41, child | BS_PUSHBUTTON, 0, 150, 6, 40, 14},
        };
        std::vector<int> commands;
        HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, &CommandLoggingProc,
                                                reinterpret_cast<LPARAM>(&commands));
        ASSERT_NE(dialog, nullptr);
        const auto looksDefault = [&](int id)
        { return (GetWindowLongPtr(GetDlgItem(dialog, id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON; };
        testing::PressKey(VK_TAB);
        testing::PressKey(VK_TAB);
        // Two Tab presses must land on Second (41), which then takes the default look away from
        // First.
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 41));
        EXPECT_TRUE(looksDefault(41));
        EXPECT_FALSE(looksDefault(40));

        SetFocus(GetDlgItem(dialog, 30));
        EXPECT_FALSE(looksDefault(41));
        // Once the focus is on the edit, First looks default again only if it was created as the
        // default.
        EXPECT_EQ(looksDefault(40), c.firstStyle == BS_DEFPUSHBUTTON);
        testing::PressKey(VK_RETURN);
        EXPECT_EQ(commands, std::vector<int>{c.enterGives});
        DestroyWindow(dialog);
        // Runs the pending work left by the destroyed dialog, so the next case starts clean.
        testing::RunPending();
    }
}

TEST(Button, CheckMarkAndPushedFaceAreDrawn)
{
    testing::VirtualTime time;
    Parent parent;
    HWND box = parent.Child(WC_BUTTON, BS_AUTOCHECKBOX, 10, 10, 100, 13, 1, "");
    HWND push = parent.Child(WC_BUTTON, BS_PUSHBUTTON, 10, 40, 60, 24, 2, "");
    RunPending();
    const COLORREF black = GetSysColor(COLOR_WINDOWTEXT);
    // This rectangle lies inside the 13-pixel box drawn at (10, 10). The check mark is measured as
    // a count of text-coloured pixels: 0 before BM_SETCHECK and at least 15 after.
    RECT boxInterior{12, 12, 21, 21};
    EXPECT_EQ(CountColor(parent.hwnd, boxInterior, black), 0);
    EXPECT_EQ(PixelAt(parent.hwnd, 15, 15), GetSysColor(COLOR_WINDOW));
    SendMessage(box, BM_SETCHECK, BST_CHECKED, 0);
    RunPending();
    EXPECT_GE(CountColor(parent.hwnd, boxInterior, black), 15);

    // Raised: lit top-left edge; pushed: the shadow frame.
    EXPECT_EQ(PixelAt(parent.hwnd, 10, 40), GetSysColor(COLOR_3DLIGHT));
    SendMessage(push, BM_SETSTATE, TRUE, 0);
    RunPending();
    EXPECT_EQ(PixelAt(parent.hwnd, 10, 40), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // Neither BM_SETCHECK nor BM_SETSTATE sent anything to the parent.
    EXPECT_TRUE(parent.notices.empty());
}

TEST(Button, OwnerDrawnButtonsAskTheirParentToDraw)
{
    testing::VirtualTime time;
    Parent parent;
    std::vector<DRAWITEMSTRUCT> draws;
    parent.onMessage = [&](UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_DRAWITEM)
        {
            // Keeps a copy of each DRAWITEMSTRUCT rather than the lParam pointer.
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        }
    };
    HWND button = parent.Child(WC_BUTTON, BS_OWNERDRAW, 10, 10, 65, 12, 1010, "Trim");
    RunPending();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(draws.back().CtlID, 1010u);
    EXPECT_EQ(draws.back().itemAction, ODA_DRAWENTIRE);
    // The right edge of rcItem matches the 65-pixel width given when the button was created.
    EXPECT_EQ(draws.back().rcItem.right, 65);
    draws.clear();
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, controls::LParamFromPoint({3, 3}));
    // The press is sent directly, and a draw request has already arrived without RunPending; it
    // shows the button both pushed and focused.
    ASSERT_FALSE(draws.empty());
    EXPECT_TRUE(draws.back().itemState & ODS_SELECTED);
    EXPECT_TRUE(draws.back().itemState & ODS_FOCUS);
    SendMessage(button, WM_LBUTTONUP, 0, controls::LParamFromPoint({3, 3}));
    // The release redraws the button; the latest request no longer carries ODS_SELECTED.
    EXPECT_FALSE(draws.back().itemState & ODS_SELECTED);
}

} // namespace
} // namespace win
