// Dialogs on the framework: data exchange both ways driven through input, validation on OK,
// Cancel, modal runs (owner disabled, the owner's timers running, the EndDialog code returned)
// and modeless dialogs.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/framework/App.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/Dialog.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/CommCtrl.h"

namespace
{

constexpr win::UINT IDD_SETTINGS = 300;
constexpr win::UINT IDD_CENTRED_SETTINGS = 301; // the same with DS_CENTER
constexpr int IDC_NAME = 1001;
constexpr int IDC_COUNT = 1002;
constexpr int IDC_INCLUDE = 1003;
constexpr int IDC_MODE_A = 1004;
constexpr int IDC_MODE_B = 1005;
constexpr int IDC_MODE_C = 1006;
constexpr int IDC_LEVEL = 1007; // a byte

// Every template item is a visible child; items add their own border, tab stop and control styles
// to this.
constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;

win::DialogTemplate SettingsTemplate()
{
    win::DialogTemplate t;
    t.id = IDD_SETTINGS;
    t.style = win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Link Settings";
    // WS_GROUP on IDC_MODE_A opens the radio group and WS_GROUP on OK closes it, so DDX_Radio
    // numbers A, B and C as 0, 1 and 2. WS_TABSTOP sets the Tab order name, count, level, and
    // BS_DEFPUSHBUTTON makes Enter press OK.
    t.items = {
        {"Edit", "", IDC_NAME, kChild | win::WS_BORDER | win::WS_TABSTOP | win::ES_AUTOHSCROLL, 0, 7, 7, 120,
         12},
        {"Edit", "", IDC_COUNT, kChild | win::WS_BORDER | win::WS_TABSTOP, 0, 7, 22, 40, 12},
        {"Edit", "", IDC_LEVEL, kChild | win::WS_BORDER | win::WS_TABSTOP, 0, 60, 22, 40, 12},
        {"Button", "Include", IDC_INCLUDE, kChild | win::WS_TABSTOP | win::BS_AUTOCHECKBOX, 0, 7, 37, 80, 10},
        {"Button", "A", IDC_MODE_A, kChild | win::WS_GROUP | win::WS_TABSTOP | win::BS_AUTORADIOBUTTON, 0, 7,
         50, 40, 10},
        {"Button", "B", IDC_MODE_B, kChild | win::BS_AUTORADIOBUTTON, 0, 7, 62, 40, 10},
        {"Button", "C", IDC_MODE_C, kChild | win::BS_AUTORADIOBUTTON, 0, 7, 74, 40, 10},
        {"Button", "OK", win::IDOK, kChild | win::WS_GROUP | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON, 0, 90,
         100, 50, 14},
        {"Button", "Cancel", win::IDCANCEL, kChild | win::WS_TABSTOP, 0, 145, 100, 50, 14},
    };
    return t;
}

// The same dialog under its own id, so a test can open the screen-centred form beside the plain
// one.
win::DialogTemplate CentredSettingsTemplate()
{
    win::DialogTemplate t = SettingsTemplate();
    t.id = IDD_CENTRED_SETTINGS;
    t.style |= win::DS_CENTER;
    return t;
}

// SetUp makes this module the application's instance, so CDialog finds both templates by id.
const win::ResourceRegistration s_resources("FrameworkDialogTest",
                                            {.dialogs = {SettingsTemplate(), CentredSettingsTemplate()},
                                             .strings = {{0xE000, "Dialog Test"}}});

// Binds each control to a member and counts OnInitDialog calls and the name field's EN_CHANGE
// notifications, which the tests read back.
class CSettingsDlg : public CDialog
{
    DECLARE_MESSAGE_MAP()

public:
    explicit CSettingsDlg(CWnd* parent = nullptr) : CDialog(IDD_SETTINGS, parent) {}
    // No parent: the application's main window becomes the owner, as the timer test relies on.
    explicit CSettingsDlg(win::UINT templateId) : CDialog(templateId, nullptr) {}

