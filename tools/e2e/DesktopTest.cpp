// The programs at an X11 desktop, as real processes on a private Xvfb (with and without a window
// manager): each shows its windows, a manager places the windows no program placed, the
// extension's panel closes by a click on its Close button, Ondine keeps the place it was moved
// to and ends by its drawn close box, and under a window manager there is one title bar only. Input goes through the X server (XTest). Skipped
// when no X server can be started.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/display/X11WindowManager.h"
#include "platform/registry/FileRegistryStore.h"
#include "platform/testing/XDesktop.h"
#include "platform/testing/Xvfb.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using win::testing::XDesktop;
using win::testing::XvfbServer;
using win::testing::XWindowPlace;

// The centre of the drawn close box of a window with a sizing frame (4 pixels) and a normal
// caption (26 pixels, buttons 23 x 21 two pixels in from its right end and top).
int CloseBoxX(const XWindowPlace& w) { return w.x + w.width - 4 - 2 - 11; }
int CloseBoxY(const XWindowPlace& w) { return w.y + 4 + 2 + 10; }

constexpr char ANOTHER_PROGRAM[] = "another program";

// Whether the window asks the manager for a place of its own (USPosition or PPosition).
bool AsksForItsPlace(::Display* x, ::Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(x, window, &hints, &supplied) != 0 && (hints.flags & (USPosition | PPosition)) != 0;
}

// A property of 32-bit items of that type (empty when the window has none).
std::vector<unsigned long> Property(::Display* x, ::Window window, const char* name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 64, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data != nullptr)
    {
        if (actual == type && format == 32)
        {
            // Xlib hands 32-bit items over as longs.
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + items);
        }
        XFree(data);
    }
    return values;
}

class DesktopTest : public SharedMachine, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<XvfbServer>("1280x1024x24");
        if (m_server->Name().empty())
        {
            GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
        }
        SharedMachine::SetUp();
        m_desktop = std::make_unique<XDesktop>(m_server->Name());
        ASSERT_TRUE(m_desktop->Open());
        if (WithWindowManager())
        {
            ASSERT_TRUE(m_server->StartWindowManager()) << "openbox missing?";
            ASSERT_TRUE(m_desktop->WaitForWindowManager());
        }
        m_display = {{"DISPLAY", m_server->Name()}, {"PLATFORM_DISPLAY", "x11"}};
    }

    void TearDown() override
    {
        SharedMachine::TearDown();
        m_desktop.reset();
        m_server.reset();
    }

    bool WithWindowManager() const { return GetParam(); }

    XDesktop& Screen() { return *m_desktop; }

    // A plain window of another client, mapped, titled ANOTHER_PROGRAM.
    ::Window AnotherProgramsWindow(int left, int top, unsigned width, unsigned height)
    {
        ::Display* x = Screen().Get();
        const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), left, top, width, height, 0, 0, 0);
        XStoreName(x, window, ANOTHER_PROGRAM);
        XMapWindow(x, window);
        XSync(x, False);
        return window;
    }

    // Ondine's saved position, as its registry holds it after it ended.
    std::optional<std::pair<int, int>> SavedOndinePosition()
    {
        win::FileRegistryStore store(m_folder + "/state");
        std::optional<std::pair<int, int>> position;
        store.Read(win::RegistryHive::CurrentUser,
                   [&](const win::RegistryKey& root) -> win::DWORD
                   {
                       const win::RegistryKey* key = root.Find({"Software", "Tern", "Tern Ondine Mixer"});
                       const win::RegistryValue* x = key ? key->FindValue("WindowX") : nullptr;
                       const win::RegistryValue* y = key ? key->FindValue("WindowY") : nullptr;
                       if (x != nullptr && y != nullptr && x->data.size() == 4 && y->data.size() == 4)
                       {
                           std::int32_t left = 0;
                           std::int32_t top = 0;
                           std::memcpy(&left, x->data.data(), 4);
                           std::memcpy(&top, y->data.data(), 4);
                           position = std::make_pair(left, top);
                       }
                       return 0;
                   });
        return position;
    }

    void SaveOndinePosition(std::int32_t left, std::int32_t top)
    {
        win::FileRegistryStore store(m_folder + "/state");
        auto bytes = [](std::int32_t value)
        {
            std::vector<win::BYTE> data(4);
            std::memcpy(data.data(), &value, 4);
            return data;
        };
        const win::DWORD written = store.Modify(win::RegistryHive::CurrentUser,
                                                [&](win::RegistryKey& root) -> win::DWORD
                                                {
                                                    win::RegistryKey* key =
                                                        root.Find({"Software", "Tern", "Tern Ondine Mixer"});
                                                    if (key == nullptr)
                                                    {
                                                        return 2;
                                                    }
                                                    key->SetValue("WindowX", 4, bytes(left));
                                                    key->SetValue("WindowY", 4, bytes(top));
                                                    return 0;
                                                });
        ASSERT_EQ(0u, written);
    }

