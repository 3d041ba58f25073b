/*
 * Drives single-line edit fields through simulated typing, key presses, context-menu choices,
 * clipboard keys and direct messages. The tests check text, selection, caret, notifications and
 * painted pixels. EditFixture::Make creates each field under one shared Parent, places it 30
 * pixels below the previous field, gives it the focus and clears the notices. As a result, later
 * keys go to the newest field, and Commands() holds only what followed its creation. Clipboard
 * tests reset the clipboard first and read it back through ClipboardText.
 */
#include <functional>

#include "platform/testing/Input.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;
namespace input = win::testing;

struct EditFixture : ::testing::Test
{
    HWND Make(DWORD style, int width = 200)
    {
        // Every field gets control id 1000, and only the y position differs: the third field made
        // sits at y 70.
        HWND edit = parent.Child(WC_EDIT, style | WS_TABSTOP, 10, 10 + 30 * m_made++, width, 22, 1000);
        SetFocus(edit);
        // Cleared after SetFocus, so the focus notifications from the focus change are not
        // counted.
        parent.notices.clear();
        return edit;
    }
    static std::string TextOf(HWND edit)
    {
        char buffer[256] = {};
        // Text of 256 characters or more would come back cut short.
        GetWindowText(edit, buffer, sizeof(buffer));
        return buffer;
    }
    static std::pair<DWORD, DWORD> Sel(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        // EM_GETSEL writes the start and end through the two pointers.
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    std::vector<UINT> Commands() const { return parent.Codes(WM_COMMAND); }
    // What the clipboard holds as text; nullopt when nothing.
    static std::optional<std::string> ClipboardText(HWND owner)
    {
        std::optional<std::string> text;
        // Returns nullopt when the clipboard cannot be opened or holds no CF_TEXT.
        if (OpenClipboard(owner))
        {
            if (HANDLE memory = GetClipboardData(CF_TEXT))
            {
                // The text is copied into the string before the memory is unlocked.
                text = static_cast<const char*>(GlobalLock(memory));
                GlobalUnlock(memory);
            }
            CloseClipboard();
        }
        return text;
    }

    win::testing::VirtualTime time;
    Parent parent;
    int m_made = 0;
};

TEST_F(EditFixture, TypingEditsAtTheCaretAndNotifiesEachChange)
{
    HWND edit = Make(ES_LEFT | ES_AUTOHSCROLL);
    // Exactly these three flags are returned, with no DLGC_WANTALLKEYS.
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    // The SetFocus call in Make gave this field the caret.
    EXPECT_EQ(GetCaretState().owner, edit);
    input::TypeText("Ondine");
    EXPECT_EQ(TextOf(edit), "Ondine");
    // The caret sits after the sixth character with an empty selection.
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{6, 6}));
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    std::vector<UINT> expected;
    for (int i = 0; i < 6; ++i)
    {
        // Each character yields EN_UPDATE then EN_CHANGE, so six characters give twelve codes.
        expected.insert(expected.end(), {EN_UPDATE, EN_CHANGE});
    }
    EXPECT_EQ(Commands(), expected);
    ASSERT_FALSE(parent.notices.empty());
    EXPECT_EQ(LOWORD(parent.notices[0].wParam), 1000);

    int caretAtEnd = GetCaretState().rect.left;
    input::PressKey(VK_HOME);
    EXPECT_LT(GetCaretState().rect.left, caretAtEnd);
    // Delete at the start removes 'O' to give "ndine". End then Backspace removes the 'e' to give
    // "ndin". Left then puts the caret at 3, so "X" gives "ndiXn".
    input::PressKey(VK_DELETE);
    input::PressKey(VK_END);
    input::PressKey(VK_BACK);
    input::PressKey(VK_LEFT);
    input::TypeText("X");
    EXPECT_EQ(TextOf(edit), "ndiXn");
    // Shift extends the selection; typing replaces it.
    input::PressKey(VK_RIGHT);
    // From the end at 5, two Shift+Left presses select 3 to 5, which is "Xn".
    input::PressKey(VK_LEFT, input::Shift);
    input::PressKey(VK_LEFT, input::Shift);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{3, 5}));
    // The typing replaces "Xn": "ndi" + "ne 16".
    input::TypeText("ne 16");
    EXPECT_EQ(TextOf(edit), "ndine 16");
    // Undo takes back the whole run typed over the selection.
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(edit), "ndiXn");
}