    // Each DDV follows the DDX of the same member, so it checks the value just read; a refused
    // value stays in its member. When loading, DDV_MaxChars also sets the name field's limit to
    // 12.
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        DDX_Text(dx, IDC_NAME, m_strName);
        DDV_MaxChars(dx, m_strName, 12);
        DDX_Text(dx, IDC_COUNT, m_nCount);
        DDV_MinMaxInt(dx, m_nCount, 1, 99);
        DDX_Text(dx, IDC_LEVEL, m_level);
        DDX_Check(dx, IDC_INCLUDE, m_bInclude);
        DDX_Radio(dx, IDC_MODE_A, m_nMode);
    }
    win::BOOL OnInitDialog() override
    {
        ++m_initCount;
        // The base initialisation runs first, so the move below overrides wherever it put the
        // dialog.
        const win::BOOL result = CDialog::OnInitDialog();
        if (m_placeAt)
        {
            // SWP_NOSIZE and SWP_NOZORDER keep the dialog's size and stacking; only its top-left
            // corner moves.
            SetWindowPos(nullptr, m_placeAt->x, m_placeAt->y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
        }
        return result;
    }

    // Reached through the map entry below for EN_CHANGE from IDC_NAME.
    void OnNameChange() { ++m_nameChanges; }

    CString m_strName = "Initial";
    int m_nameChanges = 0;
    int m_nCount = 5;
    win::BYTE m_level = 7;
    // A check state: 1 checked, 0 unchecked.
    int m_bInclude = 1;
    // A radio index within the group: 1 selects B, and -1 selects none.
    int m_nMode = 1;
    int m_initCount = 0;
    std::optional<win::POINT> m_placeAt; // where OnInitDialog moves the dialog, if anywhere
};

// The only entry; IMPLEMENT_MESSAGE_MAP chains whatever it does not handle to CDialog's map.
const MessageMapEntry CSettingsDlg::s_messageEntries[] = {
    OnCommandId<&CSettingsDlg::OnNameChange>(IDC_NAME, win::EN_CHANGE),
};
IMPLEMENT_MESSAGE_MAP(CSettingsDlg, CDialog)

// A top-level framework window standing in for a program's main window, with a timer.
class COwnerWnd : public CWnd
{
    DECLARE_MESSAGE_MAP()

public:
    void OnTimer(win::UINT_PTR id)
    {
        // Only timer 1 is counted.
        if (id != 1)
        {
            return;
        }
        ++m_ticks;
        // Once true it stays true, so one tick with the owner enabled is enough to fail the modal
        // test.
        m_enabledDuringTicks = m_enabledDuringTicks || IsWindowEnabled();
        if (m_ticks == 5 && m_dialog != nullptr)
        {
            // Ends the running modal dialog from the owner's timer; DoModal then returns 77.
            m_dialog->EndDialog(77);
        }
    }
    int m_ticks = 0;
    bool m_enabledDuringTicks = false;
    CDialog* m_dialog = nullptr;
};
const MessageMapEntry COwnerWnd::s_messageEntries[] = {
    OnWmTimer<&COwnerWnd::OnTimer>(),
};
IMPLEMENT_MESSAGE_MAP(COwnerWnd, CWnd)

std::string ItemText(win::HWND dialog, int id)
{
    // Zeroed, so a failed call leaves an empty string; longer text is cut to fit.
    char buffer[256] = {};
    win::GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Puts the caret in an edit field with all its text selected, as a user's click and select-all
// would, then types over it.
void ReplaceText(win::HWND dialog, int id, const std::string& text)
{
    win::HWND edit = win::GetDlgItem(dialog, id);
    // The click gives the edit the focus; pumping lets it be handled before the selection is set,
    // so the click cannot undo it.
    win::testing::ClickWindow(edit);
    win::testing::PumpInput();
    // Start 0 and end -1 select all the text, which the typed characters then replace.
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
    win::testing::TypeText(text);
    // Delivers the keystrokes, and the edit's change notifications with them, before the caller
    // checks anything.
    win::testing::PumpInput();
}

void Press(int key)
{
    // Pumps after the press, so the key's effect has landed when Press returns.
    win::testing::PressKey(key);
    win::testing::PumpInput();
}

class FrameworkDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::InitCommonControls();
        // The resource module becomes the instance, so dialog templates are looked up in
        // s_resources.
        m_app.m_hInstance = s_resources.Module();
        char name[] = "dialog_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        // A framework class, so the owner sees every message from the first and its timer reaches
        // COwnerWnd::OnTimer.
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Owner",
                                     win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 10, 10, 600, 400, nullptr,
                                     0));
        // Dialogs made without a parent are owned by this main window.
        m_app.m_pMainWnd = &m_owner;
    }
    void TearDown() override
    {
        // The main window is cleared before the owner goes, so the application never refers to a
        // destroyed window.
        m_app.m_pMainWnd = nullptr;
        m_owner.DestroyWindow();
        // Runs whatever the destruction left queued before the next test sets up.
        win::testing::RunPending();
    }

    // Members are built in this order and destroyed in reverse, so virtual time and the in-memory
    // registry outlast the application and the owner window.
    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    CWinApp m_app;
    COwnerWnd m_owner;
};

