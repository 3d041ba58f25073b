/*
 * Puts the program's icons into the desktop's system tray. X11Tray finds the tray window as the
 * owner of the per-screen tray selection, watches that window and the root for trays arriving or
 * leaving, and sends each icon's window a dock request. Each X11TrayIcon owns a small window,
 * painted from its picture fitted to the size the tray gives it and clipped to the picture's
 * opaque pixels, plus a tooltip window drawn with GDI and shown when the pointer enters.
 * X11Tray::HandleEvent handles tray announcements and tray destruction itself and routes other
 * events by window to the matching icon; key events instead come back through KeyboardSinkFor. The
 * tray and its icons point at each other: a destroyed icon removes itself with Forget, and a tray
 * that goes first orphans the icons left.
 */
#include "platform/display/X11Tray.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "platform/display/IconScaling.h"
#include "platform/display/X11ErrorTrap.h"
#include "platform/display/X11Pixels.h"
#include "platform/display/X11WindowManager.h"
#include "platform/ui/gdi/CodePage.h"
#include "platform/ui/gdi/Gdi.h"

namespace win::display
{

namespace
{

// Opcode sent in the second data word of a tray opcode message by RequestDock; the icon's window
// follows in the third.
constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;
// Flag word written into each icon's _XEMBED_INFO after a protocol version of 0, so the embedder
// maps the window once it is docked.
constexpr long XEMBED_MAPPED = 1;
// Until the tray says otherwise: the common size of tray icons.
constexpr int FIRST_SIZE = 24;

// The tip as the platform's tooltips look: the info colours, a frame, the GUI font.
gdi::Surface DrawTip(const std::string& tipCp1252)
{
    constexpr int PAD = 2;
    constexpr UINT FORMAT = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
    // A 1x1 surface serves only to get a DC for measuring: DT_CALCRECT fills measure without
    // drawing, and the 4096 right edge bounds the single line.
    auto surface = std::make_shared<gdi::Surface>(1, 1);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {RECT{0, 0, 1, 1}});
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT measure{0, 0, 4096, 0};
    DrawText(dc, tipCp1252.c_str(), -1, &measure, FORMAT | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Text size plus padding on both sides plus one frame pixel per side: a 60-pixel-wide text
    // gives a tip 60 + 4 + 2 = 66 pixels wide.
    const int width = measure.right - measure.left + 2 * PAD + 2;
    const int height = measure.bottom - measure.top + 2 * PAD + 2;
    surface = std::make_shared<gdi::Surface>(width, height);
    RECT all{0, 0, width, height};
    dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, {all});
    surface->Fill(gdi::PixelFromColor(GetSysColor(COLOR_INFOBK)));
    // The frame takes the outer ring of pixels, which is why the text rectangle starts at 1 + PAD.
    FrameRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
    old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT text{1 + PAD, 1 + PAD, width - 1 - PAD, height - 1 - PAD};
    DrawText(dc, tipCp1252.c_str(), -1, &text, FORMAT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return *surface;
}

// An image of the surface in the screen's visual; the caller destroys it.
XImage* ImageOf(Display* display, X11Colors& colors, const gdi::Surface& surface)
{
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(surface.Width()),
                                 static_cast<unsigned>(surface.Height()), 32, 0);
    if (image == nullptr)
    {
        return nullptr;
    }
    // Zero-filled, bytes_per_line times the height; XDestroyImage later frees this buffer together
    // with the image.
    image->data = static_cast<char*>(calloc(static_cast<std::size_t>(image->bytes_per_line), surface.Height()));
    for (int y = 0; y < surface.Height(); ++y)
    {
        for (int x = 0; x < surface.Width(); ++x)
        {
            // Each pixel goes through the presenter's colour mapping, so the image matches the
            // screen's visual at whatever depth it has.
            XPutPixel(image, x, y, colors.Pixel(surface.At(x, y)));
        }
    }
    return image;
}

// Keys typed on an icon's window reach its sink.
class IconKeyboard final : public InputSink
{
public:
    explicit IconKeyboard(TrayIconSink* sink) : m_sink(sink) {}
    // Mouse and close input is ignored: the icon's window takes its buttons and crossings in
    // X11TrayIcon::HandleEvent, and only key input arrives here.
    void OnMouse(int, int, MouseButton, bool) override {}
    void OnMouseMove(int, int) override {}
    void OnMouseWheel(int, int, int) override {}
    void OnKey(unsigned int virtualKey, bool down) override
    {
        // A null sink, which CreateIcon accepts, just drops the key.
        if (m_sink != nullptr)
        {
            m_sink->OnTrayKey(virtualKey, down);
        }
    }
    void OnChar(unsigned char character) override
    {
        if (m_sink != nullptr)
        {
            m_sink->OnTrayChar(character);
        }
    }
    void OnClose() override {}

private:
    TrayIconSink* m_sink;
};

} // namespace

