/*
 * Exercises the dialog manager through templates built from the test control class: dialog-unit
 * conversion and control placement, focus and tab order, arrow, Enter, Escape and mnemonic keys, a
 * page nested in a dialog, modal loops and how they end, and the item text and check helpers. Each
 * dialog is run with LoggingProc, which gets its DialogLog from the creation parameter and stores
 * it in DWLP_USER at WM_INITDIALOG. Tests then read the command ids it recorded, or inject
 * behavior through the log's callbacks.
 */
#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/tests/DialogTestControls.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

// Control kinds for TestItem, kept in the low style bits that TestControlProc reads; they are
// combined with WS_TABSTOP and WS_GROUP by OR.
constexpr DWORD kPush = 0;
constexpr DWORD kDefPush = 1;
constexpr DWORD kRadio = 2;
constexpr DWORD kStatic = 3;
constexpr DWORD kEdit = 4;

// What the dialog procedures of these tests saw.
struct DialogLog
{
    // Control id of each WM_COMMAND in arrival order; the notification code in the high word is
    // dropped.
    std::vector<int> commands;
    // Returned from WM_INITDIALOG: TRUE lets the dialog manager focus the first tab stop, while
    // FALSE keeps whatever focus onInit chose.
    INT_PTR initResult = TRUE;
    std::function<void(HWND)> onInit;
    std::function<void(HWND, UINT_PTR)> onTimer;
    std::function<void(HWND, int)> onCommand;
};

INT_PTR LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_INITDIALOG, such as a font being set, find no log yet and
    // return FALSE at the null check below.
    auto* log = reinterpret_cast<DialogLog*>(GetWindowLongPtr(hwnd, DWLP_USER));
    if (message == WM_INITDIALOG)
    {
        log = reinterpret_cast<DialogLog*>(lParam);
        // Storing the creation parameter makes the log reachable from every later message of this
        // dialog.
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        if (log->onInit)
        {
            log->onInit(hwnd);
        }
        return log->initResult;
    }
    if (log == nullptr)
    {
        return FALSE;
    }
    if (message == WM_COMMAND)
    {
        int id = LOWORD(static_cast<DWORD_PTR>(wParam));
        log->commands.push_back(id);
        if (log->onCommand)
        {
            log->onCommand(hwnd, id);
        }
        return TRUE;
    }
    // Timers go to onTimer only when one is set; otherwise FALSE leaves them unhandled.
    if (message == WM_TIMER && log->onTimer)
    {
        log->onTimer(hwnd, wParam);
        return TRUE;
    }
    return FALSE;
}

// A hidden popup, because WS_VISIBLE is not set, with template id 900 and caption "Test Dialog";
// the answerer test matches on both. Tests that need it shown add WS_VISIBLE.
DialogTemplate PopupTemplate(short cx, short cy)
{
    DialogTemplate t;
    t.id = 900;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 10;
    t.y = 10;
    t.cx = cx;
    t.cy = cy;
    t.caption = "Test Dialog";
    return t;
}

