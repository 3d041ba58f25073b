/*
 * Drives a real X display for tests. XDesktop finds viewable windows by exact title, polls for
 * windows to appear or go and for a window manager to take over, compares the stacking of
 * top-level frames, injects pointer input through XTest, and reads pixels or screenshots from the
 * root window. Queries call XSync first, so requests made earlier on this connection reach the
 * server before the tree is read. Waits poll every 20 ms on the steady clock.
 */
#include "platform/testing/XDesktop.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <thread>
#include <vector>

#include "platform/ui/gdi/Png.h"
#include "platform/ui/gdi/Surface.h"

namespace win::testing
{
namespace
{

// Depth-first and preorder: a viewable child with the title is returned at once, otherwise its
// descendants are searched before its next sibling.
std::optional<XWindowPlace> FindBelow(::Display* display, ::Window parent, const std::string& title)
{
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // A window that has gone fails the query, ending the search of that branch.
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
    {
        return std::nullopt;
    }
    // Copied before XFree so the list stays valid through the recursive calls below.
    std::vector<::Window> list(children, children + count);
    if (children != nullptr)
    {
        XFree(children);
    }
    for (const ::Window child : list)
    {
        char* name = nullptr;
        // A window without a name never matches.
        const bool named = XFetchName(display, child, &name) != 0 && name != nullptr;
        const bool match = named && title == name;
        if (name != nullptr)
        {
            XFree(name);
        }
        XWindowAttributes attributes;
        // A matching window that is not viewable (unmapped, or under an unmapped ancestor) is
        // skipped, but its children are still searched.
        if (match && XGetWindowAttributes(display, child, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            XWindowPlace place;
            place.window = child;
            place.width = attributes.width;
            place.height = attributes.height;
            ::Window ignored = 0;
            // The window's origin is translated into root coordinates, so x and y are its screen
            // position.
            XTranslateCoordinates(display, child, DefaultRootWindow(display), 0, 0, &place.x, &place.y, &ignored);
            return place;
        }
        if (auto below = FindBelow(display, child, title))
        {
            return below;
        }
    }
    return std::nullopt;
}

// The child of the root that holds window (the window itself, or a manager's frame around it);
// 0 when the window has gone.
::Window TopOf(::Display* display, ::Window window)
{
    // Climbs parents until the parent is the root; a client C reparented into frame F, itself a
    // child of the root, gives F.
    for (;;)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        {
            return 0;
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        if (parent == root)
        {
            return window;
        }
        window = parent;
    }
}

// Whether a window manager has taken the window: it gives every window it manages a WM_STATE.
bool Managed(::Display* display, ::Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads at most two items; only whether the property exists matters, since an absent property
    // leaves type as None.
    XGetWindowProperty(display, window, XInternAtom(display, "WM_STATE", False), 0, 2, False, AnyPropertyType, &type,
                       &format, &items, &after, &data);
    if (data != nullptr)
    {
        XFree(data);
    }
    return type != None;
}

template <typename Condition> bool Poll(std::chrono::milliseconds limit, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        // The condition is checked before the deadline, so even a zero or negative limit gets one
        // check.
        if (condition())
        {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

XDesktop::XDesktop(const std::string& displayName) : m_display(XOpenDisplay(displayName.c_str()))
{
    if (m_display != nullptr)
    {
        // The trap exists only when the display opened, and is reset before the display closes.
        m_trap = std::make_unique<display::X11ErrorTrap>(m_display);
    }
}

XDesktop::~XDesktop()
{
    if (m_display != nullptr)
    {
        m_trap.reset();
        XCloseDisplay(m_display);
    }
}

std::optional<XWindowPlace> XDesktop::Find(const std::string& title)
{
    XSync(m_display, False);
    return FindBelow(m_display, DefaultRootWindow(m_display), title);
}

std::optional<XWindowPlace> XDesktop::WaitFor(const std::string& title, std::chrono::milliseconds limit)
{
    std::optional<XWindowPlace> place;
    // Keeps the last Find's result, which is empty when the limit runs out.
    Poll(limit, [&] { return (place = Find(title)).has_value(); });
    return place;
}

bool XDesktop::WaitGone(const std::string& title, std::chrono::milliseconds limit)
{
    return Poll(limit, [&] { return !Find(title).has_value(); });
}

bool XDesktop::WaitForWindowManager(std::chrono::milliseconds limit)
{
    // One deadline covers both waits, so the probe gets only the time the selection wait left
    // over.
    const auto end = std::chrono::steady_clock::now() + limit;
    const Atom selection = XInternAtom(m_display, "WM_S0", False);
    if (!Poll(limit, [&] { return XGetSelectionOwner(m_display, selection) != None; }))
    {
        return false;
    }
    // Owning the selection is not yet managing windows: a manager still starting up (openbox)
    // may never act on a window mapped meanwhile. It is up once it has taken a window of the
    // test's own; a map it let pass is asked again.
    const ::Window probe = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    // A 1x1 window of the test's own, unnamed, whose WM_STATE shows when a manager has taken it.
    XMapWindow(m_display, probe);
    int looks = 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    const bool managed = Poll(left,
                              [&]
                              {
                                  if (Managed(m_display, probe))
                                  {
                                      return true;
                                  }
                                  // Every tenth failed look, about 200 ms of polling, unmaps and
                                  // maps the probe again so a manager that let the first map pass
                                  // sees a new one.
                                  if (++looks % 10 == 0)
                                  {
                                      XUnmapWindow(m_display, probe);
                                      XMapWindow(m_display, probe);
                                  }
                                  return false;
                              });
    // The probe is destroyed and synced whether or not it was managed.
    XDestroyWindow(m_display, probe);
    XSync(m_display, False);
    return managed;
}

bool XDesktop::IsAbove(::Window upper, ::Window lower)
{
    XSync(m_display, False);
    const ::Window upperTop = TopOf(m_display, upper);
    const ::Window lowerTop = TopOf(m_display, lower);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (upperTop == 0 || lowerTop == 0 ||
        XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
    {
        return false;
    }
    // The root's children come bottom first.
    bool lowerSeen = false;
    bool above = false;
    for (unsigned i = 0; i < count; ++i)
    {
        lowerSeen = lowerSeen || children[i] == lowerTop;
        above = above || (lowerSeen && children[i] == upperTop);
    }
    if (children != nullptr)
    {
        XFree(children);
    }
    return above;
}

void SendCloseRequest(::Display* display, ::Window window)
{
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // The event goes only to the window's own client, as a manager's close button would send it;
    // whether the window closes is up to that client.
    XSendEvent(display, window, False, NoEventMask, &close);
    XSync(display, False);
}

void XDesktop::Click(int x, int y, unsigned button)
{
    // The pointer moves first so the press and release land at x, y.
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

void XDesktop::Drag(int fromX, int fromY, int toX, int toY)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), fromX, fromY, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    constexpr int STEPS = 8;
    for (int i = 1; i <= STEPS; ++i)
    {
        // Eight evenly spaced moves with integer division: from (0,0) to (80,40) they reach
        // (10,5), (20,10) and so on to exactly (80,40), each synced as it goes.
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), fromX + (toX - fromX) * i / STEPS,
                             fromY + (toY - fromY) * i / STEPS, CurrentTime);
        XSync(m_display, False);
    }
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XSync(m_display, False);
}

unsigned long XDesktop::PixelAt(int x, int y)
{
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        // Failure gives 0, the same value as a black pixel.
        return 0;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool XDesktop::Screenshot(const std::string& path)
{
    const ::Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, root, &attributes) == 0)
    {
        return false;
    }
    XImage* image = XGetImage(m_display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return false;
    }
    // The whole root is copied pixel by pixel, each masked to its low 24 bits like PixelAt, and
    // the result is WritePngFile's.
    gdi::Surface surface(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
    {
        for (int x = 0; x < attributes.width; ++x)
        {
            surface.At(x, y) = static_cast<gdi::Pixel>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return gdi::WritePngFile(surface, path);
}

} // namespace win::testing