class X11TrayIcon final : public TrayIcon
{
public:
    // No window is made yet; CreateWindow runs on the first Dock, so an icon made while no tray
    // exists holds no X resources until one appears.
    X11TrayIcon(X11Tray& tray, const IconPicture& picture, const std::string& tip, TrayIconSink* sink)
        : m_tray(&tray), m_picture(picture), m_tip(tip), m_sink(sink), m_keyboard(sink)
    {
    }

    // An orphaned icon skips every X call here, because Orphan cleared its window ids and the
    // display may be gone.
    ~X11TrayIcon() override
    {
        if (m_tray != nullptr)
        {
            HideTip();
            DestroyWindow();
            m_tray->Forget(this);
        }
    }

    void SetPicture(const IconPicture& picture) override
    {
        m_picture = picture;
        // Clearing the fitted picture makes Paint refit at the current window size even when that
        // size has not changed.
        m_fitted = {};
        Paint();
    }

    void SetTip(const std::string& tipCp1252) override
    {
        m_tip = tipCp1252;
        if (m_tray != nullptr && m_window != 0)
        {
            XStoreName(m_tray->XDisplay(), m_window, m_tip.c_str());
        }
        // A tip on screen would show the old text; hiding it means the next pointer entry draws
        // the new one.
        if (m_tipWindow != 0)
        {
            HideTip();
        }
    }

    // The tray's presenter went first.
    void Orphan()
    {
        // With m_tray null, every method from here on returns early or skips its X calls; only the
        // sink still hears buttons.
        m_tray = nullptr;
        m_window = 0;
        m_tipWindow = 0;
    }

    ::Window XWindow() const { return m_window; }
    InputSink* Keyboard() { return &m_keyboard; }

    // Makes the icon's window if it has none and asks the tray to take it.
    void Dock()
    {
        if (m_tray == nullptr)
        {
            return;
        }
        if (m_window == 0)
        {
            CreateWindow();
        }
        // Sent on every call, so a tray that replaces an earlier one gets the same window again,
        // unless DestroyNotify cleared it and a new window was made above.
        m_tray->RequestDock(m_window);
    }

    // The tray went away: its window, if the tray left it alive, waits out of sight.
    void Undocked()
    {
        HideTip();
        // Unmapped and reparented to the root, the window survives out of sight for the next Dock;
        // the trap absorbs errors for a window the tray already destroyed.
        if (m_tray != nullptr && m_window != 0)
        {
            Display* display = m_tray->XDisplay();
            X11ErrorTrap trap(display);
            XUnmapWindow(display, m_window);
            XReparentWindow(display, m_window, DefaultRootWindow(display), 0, 0);
            XFlush(display);
        }
    }

