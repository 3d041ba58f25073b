// The X11 display end to end on a private Xvfb server: a shown window appears as an X window of
// its size, a click on it arrives as WM_LBUTTONDOWN through the message loop's wait, and the
// window manager's close request closes it; the screen is the server's; a window moved by
// another client takes its new place; the drawn caption drags its window and its close box
// closes it. Skipped when no X server can be started.

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Presenter.h"
#include "platform/display/X11ErrorTrap.h"
#include "platform/testing/XDesktop.h"
#include "platform/testing/Xvfb.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/SystemMetrics.h"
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

// A private X server with this process's presenter on it, and a second connection that looks at
// it as another program would.
class X11Observed : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (m_server.Name().empty())
        {
            GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
        }
        auto presenter = display::CreateX11Presenter(m_server.Name().c_str());
        if (!presenter)
        {
            GTEST_SKIP() << "cannot open " << m_server.Name();
        }
        observer = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(observer, nullptr);
        SetPresenter(std::move(presenter));
    }
    void TearDown() override
    {
        SetPresenter(nullptr);
        if (observer != nullptr)
        {
            XCloseDisplay(observer);
        }
    }

    // The window that has the keyboard.
    ::Window Focus() const
    {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(observer, &focused, &revert);
        return focused;
    }
    // The one shown top-level window of that size; 0 for none or several.
    ::Window ShownOfSize(int width, int height) const
    {
        ::Window found = 0;
        XSync(observer, False);
        return CountWindowsOfSize(observer, width, height, &found) == 1 ? found : 0;
    }

    XvfbServer m_server;
    Display* observer = nullptr;
};

TEST_F(X11Observed, WindowAppearsTakesAClickAndClosesOnRequest)
{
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

    // Shown as the active window with nobody to hand the keyboard out, it takes it.
    EXPECT_TRUE(LoopUntil([&] { return Focus() == xwindow; }));

    // A click in the child through the X server, at its screen position.
    POINT inChild{30, 25};
    ClientToScreen(child.hwnd, &inChild);
    XTestFakeMotionEvent(observer, DefaultScreen(observer), inChild.x, inChild.y, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, True, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, False, CurrentTime);
    XSync(observer, False);
    ASSERT_TRUE(LoopUntil([&] { return child.Count(WM_LBUTTONUP) == 1; }));
    MSG down = child.Last(WM_LBUTTONDOWN);
    EXPECT_EQ(child.Count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(down.lParam)), 30);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(down.lParam)), 25);
    EXPECT_EQ(GetActiveWindow(), frame->hwnd);

    EXPECT_EQ(Focus(), xwindow);

    // Another program's window laid over part of it takes the keyboard: the window is no longer
    // active. A press on the part still seen brings it in front with the keyboard, active again.
    const ::Window other = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 200, 100, 300, 200, 0, 0, 0);
    XMapRaised(observer, other);
    XSync(observer, False);
    ASSERT_TRUE(LoopUntil([&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(observer, other, &attributes) && attributes.map_state == IsViewable;
    }));
    XSetInputFocus(observer, other, RevertToPointerRoot, CurrentTime);
    XSync(observer, False);
    EXPECT_TRUE(LoopUntil([&] { return GetActiveWindow() == nullptr; }));
    auto frameInFront = [&] {
        XSync(observer, False);
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(observer, DefaultRootWindow(observer), &root, &parent, &children, &count);
        int framePlace = -1;
        int otherPlace = -1;
        for (unsigned i = 0; i < count; ++i) // bottom to top
        {
            framePlace = children[i] == xwindow ? static_cast<int>(i) : framePlace;
            otherPlace = children[i] == other ? static_cast<int>(i) : otherPlace;
        }
        XFree(children);
        return framePlace > otherPlace;
    };
    ASSERT_FALSE(frameInFront());
    XTestFakeMotionEvent(observer, DefaultScreen(observer), 50, 200, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, True, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, False, CurrentTime);
    XSync(observer, False);
    EXPECT_TRUE(LoopUntil(frameInFront));
    EXPECT_EQ(Focus(), xwindow);
    EXPECT_TRUE(LoopUntil([&] { return GetActiveWindow() == frame->hwnd; }));
    XDestroyWindow(observer, other);

    // The window manager's close box.
    testing::SendCloseRequest(observer, xwindow);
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
}

