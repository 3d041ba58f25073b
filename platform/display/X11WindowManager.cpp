/*
 * Small helpers through which the presenter deals with the window manager using standard window
 * properties and client messages. X11Atoms interns the needed atoms once per display. The other
 * functions take those atoms to read WM_STATE and the work area, or to write a window's name,
 * class, process, icon, decoration and size hints. Messages go out through SendClientMessage,
 * which AskWindowManager aims at the root window with the redirect masks managers listen on. None
 * of the writers flush the connection, so their requests go out with the caller's next flush or
 * event read.
 */
#include "platform/display/X11WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>

#include "platform/ui/gdi/CodePage.h"

namespace win::display
{

// With only_if_exists False, the server creates any atom it lacks, so every field holds a usable
// atom; each call is one round trip, paid once.
X11Atoms::X11Atoms(Display* display)
    : wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False)),
      wmDeleteWindow(XInternAtom(display, "WM_DELETE_WINDOW", False)),
      wmState(XInternAtom(display, "WM_STATE", False)),
      shown(XInternAtom(display, "_PLATFORM_SHOWN", False)),
      netWmName(XInternAtom(display, "_NET_WM_NAME", False)),
      netWmIcon(XInternAtom(display, "_NET_WM_ICON", False)),
      netWmPid(XInternAtom(display, "_NET_WM_PID", False)),
      netActiveWindow(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      netWmState(XInternAtom(display, "_NET_WM_STATE", False)),
      netWmStateAbove(XInternAtom(display, "_NET_WM_STATE_ABOVE", False)),
      netWmStateModal(XInternAtom(display, "_NET_WM_STATE_MODAL", False)),
      netWorkArea(XInternAtom(display, "_NET_WORKAREA", False)),
      motifWmHints(XInternAtom(display, "_MOTIF_WM_HINTS", False)),
      utf8String(XInternAtom(display, "UTF8_STRING", False))
{
}

bool ManagerHoldsIconic(Display* display, ::Window window, const X11Atoms& atoms)
{
    constexpr long ICONIC_STATE = 3;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for two words, and only a property whose type is WM_STATE itself is returned.
    const bool read = XGetWindowProperty(display, window, atoms.wmState, 0, 2, False, atoms.wmState, &type, &format,
                                         &count, &after, &data) == Success;
    // The state is the first of the property's two 32-bit words, handed back as longs.
    const bool iconic = read && data != nullptr && format == 32 && count >= 1 &&
                        reinterpret_cast<const long*>(data)[0] == ICONIC_STATE;
    if (data != nullptr)
    {
        XFree(data);
    }
    return iconic;
}

void SetWindowClass(Display* display, ::Window window, const std::string& programName)
{
    XClassHint* hint = XAllocClassHint();
    if (hint == nullptr)
    {
        return;
    }
    // The string lives until XSetClassHint returns, since the hint only points into it; an empty
    // program name falls back to a fixed one.
    std::string name = programName.empty() ? std::string("ondine-platform") : programName;
    // The same text serves as both the instance and the class name.
    hint->res_name = name.data();
    hint->res_class = name.data();
    XSetClassHint(display, window, hint);
    XFree(hint);
}

void SetWindowProcess(Display* display, ::Window window, const X11Atoms& atoms)
{
    char host[256] = {};
    // One byte is held back so the buffer stays terminated even when the host name fills it.
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
    {
        return; // a number without its machine means nothing
    }
    char* names[] = {host};
    XTextProperty machine{};
    if (XStringListToTextProperty(names, 1, &machine) == 0)
    {
        return;
    }
    XSetWMClientMachine(display, window, &machine);
    XFree(machine.value);
    // The pid is written only after the client machine, so both are skipped together when the host
    // is unknown or cannot be converted.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

void SetWindowName(Display* display, ::Window window, const X11Atoms& atoms, const std::string& titleCp1252)
{
    // The legacy name is Latin-1 (STRING); the full title is the UTF-8 one.
    XStoreName(display, window, gdi::Cp1252ToLatin1(titleCp1252).c_str());
    const std::string utf8 = gdi::Cp1252ToUtf8(titleCp1252);
    XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

void AskForNoDecorations(Display* display, ::Window window, const X11Atoms& atoms)
{
    // flags, functions, decorations, input mode, status; flag 2: the decorations field counts.
    const long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void SetWindowIcon(Display* display, ::Window window, const X11Atoms& atoms, int width, int height,
                   const std::vector<std::uint32_t>& pixels)
{
    // Refuses empty sizes and mismatched counts: a 16x16 icon needs exactly 256 pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
    {
        return;
    }
    // Format-32 properties travel as longs on the client side, whatever their width.
    std::vector<long> data;
    data.reserve(pixels.size() + 2);
    // The property is the width, the height, then the pixels row by row, so a 16x16 icon makes 258
    // values.
    data.push_back(width);
    data.push_back(height);
    for (const std::uint32_t p : pixels)
    {
        data.push_back(static_cast<long>(p));
    }
    XChangeProperty(display, window, atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void SetFixedPlacementHints(Display* display, ::Window window, bool positioned, int x, int y, int width, int height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr)
    {
        return;
    }
    // The programs place their windows themselves (Ondine's saved position, centred dialogs):
    // the position counts as the user's, which managers honour. A window the program did not
    // place has no position here, so the manager places it. The windowing layer owns the size.
    hints->flags = (positioned ? USPosition | PPosition : 0) | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    // Equal minimum and maximum fix the size, so managers that honour the hints offer no resizing.
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

void SendClientMessage(Display* display, ::Window destination, long eventMask, ::Window window, Atom messageType,
                       long l0, long l1, long l2, long l3)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = messageType;
    message.xclient.format = 32;
    message.xclient.data.l[0] = l0;
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    // With propagate False the event goes to clients listening on the destination for eventMask;
    // with NoEventMask it goes to the client that created the destination.
    XSendEvent(display, destination, False, eventMask, &message);
}

void AskWindowManager(Display* display, int screen, ::Window window, Atom messageType, long l0, long l1, long l2,
                      long l3)
{
    // Managers take such requests through substructure redirect on the root; window names the
    // window the request is about.
    SendClientMessage(display, RootWindow(display, screen), SubstructureRedirectMask | SubstructureNotifyMask, window,
                      messageType, l0, l1, l2, l3);
}

bool WindowManagerRunning(Display* display, int screen)
{
    // A running window manager owns the WM_S selection for its screen, so screen 1 checks WM_S1.
    const std::string selection = "WM_S" + std::to_string(screen);
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
}

ScreenGeometry ReadScreenGeometry(Display* display, int screen, const X11Atoms& atoms)
{
    ScreenGeometry geometry;
    XWindowAttributes root{};
    // The root's attributes give the current size; the display's figures stand in if they cannot
    // be read.
    if (XGetWindowAttributes(display, RootWindow(display, screen), &root) != 0)
    {
        geometry.width = root.width;
        geometry.height = root.height;
    }
    else
    {
        geometry.width = DisplayWidth(display, screen);
        geometry.height = DisplayHeight(display, screen);
    }
    // The whole screen counts as the work area until a valid _NET_WORKAREA narrows it.
    geometry.workArea = RECT{0, 0, geometry.width, geometry.height};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The first desktop's area: x, y, width, height.
    if (XGetWindowProperty(display, RootWindow(display, screen), atoms.netWorkArea, 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count >= 4)
        {
            const long* area = reinterpret_cast<const long*>(data);
            // Clamped to the screen and kept only if not empty: x 0, y 30, width 1920, height 1050
            // on a 1920x1080 root gives 0,30 to 1920,1080.
            RECT r{static_cast<LONG>(area[0]), static_cast<LONG>(area[1]), static_cast<LONG>(area[0] + area[2]),
                   static_cast<LONG>(area[1] + area[3])};
            r.left = std::max<LONG>(r.left, 0);
            r.top = std::max<LONG>(r.top, 0);
            r.right = std::min<LONG>(r.right, geometry.width);
            r.bottom = std::min<LONG>(r.bottom, geometry.height);
            if (r.left < r.right && r.top < r.bottom)
            {
                geometry.workArea = r;
            }
        }
        XFree(data);
    }
    return geometry;
}

bool RootPosition(Display* display, ::Window window, int* x, int* y)
{
    ::Window child = 0;
    // Translating the window's origin to the root gives its screen position; the call fails only
    // when the two windows are on different screens.
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
}

} // namespace win::display