RECT ChildRect(HWND child)
{
    // GetWindowRect gives screen coordinates; mapping both corners into the parent's client area
    // gives the rectangle in the same space the template positions use.
    RECT r;
    GetWindowRect(child, &r);
    POINT tl{r.left, r.top};
    POINT br{r.right, r.bottom};
    ScreenToClient(GetParent(child), &tl);
    ScreenToClient(GetParent(child), &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

TEST(DialogUnits, ConvertWithBaseUnitsSixByThirteenRoundingHalvesAwayFromZero)
{
    struct Case
    {
        int dlu;
        int x;
        int y;
    };
    // Pixels are dlu*6/4 across and dlu*13/8 down, with halves rounded away from zero. For
    // example, 3 across is 4.5, so 5; 4 down is 6.5, so 7; and -1 down is -1.625, so -2.
    const Case cases[] = {
        {0, 0, 0},     {1, 2, 2},       {2, 3, 3},     {3, 5, 5},      {4, 6, 7},     {7, 11, 11},
        {8, 12, 13},   {14, 21, 23},    {50, 75, 81},  {310, 465, 504}, {611, 917, 993}, {-1, -2, -2},
        {-4, -6, -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dlu);
        EXPECT_EQ(DialogUnitsToPixelsX(c.dlu), c.x);
        EXPECT_EQ(DialogUnitsToPixelsY(c.dlu), c.y);
    }
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
}

TEST(Dialog, TemplateControlsAtConvertedPlacesInTabOrderWithTheFont)
{
    RegisterTestControlClass();
    // fontsSet is shared by every dialog in the process, so it is cleared before the dialog
    // counted here is created.
    TestControlLog::fontsSet.clear();
    DialogTemplate t = PopupTemplate(200, 100);
    t.items = {
        TestItem(10, kStatic, 7, 7, 50, 8, "&Name"),
        TestItem(11, kEdit | WS_TABSTOP | WS_GROUP, 7, 20, 81, 12),
        TestItem(2, kPush | WS_TABSTOP | WS_GROUP, 143, 62, 50, 14, "Cancel"),
        TestItem(1, kDefPush | WS_TABSTOP, 143, 80, 50, 14, "OK"),
    };
    DialogLog log;
    // The log's address is the creation parameter that LoggingProc stores at WM_INITDIALOG.
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log));
    ASSERT_NE(dialog, nullptr);

    RECT client;
    GetClientRect(dialog, &client);
    // 200 by 100 units gives 200*6/4 = 300 pixels across and 100*13/8 = 162.5, rounded to 163,
    // down.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 163);
    struct Place
    {
        int id;
        RECT rect;
    };
    // The two corners are converted separately rather than the width. The static at x 7, cx 50
    // runs from 7*1.5 = 10.5, so 11, to 57*1.5 = 85.5, so 86; its top is 7*13/8 = 11.375, so 11.
    const Place places[] = {
        {10, {11, 11, 86, 24}},
        {11, {11, 33, 132, 52}},
        {2, {215, 101, 290, 124}},
        {1, {215, 130, 290, 153}},
    };
    for (const Place& p : places)
    {
        SCOPED_TRACE(p.id);
        RECT r = ChildRect(GetDlgItem(dialog, p.id));
        EXPECT_EQ(r.left, p.rect.left);
        EXPECT_EQ(r.top, p.rect.top);
        EXPECT_EQ(r.right, p.rect.right);
        EXPECT_EQ(r.bottom, p.rect.bottom);
    }
    // Every control got the dialog's font, in template order.
    std::vector<HWND> expectedFonts{GetDlgItem(dialog, 10), GetDlgItem(dialog, 11), GetDlgItem(dialog, 2),
                                    GetDlgItem(dialog, 1)};
    EXPECT_EQ(TestControlLog::fontsSet, expectedFonts);
    EXPECT_EQ(SendMessage(GetDlgItem(dialog, 11), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetDialogFont(dialog)));

    // Tab order is template order over WS_TABSTOP controls, wrapping both ways.
    HWND edit = GetDlgItem(dialog, 11);
    // The static has no WS_TABSTOP, so a search that starts from no control begins at the edit.
    EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), edit);
    EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), GetDlgItem(dialog, 2));
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 2), FALSE), GetDlgItem(dialog, 1));
    EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, 1), FALSE), edit);
    // Going backwards from the first stop wraps to the last one, OK.
    EXPECT_EQ(GetNextDlgTabItem(dialog, edit, TRUE), GetDlgItem(dialog, 1));
    // The template was not visible: the dialog stays hidden, but the first tab stop has the focus.
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), edit);
    // The kDefPush item, id 1, becomes the default id.
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(1, DC_HASDEFID));

    RECT units{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dialog, &units));
    // 4 horizontal and 8 vertical units each make one base unit: 6 and 13 pixels.
    EXPECT_EQ(units.right, 6);
    EXPECT_EQ(units.bottom, 13);
    DestroyWindow(dialog);
    testing::RunPending();
}

TEST(Dialog, ProcedureReturningFalseKeepsItsOwnFocusChoice)
{
    RegisterTestControlClass();
    DialogTemplate t = PopupTemplate(100, 50);
    t.items = {TestItem(11, kEdit | WS_TABSTOP, 7, 7, 50, 12), TestItem(12, kEdit | WS_TABSTOP, 7, 25, 50, 12)};
    DialogLog log;
    // FALSE keeps the focus on the second edit, which onInit chose, where the first tab stop would
    // otherwise get it.
    log.initResult = FALSE;
    log.onInit = [](HWND dialog) { SetFocus(GetDlgItem(dialog, 12)); };
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 12));
    DestroyWindow(dialog);
}