private:
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<XDesktop> m_desktop;
};

TEST_P(DesktopTest, ProgramsShowTheirWindows)
{
    RunningProgram& ondine = StartOndine();
    std::optional<XWindowPlace> main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << ondine.Errors();
    XClassHint hint{};
    ASSERT_NE(0, XGetClassHint(Screen().Get(), main->window, &hint));
    EXPECT_STREQ("Ondine", hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);

    RunningProgram& panel = Start("KIV_CPL", {KIV_CPL_PROGRAM});
    std::optional<XWindowPlace> panelWindow = Screen().WaitFor(PANEL_TITLE);
    ASSERT_TRUE(panelWindow) << panel.Errors();
    // Neither program has a place of its own yet (Ondine has saved none): the desktop chooses.
    // Without a manager both open at the system's default place, with one it puts them apart.
    EXPECT_FALSE(AsksForItsPlace(Screen().Get(), main->window));
    EXPECT_FALSE(AsksForItsPlace(Screen().Get(), panelWindow->window));
    if (WithWindowManager())
    {
        const std::optional<XWindowPlace> ondineNow = Screen().Find(ONDINE_TITLE);
        ASSERT_TRUE(ondineNow);
        EXPECT_NE(std::make_pair(ondineNow->x, ondineNow->y), std::make_pair(panelWindow->x, panelWindow->y));
    }
    FinishedProgram exit = Run("KIV_CPL", {KIV_CPL_PROGRAM, "-exit"});
    EXPECT_EQ(std::optional<int>(0), panel.WaitExit()) << panel.Errors();
    EXPECT_TRUE(Screen().WaitGone(PANEL_TITLE));

    // The extension's panel, shown by the host and closed by a click on Close (template 104:
    // the button at 203, 73 dialog units, 50 x 14, under a small caption in a dialog frame).
    RunningProgram& host = StartAsioHost(OTHER_HOST);
    host.WriteLine("init");
    host.WriteLine("panel");
    std::optional<XWindowPlace> asio = Screen().WaitFor(ASIO_PANEL_TITLE);
    ASSERT_TRUE(asio) << host.Output() << host.Errors();
    EXPECT_TRUE(AsksForItsPlace(Screen().Get(), asio->window));
    // Centred on this 1280 x 1024 screen.
    EXPECT_EQ((1280 - asio->width) / 2, asio->x);
    EXPECT_EQ((1024 - asio->height) / 2, asio->y);
    if (WithWindowManager())
    {
        // A topmost window: the manager keeps it in its layer above the others.
        const Atom above = XInternAtom(Screen().Get(), "_NET_WM_STATE_ABOVE", False);
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                const std::vector<unsigned long> state =
                    Property(Screen().Get(), asio->window, "_NET_WM_STATE", XA_ATOM);
                return std::find(state.begin(), state.end(), above) != state.end();
            }));
    }
    Screen().Click(asio->x + 3 + 305 + 37, asio->y + 3 + 18 + 119 + 11);
    EXPECT_TRUE(host.WaitForOutput("AE_ControlPanel = ")) << host.Output() << host.Errors();
    EXPECT_TRUE(Screen().WaitGone(ASIO_PANEL_TITLE));
    host.WriteLine("quit");
    EXPECT_EQ(std::optional<int>(0), host.WaitExit()) << host.Errors();

    // KIV_CPL started by the applet through the Control Panel's stand-in.
    FinishedProgram applet =
        Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM, "--open", "0", CPL_APPLET_LIBRARY});
    EXPECT_EQ(std::optional<int>(0), applet.status) << applet.out << applet.err;
    std::optional<win::DesktopWindowInfo> started = WaitForWindow(PANEL_TITLE);
    ASSERT_TRUE(started);
    Adopt(static_cast<pid_t>(started->processId));
    EXPECT_TRUE(Screen().WaitFor(PANEL_TITLE));
    Run("KIV_CPL", {KIV_CPL_PROGRAM, "-exit"});
    EXPECT_EQ(std::optional<int>(0), WaitAdoptedExit(static_cast<pid_t>(started->processId)));
    (void)exit;
}