// A title beyond ASCII: the window manager's name (_NET_WM_NAME) is UTF-8 and whole, the legacy
// WM_NAME Latin-1 with '?' for the characters of 1252 that Latin-1 lacks. A title changed while
// the window is shown reaches the desktop too.
TEST_F(X11Observed, ATitleBeyondAsciiIsUtf8InTheNetNameAndLatin1InTheLegacyName)
{
    // E acute, the euro sign, an en dash, u diaeresis.
    TestWindow frame(WS_OVERLAPPEDWINDOW, 0, nullptr, 40, 30, 310, 190);
    SetWindowText(frame.hwnd, "Caf\xE9 \x80 \x96 M\xFC");
    ShowWindow(frame.hwnd, SW_SHOW);
    UpdateWindow(frame.hwnd);
    const Atom netWmName = XInternAtom(observer, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(observer, "UTF8_STRING", False);
    ::Window xwindow = 0;
    auto netNameIs = [&](const std::string& expected)
    {
        return LoopUntil(
            [&]
            {
                xwindow = ShownOfSize(310, 190);
                Atom type = None;
                int format = 0;
                unsigned long count = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                if (xwindow == 0 || XGetWindowProperty(observer, xwindow, netWmName, 0, 256, False, utf8, &type,
                                                       &format, &count, &after, &data) != Success)
                {
                    return false;
                }
                const std::string name(reinterpret_cast<const char*>(data), data != nullptr ? count : 0);
                XFree(data);
                return type == utf8 && name == expected;
            });
    };
    auto legacyName = [&]
    {
        XTextProperty legacy{};
        if (XGetWMName(observer, xwindow, &legacy) == 0 || legacy.encoding != XA_STRING)
        {
            return std::string("(no STRING name)");
        }
        std::string name(reinterpret_cast<const char*>(legacy.value), legacy.nitems);
        XFree(legacy.value);
        return name;
    };
    EXPECT_TRUE(netNameIs("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x93 M\xC3\xBC"));
    EXPECT_EQ(legacyName(), "Caf\xE9 ? ? M\xFC");

    SetWindowText(frame.hwnd, "Mixer \x96 2");
    EXPECT_TRUE(netNameIs("Mixer \xE2\x80\x93 2"));
    EXPECT_EQ(legacyName(), "Mixer ? 2");
}

// A press, a quick move off the control and the release reach the program together: the move
// and the release go where the press left the mouse, to the control that took the capture.
TEST_F(X11Observed, WhatFollowsAPressGoesToTheWindowThePressGaveTheCapture)
{
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    TestWindow child(WS_CHILD | WS_VISIBLE, 0, frame.hwnd, 20, 20, 100, 60);
    child.onMessage = [&](UINT message, WPARAM, LPARAM)
    {
        if (message == WM_LBUTTONDOWN)
        {
            SetCapture(child.hwnd);
        }
        else if (message == WM_LBUTTONUP)
        {
            ReleaseCapture();
        }
    };
    UpdateWindow(frame.hwnd);
    ::Window xwindow = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xwindow = ShownOfSize(320, 210)) != 0 && Focus() == xwindow; }));

    POINT on{30, 25};
    POINT off{200, 100}; // in the frame, beside the child
    ClientToScreen(child.hwnd, &on);
    ClientToScreen(child.hwnd, &off);
    XTestFakeMotionEvent(observer, DefaultScreen(observer), on.x, on.y, CurrentTime);
    XSync(observer, False);
    ASSERT_TRUE(LoopUntil([&] { return child.Count(WM_MOUSEMOVE) > 0; }));
    XTestFakeButtonEvent(observer, Button1, True, CurrentTime);
    XTestFakeMotionEvent(observer, DefaultScreen(observer), off.x, off.y, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, False, CurrentTime);
    XSync(observer, False);

    ASSERT_TRUE(LoopUntil([&] { return child.Count(WM_LBUTTONUP) == 1; }));
    const MSG moved = child.Last(WM_MOUSEMOVE);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(moved.lParam)), 200);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(moved.lParam)), 100);
    const MSG up = child.Last(WM_LBUTTONUP);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(up.lParam)), 200);
    EXPECT_EQ(frame.Count(WM_LBUTTONUP), 0u);
}

