#pragma once

// A test's own view of an X display, as another client sees the programs' windows: finding them
// by name in the window tree (through any frames a manager adds), their place on the screen,
// pointer input through the XTest extension, moving them as a manager would, and pictures of the
// screen for a person to look at.

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/X11ErrorTrap.h"

namespace win::testing
{

struct XWindowPlace
{
    ::Window window = 0;
    int x = 0; // top-left on the screen
    int y = 0;
    int width = 0;
    int height = 0;
};

// A window manager's close request (the close box of its frame): WM_DELETE_WINDOW in a
// WM_PROTOCOLS message to the window, which the program hears as a close.
void SendCloseRequest(::Display* display, ::Window window);

class XDesktop
{
public:
    explicit XDesktop(const std::string& displayName);
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    ::Display* Get() const { return m_display; }
    bool Open() const { return m_display != nullptr; }

    // The viewable window whose WM_NAME is title, anywhere in the tree.
    std::optional<XWindowPlace> Find(const std::string& title);
    // Waits (real time, bounded) until such a window is viewable, or until none is.
    std::optional<XWindowPlace> WaitFor(const std::string& title,
                                        std::chrono::milliseconds limit = std::chrono::seconds(20));
    bool WaitGone(const std::string& title, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits until a window manager owns the screen's WM_S0 selection and manages new windows.
    bool WaitForWindowManager(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether the window upper is stacked above lower on the screen (compared through the
    // frames a manager wraps them in).
    bool IsAbove(::Window upper, ::Window lower);

    // A click at a screen point, through the X server (button: Button1 left, Button3 right).
    void Click(int x, int y, unsigned button = Button1);
    // Left button pressed at from, moved in steps to to, released there.
    void Drag(int fromX, int fromY, int toX, int toY);

    // The screen's pixel there, 0xRRGGBB (0 when it cannot be read).
    unsigned long PixelAt(int x, int y);
    // Writes the whole screen as a PNG; false on failure.
    bool Screenshot(const std::string& path);

private:
    ::Display* m_display = nullptr;
    // Windows come and go while the tree is read: a request about one that has gone fails
    // quietly instead of ending the test.
    std::unique_ptr<display::X11ErrorTrap> m_trap;
};

} // namespace win::testing