// A run of typing, of Backspace or of Delete at the caret (a key held down repeats) is undone
// at once; a caret move or another kind of edit starts a new run; a second undo takes the undo back.
TEST_F(EditFixture, UndoTakesBackTheLastRunOfEditsAtTheCaret)
{
    // Each case starts from a fresh field holding "Ondine" with an empty undo buffer. It checks
    // the text after its edits, after one Ctrl+Z, and after a second Ctrl+Z.
    struct Case
    {
        const char* name;
        std::function<void()> edits;
        const char* edited;
        const char* undone;
    };
    const Case cases[] = {
        {"typing", [] { input::TypeText(" 16 XR"); }, "Ondine 16 XR", "Ondine"},
        {"backspace", [] { for (int i = 0; i < 4; ++i) input::PressKey(VK_BACK); }, "On", "Ondine"},
        {"delete",
         []
         {
             input::PressKey(VK_HOME);
             // Three Deletes from the start remove "Ond".
             for (int i = 0; i < 3; ++i) input::PressKey(VK_DELETE);
         },
         "ine", "Ondine"},
        {"typing after erasing",
         []
         {
             input::PressKey(VK_BACK);
             input::PressKey(VK_BACK);
             // The two Backspaces are one run and the typing is another, so undo takes back only
             // "ce" and leaves "Ondi".
             input::TypeText("ce");
         },
         "Ondice", "Ondi"},
        {"typing after a caret move",
         []
         {
             input::TypeText("16");
             input::PressKey(VK_LEFT);
             // The text is "Ondine16", and two Lefts put the caret between 'e' and '1'. The space
             // typed there starts a new run, so undo removes only the space.
             input::PressKey(VK_LEFT);
             input::TypeText(" ");
         },
         "Ondine 16", "Ondine16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND edit = Make(ES_AUTOHSCROLL);
        input::TypeText("Ondine");
        // Emptying the buffer means the first undo reaches only the case's own edits.
        SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        c.edits();
        EXPECT_EQ(TextOf(edit), c.edited);
        input::PressKey('Z', input::Ctrl);
        EXPECT_EQ(TextOf(edit), c.undone);
        input::PressKey('Z', input::Ctrl);
        EXPECT_EQ(TextOf(edit), c.edited);
        // The next case's Make creates a new field and moves the focus to it.
        DestroyWindow(edit);
    }
}

TEST_F(EditFixture, LimitStopsTypingWithMaxText)
{
    HWND edit = Make(ES_AUTOHSCROLL);
    SendMessage(edit, EM_SETLIMITTEXT, 4, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 4);
    input::TypeText("123456");
    EXPECT_EQ(TextOf(edit), "1234");
    std::vector<UINT> codes = Commands();
    // One EN_CHANGE is sent per accepted character.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 4);
    // One EN_MAXTEXT is sent for each refused character, '5' and '6'.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);
    // A selection makes room again.
    SendMessage(edit, EM_SETSEL, 1, 3);
    // Typing over the selected "23" frees two characters, so "x" fits and gives "1x4".
    input::TypeText("x");
    EXPECT_EQ(TextOf(edit), "1x4");
    // Text set by the program is not held to the limit; replacing the selection is.
    SetWindowText(edit, "123456");
    EXPECT_EQ(GetWindowTextLength(edit), 6);
    SendMessage(edit, EM_SETLIMITTEXT, 0, 0);
    // A limit of zero is reported back as 0x7FFFFFFE.
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    SendMessage(edit, EM_SETLIMITTEXT, 8, 0);
    // An end of -1 reaches the end of the text, so the selection becomes 0 to 6.
    SendMessage(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 6}));
    SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("abcdefghij"));
    // Ten characters replacing six under a limit of 8: only the first eight go in.
    EXPECT_EQ(TextOf(edit), "abcdefgh");
}

