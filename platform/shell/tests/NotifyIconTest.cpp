/*
 * Tests the notification-icon layer. Shell_NotifyIcon keeps one entry per (owner, id), which
 * GetNotifyIcons lists, and NIM_MODIFY changes only the fields its flags name. ClickNotifyIcon
 * posts the callback message to the owner. With a presenter installed, each add, modify and delete
 * becomes calls on a display::TrayIcon, and clicks come back through that icon's sink. The fixture
 * clears the icon table before and after each test, and the derived fixture installs a presenter
 * that records what it was asked to show in a DesktopArea.
 */
#include <cstring>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/LastError.h"
#include "platform/display/Presenter.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Display.h"
#include "platform/ui/Icon.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

namespace win
{
namespace
{

// Id and callback message shared by every record the tests build, so later calls with (owner,
// ICON_ID) find the same entry.
constexpr UINT ICON_ID = 0x42424242;
constexpr UINT CALLBACK_MESSAGE = 0x8003;

HICON FakeIcon(std::uintptr_t value)
{
    return reinterpret_cast<HICON>(value);
}

// Starts from a zeroed record at the V2 size. The tip is copied with at most sizeof(szTip)-1
// characters, so the zeroed last byte stays a terminator; a null tip leaves it empty.
NOTIFYICONDATAA Record(HWND owner, UINT flags, HICON icon, const char* tip)
{
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof(data));
    data.cbSize = NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = owner;
    data.uID = ICON_ID;
    data.uFlags = flags;
    data.uCallbackMessage = CALLBACK_MESSAGE;
    data.hIcon = icon;
    if (tip != nullptr)
    {
        std::strncpy(data.szTip, tip, sizeof(data.szTip) - 1);
    }
    return data;
}

class NotifyIconTest : public ::testing::Test
{
protected:
    // Both ends clear the table: a failed assertion can leave icons behind, and the next test must
    // start with none.
    void SetUp() override { ClearNotifyIcons(); }
    void TearDown() override { ClearNotifyIcons(); }

    // Declared before m_owner, so it is constructed first and destroyed last.
    testing::VirtualTime m_time;
    testing::RecordingWindow m_owner;
};

TEST_F(NotifyIconTest, AddModifyDeleteKeepOnlyTheFieldsNamed)
{
    NOTIFYICONDATAA add = Record(m_owner.Handle(), NIF_MESSAGE | NIF_ICON | NIF_TIP, FakeIcon(0x10), "Panel");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    // The same owner and id cannot be added twice.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &add));

    auto icons = GetNotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].owner, m_owner.Handle());
    EXPECT_EQ(icons[0].id, ICON_ID);
    EXPECT_TRUE(icons[0].hasCallback);
    EXPECT_EQ(icons[0].callbackMessage, CALLBACK_MESSAGE);
    EXPECT_EQ(icons[0].icon, FakeIcon(0x10));
    EXPECT_EQ(icons[0].tip, "Panel");

    // Only the tip changes: the icon in the record is ignored without NIF_ICON.
    NOTIFYICONDATAA tipOnly = Record(m_owner.Handle(), NIF_TIP, FakeIcon(0x99), "Other tip");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tipOnly));
    icons = GetNotifyIcons();
    EXPECT_EQ(icons[0].icon, FakeIcon(0x10));
    EXPECT_EQ(icons[0].tip, "Other tip");

    NOTIFYICONDATAA iconOnly = Record(m_owner.Handle(), NIF_ICON, FakeIcon(0x20), nullptr);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &iconOnly));
    icons = GetNotifyIcons();
    EXPECT_EQ(icons[0].icon, FakeIcon(0x20));
    EXPECT_EQ(icons[0].tip, "Other tip");

    // Deletion is matched on owner and id alone, so no flags are set.
    NOTIFYICONDATAA del = Record(m_owner.Handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &del));
    EXPECT_TRUE(GetNotifyIcons().empty());
    // The entry is gone, so deleting again fails, and so does modifying an icon that no longer
    // exists.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &del));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &tipOnly));
}

TEST_F(NotifyIconTest, RefusesBadRecordsAndOwners)
{
    NOTIFYICONDATAA badSize = Record(m_owner.Handle(), NIF_TIP, nullptr, "x");
    // 100 is neither of the two accepted sizes.
    badSize.cbSize = 100;
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &badSize));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, nullptr));

    // A handle value that names no window is refused as owner.
    NOTIFYICONDATAA noWindow = Record(WindowFromValue(0x7777), NIF_TIP, nullptr, "x");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &noWindow));

    // The full in-memory size is accepted as well as the stated 488.
    NOTIFYICONDATAA full = Record(m_owner.Handle(), NIF_TIP, nullptr, "x");
    full.cbSize = sizeof(NOTIFYICONDATAA);
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &full));
    EXPECT_TRUE(GetNotifyIcons().size() == 1);
}