TEST(Dialog, UnregisteredControlClassFailsTheDialog)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    DialogTemplate t = PopupTemplate(100, 50);
    DialogItemTemplate item;
    item.className = "NoSuchControlClass";
    item.id = 5;
    item.style = WS_CHILD | WS_VISIBLE;
    t.items = {item};
    DialogLog log;
    // A control whose class is not registered fails the whole creation. The modal form returns -1
    // without disabling the owner or entering a loop, which would have sent WM_ENTERIDLE.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &t, owner.hwnd, &LoggingProc, reinterpret_cast<LPARAM>(&log)), nullptr);
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, owner.hwnd, &LoggingProc, reinterpret_cast<LPARAM>(&log)), -1);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(owner.Count(WM_ENTERIDLE), 0u);
    // With DS_NOFAILCREATE the dialog is created even though its control is not.
    t.style |= DS_NOFAILCREATE;
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, owner.hwnd, &LoggingProc, reinterpret_cast<LPARAM>(&log));
    EXPECT_NE(dialog, nullptr);
    DestroyWindow(dialog);
}

class DialogKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestControlClass();
        // The three radios form one group that starts at id 20, and only 20 is a tab stop;
        // WS_GROUP on the edit and on OK begins the next groups.
        DialogTemplate t = PopupTemplate(200, 120);
        t.style |= WS_VISIBLE;
        t.items = {
            TestItem(20, kRadio | WS_TABSTOP | WS_GROUP, 7, 7, 80, 10, "&First"),
            TestItem(21, kRadio, 7, 20, 80, 10, "&Second"),
            TestItem(22, kRadio, 7, 33, 80, 10, "&Third"),
            TestItem(30, kEdit | WS_TABSTOP | WS_GROUP, 7, 50, 80, 12),
            TestItem(1, kDefPush | WS_TABSTOP | WS_GROUP, 143, 80, 50, 14, "OK"),
            TestItem(2, kPush | WS_TABSTOP, 143, 98, 50, 14, "Cancel"),
        };
        dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(IsWindowVisible(dialog));
    }
    void TearDown() override
    {
        DestroyWindow(dialog);
        testing::RunPending();
    }
    HWND Item(int id) const { return GetDlgItem(dialog, id); }

    testing::VirtualTime time;
    DialogLog log;
    HWND dialog = nullptr;
};

TEST_F(DialogKeys, TabAndShiftTabWalkTheTabStops)
{
    // Creation put the focus on the first tab stop, the first radio.
    EXPECT_EQ(GetFocus(), Item(20));
    // The radio group counts as one stop, so after Cancel the walk wraps back to it.
    const int forward[] = {30, 1, 2, 20};
    for (int id : forward)
    {
        testing::PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), Item(id)) << id;
    }
    testing::PressKey(VK_TAB, testing::Shift);
    EXPECT_EQ(GetFocus(), Item(2));
    // Moving the focus with Tab clicks nothing, so no WM_COMMAND was sent.
    EXPECT_TRUE(log.commands.empty());
}

// The group's tab stop is its first button; Tab, Shift+Tab and a page's next-control step go to
// the checked one instead, and Shift+Tab from it leaves the group.
TEST_F(DialogKeys, TabEntersARadioGroupAtItsCheckedButton)
{
    // Checking 22 makes it the group's entry point in place of 20, the tab stop.
    CheckRadioButton(dialog, 20, 22, 22);
    SetFocus(Item(2));
    testing::PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(22));
    testing::PressKey(VK_TAB, testing::Shift);
    EXPECT_EQ(GetFocus(), Item(2));
    SetFocus(Item(30));
    testing::PressKey(VK_TAB, testing::Shift);
    EXPECT_EQ(GetFocus(), Item(22));
    SetFocus(Item(2));
    // A wParam and lParam of zero ask for the control after the focused Cancel.
    SendMessage(dialog, WM_NEXTDLGCTL, 0, 0);
    EXPECT_EQ(GetFocus(), Item(22));
    // Entering the group by keyboard neither clicks nor moves the check.
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), 0u);
    EXPECT_TRUE(log.commands.empty());
}