// The clipboard keys: Ctrl+C and Ctrl+Insert copy the selection, Ctrl+X and Shift+Delete cut it,
// Ctrl+V and Shift+Insert paste in its place the clipboard's first line, held to the limit.
TEST_F(EditFixture, ClipboardKeysCopyCutAndPasteTheSelection)
{
    // Clears whatever an earlier test left on the shared clipboard.
    win::testing::ResetClipboard();
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowText(edit, "Studio Ondine");
    SendMessage(edit, EM_SETSEL, 0, 6);
    input::PressKey('C', input::Ctrl);
    EXPECT_EQ(ClipboardText(edit), "Studio");
    EXPECT_EQ(TextOf(edit), "Studio Ondine");

    input::PressKey(VK_END);
    input::PressKey('V', input::Ctrl);
    EXPECT_EQ(TextOf(edit), "Studio OndineStudio");
    // The caret lands after the pasted text: 13 + 6 = 19.
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{19, 19}));
    input::PressKey('Z', input::Ctrl);
    // One Ctrl+Z takes back the whole paste.
    EXPECT_EQ(TextOf(edit), "Studio Ondine");

    SendMessage(edit, EM_SETSEL, 6, 13);
    parent.notices.clear();
    input::PressKey('X', input::Ctrl);
    // Characters 6 to 13 are " Ondine".
    EXPECT_EQ(TextOf(edit), "Studio");
    EXPECT_EQ(ClipboardText(edit), " Ondine");
    // The whole cut gives a single update and change pair.
    EXPECT_EQ(Commands(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    SendMessage(edit, EM_SETSEL, 0, 6);
    input::PressKey(VK_INSERT, input::Shift);
    // Shift+Insert pastes " Ondine" over the selected "Studio".
    EXPECT_EQ(TextOf(edit), " Ondine");
    SendMessage(edit, EM_SETSEL, 1, 7);
    // Characters 1 to 7 are "Ondine", which Ctrl+Insert copies.
    input::PressKey(VK_INSERT, input::Ctrl);
    EXPECT_EQ(ClipboardText(edit), "Ondine");
    input::PressKey(VK_DELETE, input::Shift);
    // Shift+Delete cuts "Ondine" and leaves the leading space.
    EXPECT_EQ(TextOf(edit), " ");

    // Several lines: the field takes the first; the limit holds a paste as it holds typing.
    SetWindowText(edit, "");
    SendMessage(edit, EM_SETLIMITTEXT, 4, 0);
    {
        HWND other = Make(ES_AUTOHSCROLL);
        SetWindowText(other, "Line one\r\nLine two");
        SendMessage(other, EM_SETSEL, 0, -1);
        SendMessage(other, WM_COPY, 0, 0);
    }
    SetFocus(edit);
    parent.notices.clear();
    input::PressKey('V', input::Ctrl);
    EXPECT_EQ(TextOf(edit), "Line");
    std::vector<UINT> codes = Commands();
    // The clipped paste sends one EN_MAXTEXT in all, not one per character.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 1);
    SendMessage(edit, EM_SETLIMITTEXT, 0, 0);
    SendMessage(edit, EM_SETSEL, 0, -1);
    // With the limit lifted, the field still takes only "Line one", the text before the CR LF.
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "Line one");
}