    bool HandleEvent(const XEvent& event)
    {
        switch (event.type)
        {
        case Expose:
            // Only the last Expose of a series repaints, since Paint redraws the whole window at
            // once.
            if (event.xexpose.count == 0)
            {
                Paint();
            }
            break;
        case ConfigureNotify:
            // The tray decides the icon's size; a change refits the picture, for example from the
            // first 24x24 to 22x22.
            if (event.xconfigure.width != m_width || event.xconfigure.height != m_height)
            {
                m_width = event.xconfigure.width;
                m_height = event.xconfigure.height;
                m_fitted = {};
                Paint();
            }
            break;
        case DestroyNotify:
            // A tray that dies takes windows it did not save with it; the next tray gets a new one.
            m_window = 0;
            break;
        case ButtonPress:
        case ButtonRelease:
        {
            HideTip();
            const XButtonEvent& b = event.xbutton;
            // Button 1 maps to Left and 3 to Right, and any other number maps to Middle, but the
            // check below passes on button 2 only, so buttons 4 and up are dropped.
            const MouseButton button = b.button == Button1   ? MouseButton::Left
                                       : b.button == Button3 ? MouseButton::Right
                                                             : MouseButton::Middle;
            if (m_sink != nullptr && (b.button == Button1 || b.button == Button2 || b.button == Button3))
            {
                m_sink->OnTrayButton(button, event.type == ButtonPress, b.x_root, b.y_root);
            }
            break;
        }
        case EnterNotify:
            ShowTip(event.xcrossing.x_root, event.xcrossing.y_root);
            break;
        case LeaveNotify:
            HideTip();
            break;
        default:
            break;
        }
        // Once an event was routed here by its window, it always counts as taken.
        return true;
    }

private:
    void CreateWindow()
    {
        Display* display = m_tray->XDisplay();
        XSetWindowAttributes attributes{};
        // The tray's own background shows around the icon and through its transparent pixels.
        attributes.background_pixmap = ParentRelative;
        attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                                EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask;
        m_width = FIRST_SIZE;
        m_height = FIRST_SIZE;
        // Created on the root at the first size; the tray reparents it when docking, and
        // ConfigureNotify then brings the size the tray chose.
        m_window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, FIRST_SIZE, FIRST_SIZE, 0,
                                 CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
        const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
        const long infoValue[2] = {0, XEMBED_MAPPED};
        XChangeProperty(display, m_window, info, info, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(infoValue), 2);
        XStoreName(display, m_window, m_tip.c_str());
        // Trays size an icon from its hints; without them some give it no width at all.
        if (XSizeHints* hints = XAllocSizeHints())
        {
            hints->flags = PSize | PMinSize | PBaseSize;
            hints->width = hints->min_width = hints->base_width = FIRST_SIZE;
            hints->height = hints->min_height = hints->base_height = FIRST_SIZE;
            XSetWMNormalHints(display, m_window, hints);
            XFree(hints);
        }
        m_fitted = {};
    }

    void DestroyWindow()
    {
        if (m_window == 0)
        {
            return;
        }
        Display* display = m_tray->XDisplay();
        // Trapped because the tray may have destroyed the window along with itself.
        X11ErrorTrap trap(display);
        XDestroyWindow(display, m_window);
        XFlush(display);
        m_window = 0;
    }

    void Paint()
    {
        if (m_tray == nullptr || m_window == 0 || m_width <= 0 || m_height <= 0)
        {
            return;
        }
        Display* display = m_tray->XDisplay();
        // Refits only when the fitted picture's size differs from the window's, so repeated
        // Exposes reuse it.
        if (m_fitted.color.Width() != m_width || m_fitted.color.Height() != m_height)
        {
            m_fitted = FitIconPicture(m_picture, m_width, m_height);
        }
        // Only the icon's opaque pixels are put in: a one-bit clip mask of them.
        const int stride = (m_width + 7) / 8;
        // Rows are padded to whole bytes with the lowest bit first: at width 22 the stride is 3,
        // and pixel 9 of a row sets bit 1 of that row's second byte.
        std::vector<char> bits(static_cast<std::size_t>(stride) * m_height, 0);
        for (int y = 0; y < m_height; ++y)
        {
            for (int x = 0; x < m_width; ++x)
            {
                if (m_fitted.mask.At(x, y) == 0)
                {
                    bits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<char>(1 << (x % 8));
                }
            }
        }
        X11ErrorTrap trap(display); // the tray may have destroyed the window already
        // Clearing repaints the parent-relative background, so the tray shows wherever the clip
        // mask leaves pixels out.
        XClearWindow(display, m_window);
        XImage* image = ImageOf(display, m_tray->Colors(), m_fitted.color);
        if (image != nullptr)
        {
            Pixmap clip = XCreateBitmapFromData(display, m_window, bits.data(), static_cast<unsigned>(m_width),
                                                static_cast<unsigned>(m_height));
            GC gc = XCreateGC(display, m_window, 0, nullptr);
            XSetClipMask(display, gc, clip);
            XPutImage(display, m_window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(m_width),
                      static_cast<unsigned>(m_height));
            XFreeGC(display, gc);
            XFreePixmap(display, clip);
            XDestroyImage(image);
        }
        XFlush(display);
    }