TEST_F(FrameworkDialog, ModalExchangeShowsMembersAndOkReadsTheEditsBack)
{
    CSettingsDlg dialog;
    win::testing::DialogAnswerer answerer;
    std::string shownName, shownCount;
    // 99 is no check state, so a callback that never ran shows up in the checks below.
    win::UINT shownCheck = 99, shownRadioB = 99;
    answerer.OnTemplate(IDD_SETTINGS,
                        [&](win::HWND hwnd)
                        {
                            // Read before any edit, so these show what the loading exchange wrote.
                            shownName = ItemText(hwnd, IDC_NAME);
                            shownCount = ItemText(hwnd, IDC_COUNT);
                            shownCheck = win::IsDlgButtonChecked(hwnd, IDC_INCLUDE);
                            shownRadioB = win::IsDlgButtonChecked(hwnd, IDC_MODE_B);
                            ReplaceText(hwnd, IDC_NAME, "Tern Hall");
                            ReplaceText(hwnd, IDC_COUNT, "42");
                            // Clicking the checkbox turns it from checked (1) to unchecked (0);
                            // clicking C moves the radio index from 1 to 2.
                            win::testing::ClickWindow(win::GetDlgItem(hwnd, IDC_INCLUDE));
                            win::testing::ClickWindow(win::GetDlgItem(hwnd, IDC_MODE_C));
                            win::testing::PumpInput();
                            // Enter presses the default OK button, which runs the save exchange
                            // before the dialog ends.
                            Press(win::VK_RETURN);
                        });

    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_EQ(dialog.m_initCount, 1);
    EXPECT_EQ(shownName, "Initial");
    EXPECT_EQ(shownCount, "5");
    EXPECT_EQ(shownCheck, 1u);
    EXPECT_EQ(shownRadioB, 1u);
    EXPECT_EQ(dialog.m_strName, "Tern Hall");
    EXPECT_EQ(dialog.m_nCount, 42);
    EXPECT_EQ(dialog.m_bInclude, 0);
    EXPECT_EQ(dialog.m_nMode, 2);
    // Once the modal run is over the object holds no window, and the owner is enabled again.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(m_owner.IsWindowEnabled());
}