// A right click (or Shift+F10, or the menu key) opens the field's own menu, with what it cannot
// do greyed; a command chosen there does what its key does.
TEST_F(EditFixture, RightClickMenuDoesWhatTheKeysDo)
{
    win::testing::ResetClipboard();
    HWND edit = Make(ES_AUTOHSCROLL);
    SetWindowText(edit, "Ondine 16");
    // The chooser is set up before the right click so it can pick the command from the menu that
    // opens, and PumpInput runs that menu. Chosen() returns false for a greyed item, as the loop
    // below shows.
    auto choose = [&](UINT command) {
        input::MenuCommandChooser chooser(command);
        input::RightClick(edit, POINT{5, 5});
        input::PumpInput();
        return chooser.Chosen();
    };
    SendMessage(edit, EM_SETSEL, 7, 9);
    EXPECT_TRUE(choose(WM_COPY));
    EXPECT_EQ(ClipboardText(edit), "16");
    // Copying leaves the selection where it was.
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{7, 9}));
    EXPECT_TRUE(choose(EM_SETSEL)); // Select All
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 9}));
    EXPECT_TRUE(choose(WM_PASTE));
    // Pasting "16" replaced the whole selected text.
    EXPECT_EQ(TextOf(edit), "16");
    EXPECT_TRUE(choose(WM_UNDO));
    EXPECT_EQ(TextOf(edit), "Ondine 16");

    // Nothing selected: nothing to cut, copy or delete.
    SendMessage(edit, EM_SETSEL, 3, 3);
    for (UINT greyed : {WM_CUT, WM_COPY, WM_CLEAR})
    {
        // The command value is printed if the expectation fails.
        EXPECT_FALSE(choose(greyed)) << greyed;
    }
    EXPECT_EQ(TextOf(edit), "Ondine 16");

    // From the keyboard: Shift+F10 and the menu key open it too.
    for (const bool menuKey : {false, true})
    {
        SendMessage(edit, EM_SETSEL, 3, 3);
        input::MenuCommandChooser selectAll(EM_SETSEL);
        // The menu key is pressed without modifiers; F10 is pressed with Shift.
        input::PressKey(menuKey ? VK_APPS : VK_F10, menuKey ? input::NoModifiers : input::Shift);
        input::PumpInput();
        EXPECT_TRUE(selectAll.Chosen()) << menuKey;
        // 9 is the length of "Ondine 16".
        EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 9})) << menuKey;
    }
}

// A read-only field copies but neither cuts nor pastes; a password field gives nothing away.
TEST_F(EditFixture, ReadOnlyAndPasswordFieldsKeepToWhatTheyMayDoWithTheClipboard)
{
    win::testing::ResetClipboard();
    HWND fixed = Make(ES_READONLY | ES_AUTOHSCROLL);
    SetWindowText(fixed, "fixed");
    SendMessage(fixed, EM_SETSEL, 0, -1);
    input::PressKey('X', input::Ctrl); // copies only
    EXPECT_EQ(TextOf(fixed), "fixed");
    // This leaves "fixed" on the clipboard for the password part below.
    EXPECT_EQ(ClipboardText(fixed), "fixed");
    input::PressKey('V', input::Ctrl);
    SendMessage(fixed, WM_CLEAR, 0, 0);
    // Neither the paste nor WM_CLEAR changed the read-only text.
    EXPECT_EQ(TextOf(fixed), "fixed");

    HWND secret = Make(ES_PASSWORD | ES_AUTOHSCROLL);
    SetWindowText(secret, "hunter2");
    SendMessage(secret, EM_SETSEL, 0, -1);
    input::PressKey('C', input::Ctrl);
    input::PressKey('X', input::Ctrl);
    // Ctrl+X cut nothing from the password field.
    EXPECT_EQ(TextOf(secret), "hunter2");
    input::PressKey('V', input::Ctrl);
    // The paste brings back "fixed". This shows that Ctrl+C and Ctrl+X on the password field left
    // the clipboard as the read-only field set it.
    EXPECT_EQ(TextOf(secret), "fixed");
}