    void ShowTip(int pointerX, int pointerY)
    {
        if (m_tray == nullptr || m_tip.empty())
        {
            return;
        }
        Display* display = m_tray->XDisplay();
        // Drawn again from the text on every entry, since SetTip may have changed it.
        const gdi::Surface picture = DrawTip(m_tip);
        const int screen = DefaultScreen(display);
        const int screenWidth = DisplayWidth(display, screen);
        const int screenHeight = DisplayHeight(display, screen);
        // Below the pointer, or above it when the tray is at the bottom; always on the screen.
        int x = std::clamp(pointerX, 0, std::max(0, screenWidth - picture.Width()));
        // Twenty pixels clear the pointer: on a 600-high screen with a 20-high tip and the pointer
        // at y 590, 610 + 20 exceeds 600, so the tip goes to 590 - 20 - 20 = 550.
        int y = pointerY + 20;
        if (y + picture.Height() > screenHeight)
        {
            y = std::max(0, pointerY - 20 - picture.Height());
        }
        if (m_tipWindow == 0)
        {
            XSetWindowAttributes attributes{};
            // Override-redirect keeps the window manager from framing or placing the tip;
            // save-under lets the server restore what the tip covers.
            attributes.override_redirect = True;
            attributes.save_under = True;
            m_tipWindow = XCreateWindow(display, DefaultRootWindow(display), x, y,
                                        static_cast<unsigned>(picture.Width()), static_cast<unsigned>(picture.Height()),
                                        0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWSaveUnder, &attributes);
        }
        else
        {
            XMoveResizeWindow(display, m_tipWindow, x, y, static_cast<unsigned>(picture.Width()),
                              static_cast<unsigned>(picture.Height()));
        }
        XMapRaised(display, m_tipWindow);
        if (XImage* image = ImageOf(display, m_tray->Colors(), picture))
        {
            GC gc = XCreateGC(display, m_tipWindow, 0, nullptr);
            XPutImage(display, m_tipWindow, gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.Width()),
                      static_cast<unsigned>(picture.Height()));
            XFreeGC(display, gc);
            XDestroyImage(image);
        }
        XFlush(display);
    }

    void HideTip()
    {
        if (m_tray == nullptr || m_tipWindow == 0)
        {
            return;
        }
        // Destroyed rather than unmapped; ShowTip makes a new window on the next entry.
        XDestroyWindow(m_tray->XDisplay(), m_tipWindow);
        XFlush(m_tray->XDisplay());
        m_tipWindow = 0;
    }

    X11Tray* m_tray;
    IconPicture m_picture;
    IconPicture m_fitted; // m_picture at the window's size
    std::string m_tip;
    TrayIconSink* m_sink;
    IconKeyboard m_keyboard;
    ::Window m_window = 0;
    ::Window m_tipWindow = 0;
    int m_width = 0;
    int m_height = 0;
};

X11Tray::X11Tray(Display* display, int screen, X11Colors& colors)
    : m_display(display), m_screen(screen), m_colors(colors), m_root(RootWindow(display, screen))
{
    char name[64];
    // The selection name carries the screen number, so screen 0 looks for the owner of
    // _NET_SYSTEM_TRAY_S0.
    std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
    m_selection = XInternAtom(m_display, name, False);
    m_opcode = XInternAtom(m_display, "_NET_SYSTEM_TRAY_OPCODE", False);
    m_managerAnnouncement = XInternAtom(m_display, "MANAGER", False);
}

X11Tray::~X11Tray()
{
    for (X11TrayIcon* icon : m_icons)
    {
        // Icons the shell still holds outlive the display: they do nothing from now on.
        icon->Orphan();
    }
}

std::unique_ptr<TrayIcon> X11Tray::CreateIcon(const IconPicture& picture, const std::string& tipCp1252,
                                              TrayIconSink* sink)
{
    // Root watching starts with the first icon, so a tray that starts later is still noticed.
    WatchForTrays();
    auto icon = std::make_unique<X11TrayIcon>(*this, picture, tipCp1252, sink);
    m_icons.push_back(icon.get());
    if (m_manager == 0)
    {
        // Looked up only while no manager is known; after that HandleEvent keeps m_manager
        // current.
        m_manager = FindManager();
    }
    if (m_manager != 0)
    {
        icon->Dock();
    }
    else
    {
        // Reported once per process, however many icons are made.
        static bool told = false;
        if (!told)
        {
            told = true;
            std::cerr << "display: no system tray on this display; the notification-area icon appears when one starts\n";
        }
    }
    return icon;
}