TEST_F(DialogKeys, ArrowsMoveWithinTheGroupAndClickRadioButtons)
{
    // Each arrow moves the focus within the group and clicks the new radio, which checks it and
    // sends its id: Down gives 21, Right gives 22, Right again wraps to 20, and Up from 20 wraps
    // to 22.
    testing::PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(21));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), 1u);
    testing::PressKey(VK_RIGHT);
    testing::PressKey(VK_RIGHT); // wraps inside the group
    EXPECT_EQ(GetFocus(), Item(20));
    testing::PressKey(VK_UP);
    EXPECT_EQ(GetFocus(), Item(22));
    EXPECT_EQ(log.commands, (std::vector<int>{21, 22, 20, 22}));

    // A control that wants arrows gets them.
    SetFocus(Item(30));
    // The edit's DLGC_WANTARROWS stops the dialog from treating Down as navigation.
    testing::PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), Item(30));
}

TEST_F(DialogKeys, EnterPressesTheDefaultOrFocusedButtonAndEscapeCancels)
{
    // With a radio focused, Enter goes to the default button, id 1, which is recorded as IDOK.
    testing::PressKey(VK_RETURN);
    SetFocus(Item(2));
    // A focused push button takes Enter itself and sends its own id, 2.
    testing::PressKey(VK_RETURN);
    testing::PressKey(VK_ESCAPE);
    SetFocus(Item(20));
    // Making 2 the default id sends Enter there even while the radio has the focus.
    SendMessage(dialog, DM_SETDEFID, 2, 0);
    testing::PressKey(VK_RETURN);
    EXPECT_EQ(log.commands, (std::vector<int>{IDOK, 2, IDCANCEL, 2}));

    // A disabled default button beeps instead.
    EnableWindow(Item(2), FALSE);
    unsigned beeps = MessageBeepCount();
    // The disabled default button sends no command and beeps once.
    testing::PressKey(VK_RETURN);
    EXPECT_EQ(log.commands.size(), 4u);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
}

TEST_F(DialogKeys, MnemonicsClickButtons)
{
    // "t" matches the mnemonic of "&Third", which both focuses that radio and clicks it.
    testing::TypeText("t");
    EXPECT_EQ(GetFocus(), Item(22));
    EXPECT_EQ(log.commands, (std::vector<int>{22}));
}

// A page (a DS_CONTROL child dialog) inside a dialog, asked first while it holds the focus, as
// the framework asks it: Tab walks the page's controls and the dialog's own as one, both ways,
// while Escape stays a command of the page.
TEST(DialogKeysInAPage, TabLeavesThePageForTheDialogsOtherControlsAndBack)
{
    testing::VirtualTime time;
    RegisterTestControlClass();
    DialogTemplate outer = PopupTemplate(300, 150);
    outer.style |= WS_VISIBLE;
    outer.items = {TestItem(10, kPush | WS_TABSTOP, 7, 7, 50, 14, "Tree")};
    DialogLog outerLog;
    HWND dialog = CreateDialogIndirectParam(nullptr, &outer, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&outerLog));
    ASSERT_NE(dialog, nullptr);
    DialogTemplate pageTemplate;
    pageTemplate.id = 901;
    pageTemplate.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    pageTemplate.x = 70;
    pageTemplate.cx = 200;
    pageTemplate.cy = 100;
    pageTemplate.items = {TestItem(20, kPush | WS_TABSTOP, 7, 7, 50, 14, "One"),
                          TestItem(21, kPush | WS_TABSTOP, 7, 30, 50, 14, "Two")};
    DialogLog pageLog;
    // The page's parent is the outer dialog, and DS_CONTROL makes it a child that takes part in
    // the outer dialog's navigation.
    HWND page = CreateDialogIndirectParam(nullptr, &pageTemplate, dialog, &LoggingProc, reinterpret_cast<LPARAM>(&pageLog));
    ASSERT_NE(page, nullptr);

    // Shift is reported through NoteInputMessageRetrieved rather than real input; each press sets
    // it first and releases it afterwards.
    auto shiftKey = [](bool down)
    {
        NoteInputMessageRetrieved(MSG{nullptr, down ? WM_KEYDOWN : WM_KEYUP, VK_SHIFT, 1, 0, {}});
    };
    auto press = [&](int key, bool shift = false)
    {
        shiftKey(shift);
        MSG msg{GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(key), 1, 0, {}};
        // The page is asked while it holds the focus, and the outer dialog otherwise; whichever is
        // asked must handle the key.
        EXPECT_TRUE(IsDialogMessage(IsChild(page, msg.hwnd) ? page : dialog, &msg));
        shiftKey(false);
    };
    SetFocus(GetDlgItem(page, 21));
    // Tab past the page's last control leaves the page for the outer button 10, and Tab from there
    // enters the page again at 20.
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));
    press(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 20));
    press(VK_TAB, true);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));

    SetFocus(GetDlgItem(page, 20));
    // Escape is answered by the page alone, so the outer dialog's log stays empty.
    press(VK_ESCAPE);
    EXPECT_EQ(pageLog.commands, (std::vector<int>{IDCANCEL}));
    EXPECT_TRUE(outerLog.commands.empty());
    DestroyWindow(dialog);
    testing::RunPending();
}