TEST_F(FrameworkDialog, OkWithAnInvalidValueWarnsAndKeepsTheDialogOpenOnThatField)
{
    CSettingsDlg dialog;
    win::testing::DialogAnswerer answerer;
    win::testing::MessageBoxAnswerer boxes;
    bool openAfterFirstOk = false;
    bool focusOnCount = false;
    win::DWORD selection = 0;
    answerer.OnTemplate(IDD_SETTINGS,
                        [&](win::HWND hwnd)
                        {
                            ReplaceText(hwnd, IDC_NAME, "Renamed");
                            // 0 is below DDV_MinMaxInt's range of 1 to 99, so the first OK is
                            // refused.
                            ReplaceText(hwnd, IDC_COUNT, "0");
                            Press(win::VK_RETURN);
                            // Read right after the refused OK: the dialog must still be up.
                            openAfterFirstOk = win::IsWindow(hwnd) && win::IsWindowVisible(hwnd);
                            focusOnCount = win::GetFocus() == win::GetDlgItem(hwnd, IDC_COUNT);
                            // EM_GETSEL packs the selection start in the low word and its end in
                            // the high word; 0 to 1 covers the single character "0".
                            selection = static_cast<win::DWORD>(
                                win::SendDlgItemMessage(hwnd, IDC_COUNT, win::EM_GETSEL, 0, 0));
                            // The selected text is typed over.
                            win::testing::TypeText("17");
                            win::testing::PumpInput();
                            // With 17 the exchange passes, so exactly one message box is shown in
                            // the whole run.
                            Press(win::VK_RETURN);
                        });

    EXPECT_EQ(dialog.DoModal(), win::IDOK);
    EXPECT_TRUE(openAfterFirstOk);
    EXPECT_TRUE(focusOnCount);
    EXPECT_EQ(win::LOWORD(selection), 0);
    EXPECT_EQ(win::HIWORD(selection), 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Please enter an integer between 1 and 99.");
    EXPECT_EQ(dialog.m_nCount, 17);
    EXPECT_EQ(dialog.m_strName, "Renamed");
}

TEST_F(FrameworkDialog, CancelAndEscapeLeaveTheMembersAsTheyWere)
{
    // 0 stands for clicking the Cancel button instead of pressing a key.
    for (int key : {win::VK_ESCAPE, 0})
    {
        SCOPED_TRACE(key);
        CSettingsDlg dialog;
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(IDD_SETTINGS,
                            [&](win::HWND hwnd)
                            {
                                ReplaceText(hwnd, IDC_NAME, "Discarded");
                                // Clicking A would set the radio index to 0 if the save exchange
                                // ran.
                                win::testing::ClickWindow(win::GetDlgItem(hwnd, IDC_MODE_A));
                                win::testing::PumpInput();
                                if (key != 0)
                                {
                                    Press(key);
                                }
                                else
                                {
                                    win::testing::ClickWindow(win::GetDlgItem(hwnd, win::IDCANCEL));
                                    win::testing::PumpInput();
                                }
                            });
        // Neither way runs the save exchange, so the retyped name and the clicked radio never
        // reach the members.
        EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
        EXPECT_EQ(dialog.m_strName, "Initial");
        EXPECT_EQ(dialog.m_nMode, 1);
    }
}

TEST_F(FrameworkDialog, ModalRunDisablesTheMainWindowWhoseTimersKeepRunning)
{
    CSettingsDlg dialog; // no parent: the main window owns it
    m_owner.m_dialog = &dialog;
    // Timer 1 every 100 ms; at the fifth tick OnTimer ends the dialog with 77.
    m_owner.SetTimer(1, 100);
    // Starts true, so the check below fails if the callback never ran.
    bool ownerEnabledInside = true;
    win::HWND ownerOfDialog = nullptr;
    win::testing::DialogAnswerer answerer;
    answerer.OnTemplate(IDD_SETTINGS,
                        [&](win::HWND hwnd)
                        {
                            ownerEnabledInside = m_owner.IsWindowEnabled();
                            ownerOfDialog = win::GetWindowOwner(hwnd);
                        });

    EXPECT_EQ(dialog.DoModal(), 77);
    EXPECT_EQ(m_owner.m_ticks, 5);
    EXPECT_FALSE(ownerEnabledInside);
    // The owner was disabled at every tick, yet its timer kept firing through the modal loop.
    EXPECT_FALSE(m_owner.m_enabledDuringTicks);
    EXPECT_EQ(ownerOfDialog, m_owner.m_hWnd);
    EXPECT_TRUE(m_owner.IsWindowEnabled());
    m_owner.KillTimer(1);
}

// Where a modal dialog opens: over the middle of its owner, unless its template centres it on
// the screen or its own initialisation placed it; and whole on the screen wherever its owner is.
TEST_F(FrameworkDialog, AModalDialogOpensOverItsOwnerUnlessItWasPlaced)
{
    win::RECT screen{};
    // The work area is the screen without space reserved by the desktop's bars; the dialog is kept
    // inside it.
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &screen, 0);
    // An integer midpoint, hence the tolerance of 1 in the comparisons.
    auto centre = [](const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    // The dialog's window rectangle once it is up, with the owner at ownerAt.
    auto opened = [&](win::UINT templateId, win::POINT ownerAt, std::optional<win::POINT> placeAt) {
        m_owner.SetWindowPos(nullptr, ownerAt.x, ownerAt.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
        CSettingsDlg dialog(templateId);
        dialog.m_placeAt = placeAt;
        win::RECT rect{};
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(templateId, [&](win::HWND hwnd) {
            win::GetWindowRect(hwnd, &rect);
            win::EndDialog(hwnd, win::IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), win::IDCANCEL);
        return rect;
    };
    // The owner at (40, 30) with a size of 600 by 400 has its middle near (340, 230); the dialog's
    // middle must land there.
    const win::RECT overOwner = opened(IDD_SETTINGS, {40, 30}, std::nullopt);
    win::RECT owner{};
    m_owner.GetWindowRect(&owner);
    EXPECT_NEAR(centre(overOwner).x, centre(owner).x, 1);
    EXPECT_NEAR(centre(overOwner).y, centre(owner).y, 1);

    // OnInitDialog's move comes after the base placement, so the dialog sits exactly at (5, 6).
    const win::RECT placed = opened(IDD_SETTINGS, {40, 30}, win::POINT{5, 6});
    EXPECT_EQ(placed.left, 5);
    EXPECT_EQ(placed.top, 6);

    // DS_CENTER centres on the work area whatever the owner's position.
    const win::RECT onTheScreen = opened(IDD_CENTRED_SETTINGS, {40, 30}, std::nullopt);
    EXPECT_NEAR(centre(onTheScreen).x, centre(screen).x, 1);
    EXPECT_NEAR(centre(onTheScreen).y, centre(screen).y, 1);

    // An owner mostly off the bottom right of the screen: the dialog stays inside it.
    const win::RECT atTheEdge = opened(IDD_SETTINGS, {screen.right - 100, screen.bottom - 80}, std::nullopt);
    EXPECT_EQ(atTheEdge.right, screen.right);
    EXPECT_EQ(atTheEdge.bottom, screen.bottom);
}

TEST_F(FrameworkDialog, ModalWithoutTemplateFailsWithoutTouchingTheOwner)
{
    // No template 999 is registered.
    CDialog missing(999u);
    // DoModal fails with -1 before disabling the owner or attaching a window.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_TRUE(m_owner.IsWindowEnabled());
    EXPECT_EQ(missing.m_hWnd, nullptr);
}

TEST_F(FrameworkDialog, ModelessDialogExchangesThroughItsKeyboardAndStaysUntilDestroyed)
{
    CSettingsDlg dialog(&m_owner);
    // Create returns once the dialog is up and OnInitDialog has run, without a modal loop.
    ASSERT_TRUE(dialog.Create(IDD_SETTINGS, &m_owner));
    EXPECT_EQ(dialog.m_initCount, 1);
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_NAME), "Initial");
    EXPECT_TRUE(m_owner.IsWindowEnabled()); // a modeless dialog leaves its owner alone

    // The first tab stop has the focus; Tab moves on to the count field.
    EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog.m_hWnd, IDC_NAME));
    Press(win::VK_TAB);
    EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog.m_hWnd, IDC_COUNT));
    ReplaceText(dialog.m_hWnd, IDC_COUNT, "64");
    // Enter on a modeless dialog still runs the save exchange, so the typed 64 reaches m_nCount.
    Press(win::VK_RETURN);
    EXPECT_EQ(dialog.m_nCount, 64);
    EXPECT_FALSE(dialog.IsWindowVisible()); // ended: hidden, for the owner to destroy
    ASSERT_NE(dialog.m_hWnd, nullptr);

    // The program's own pre-translation reaches the dialog manager too.
    dialog.ShowWindow(win::SW_SHOW);
    dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_NAME));
    // The message's target is the focused edit, so the pre-translation walk from there up reaches
    // the dialog, which handles the Tab and reports it as handled.
    win::MSG key{win::GetFocus(), win::WM_KEYDOWN, static_cast<win::WPARAM>(win::VK_TAB), 0, 0, {}};
    EXPECT_TRUE(m_app.PreTranslateMessage(&key));
    EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog.m_hWnd, IDC_COUNT));

    EXPECT_TRUE(dialog.DestroyWindow());
    // Destroying the window also detaches it from the object.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(FrameworkDialog, ChangesTheExchangeWritesAreNotTakenForTheUsersEdits)
{
    CSettingsDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SETTINGS, &m_owner));
    EXPECT_EQ(dialog.m_nameChanges, 0); // the initial exchange wrote "Initial"
    dialog.m_strName = "Written";
    // The write of "Written" changes the field's text, but the exchange drops the notification, so
    // the counter stays at 0.
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_NAME), "Written");
    EXPECT_EQ(dialog.m_nameChanges, 0);
    ReplaceText(dialog.m_hWnd, IDC_NAME, "X");
    // Typing "X" over the selection is one user edit, hence exactly one EN_CHANGE.
    EXPECT_EQ(dialog.m_nameChanges, 1);
    dialog.DestroyWindow();
}