TEST_F(EditFixture, ReadOnlyAndNumberFieldsRefuseInput)
{
    HWND edit = Make(ES_READONLY | ES_AUTOHSCROLL);
    SetWindowText(edit, "fixed");
    parent.notices.clear();
    // The count is taken before the refused keys, so only the beeps they cause are compared.
    unsigned beeps = MessageBeepCount();
    input::TypeText("ab");
    input::PressKey(VK_BACK);
    input::PressKey(VK_DELETE);
    EXPECT_EQ(TextOf(edit), "fixed");
    // Refused edits send neither EN_UPDATE nor EN_CHANGE.
    EXPECT_TRUE(Commands().empty());
    EXPECT_GT(MessageBeepCount(), beeps);
    // Moving and selecting still work.
    input::PressKey(VK_HOME);
    input::PressKey(VK_END, input::Shift);
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 5}));

    SendMessage(edit, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongPtr(edit, GWL_STYLE) & ES_READONLY);
    input::TypeText("z");
    // Typing replaced the selection 0 to 5, leaving just "z".
    EXPECT_EQ(TextOf(edit), "z");

    HWND number = Make(ES_NUMBER | ES_AUTOHSCROLL);
    input::TypeText("4a8-0");
    // Only digits are accepted: 'a' and '-' are dropped.
    EXPECT_EQ(TextOf(number), "480");
}

TEST_F(EditFixture, LongTextScrollsWithAutoHScrollAndIsRefusedWithout)
{
    // 60 pixels are too narrow for the 19-character name.
    HWND scrolling = Make(ES_AUTOHSCROLL, 60);
    input::TypeText("Expansion card name");
    EXPECT_EQ(TextOf(scrolling), "Expansion card name");
    RECT client;
    GetClientRect(scrolling, &client);
    CaretState caret = GetCaretState();
    EXPECT_GE(caret.rect.left, client.left);
    // Auto-scrolling keeps the caret inside the visible client area.
    EXPECT_LT(caret.rect.left, client.right);
    // For a single-line field this reports the first visible character, so a value above 0 means
    // the text has scrolled.
    EXPECT_GT(SendMessage(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    input::PressKey(VK_HOME);
    EXPECT_EQ(SendMessage(scrolling, EM_GETFIRSTVISIBLELINE, 0, 0), 0);

    HWND fixed = Make(ES_LEFT, 60);
    input::TypeText("Expansion card name");
    std::string kept = TextOf(fixed);
    // Without ES_AUTOHSCROLL, typing stops once the text fills the width; 19 is the full name's
    // length.
    EXPECT_LT(kept.size(), 19u);
    EXPECT_FALSE(kept.empty());
    std::vector<UINT> codes = Commands();
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_MAXTEXT), codes.end());
}

TEST_F(EditFixture, FocusNotificationsPasswordAndPainting)
{
    HWND edit = Make(ES_PASSWORD | ES_AUTOHSCROLL);
    input::TypeText("secret");
    EXPECT_EQ(TextOf(edit), "secret");
    // '*' is the character an ES_PASSWORD field shows here.
    EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), '*');
    parent.notices.clear();
    HWND other = Make(ES_AUTOHSCROLL);
    // Make cleared the notices after focusing "other", so edit's EN_KILLFOCUS is not seen.
    EXPECT_EQ(Commands(), std::vector<UINT>{});
    SetFocus(edit);
    // The field losing focus reports first, then the one gaining it.
    EXPECT_EQ(Commands(), (std::vector<UINT>{EN_KILLFOCUS, EN_SETFOCUS}));
    EXPECT_EQ(GetCaretState().owner, edit);
    (void)other;

    // A selected word is painted in the highlight colour while the field has the focus.
    SetWindowText(edit, "");
    // A password character of zero shows plain text, so the highlight is counted behind real
    // glyphs.
    SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
    SetWindowText(edit, "Devices");
    SendMessage(edit, EM_SETSEL, 0, -1);
    input::RunPending();
    // This is the first field's rectangle, since Make put it at (10, 10) with size 200 by 22.
    RECT area{10, 10, 210, 32};
    EXPECT_GT(CountColor(parent.hwnd, area, GetSysColor(COLOR_HIGHLIGHT)), 50);
    // A start of -1 removes the selection.
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    input::RunPending();
    EXPECT_EQ(CountColor(parent.hwnd, area, GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(CountColor(parent.hwnd, area, GetSysColor(COLOR_WINDOWTEXT)), 20);
}

} // namespace
} // namespace win
