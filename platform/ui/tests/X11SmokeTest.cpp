// The X11 display end to end on a private Xvfb server: a shown window appears as an X window of
// its size, a click on it arrives as WM_LBUTTONDOWN through the message loop's wait, and the
// window manager's close request closes it. Skipped when no X server can be started.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/display/Presenter.h"
#include "platform/display/X11ErrorTrap.h"
#include "platform/testing/Xvfb.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

using testing::XvfbServer;

// The top-level X windows of the given size.
int CountWindowsOfSize(Display* display, int width, int height, ::Window* found)
{
    // A window listed by the query may be gone by the time it is looked at.
    display::X11ErrorTrap trap(display);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    int matches = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    {
        return 0;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width == width && attributes.height == height)
        {
            ++matches;
            *found = children[i];
        }
    }
    XFree(children);
    return matches;
}

// Runs the thread's message loop until done() or a real-time limit.
template <typename Done> bool LoopUntil(Done done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A timer bounds each GetMessage wait, so a lost wake-up fails the test instead of hanging it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
    MSG msg;
    while (!done() && std::chrono::steady_clock::now() < limit && GetMessage(&msg, nullptr, 0, 0) > 0)
    {
        DispatchMessage(&msg);
    }
    KillTimer(nullptr, timer);
    return done();
}

TEST(X11Display, WindowAppearsTakesAClickAndClosesOnRequest)
{
    XvfbServer server;
    if (server.Name().empty())
    {
        GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
    }
    auto presenter = display::CreateX11Presenter(server.Name().c_str());
    if (!presenter)
    {
        GTEST_SKIP() << "cannot open " << server.Name();
    }
    Display* observer = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(observer, nullptr);
    SetPresenter(std::move(presenter));

    auto frame = std::make_unique<TestWindow>(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    TestWindow child(WS_CHILD | WS_VISIBLE, 0, frame->hwnd, 20, 20, 100, 60);
    UpdateWindow(frame->hwnd);

    ::Window xwindow = 0;
    ASSERT_TRUE(LoopUntil(
        [&]
        {
            XSync(observer, False);
            return CountWindowsOfSize(observer, 320, 210, &xwindow) == 1;
        }));

    // A click in the child, in the X window's coordinates (the window's top-left is its origin).
    RECT windowRect;
    GetWindowRect(frame->hwnd, &windowRect);
    POINT inChild{30, 25};
    ClientToScreen(child.hwnd, &inChild);
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = observer;
    event.xbutton.window = xwindow;
    event.xbutton.root = DefaultRootWindow(observer);
    event.xbutton.x = inChild.x - windowRect.left;
    event.xbutton.y = inChild.y - windowRect.top;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    ASSERT_NE(XSendEvent(observer, xwindow, False, ButtonPressMask, &event), 0);
    event.xbutton.type = ButtonRelease;
    XSendEvent(observer, xwindow, False, ButtonReleaseMask, &event);
    XSync(observer, False);
    ASSERT_TRUE(LoopUntil([&] { return child.Count(WM_LBUTTONUP) == 1; }));
    MSG down = child.Last(WM_LBUTTONDOWN);
    EXPECT_EQ(child.Count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(down.lParam)), 30);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(down.lParam)), 25);
    EXPECT_EQ(GetActiveWindow(), frame->hwnd);

    // The window manager's close box.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = xwindow;
    close.xclient.message_type = XInternAtom(observer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(observer, "WM_DELETE_WINDOW", False));
    XSendEvent(observer, xwindow, False, NoEventMask, &close);
    XSync(observer, False);
    HWND hwnd = frame->hwnd;
    ASSERT_TRUE(LoopUntil([&] { return !IsWindow(hwnd); }));
    bool sawClose = false;
    for (const MSG& m : frame->log)
    {
        sawClose = sawClose || (m.message == WM_SYSCOMMAND && m.wParam == SC_CLOSE);
    }
    EXPECT_TRUE(sawClose);
    ASSERT_TRUE(LoopUntil(
        [&]
        {
            XSync(observer, False);
            return CountWindowsOfSize(observer, 320, 210, &xwindow) == 0;
        }));

    frame.reset();
    SetPresenter(nullptr);
    XCloseDisplay(observer);
}

} // namespace
} // namespace win