TEST_F(NotifyIconTest, TipIsBoundedByItsFieldEvenWithoutTerminator)
{
    NOTIFYICONDATAA data = Record(m_owner.Handle(), NIF_TIP, nullptr, nullptr);
    // Every byte is filled, leaving no terminator; the stored tip still stops at 127 characters,
    // one short of the field's size.
    std::memset(data.szTip, 'T', sizeof(data.szTip));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_EQ(GetNotifyIcons()[0].tip, std::string(127, 'T'));
}

TEST_F(NotifyIconTest, ClickPostsCallbackWithIconIdAndMouseMessage)
{
    NOTIFYICONDATAA add = Record(m_owner.Handle(), NIF_MESSAGE | NIF_TIP, nullptr, "Panel");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));

    const UINT clicks[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONDBLCLK};
    for (UINT click : clicks)
    {
        // Each click succeeds because the icon was added with NIF_MESSAGE.
        ASSERT_TRUE(ClickNotifyIcon(m_owner.Handle(), ICON_ID, click));
    }
    // Posted: nothing arrives until the owner's loop runs.
    EXPECT_EQ(m_owner.Count(CALLBACK_MESSAGE), 0u);
    // RunPending delivers the posted messages to m_owner, which records them in order.
    testing::RunPending();

    std::vector<MSG> got;
    for (const MSG& m : m_owner.Messages())
    {
        if (m.message == CALLBACK_MESSAGE)
        {
            got.push_back(m);
        }
    }
    ASSERT_EQ(got.size(), 3u);
    // Callbacks arrive in click order: wParam carries the icon id and lParam the mouse message.
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].wParam, ICON_ID);
        EXPECT_EQ(got[i].lParam, static_cast<LPARAM>(clicks[i]));
    }

    // No icon has that id, so the click reaches nothing and reports false.
    EXPECT_FALSE(ClickNotifyIcon(m_owner.Handle(), ICON_ID + 1, WM_LBUTTONDOWN));
}

TEST_F(NotifyIconTest, IconWithoutCallbackOrOwnerDeliversNothing)
{
    NOTIFYICONDATAA silent = Record(m_owner.Handle(), NIF_TIP, nullptr, "Quiet");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &silent));
    // Without NIF_MESSAGE the icon has no callback, so the click posts nothing and reports false.
    EXPECT_FALSE(ClickNotifyIcon(m_owner.Handle(), ICON_ID, WM_LBUTTONDOWN));

    // Allocated on the heap so the window can be destroyed in mid-test while its icon stays
    // registered.
    auto* gone = new testing::RecordingWindow;
    HWND goneHandle = gone->Handle();
    NOTIFYICONDATAA orphan = Record(goneHandle, NIF_MESSAGE, nullptr, nullptr);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &orphan));
    delete gone;
    // Destroying the window alone does not remove its icon; both entries are still listed.
    EXPECT_EQ(GetNotifyIcons().size(), 2u);
    // The icon of a window that no longer exists goes away when it is reached.
    EXPECT_FALSE(ClickNotifyIcon(goneHandle, ICON_ID, WM_LBUTTONDOWN));
    EXPECT_EQ(GetNotifyIcons().size(), 1u);
}

// What a desktop with a notification area was asked to show.
struct DesktopArea
{
    // Number of live AreaIcon objects: it goes up in the constructor and down in the destructor,
    // so a delete shows as a return to 0.
    int icons = 0;
    std::string tip;
    int pictureWidth = 0;
    // Counts SetPicture calls, so a test can tell whether a modify touched the picture.
    int pictures = 0;
    // Last sink handed to CreateTrayIcon; tests call it to fake clicks on the desktop's icon.
    display::TrayIconSink* sink = nullptr;
};

class AreaIcon final : public display::TrayIcon
{
public:
    explicit AreaIcon(DesktopArea& area) : m_area(area) { ++m_area.icons; }
    ~AreaIcon() override { --m_area.icons; }
    void SetPicture(const display::IconPicture& picture) override
    {
        m_area.pictureWidth = picture.color.Width();
        ++m_area.pictures;
    }
    void SetTip(const std::string& tip) override { m_area.tip = tip; }

private:
    DesktopArea& m_area;
};