TEST_P(DesktopTest, OndineKeepsItsPlace)
{
    RunningProgram& ondine = StartOndine();
    std::optional<XWindowPlace> main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << ondine.Errors();
    if (WithWindowManager())
    {
        // One title bar: the manager's frame around Ondine is Ondine's own size, and says so.
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ASSERT_NE(0, XQueryTree(Screen().Get(), main->window, &root, &parent, &children, &count));
        if (children != nullptr)
        {
            XFree(children);
        }
        ASSERT_NE(root, parent) << "openbox did not take the window";
        XWindowAttributes frame{};
        ASSERT_NE(0, XGetWindowAttributes(Screen().Get(), parent, &frame));
        EXPECT_EQ(main->width, frame.width);
        EXPECT_EQ(main->height, frame.height);
    }

    // Moved by another client (or the manager): Ondine's frame follows and saves that place.
    XMoveWindow(Screen().Get(), main->window, 211, 133);
    XSync(Screen().Get(), False);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            main = Screen().Find(ONDINE_TITLE);
            return main && main->x == 211 && main->y == 133;
        }));
    // The program has the new place once its frame answers at it: a click on the close box
    // there ends it.
    Screen().Click(CloseBoxX(*main), CloseBoxY(*main));
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
    EXPECT_EQ(std::make_optional(std::make_pair(211, 133)), SavedOndinePosition());

    // Started again, it opens where it was.
    RunningProgram& again = StartOndine();
    main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << again.Errors();
    EXPECT_EQ(211, main->x);
    EXPECT_EQ(133, main->y);

    // A saved place off this 1280 x 1024 screen is pulled back onto it, 150 pixels in.
    Screen().Click(CloseBoxX(*main), CloseBoxY(*main));
    EXPECT_EQ(std::optional<int>(0), again.WaitExit()) << again.Errors();
    SaveOndinePosition(5000, 5000);
    RunningProgram& third = StartOndine();
    main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << third.Errors();
    EXPECT_EQ(1280 - 150, main->x);
    EXPECT_EQ(1024 - 150, main->y);
}

