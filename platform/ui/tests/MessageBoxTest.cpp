/*
 * Tests of the modal message box. They cover the testing answerer that records each box and picks
 * its button, keyboard answers given while the owner's timer keeps firing inside the box's loop,
 * the layout of the text and button row, and the result when the owner is destroyed mid-loop. Each
 * test opens with a VirtualTime scope. Hooks from AddModalIdleHook are called with the box's
 * handle while its loop idles, and each is removed with its token once MessageBox returns.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

TEST(MessageBox, AnswererRecordsEveryBoxAndChoosesTheButton)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    testing::MessageBoxAnswerer answerer;
    // With no answer set, the answerer takes the default button: OK here, and the second button,
    // No, for MB_DEFBUTTON2 below.
    EXPECT_EQ(MessageBox(owner.hwnd, "Saved.", "Ondine", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBox(owner.hwnd, "Quit?", "Ondine", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // AnswerWith sets the button returned by the boxes that follow.
    answerer.AnswerWith(IDYES);
    EXPECT_EQ(MessageBox(owner.hwnd, "Quit?", "Ondine", MB_YESNO), IDYES);
    // IDYES is still set but this box has no Yes button, so OK comes back; its null caption is
    // recorded as "Error", as shown[3] checks.
    EXPECT_EQ(MessageBox(owner.hwnd, "No such button", nullptr, MB_OK), IDOK);
    // A chooser is given each box's info and decides from its button list, here Ignore only for
    // Abort/Retry/Ignore.
    answerer.chooser = [](const MessageBoxInfo& info) {
        return info.buttons == std::vector<int>{IDABORT, IDRETRY, IDIGNORE} ? IDIGNORE : IDOK;
    };
    EXPECT_EQ(MessageBox(owner.hwnd, "Device\nnot found", "Ondine", MB_ABORTRETRYIGNORE | MB_ICONERROR), IDIGNORE);

    auto shown = answerer.Shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].text, "Saved.");
    EXPECT_EQ(shown[0].caption, "Ondine");
    EXPECT_EQ(shown[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(shown[3].caption, "Error");
    EXPECT_EQ(shown[4].text, "Device\nnot found");
    // Once every box has closed, the owner is enabled again and no modal loop is left open.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(ModalLoopDepth(), 0);
}

TEST(MessageBox, KeysEscapeAndTheOwnersTimer)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    // Timer 3 ticks every 50 ms on the owner; its WM_TIMER count proves the owner is still served
    // while the box's loop runs.
    SetTimer(owner.hwnd, 3, 50, nullptr);
    struct Case
    {
        UINT type;
        int key;
        int result;
    };
    // Escape gives Cancel where there is one and OK on an OK-only box; Return gives the default
    // button, the first unless MB_DEFBUTTON2 picks the second.
    const Case cases[] = {
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_YESNOCANCEL, VK_RETURN, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_RETRYCANCEL, 'C', IDCANCEL}, // no mnemonic on Cancel: falls to Escape later
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        std::size_t timersBefore = owner.Count(WM_TIMER);
        bool pressed = false;
        std::vector<int> layoutOk;
        // The box is answered only after the owner's timer ran a few times inside its loop.
        int token = AddModalIdleHook([&](HWND box) {
            // Ticks are counted from this case's start, so each case waits for three fresh ones.
            if (owner.Count(WM_TIMER) < timersBefore + 3)
            {
                return;
            }
            // The hook runs on every idle pass, so the flag makes the keys go only once.
            if (!pressed)
            {
                pressed = true;
                testing::PressKey(c.key);
                if (c.key == 'C')
                {
                    testing::PressKey(VK_ESCAPE);
                }
            }
            (void)box;
        });
        EXPECT_EQ(MessageBox(owner.hwnd, "Text", "Caption", c.type), c.result);
        RemoveModalIdleHook(token);
        EXPECT_GE(owner.Count(WM_TIMER), timersBefore + 3);
    }
    KillTimer(owner.hwnd, 3);
}

TEST(MessageBox, LayoutGrowsWithLinesAndPlacesButtonsInARow)
{
    testing::VirtualTime time;
    struct Seen
    {
        int width = 0;
        int height = 0;
        std::vector<RECT> buttons;
    };
    // Runs an unowned box; on the first idle pass where the box's info is available, the hook
    // records the client size and each button's screen rectangle, then presses the default button
    // to end the loop. The non-empty check keeps later passes from recording twice.
    auto show = [](const char* text, UINT type, const char* caption = "Layout") {
        Seen seen;
        int token = AddModalIdleHook([&](HWND box) {
            MessageBoxInfo info;
            if (!GetMessageBoxInfo(box, &info) || !seen.buttons.empty())
            {
                return;
            }
            RECT client;
            GetClientRect(box, &client);
            seen.width = client.right;
            seen.height = client.bottom;
            for (int id : info.buttons)
            {
                RECT r;
                GetWindowRect(GetDlgItem(box, id), &r);
                seen.buttons.push_back(r);
            }
            testing::PressDialogButton(box, info.defaultButton);
        });
        MessageBox(nullptr, text, caption, type);
        RemoveModalIdleHook(token);
        return seen;
    };
    Seen one = show("One line", MB_YESNOCANCEL);
    Seen three = show("One\nTwo\nThree", MB_YESNOCANCEL);
    EXPECT_GT(three.height, one.height);
    ASSERT_EQ(one.buttons.size(), 3u);
    // Buttons share one top edge, run left to right with a gap, and all have the first one's
    // width.
    for (std::size_t i = 1; i < one.buttons.size(); ++i)
    {
        EXPECT_EQ(one.buttons[i].top, one.buttons[0].top);
        EXPECT_GT(one.buttons[i].left, one.buttons[i - 1].right);
        EXPECT_EQ(one.buttons[i].right - one.buttons[i].left, one.buttons[0].right - one.buttons[0].left);
    }

    // A caption longer than the text widens the box so that it is read whole beside the close button.
    const char* longCaption = "Tern Ondine Remote Control - Converter 1";
    Seen captioned = show("Short", MB_OK, longCaption);
    // The caption is measured with DEFAULT_GUI_FONT in a memory DC; the old object is selected
    // back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE captionSize{};
    GetTextExtentPoint32(dc, longCaption, static_cast<int>(std::strlen(longCaption)), &captionSize);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Room for the caption, a caption-height square for the close button, and 8 px: with a 220 px
    // caption and a 18 px caption height, at least 246 px.
    EXPECT_GE(captioned.width, captionSize.cx + GetSystemMetrics(SM_CYCAPTION) + 8);
    // The same text with the short caption is narrower than the long caption, so the widening came
    // from the caption alone.
    EXPECT_LT(show("Short", MB_OK).width, captionSize.cx);
}

TEST(MessageBox, OwnerDestroyedEndsWithCancel)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HWND ownerHandle = owner.hwnd;
    // The hook destroys the owner on the first idle pass; the box must then end with IDCANCEL.
    int token = AddModalIdleHook([ownerHandle](HWND) { DestroyWindow(ownerHandle); });
    EXPECT_EQ(MessageBox(ownerHandle, "Gone", "Ondine", MB_OKCANCEL), IDCANCEL);
    RemoveModalIdleHook(token);
    EXPECT_FALSE(IsWindow(ownerHandle));
}

} // namespace
} // namespace win