TEST_F(FrameworkDialog, IntegerExchangeAcceptsOnlyWholeNumbersThatFitTheMember)
{
    CSettingsDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SETTINGS, &m_owner));
    win::testing::MessageBoxAnswerer boxes;
    const struct
    {
        const char* count;
        const char* level;
        bool accepted;
        const char* message;
    } cases[] = {
        {" 12 ", "0", true, nullptr},
        {"12a", "0", false, "Please enter an integer."},
        {"", "0", false, "Please enter an integer."},
        {"99999999999", "0", false, "Please enter an integer."},
        {"100", "0", false, "Please enter an integer between 1 and 99."},
        {"-3", "0", false, "Please enter an integer between 1 and 99."},
        {"12", "255", true, nullptr},
        {"12", "256", false, "Please enter an integer between 0 and 255."},
        {"12", "-1", false, "Please enter an integer between 0 and 255."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.count) + " / " + c.level);
        std::size_t before = boxes.Count();
        // Reset each time, so an accepted case can only show 12 if it was read afresh.
        dialog.m_nCount = 5;
        // Written straight into the controls; only the following UpdateData reads them.
        win::SetDlgItemText(dialog.m_hWnd, IDC_COUNT, c.count);
        win::SetDlgItemText(dialog.m_hWnd, IDC_LEVEL, c.level);
        EXPECT_EQ(dialog.UpdateData(true), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(boxes.Count(), before);
            EXPECT_EQ(dialog.m_nCount, 12);
        }
        else
        {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Shown().back().text, c.message);
        }
    }
    // Loading writes the members back, the level within its byte.
    dialog.m_level = 200;
    // An index no button has: loading clears all three radio buttons.
    dialog.m_nMode = -1;
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(ItemText(dialog.m_hWnd, IDC_LEVEL), "200");
    for (int id : {IDC_MODE_A, IDC_MODE_B, IDC_MODE_C})
    {
        EXPECT_EQ(win::IsDlgButtonChecked(dialog.m_hWnd, id), 0u);
    }
    dialog.DestroyWindow();
}