TEST_P(DesktopTest, ASecondStartBringsOndineForward)
{
    RunningProgram& ondine = StartOndine();
    std::optional<XWindowPlace> main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << ondine.Errors();

    // Another program's window over Ondine's, mapped last and so in front (a manager gives it
    // the keyboard too).
    ::Display* x = Screen().Get();
    const ::Window other = AnotherProgramsWindow(main->x, main->y, 400, 300);
    ASSERT_TRUE(Screen().WaitFor(ANOTHER_PROGRAM));
    ASSERT_TRUE(WaitUntil([&] { return Screen().IsAbove(other, main->window); }));

    // The second Ondine finds the first, brings it forward and ends.
    FinishedProgram second = Run("Ondine", {ONDINE_PROGRAM});
    EXPECT_EQ(std::optional<int>(0), second.status) << second.err;
    EXPECT_TRUE(WaitUntil([&] { return Screen().IsAbove(main->window, other); }));
    if (WithWindowManager())
    {
        // Through the manager, which made it the active window.
        auto activeWindow = [&]
        {
            const std::vector<unsigned long> active =
                Property(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            return active.size() == 1 ? static_cast<::Window>(active[0]) : ::Window{0};
        };
        EXPECT_TRUE(WaitUntil([&] { return activeWindow() == main->window; }));
    }
    XDestroyWindow(x, other);
    XSync(x, False);
}

TEST_P(DesktopTest, OndineIsActiveWithTheKeyboard)
{
    RunningProgram& ondine = StartOndine();
    std::optional<XWindowPlace> main = Screen().WaitFor(ONDINE_TITLE);
    ASSERT_TRUE(main) << ondine.Errors();
    // A blank stretch of a caption: the active colour, or the inactive one.
    constexpr unsigned long ACTIVE = 0x000080;
    constexpr unsigned long INACTIVE = 0x808080;
    auto caption = [&](const XWindowPlace& w) { return Screen().PixelAt(w.x + w.width - 120, w.y + 12); };
    ::Display* x = Screen().Get();
    // The desktop gives a window the keyboard: the manager when one runs (asked as a pager
    // would), else the server's focus itself.
    auto giveKeyboard = [&](::Window window)
    {
        if (WithWindowManager())
        {
            win::display::AskWindowManager(x, DefaultScreen(x), window, XInternAtom(x, "_NET_ACTIVE_WINDOW", False), 2);
        }
        else
        {
            XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
        }
        XSync(x, False);
    };
    giveKeyboard(main->window);
    EXPECT_TRUE(WaitUntil([&] { return caption(*main) == ACTIVE; }));

    // Another program's window takes the keyboard, and gives it back.
    const ::Window other = AnotherProgramsWindow(900, 700, 200, 100);
    ASSERT_TRUE(Screen().WaitFor(ANOTHER_PROGRAM));
    giveKeyboard(other);
    EXPECT_TRUE(WaitUntil([&] { return caption(*main) == INACTIVE; }));
    giveKeyboard(main->window);
    EXPECT_TRUE(WaitUntil([&] { return caption(*main) == ACTIVE; }));

    // With the modal VX-FW dialog open, a click on Ondine's window outside it leaves the dialog
    // in front and active.
    std::optional<win::DesktopWindowInfo> frame = WaitForWindow(ONDINE_TITLE);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(PostTo(frame->handle, win::WM_COMMAND, ONDINE_VXFW_CONTROL_PANEL_COMMAND));
    std::optional<XWindowPlace> dialog = Screen().WaitFor(VXFW_DIALOG_TITLE);
    ASSERT_TRUE(dialog) << ondine.Errors();
    EXPECT_TRUE(WaitUntil([&] { return caption(*dialog) == ACTIVE && caption(*main) == INACTIVE; }));
    Screen().Click(main->x + 60, main->y + 200);
    EXPECT_TRUE(WaitUntil([&] { return Screen().IsAbove(dialog->window, main->window); }));
    EXPECT_TRUE(WaitUntil([&] { return caption(*dialog) == ACTIVE && caption(*main) == INACTIVE; }))
        << std::hex << caption(*dialog) << " " << caption(*main);
    XDestroyWindow(x, other);
    XSync(x, False);
}

INSTANTIATE_TEST_SUITE_P(X, DesktopTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Openbox" : "Bare"; });

} // namespace
} // namespace e2e