// Only tray icons are real here: window creation yields null and event pumping does nothing.
class AreaPresenter final : public display::Presenter
{
public:
    explicit AreaPresenter(DesktopArea& area) : m_area(area) {}
    const char* Name() const override { return "area"; }
    std::unique_ptr<display::DisplayWindow> CreateDisplayWindow(const display::DisplayWindowSpec&,
                                                                display::InputSink*) override
    {
        return nullptr;
    }
    int PumpEvents() override { return 0; }
    std::unique_ptr<display::TrayIcon> CreateTrayIcon(const display::IconPicture& picture, const std::string& tip,
                                                      display::TrayIconSink* sink) override
    {
        // The first picture and tip go through the icon's own setters, so an add already counts as
        // one picture.
        auto icon = std::make_unique<AreaIcon>(m_area);
        icon->SetPicture(picture);
        icon->SetTip(tip);
        m_area.sink = sink;
        return icon;
    }

private:
    DesktopArea& m_area;
};

class DesktopNotifyIconTest : public NotifyIconTest
{
protected:
    // The base SetUp clears the table before the area presenter is installed; TearDown clears the
    // icons while the presenter is still installed, then removes it.
    void SetUp() override
    {
        NotifyIconTest::SetUp();
        SetPresenter(std::make_unique<AreaPresenter>(m_area));
    }
    void TearDown() override
    {
        NotifyIconTest::TearDown();
        SetPresenter(nullptr);
    }

    // The callbacks the owner got, as mouse messages.
    std::vector<LPARAM> Callbacks()
    {
        // Keeps only messages for this icon's callback, in arrival order, with their mouse
        // message.
        std::vector<LPARAM> found;
        for (const MSG& msg : m_owner.Messages())
        {
            if (msg.message == CALLBACK_MESSAGE && msg.wParam == ICON_ID)
            {
                found.push_back(msg.lParam);
            }
        }
        return found;
    }

    DesktopArea m_area;
};

TEST_F(DesktopNotifyIconTest, TheDesktopShowsTheIconAsAddedModifiedAndDeleted)
{
    // The stock application icon gives a real picture, whose width the area must report.
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    SIZE size{};
    ASSERT_TRUE(GetIconSize(icon, &size));
    NOTIFYICONDATAA add = Record(m_owner.Handle(), NIF_MESSAGE | NIF_ICON | NIF_TIP, icon, "Panel");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    EXPECT_EQ(m_area.icons, 1);
    EXPECT_EQ(m_area.tip, "Panel");
    EXPECT_EQ(m_area.pictureWidth, size.cx);

    NOTIFYICONDATAA tip = Record(m_owner.Handle(), NIF_TIP, nullptr, "Other tip");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    EXPECT_EQ(m_area.tip, "Other tip");
    EXPECT_EQ(m_area.pictures, 1) << "a tip alone leaves the picture";
    // NIF_ICON with a null icon still counts as a picture change, giving an empty picture of width
    // 0.
    NOTIFYICONDATAA noIcon = Record(m_owner.Handle(), NIF_ICON, nullptr, nullptr);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &noIcon));
    EXPECT_EQ(m_area.pictures, 2);
    EXPECT_EQ(m_area.pictureWidth, 0) << "no icon: an empty picture";

    // The add record works for deletion because only owner and id are matched.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &add));
    EXPECT_EQ(m_area.icons, 0);
}

TEST_F(DesktopNotifyIconTest, ClicksOnTheDesktopsIconComeBackAsCallbacksWithThePointer)
{
    NOTIFYICONDATAA add = Record(m_owner.Handle(), NIF_MESSAGE | NIF_TIP, nullptr, "Panel");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &add));
    // The sink is handed over when the icon is added.
    ASSERT_NE(m_area.sink, nullptr);

    // A right click: the owner's menu opens where the pointer is.
    m_area.sink->OnTrayButton(display::MouseButton::Right, true, 700, 5);
    // The press has already moved the cursor to the click point, so the owner's handler can place
    // its menu there.
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 700);
    EXPECT_EQ(cursor.y, 5);
    m_area.sink->OnTrayButton(display::MouseButton::Right, false, 700, 5);
    // Two quick left presses on the same spot: the second is a double click.
    m_area.sink->OnTrayButton(display::MouseButton::Left, true, 700, 5);
    m_area.sink->OnTrayButton(display::MouseButton::Left, false, 700, 5);
    // One pixel off the first press still counts as the same spot.
    m_area.sink->OnTrayButton(display::MouseButton::Left, true, 701, 5);
    // Callbacks are posted, so the loop runs until all five have arrived.
    ASSERT_TRUE(testing::RunUntil([&] { return Callbacks().size() == 5; }));
    const std::vector<LPARAM> expected{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    EXPECT_EQ(Callbacks(), expected);
}

} // namespace
} // namespace win