void X11Tray::Forget(X11TrayIcon* icon)
{
    // Removes every entry for this pointer; the icon calls it from its destructor only while the
    // tray still exists.
    std::erase(m_icons, icon);
}

void X11Tray::WatchForTrays()
{
    if (m_watching)
    {
        return;
    }
    m_watching = true;
    // A tray that starts later announces itself to the root window's structure listeners. Other
    // parts of the program may listen on the root too: their events are kept.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, m_root, &attributes) != 0)
    {
        XSelectInput(m_display, m_root, attributes.your_event_mask | StructureNotifyMask);
    }
}

::Window X11Tray::FindManager()
{
    // Held still while the owner is looked up and watched, so it cannot end unnoticed between.
    XGrabServer(m_display);
    ::Window manager = XGetSelectionOwner(m_display, m_selection);
    if (manager != None)
    {
        X11ErrorTrap trap(m_display);
        // Selecting structure events on the owner brings its DestroyNotify to HandleEvent; the
        // trap absorbs an error if the window cannot be selected.
        XSelectInput(m_display, manager, StructureNotifyMask);
    }
    XUngrabServer(m_display);
    XFlush(m_display);
    return manager;
}

void X11Tray::RequestDock(::Window window)
{
    if (m_manager == 0 || window == 0)
    {
        return;
    }
    X11ErrorTrap trap(m_display); // the tray may just have gone
    // Goes to the manager's own window, with the current time, the dock opcode and the icon's
    // window as data words 0 to 2.
    SendClientMessage(m_display, m_manager, NoEventMask, m_manager, m_opcode, CurrentTime, SYSTEM_TRAY_REQUEST_DOCK,
                      static_cast<long>(window));
    XFlush(m_display);
}

void X11Tray::ManagerChanged(::Window manager)
{
    m_manager = manager;
    for (X11TrayIcon* icon : m_icons)
    {
        // Every icon docks again into the new manager; with a zero manager only the value is
        // stored.
        if (m_manager != 0)
        {
            icon->Dock();
        }
    }
}

bool X11Tray::HandleEvent(const XEvent& event)
{
    // Before the first icon starts watching, no event belongs to the tray.
    if (m_icons.empty() && !m_watching)
    {
        return false;
    }
    // A MANAGER announcement on the root carries the selection atom in its second data word; only
    // one for this screen's tray selection counts.
    if (event.type == ClientMessage && event.xclient.window == m_root &&
        event.xclient.message_type == m_managerAnnouncement &&
        static_cast<Atom>(event.xclient.data.l[1]) == m_selection)
    {
        const ::Window manager = FindManager();
        // A repeated announcement from the current manager does not dock the icons again.
        if (manager != 0 && manager != m_manager)
        {
            ManagerChanged(manager);
        }
        return true;
    }
    if (event.type == DestroyNotify && m_manager != 0 && event.xdestroywindow.window == m_manager)
    {
        // Icons are told while m_manager still names the old tray, before it is cleared and a new
        // one looked up.
        for (X11TrayIcon* icon : m_icons)
        {
            icon->Undocked();
        }
        m_manager = 0;
        // A tray that replaces it at once announces itself; one may already be there.
        if (const ::Window manager = FindManager(); manager != 0)
        {
            ManagerChanged(manager);
        }
        return true;
    }
    // Keys are left to the presenter, which translates them and passes them on through
    // KeyboardSinkFor.
    if (event.type == KeyPress || event.type == KeyRelease)
    {
        return false;
    }
    for (X11TrayIcon* icon : m_icons)
    {
        // Icons without a window are skipped, so an event naming window 0 never reaches them.
        if (icon->XWindow() != 0 && event.xany.window == icon->XWindow())
        {
            return icon->HandleEvent(event);
        }
    }
    return false;
}

InputSink* X11Tray::KeyboardSinkFor(::Window window)
{
    for (X11TrayIcon* icon : m_icons)
    {
        if (icon->XWindow() != 0 && icon->XWindow() == window)
        {
            return icon->Keyboard();
        }
    }
    return nullptr;
}

} // namespace win::display