TEST(ModalDialog, KeepsTheOwnersTimerRunningAndRestoresTheOwner)
{
    testing::VirtualTime time;
    RegisterTestControlClass();
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    SetActiveWindow(owner.hwnd);
    // The owner's 100 ms timer keeps running while the dialog's own 1000 ms timer ends the loop.
    SetTimer(owner.hwnd, 5, 100, nullptr);
    DialogTemplate t = PopupTemplate(100, 50);
    t.items = {TestItem(1, kDefPush | WS_TABSTOP, 7, 7, 50, 14, "OK")};
    DialogLog log;
    bool ownerEnabledInside = true;
    HWND active = nullptr;
    log.onInit = [](HWND dialog) { SetTimer(dialog, 1, 1000, nullptr); };
    // Sampled inside the loop: the owner is disabled there and is not the active window.
    log.onTimer = [&](HWND dialog, UINT_PTR) {
        ownerEnabledInside = IsWindowEnabled(owner.hwnd) != FALSE;
        active = GetActiveWindow();
        EndDialog(dialog, 42);
    };
    INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner.hwnd, &LoggingProc, reinterpret_cast<LPARAM>(&log));
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_NE(active, owner.hwnd);
    // 1000 ms over a 100 ms period gives ten periods; at least nine firings are required, which
    // shows that the modal loop kept dispatching the owner's messages.
    EXPECT_GE(owner.Count(WM_TIMER), 9u);
    EXPECT_GE(owner.Count(WM_ENTERIDLE), 1u);
    // Ending the dialog re-enables and reactivates the owner.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(GetActiveWindow(), owner.hwnd);
    KillTimer(owner.hwnd, 5);
}

TEST(ModalDialog, EndDialogDuringInitReturnsWithoutShowing)
{
    testing::VirtualTime time;
    DialogTemplate t = PopupTemplate(100, 50);
    DialogLog log;
    bool shown = false;
    // EndDialog inside WM_INITDIALOG makes DialogBoxIndirectParam return 7.
    log.onInit = [](HWND dialog) { EndDialog(dialog, 7); };
    log.onCommand = [&](HWND dialog, int) { shown = IsWindowVisible(dialog) != FALSE; };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log)), 7);
    EXPECT_FALSE(shown);
}

TEST(ModalDialog, OwnerDestroyedEndsTheLoopWithCancel)
{
    testing::VirtualTime time;
    auto owner = std::make_unique<TestWindow>(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HWND ownerHandle = owner->hwnd;
    DialogTemplate t = PopupTemplate(100, 50);
    DialogLog log;
    HWND dialogHandle = nullptr;
    log.onInit = [&](HWND dialog) {
        dialogHandle = dialog;
        SetTimer(dialog, 1, 500, nullptr);
    };
    // Destroying the owner also destroys the dialog it owns; the loop then returns IDCANCEL, and
    // both handles are invalid afterwards.
    log.onTimer = [&](HWND, UINT_PTR) { DestroyWindow(ownerHandle); };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, ownerHandle, &LoggingProc, reinterpret_cast<LPARAM>(&log)), IDCANCEL);
    EXPECT_FALSE(IsWindow(ownerHandle));
    EXPECT_FALSE(IsWindow(dialogHandle));
}