// Another client holds the pointer and the keyboard as a pop-up takes the capture: once that
// client lets go, the pop-up has them, and a click outside the program reaches it (a menu ends).
TEST_F(X11Observed, APopupTakesTheGrabAnotherClientHeldOnceItIsLetGo)
{
    const ::Window other =
        XCreateSimpleWindow(observer, DefaultRootWindow(observer), 700, 500, 20, 20, 0, 0, 0);
    XSetWindowAttributes above{};
    above.override_redirect = True;
    XChangeWindowAttributes(observer, other, CWOverrideRedirect, &above);
    XMapRaised(observer, other);
    XSync(observer, False);
    auto grabFromOther = [&]
    {
        const bool pointer = XGrabPointer(observer, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                          None, CurrentTime) == GrabSuccess;
        const bool keyboard =
            XGrabKeyboard(observer, other, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        return pointer || keyboard;
    };
    ASSERT_TRUE(grabFromOther());

    TestWindow popup(WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, 50, 60, 120, 80);
    UpdateWindow(popup.hwnd);
    ASSERT_TRUE(LoopUntil([&] { return ShownOfSize(120, 80) != 0; }));
    SetCapture(popup.hwnd);

    XUngrabKeyboard(observer, CurrentTime);
    XUngrabPointer(observer, CurrentTime);
    XSync(observer, False);
    // Taken by the program: the other client's own attempts fail from then on.
    ASSERT_TRUE(LoopUntil(
        [&]
        {
            const bool took = grabFromOther();
            XUngrabKeyboard(observer, CurrentTime);
            XUngrabPointer(observer, CurrentTime);
            XSync(observer, False);
            return !took;
        }));

    XTestFakeMotionEvent(observer, DefaultScreen(observer), 400, 300, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, True, CurrentTime);
    XTestFakeButtonEvent(observer, Button1, False, CurrentTime);
    XSync(observer, False);
    EXPECT_TRUE(LoopUntil([&] { return popup.Count(WM_LBUTTONDOWN) == 1; }));
    ReleaseCapture();
    XDestroyWindow(observer, other);
}

// A key held down repeats at the server's rate: the window hears repeated presses, flagged as
// repeats, and one release when the key is let go, so a button that clicks on the release of
// Space clicks once however long Space is held.
TEST_F(X11Observed, AHeldKeyRepeatsAsPressesAndIsReleasedOnce)
{
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    ::Window xwindow = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xwindow = ShownOfSize(320, 210)) != 0 && Focus() == xwindow; }));
    SetFocus(frame.hwnd);
    // A quick repeat keeps the test short; the server repeats a key held through XTest as one
    // held on its keyboard.
    XkbSetAutoRepeatRate(observer, XkbUseCoreKbd, 50, 20);
    const KeyCode space = XKeysymToKeycode(observer, XK_space);
    XTestFakeKeyEvent(observer, space, True, CurrentTime);
    XSync(observer, False);

    ASSERT_TRUE(LoopUntil([&] { return frame.Count(WM_KEYDOWN) >= 4; }));
    EXPECT_EQ(frame.Count(WM_KEYUP), 0u);
    EXPECT_NE(frame.Last(WM_KEYDOWN).lParam & 0x40000000, 0) << "a repeat says the key was down before";
    XTestFakeKeyEvent(observer, space, False, CurrentTime);
    XSync(observer, False);
    ASSERT_TRUE(LoopUntil([&] { return frame.Count(WM_KEYUP) > 0; }));
    EXPECT_EQ(frame.Count(WM_KEYUP), 1u);
    EXPECT_EQ(frame.Last(WM_KEYUP).wParam, static_cast<WPARAM>(VK_SPACE));
}

// Another client may destroy a program's window (xdotool windowclose does): the program is asked
// to close it, as by the close box, and the requests it made on it meanwhile fail harmlessly. A
// program that only hides the window on a close shows it again in a window made anew.
TEST_F(X11Observed, AWindowAnotherClientDestroysIsClosedAndShowsAgainWhenAsked)
{
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    std::size_t closes = 0;
    frame.answer = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result)
    {
        if (message != WM_SYSCOMMAND || wParam != SC_CLOSE)
        {
            return false;
        }
        ++closes;
        ShowWindow(frame.hwnd, SW_HIDE);
        result = 0;
        return true;
    };
    UpdateWindow(frame.hwnd);
    ::Window xwindow = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xwindow = ShownOfSize(320, 210)) != 0; }));
    XDestroyWindow(observer, xwindow);
    XSync(observer, False);
    // Painting goes on until the news comes, each present a request on a window that is gone.
    const HWND hwnd = frame.hwnd;
    EXPECT_TRUE(LoopUntil(
        [&]
        {
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
            return !IsWindowVisible(hwnd);
        }));
    EXPECT_EQ(closes, 1u);

    ShowWindow(hwnd, SW_SHOW);
    ::Window again = 0;
    EXPECT_TRUE(LoopUntil([&] { return (again = ShownOfSize(320, 210)) != 0; }));
    EXPECT_NE(again, xwindow);
}

