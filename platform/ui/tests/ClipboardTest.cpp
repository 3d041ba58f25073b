#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/LastError.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

struct ClipboardTest : ::testing::Test
{
    ClipboardTest() { testing::ResetClipboard(); }
    ~ClipboardTest() override { testing::ResetClipboard(); }

    testing::VirtualTime time;
    TestWindow frame{WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 200, 100};
};

// The way the programs hand text over: movable memory, text with its terminator, CF_TEXT.
bool PutText(HWND hwnd, const std::string& text)
{
    if (!OpenClipboard(hwnd))
    {
        return false;
    }
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory == nullptr)
    {
        CloseClipboard();
        return false;
    }
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
    return true;
}

std::string ReadText()
{
    if (!OpenClipboard(nullptr))
    {
        return "<not open>";
    }
    std::string text = "<none>";
    if (HANDLE memory = GetClipboardData(CF_TEXT))
    {
        text = static_cast<const char*>(GlobalLock(memory));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return text;
}

TEST_F(ClipboardTest, TextRoundTripsAndTheClipboardOwnsItsMemory)
{
    // Code page 1252 bytes pass through untouched, line breaks included.
    const std::string text = "Serial 0042\r\nTemperature 41 \xB0"
                             "C";
    ASSERT_TRUE(PutText(frame.hwnd, text));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), frame.hwnd);
    EXPECT_EQ(ReadText(), text);

    ASSERT_TRUE(OpenClipboard(frame.hwnd));
    HANDLE held = GetClipboardData(CF_TEXT);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(GlobalSize(held), text.size() + 1);
    // The clipboard's memory cannot be freed by the program that gave it.
    EXPECT_EQ(GlobalFree(held), held);

    // New data of the format frees the old block; a stale handle is refused, not dereferenced.
    HGLOBAL next = GlobalAlloc(GHND, 4);
    std::memcpy(GlobalLock(next), "abc", 4);
    EXPECT_FALSE(GlobalUnlock(next));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(SetClipboardData(CF_TEXT, next), next);
    EXPECT_EQ(GlobalLock(held), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Handing the clipboard its own block again is refused.
    EXPECT_EQ(SetClipboardData(CF_TEXT, next), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(ReadText(), "abc");

    // Emptying frees everything.
    ASSERT_TRUE(OpenClipboard(frame.hwnd));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GlobalLock(next), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, CallsOutsideAnOpenClipboardFailAndChangeNothing)
{
    ASSERT_TRUE(PutText(frame.hwnd, "kept"));
    SetLastError(0);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 1);
    EXPECT_EQ(SetClipboardData(CF_TEXT, memory), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());
    // The caller still owns memory the clipboard refused.
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalFree(memory), memory);
    EXPECT_EQ(ReadText(), "kept");

    // A window that no longer exists cannot open it.
    HWND gone;
    {
        TestWindow other(WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 10, 10);
        gone = other.hwnd;
    }
    EXPECT_FALSE(OpenClipboard(gone));
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_F(ClipboardTest, ABusyClipboardOrFailedAllocationLeavesTheClipboardConsistent)
{
    ASSERT_TRUE(PutText(frame.hwnd, "before"));

    // Held by another application: nothing changes.
    testing::SetClipboardHeldElsewhere(true);
    EXPECT_FALSE(PutText(frame.hwnd, "after"));
    testing::SetClipboardHeldElsewhere(false);
    EXPECT_EQ(ReadText(), "before");

    // Held open by another thread of this process.
    ASSERT_TRUE(OpenClipboard(frame.hwnd));
    BOOL openedThere = TRUE;
    BOOL closedThere = TRUE;
    std::thread(
        [&]
        {
            openedThere = OpenClipboard(nullptr);
            closedThere = CloseClipboard();
        })
        .join();
    EXPECT_FALSE(openedThere);
    EXPECT_FALSE(closedThere);
    EXPECT_EQ(GetOpenClipboardWindow(), frame.hwnd);
    EXPECT_TRUE(CloseClipboard());

    // Memory that cannot be had after emptying leaves the clipboard empty and closed.
    testing::FailNextGlobalAllocs(1);
    EXPECT_FALSE(PutText(frame.hwnd, "after"));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_TRUE(PutText(frame.hwnd, "again"));
    EXPECT_EQ(ReadText(), "again");
}

} // namespace
} // namespace win