TEST_F(FrameworkDialog, NameLongerThanItsLimitIsRefusedAndTheFieldLimited)
{
    CSettingsDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_SETTINGS, &m_owner));
    // Loading sets the field's limit.
    EXPECT_EQ(win::SendDlgItemMessage(dialog.m_hWnd, IDC_NAME, win::EM_GETLIMITTEXT, 0, 0), 12);
    win::testing::MessageBoxAnswerer boxes;
    // "Thirteen char" is 13 characters, one over the limit; setting the text directly is not held
    // back by the field's limit.
    win::SetDlgItemText(dialog.m_hWnd, IDC_NAME, "Thirteen char");
    EXPECT_FALSE(dialog.UpdateData(true));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Enter no more than 12 characters.");
    // The refused field gets the focus.
    EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog.m_hWnd, IDC_NAME));
    EXPECT_EQ(dialog.m_strName, "Thirteen char"); // read, then refused
    dialog.DestroyWindow();
}

// A modeless dialog the program allocates and forgets: it frees itself with its window.
class CSelfDeletingDlg : public CSettingsDlg
{
public:
    // The flag outlives the object, so the test can see the destructor ran.
    explicit CSelfDeletingDlg(bool* deleted) : m_deleted(deleted) {}
    ~CSelfDeletingDlg() override { *m_deleted = true; }
    // The window is gone by now, so the object frees itself; nothing else deletes it.
    void PostNcDestroy() override { delete this; }
    bool* m_deleted;
};

TEST_F(FrameworkDialog, ModelessDialogThatFreesItselfGoesWithItsOwner)
{
    bool deleted = false;
    auto* dialog = new CSelfDeletingDlg(&deleted);
    ASSERT_TRUE(dialog->Create(IDD_SETTINGS, &m_owner));
    // Destroying the owner destroys the dialog it owns, which reaches PostNcDestroy.
    m_owner.DestroyWindow(); // takes its owned popups along
    // Lets anything the destruction queued finish before the flag is checked.
    win::testing::RunPending();
    EXPECT_TRUE(deleted);
}

} // namespace