// A window the program keeps on a close request (a panel whose only way out is a button of its
// own) comes back in a window made anew: nobody could reach it otherwise.
TEST_F(X11Observed, AWindowTheProgramKeepsAfterAnotherClientDestroyedItComesBack)
{
    TestWindow panel(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    std::size_t closes = 0;
    panel.answer = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result)
    {
        closes += message == WM_SYSCOMMAND && wParam == SC_CLOSE;
        result = 0;
        return message == WM_SYSCOMMAND || message == WM_CLOSE;
    };
    UpdateWindow(panel.hwnd);
    ::Window xwindow = 0;
    ASSERT_TRUE(LoopUntil([&] { return (xwindow = ShownOfSize(320, 210)) != 0; }));
    XDestroyWindow(observer, xwindow);
    XSync(observer, False);

    ::Window again = 0;
    EXPECT_TRUE(LoopUntil([&] { return (again = ShownOfSize(320, 210)) != 0 && again != xwindow; }));
    EXPECT_EQ(closes, 1u);
    EXPECT_TRUE(IsWindowVisible(panel.hwnd));
}

// Without a window manager, a dialog that had the keyboard gives it back to its owner as it
// goes, also with the pointer over nobody's window, where the keyboard would follow the pointer;
// so does one another client destroyed, which closes as asked (as EndDialog hides it).
TEST_F(X11Observed, ADialogThatGoesHandsTheKeyboardBackToItsOwner)
{
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    ::Window ownerX = 0;
    ASSERT_TRUE(LoopUntil([&] { return (ownerX = ShownOfSize(320, 210)) != 0 && Focus() == ownerX; }));
    XTestFakeMotionEvent(observer, DefaultScreen(observer), 600, 500, CurrentTime);
    for (bool destroyedByOthers : {false, true})
    {
        SCOPED_TRACE(destroyedByOthers ? "destroyed by another client" : "hidden by the program");
        TestWindow dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, owner.hwnd, 80, 80, 200, 120);
        dialog.answer = [&](UINT message, WPARAM wParam, LPARAM, LRESULT& result)
        {
            if (message != WM_SYSCOMMAND || wParam != SC_CLOSE)
            {
                return false;
            }
            ShowWindow(dialog.hwnd, SW_HIDE);
            result = 0;
            return true;
        };
        ::Window dialogX = 0;
        ASSERT_TRUE(LoopUntil([&] { return (dialogX = ShownOfSize(200, 120)) != 0 && Focus() == dialogX; }));

        if (destroyedByOthers)
        {
            XDestroyWindow(observer, dialogX);
            XSync(observer, False);
            EXPECT_TRUE(LoopUntil([&] { return !IsWindowVisible(dialog.hwnd); }));
        }
        else
        {
            ShowWindow(dialog.hwnd, SW_HIDE);
        }
        EXPECT_EQ(GetActiveWindow(), owner.hwnd);
        EXPECT_TRUE(LoopUntil([&] { return Focus() == ownerX; })) << "the keyboard went to " << Focus();
    }
}

// A window shown for a disabled owner (a modal dialog, a message box) is the owner's modal
// transient, so a manager passes the owner's activation to it and leaves the owner out of its
// window switching; one whose owner works is only transient for it.
TEST_F(X11Observed, AWindowShownWhileItsOwnerIsDisabledIsModalForIt)
{
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210);
    ::Window ownerX = 0;
    ASSERT_TRUE(LoopUntil([&] { return (ownerX = ShownOfSize(320, 210)) != 0; }));
    const Atom modal = XInternAtom(observer, "_NET_WM_STATE_MODAL", False);
    auto states = [&](::Window window)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> atoms;
        if (XGetWindowProperty(observer, window, XInternAtom(observer, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
            XFree(data);
        }
        return atoms;
    };
    for (const bool ownerDisabled : {true, false})
    {
        SCOPED_TRACE(ownerDisabled ? "owner disabled" : "owner enabled");
        EnableWindow(owner.hwnd, ownerDisabled ? FALSE : TRUE);
        TestWindow dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, owner.hwnd, 80, 80, 200, 120);
        ::Window dialogX = 0;
        ASSERT_TRUE(LoopUntil([&] { return (dialogX = ShownOfSize(200, 120)) != 0; }));
        ::Window transientFor = 0;
        ASSERT_NE(XGetTransientForHint(observer, dialogX, &transientFor), 0);
        EXPECT_EQ(transientFor, ownerX);
        const std::vector<Atom> now = states(dialogX);
        EXPECT_EQ(std::count(now.begin(), now.end(), modal), ownerDisabled ? 1 : 0);
        EXPECT_TRUE(states(ownerX).empty());
    }
    EnableWindow(owner.hwnd, TRUE);
}