TEST(ModalDialog, WindowClosedInsideANestedLoopIsSafe)
{
    // A message box inside the dialog's command handler; while it is up, a timer destroys the
    // dialog's owner (and so the dialog). Both loops end with IDCANCEL and the handler that
    // resumes afterwards only reads through handles.
    testing::VirtualTime time;
    RegisterTestControlClass();
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HWND ownerHandle = owner.hwnd;
    DialogTemplate t = PopupTemplate(100, 50);
    t.items = {TestItem(1, kDefPush | WS_TABSTOP, 7, 7, 50, 14, "OK")};
    DialogLog log;
    int boxResult = 0;
    LONG_PTR userAfter = -1;
    int depthInside = 0;
    // The command is posted, so it is handled inside the modal loop rather than during creation.
    log.onInit = [](HWND dialog) { PostMessage(dialog, WM_COMMAND, 1, 0); };
    log.onCommand = [&](HWND dialog, int) {
        // The timer belongs to no window, so it outlives the dialog. Its callback kills the timer,
        // then destroys the owner, found by class and caption.
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            DestroyWindow(FindWindow("UiTestWindow", "nested-owner"));
        });
        depthInside = DispatchDepth();
        boxResult = MessageBox(dialog, "Inside", "Nested", MB_OK);
        // This is read after the message box returns, when the dialog is already gone, so it gives
        // 0.
        userAfter = GetWindowLongPtr(dialog, DWLP_USER);
    };
    // This caption is what the timer callback's FindWindow looks for.
    SetWindowText(ownerHandle, "nested-owner");
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, ownerHandle, &LoggingProc, reinterpret_cast<LPARAM>(&log)), IDCANCEL);
    EXPECT_GT(depthInside, 0);
    EXPECT_EQ(boxResult, IDCANCEL);
    EXPECT_EQ(userAfter, 0);
    EXPECT_FALSE(IsWindow(ownerHandle));
    EXPECT_EQ(ModalLoopDepth(), 0);
}

TEST(ModalDialog, AnsweredByTemplateAndCaption)
{
    testing::VirtualTime time;
    RegisterTestControlClass();
    DialogTemplate t = PopupTemplate(100, 50);
    t.items = {TestItem(1, kDefPush | WS_TABSTOP, 7, 7, 50, 14, "OK"), TestItem(2, kPush | WS_TABSTOP, 60, 7, 30, 14)};
    DialogLog log;
    log.onCommand = [](HWND dialog, int id) { EndDialog(dialog, id); };
    {
        // Answers the dialog whose template id is 900 by pressing button 2; onCommand turns that
        // press into the result. The block ends this answerer before the next dialog runs.
        testing::DialogAnswerer answerer;
        answerer.OnTemplate(900, [](HWND dialog) { testing::PressDialogButton(dialog, 2); });
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log)), 2);
    }

    testing::DialogAnswerer byCaption;
    // Enter presses the default OK button, so the result is IDOK; Answered lists the captions that
    // were handled.
    byCaption.OnCaption("Test Dialog", [](HWND) { testing::PressKey(VK_RETURN); });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log)), IDOK);
    EXPECT_EQ(byCaption.Answered(), (std::vector<std::string>{"Test Dialog"}));
}

TEST(DialogItems, TextIntsAndChecks)
{
    RegisterTestControlClass();
    DialogTemplate t = PopupTemplate(100, 50);
    t.items = {TestItem(11, kEdit, 7, 7, 50, 12), TestItem(20, kRadio, 7, 20, 50, 10),
               TestItem(21, kRadio, 7, 30, 50, 10)};
    DialogLog log;
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, &LoggingProc, reinterpret_cast<LPARAM>(&log));
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Unsigned parsing rejects a sign and anything above 4294967295. Signed parsing accepts the
    // spaces around " -17 " and rejects 2147483648, one past the signed maximum. Trailing letters
    // and empty text fail with a value of 0.
    const Case cases[] = {
        {"42", FALSE, 42, TRUE},       {" -17 ", TRUE, static_cast<UINT>(-17), TRUE},
        {"-17", FALSE, 0, FALSE},      {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE},
        {"12ab", FALSE, 0, FALSE},     {"", FALSE, 0, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SetDlgItemText(dialog, 11, c.text);
        // -1 is neither TRUE nor FALSE, so each case proves that the flag was written.
        BOOL translated = -1;
        EXPECT_EQ(GetDlgItemInt(dialog, 11, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // Signed formatting writes "-5", and GetDlgItemText returns its length, 2.
    SetDlgItemInt(dialog, 11, static_cast<UINT>(-5), TRUE);
    char text[16];
    EXPECT_EQ(GetDlgItemText(dialog, 11, text, sizeof text), 2u);
    EXPECT_STREQ(text, "-5");
    // Checking 21 within the range 20 to 21 clears 20; CheckDlgButton then sets 20 by itself.
    CheckRadioButton(dialog, 20, 21, 21);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), 1u);
    CheckDlgButton(dialog, 20, 1);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), 1u);
    DestroyWindow(dialog);
}

} // namespace
} // namespace win