RECT RectOf(HWND hwnd)
{
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}

TEST(X11Display, TheDrawnCaptionMovesAndClosesAndMovesByOthersAreKept)
{
    XvfbServer server("1024x768x24");
    if (server.Name().empty())
    {
        GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
    }
    auto presenter = display::CreateX11Presenter(server.Name().c_str(), "platform_ui_tests");
    if (!presenter)
    {
        GTEST_SKIP() << "cannot open " << server.Name();
    }
    testing::XDesktop desktop(server.Name());
    ASSERT_TRUE(desktop.Open());
    SetPresenter(std::move(presenter));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

    auto frame = std::make_unique<TestWindow>(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 40, 30, 320, 210, nullptr,
                                              "Frame");
    // A caption without a system menu has no close box: its right end is caption like the rest.
    TestWindow panel(WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOOLWINDOW, nullptr, 500, 400, 200, 100, nullptr,
                     "Panel");
    UpdateWindow(frame->hwnd);
    UpdateWindow(panel.hwnd);
    std::optional<testing::XWindowPlace> x;
    ASSERT_TRUE(LoopUntil([&] { return (x = desktop.Find("Frame")).has_value(); }));
    EXPECT_EQ(x->x, 40);
    EXPECT_EQ(x->width, 320);
    char windowClass[64] = {};
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(desktop.Get(), x->window, &hint), 0);
    std::snprintf(windowClass, sizeof windowClass, "%s", hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_STREQ(windowClass, "platform_ui_tests");
    // A task bar or a manager finds the process behind the window, on its machine.
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(desktop.Get(), x->window, XInternAtom(desktop.Get(), "_NET_WM_PID", False), 0, 1,
                                     False, XA_CARDINAL, &type, &format, &count, &after, &data),
                  Success);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(reinterpret_cast<long*>(data)[0], static_cast<long>(getpid()));
        XFree(data);
        XTextProperty machine{};
        ASSERT_NE(XGetWMClientMachine(desktop.Get(), x->window, &machine), 0);
        EXPECT_GT(machine.nitems, 0u);
        XFree(machine.value);
    }

    // The frame is the program's own, undecorated by any manager; a pop-up (a list, a menu) is
    // placed exactly, above the others, outside any manager's hands.
    TestWindow popup(WS_POPUP | WS_BORDER | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, nullptr, 50, 600, 120, 80,
                     nullptr, "Popup");
    std::optional<testing::XWindowPlace> list;
    ASSERT_TRUE(LoopUntil([&] { return (list = desktop.Find("Popup")).has_value(); }));
    EXPECT_EQ(list->x, 50);
    EXPECT_EQ(list->y, 600);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(desktop.Get(), list->window, &attributes), 0);
    EXPECT_TRUE(attributes.override_redirect);
    ASSERT_NE(XGetWindowAttributes(desktop.Get(), x->window, &attributes), 0);
    EXPECT_FALSE(attributes.override_redirect);
    const Atom motif = XInternAtom(desktop.Get(), "_MOTIF_WM_HINTS", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(desktop.Get(), x->window, motif, 0, 5, False, AnyPropertyType, &type, &format, &count,
                                 &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[2], 0) << "decorations asked for";
    XFree(data);

    // Another client (a window manager, a script) moves the window: the platform follows.
    XMoveWindow(desktop.Get(), x->window, 200, 150);
    XSync(desktop.Get(), False);
    ASSERT_TRUE(LoopUntil([&] { return RectOf(frame->hwnd).left == 200 && RectOf(frame->hwnd).top == 150; }));
    EXPECT_GE(frame->Count(WM_MOVE), 1u);
    const MSG moved = frame->Last(WM_WINDOWPOSCHANGED);
    EXPECT_NE(moved.message, 0u);

    // Dragging the caption moves both.
    desktop.Drag(200 + 100, 150 + 12, 260 + 100, 190 + 12);
    ASSERT_TRUE(LoopUntil([&] { return frame->Count(WM_EXITSIZEMOVE) == 1; }));
    EXPECT_EQ(RectOf(frame->hwnd).left, 260);
    EXPECT_EQ(RectOf(frame->hwnd).top, 190);
    ASSERT_TRUE(LoopUntil([&] { return desktop.Find("Frame") && desktop.Find("Frame")->x == 260; }));
    EXPECT_EQ(desktop.Find("Frame")->y, 190);

    // Its sizing border dragged out: the window grows with it, and the X window follows.
    desktop.Drag(260 + 320 - 2, 190 + 100, 260 + 320 - 2 + 40, 190 + 100);
    ASSERT_TRUE(LoopUntil([&] { return frame->Count(WM_EXITSIZEMOVE) == 2; }));
    EXPECT_EQ(RectOf(frame->hwnd).right - RectOf(frame->hwnd).left, 360);
    EXPECT_GE(frame->Count(WM_SIZING), 1u);
    ASSERT_TRUE(LoopUntil([&] { return desktop.Find("Frame") && desktop.Find("Frame")->width == 360; }));

    // Another client writes an iconic WM_STATE on the window while it stays on the screen: that
    // minimises nothing, and the window goes on being shown and drawn as it was.
    const Atom wmState = XInternAtom(desktop.Get(), "WM_STATE", False);
    long iconic[2] = {3, 0};
    {
        const std::optional<testing::XWindowPlace> shown = desktop.Find("Frame");
        ASSERT_TRUE(shown.has_value());
        XChangeProperty(desktop.Get(), shown->window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(iconic), 2);
        // A move after it: once the program follows the move, it has had the property's news.
        XMoveWindow(desktop.Get(), shown->window, 270, 200);
        XSync(desktop.Get(), False);
        ASSERT_TRUE(LoopUntil([&] { return RectOf(frame->hwnd).left == 270 && RectOf(frame->hwnd).top == 200; }));
        EXPECT_FALSE(IsIconic(frame->hwnd));
    }

    // A manager minimises the window (WM_STATE iconic, then unmapped): it is minimised for the
    // program too, so nothing takes its minimised place for a real one; mapped again, it is
    // restored.
    {
        const std::optional<testing::XWindowPlace> shown = desktop.Find("Frame");
        ASSERT_TRUE(shown.has_value());
        const ::Window window = shown->window; // unmapped below, when it is no longer found
        XChangeProperty(desktop.Get(), window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(iconic), 2);
        XUnmapWindow(desktop.Get(), window);
        XSync(desktop.Get(), False);
        ASSERT_TRUE(LoopUntil([&] { return IsIconic(frame->hwnd) != FALSE; }));
        long normal[2] = {1, 0};
        XChangeProperty(desktop.Get(), window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(normal), 2);
        XUnmapWindow(desktop.Get(), window);
        XMapWindow(desktop.Get(), window);
        XSync(desktop.Get(), False);
        ASSERT_TRUE(LoopUntil([&] { return IsIconic(frame->hwnd) == FALSE; }));
        EXPECT_EQ(RectOf(frame->hwnd).right - RectOf(frame->hwnd).left, 360);
    }

    // The blank right end of a caption without a close box does not close its window.
    desktop.Click(500 + 200 - 8, 400 + 8);
    ASSERT_TRUE(LoopUntil([&] { return panel.Count(WM_EXITSIZEMOVE) == 1; }));
    EXPECT_TRUE(IsWindow(panel.hwnd));

    // The close box: right end of the caption, inside the frame's border.
    const RECT rect = RectOf(frame->hwnd);
    HWND hwnd = frame->hwnd;
    desktop.Click(rect.right - 4 - 2 - 10, rect.top + 4 + 2 + 10);
    ASSERT_TRUE(LoopUntil([&] { return !IsWindow(hwnd); }));
    EXPECT_TRUE(desktop.WaitGone("Frame"));

    frame.reset();
    SetPresenter(nullptr);
}

} // namespace
} // namespace win
