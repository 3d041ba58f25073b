// Shows top-level surfaces in X windows and turns X input into the windowing layer's input.
// Used from the user-interface thread only.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/display/Presenter.h"
#include "platform/display/X11Clipboard.h"
#include "platform/display/X11Cursors.h"
#include "platform/display/X11ErrorTrap.h"
#include "platform/display/X11Keys.h"
#include "platform/display/X11Pixels.h"
#include "platform/display/X11Tray.h"
#include "platform/display/X11WindowManager.h"
#include "platform/ui/gdi/CodePage.h"

namespace win::display
{

namespace
{

class X11Presenter;

class X11Window final : public DisplayWindow
{
public:
    X11Window(X11Presenter& presenter, ::Window window, InputSink* sink, bool popup)
        : m_presenter(presenter), m_window(window), m_sink(sink), m_popup(popup)
    {
    }
    ~X11Window() override;

    void SetTitle(const std::string& titleCp1252) override;
    void SetPlacement(int x, int y, int width, int height) override;
    void Show(bool visible) override;
    void Minimize() override;
    void Raise() override;
    void BringForward() override;
    void TakeKeyboardBack() override;
    void SetTopmost(bool topmost) override;
    void GrabPointer(bool grab) override;
    void SetPointerShape(const PointerShape& shape) override;
    void Present(const gdi::Surface& surface, const RECT* dirty) override;
    void PresentParts(const gdi::Surface& surface, const RECT* dirty, std::size_t count) override;

    InputSink* Sink() const { return m_sink; }
    bool Popup() const { return m_popup; }
    ::Window XId() const { return m_window; }
    void SetXId(::Window window) { m_window = window; }

    // Where this side last put the window or learnt it is; a report of the same place is no news.
    int m_x = 0;
    int m_y = 0;
    bool m_minimized = false;
    // Shown as far as this side knows: the manager has the window's state while it is.
    bool m_mapped = false;
    // The program has not chosen the window's place: the manager may place it, and a placement
    // at the same place (a resize, say) leaves it where the manager put it.
    bool m_placeLeftToManager = false;
    // Destroyed by another client: made anew when it is shown again.
    bool m_destroyedByOthers = false;
    // What the window was made with, title and size as they are now: enough to make it again.
    DisplayWindowSpec m_spec;
    ::Window m_owner = 0;

private:
    X11Presenter& m_presenter;
    ::Window m_window;
    InputSink* m_sink;
    bool m_popup;
};

class X11Presenter final : public Presenter
{
public:
    X11Presenter(Display* display, std::string programName)
        : m_display(display), m_programName(std::move(programName)), m_atoms(display)
    {
        m_screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, m_screen);
        m_visual = DefaultVisual(m_display, m_screen);
        m_depth = DefaultDepth(m_display, m_screen);
        m_gc = DefaultGC(m_display, m_screen);
        // A held key repeats as presses alone, as on the system: a release comes only when the
        // key is let go, so what acts on the release (Space on a button) acts once.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(m_display, True, &detectable);
        // Our pixels are 0x00RRGGBB words: the common 24-bit true-colour layout takes them as they are.
        m_directPixels = m_visual->c_class == TrueColor && (m_depth == 24 || m_depth == 32) &&
                         m_visual->red_mask == 0xFF0000 && m_visual->green_mask == 0xFF00 && m_visual->blue_mask == 0xFF;
        // The screen's size (a resize) and the manager's work area are followed as they change.
        XSelectInput(m_display, m_root, StructureNotifyMask | PropertyChangeMask);
        m_geometry = ReadScreenGeometry(m_display, m_screen, m_atoms);
        m_colors = std::make_unique<X11Colors>(m_display, m_screen);
        m_tray = std::make_unique<X11Tray>(m_display, m_screen, *m_colors);
        m_clipboard = std::make_unique<X11Clipboard>(m_display, [this] { PumpEvents(); });
        m_cursors = std::make_unique<X11Cursors>(m_display);
    }

    ~X11Presenter() override
    {
        m_cursors.reset();
        m_clipboard.reset();
        m_tray.reset();
        XCloseDisplay(m_display);
    }

    const char* Name() const override { return "x11"; }

    std::unique_ptr<DisplayWindow> CreateDisplayWindow(const DisplayWindowSpec& spec, InputSink* sink) override
    {
        const auto* owner = dynamic_cast<const X11Window*>(spec.owner);
        const ::Window ownerId = owner != nullptr ? owner->XId() : 0;
        const ::Window window = MakeXWindow(spec, ownerId);
        auto result = std::make_unique<X11Window>(*this, window, sink, spec.popup);
        result->m_spec = spec;
        result->m_spec.owner = nullptr;
        result->m_owner = ownerId;
        Adopt(*result, window);
        result->m_x = spec.x;
        result->m_y = spec.y;
        result->m_placeLeftToManager = spec.placeLeftToDesktop && !spec.popup;
        result->SetPlacement(spec.x, spec.y, spec.width, spec.height);
        return result;
    }

    // An X window of the described size, place, kind and owner; its title and placement hints come after.
    ::Window MakeXWindow(const DisplayWindowSpec& spec, ::Window owner)
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(m_display, m_screen);
        attributes.border_pixel = BlackPixel(m_display, m_screen);
        // Pop-ups sit at screen coordinates above everything, out of any manager's hands.
        attributes.override_redirect = spec.popup ? True : False;
        attributes.save_under = spec.popup ? True : False;
        // The arrow until the program picks a cursor, rather than whatever the root window shows.
        attributes.cursor = m_cursors->Arrow();
        // Top-level windows hear of their properties too: the manager's WM_STATE says when it
        // minimised one.
        attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                                (spec.popup ? 0 : FocusChangeMask | PropertyChangeMask);
        const ::Window window = XCreateWindow(
            m_display, m_root, spec.x, spec.y, static_cast<unsigned>(std::max(spec.width, 1)),
            static_cast<unsigned>(std::max(spec.height, 1)), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWSaveUnder | CWEventMask | CWCursor,
            &attributes);
        SetWindowClass(m_display, window, m_programName);
        if (!spec.popup)
        {
            Atom deleteWindow = m_atoms.wmDeleteWindow;
            XSetWMProtocols(m_display, window, &deleteWindow, 1);
            AskForNoDecorations(m_display, window, m_atoms);
            SetWindowProcess(m_display, window, m_atoms);
            SetWindowIcon(m_display, window, m_atoms, spec.iconWidth, spec.iconHeight, spec.iconPixels);
            // An owned window (a dialog) stays above its owner, also when the owner is clicked.
            if (owner != 0)
            {
                XSetTransientForHint(m_display, window, owner);
                SetInitialStates(window, spec.modal, false);
            }
        }
        return window;
    }

    // Whether another client destroyed the window, its news maybe still to come. The keyboard
    // such a window loses went to nobody: the window closes as asked, and it is the program that
    // hands the keyboard on, as when it closes the window itself.
    bool DestroyedByOthers(const X11Window& self)
    {
        if (self.m_destroyedByOthers)
        {
            return true;
        }
        XWindowAttributes attributes;
        return self.m_mapped && XGetWindowAttributes(m_display, self.XId(), &attributes) == 0;
    }

    // A newly made X window becomes the display window's: its events come here, the errors of
    // requests on it once another client has destroyed it are ignored, and it has the title.
    void Adopt(X11Window& self, ::Window window)
    {
        self.SetXId(window);
        m_windows[window] = &self;
        WatchOwnWindow(m_display, window);
        SetTitle(self, window, self.m_spec.titleCp1252);
    }

    // A window another client destroyed is made again, where it was, to be shown.
    void MakeAgain(X11Window& self)
    {
        m_windows.erase(self.XId());
        Adopt(self, MakeXWindow(self.m_spec, self.m_owner));
        self.m_destroyedByOthers = false;
        const ::Window window = self.XId();
        self.m_placeLeftToManager = false;
        SetPlacement(self, window, self.m_x, self.m_y, self.m_spec.width, self.m_spec.height);
    }

    ScreenGeometry Screen() const override
    {
        std::lock_guard lock(m_geometryMutex);
        return m_geometry;
    }

    int PumpEvents() override
    {
        if (m_grabPending)
        {
            TryGrab();
        }
        int delivered = 0;
        // After a button press or release the rest waits for the next pump: the program handles
        // the press first, and what follows goes where that left the mouse (a control that took
        // the capture on the press gets the moves that come after it), as input is routed when
        // it is taken from the queue.
        bool buttonHandedOn = false;
        while (!buttonHandedOn && XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            NoteUserTime(event);
            if (m_tray->HandleEvent(event) || m_clipboard->HandleEvent(event))
            {
                ++delivered;
                continue;
            }
            auto it = m_windows.find(event.xany.window);
            InputSink* target =
                it != m_windows.end() ? it->second->Sink() : m_tray->KeyboardSinkFor(event.xany.window);
            if (target == nullptr)
            {
                NoteScreenChange(event);
                continue;
            }
            InputSink& sink = *target;
            ++delivered;
            NoteModifiers(event, sink);
            switch (event.type)
            {
            case Expose:
                if (event.xexpose.count == 0)
                {
                    sink.OnExposed();
                }
                break;
            case ButtonPress:
            case ButtonRelease:
            {
                const bool down = event.type == ButtonPress;
                const XButtonEvent& b = event.xbutton;
                if (down && it != m_windows.end() && !it->second->Popup() && !WindowManagerRunning(m_display, m_screen))
                {
                    // A press on a window brings it in front of the others, other programs' too,
                    // and gives it the keyboard, which a window manager would do and nothing else
                    // does without one.
                    XRaiseWindow(m_display, b.window);
                    TakeKeyboard(b.window, b.time);
                }
                if (b.button == Button4 || b.button == Button5)
                {
                    if (down)
                    {
                        sink.OnMouseWheel(b.x_root, b.y_root, b.button == Button4 ? 120 : -120);
                    }
                }
                else if (b.button >= Button1 && b.button <= Button3)
                {
                    static constexpr MouseButton BUTTONS[] = {MouseButton::Left, MouseButton::Middle,
                                                              MouseButton::Right};
                    sink.OnMouse(b.x_root, b.y_root, BUTTONS[b.button - Button1], down);
                    buttonHandedOn = true;
                }
                break;
            }
            case MotionNotify:
                sink.OnMouseMove(event.xmotion.x_root, event.xmotion.y_root);
                break;
            case EnterNotify:
            case LeaveNotify:
                // A grab's comings and goings are not the pointer's.
                if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior)
                {
                    if (event.type == EnterNotify)
                    {
                        sink.OnPointerEntered(event.xcrossing.x_root, event.xcrossing.y_root);
                    }
                    else
                    {
                        sink.OnPointerLeft();
                    }
                }
                break;
            case KeyPress:
            case KeyRelease:
            {
                const bool down = event.type == KeyPress;
                char buffer[16] = {};
                KeySym sym = 0;
                const int length = XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
                if (const unsigned int vk = VirtualKeyOf(VirtualKeySym(XLookupKeysym(&event.xkey, 0), sym)); vk != 0)
                {
                    sink.OnKey(vk, down);
                }
                if (down)
                {
                    for (const char c : m_deadKeys.Type(sym, Cp1252CharOf(sym, buffer, length)))
                    {
                        sink.OnChar(static_cast<unsigned char>(c));
                    }
                }
                break;
            }
            case ClientMessage:
                if (event.xclient.message_type == m_atoms.wmProtocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == m_atoms.wmDeleteWindow)
                {
                    sink.OnClose();
                }
                break;
            case ConfigureNotify:
            {
                // Managers move windows inside frames of their own and report in several ways:
                // the root position asked of the server is the one that holds.
                X11Window& window = *it->second;
                int x = 0;
                int y = 0;
                if (RootPosition(m_display, event.xconfigure.window, &x, &y) && (x != window.m_x || y != window.m_y))
                {
                    window.m_x = x;
                    window.m_y = y;
                    sink.OnMoved(x, y);
                }
                break;
            }
            case FocusIn:
            case FocusOut:
                // The keyboard moved between top-level windows: not the focus that follows the
                // pointer on a desktop without a manager, nor a grab's passing hold of the keys.
                if ((event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) &&
                    (event.xfocus.detail == NotifyAncestor || event.xfocus.detail == NotifyVirtual ||
                     event.xfocus.detail == NotifyNonlinear || event.xfocus.detail == NotifyNonlinearVirtual) &&
                    !(event.type == FocusOut && DestroyedByOthers(*it->second)))
                {
                    sink.OnFocusChanged(event.type == FocusIn);
                }
                break;
            case DestroyNotify:
                // Another client destroyed the window (the program's own destruction forgets it
                // first): the program is asked to close it, as by the window manager's close box.
                if (it != m_windows.end() && event.xdestroywindow.window == event.xdestroywindow.event)
                {
                    it->second->m_destroyedByOthers = true;
                    it->second->m_mapped = false;
                    sink.OnDestroyed();
                }
                break;
            case UnmapNotify:
                // A manager may take the window off the screen after it says it is iconic.
                if (it == m_windows.end() || !NoteMinimized(*it->second, sink))
                {
                    --delivered;
                }
                break;
            case MapNotify:
                if (it == m_windows.end())
                {
                    break;
                }
                if (it->second->m_minimized)
                {
                    it->second->m_minimized = false;
                    sink.OnRestored();
                }
                break;
            case PropertyNotify:
            {
                X11Window* window = it != m_windows.end() ? it->second : nullptr;
                if (window != nullptr && event.xproperty.atom == m_atoms.wmState)
                {
                    if (!NoteMinimized(*window, sink))
                    {
                        --delivered;
                    }
                }
                else if (window != nullptr && event.xproperty.atom == m_atoms.shown && window->m_mapped &&
                         sink.IsActive())
                {
                    // The program's active window has appeared (a program started, a dialog
                    // opened) on a desktop without a manager: it is the foreground window and
                    // takes the keyboard, as of its showing; the server refuses the request when
                    // the keyboard has been given elsewhere since.
                    TakeKeyboard(event.xproperty.window, event.xproperty.time);
                }
                else
                {
                    --delivered;
                }
                break;
            }
            default:
                --delivered;
                break;
            }
        }
        m_stoppedAtButton = buttonHandedOn;
        return delivered;
    }

    bool EventsLeft() override { return m_stoppedAtButton && XPending(m_display) > 0; }

    int EventFd() const override { return ConnectionNumber(m_display); }

    std::unique_ptr<TrayIcon> CreateTrayIcon(const IconPicture& picture, const std::string& tipCp1252,
                                             TrayIconSink* sink) override
    {
        return OnOwnThread() ? m_tray->CreateIcon(picture, tipCp1252, sink) : nullptr;
    }

    bool HasSharedClipboard() const override { return OnOwnThread(); }
    bool OwnClipboardText(const std::string& textCp1252) override { return m_clipboard->Own(textCp1252); }
    void ReleaseClipboard() override { m_clipboard->Release(); }
    bool OwnsClipboard() const override { return m_clipboard->Owns(); }
    std::optional<std::string> ReadOtherClipboardText() override { return m_clipboard->ReadOther(); }

    void Forget(const X11Window& self, ::Window window)
    {
        m_windows.erase(window);
        if (window == m_grabWindow)
        {
            // The server ends a grab with its window.
            m_grabWindow = 0;
            m_grabPending = false;
        }
        // A window another client destroyed stays watched: requests made on it before the news
        // came may still fail.
        if (!self.m_destroyedByOthers)
        {
            XDestroyWindow(m_display, window);
            XFlush(m_display);
            ForgetOwnWindow(m_display, window);
        }
    }

    void SetTitle(X11Window& self, ::Window window, const std::string& titleCp1252)
    {
        self.m_spec.titleCp1252 = titleCp1252;
        SetWindowName(m_display, window, m_atoms, titleCp1252);
        XFlush(m_display);
    }

    void SetPlacement(X11Window& self, ::Window window, int x, int y, int width, int height)
    {
        width = std::max(width, 1);
        height = std::max(height, 1);
        self.m_spec.width = width;
        self.m_spec.height = height;
        if (self.m_placeLeftToManager && (x != self.m_x || y != self.m_y))
        {
            self.m_placeLeftToManager = false; // the program moved it: that place is its choice
        }
        if (!self.Popup())
        {
            SetFixedPlacementHints(m_display, window, !self.m_placeLeftToManager, x, y, width, height);
        }
        if (self.m_placeLeftToManager)
        {
            XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        }
        else
        {
            self.m_x = x;
            self.m_y = y;
            XMoveResizeWindow(m_display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        }
        XFlush(m_display);
    }

    void Show(X11Window& self, ::Window window, bool visible)
    {
        self.m_minimized = false;
        const bool wasMapped = self.m_mapped;
        self.m_mapped = visible;
        if (visible && self.m_destroyedByOthers)
        {
            MakeAgain(self);
            window = self.XId();
        }
        if (visible)
        {
            XMapRaised(m_display, window);
            if (!self.Popup() && !WindowManagerRunning(m_display, m_screen))
            {
                // Its change notice carries the server's time of the showing.
                XChangeProperty(m_display, window, m_atoms.shown, XA_INTEGER, 32, PropModeReplace, nullptr, 0);
            }
        }
        else
        {
            if (wasMapped && self.m_placeLeftToManager && !self.Popup())
            {
                // The manager has placed it by now, and the user may have moved it since: shown
                // again, it comes back to that place instead of being placed anew.
                self.m_placeLeftToManager = false;
                SetFixedPlacementHints(m_display, window, true, self.m_x, self.m_y, self.m_spec.width,
                                       self.m_spec.height);
            }
            XUnmapWindow(m_display, window);
        }
        XFlush(m_display);
    }

    void Raise(::Window window)
    {
        XRaiseWindow(m_display, window);
        XFlush(m_display);
    }

    // A window manager decides which window is in front and has the keyboard, and would put a
    // plain raise of a window it does not mean to activate back under the active one: it is
    // asked the EWMH way, as an application asking with the time of the user's last press or
    // key in this program, the one that led to the request. Without a manager the window is
    // raised and takes the keyboard itself.
    void BringForward(::Window window)
    {
        if (WindowManagerRunning(m_display, m_screen))
        {
            // Source 1: the request comes from an application.
            AskWindowManager(m_display, m_screen, window, m_atoms.netActiveWindow, 1, static_cast<long>(m_lastUserTime));
        }
        else
        {
            XRaiseWindow(m_display, window);
            TakeKeyboard(window, CurrentTime);
        }
        XFlush(m_display);
    }

    // Without a manager the keyboard stays with the program when its window that had it goes and
    // another of its windows is the active one, as it stays with the program on the system: a
    // dialog closed gives it back to its owner wherever the pointer is.
    void TakeKeyboardBack(::Window window)
    {
        if (!OnOwnThread() || WindowManagerRunning(m_display, m_screen))
        {
            return;
        }
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        if (focus == PointerRoot || focus == None || m_windows.count(focus) != 0)
        {
            TakeKeyboard(window, CurrentTime);
            XFlush(m_display);
        }
    }

    // Without a manager the program hands the keyboard to its window as the system gives it to
    // the foreground one; another program's window that had it loses it and shows so. When the
    // window goes, the keyboard follows the pointer again. A window whose map is still on its way
    // cannot take it yet, which is no error.
    void TakeKeyboard(::Window window, Time time)
    {
        X11ErrorTrap trap(m_display);
        XSetInputFocus(m_display, window, RevertToPointerRoot, time);
    }

    void GrabPointer(::Window window, bool grab)
    {
        m_grabWindow = grab ? window : 0;
        m_pointerGrabbed = false;
        m_keyboardGrabbed = false;
        if (grab)
        {
            TryGrab();
        }
        else
        {
            m_grabPending = false;
            XUngrabKeyboard(m_display, CurrentTime);
            XUngrabPointer(m_display, CurrentTime);
        }
        XFlush(m_display);
    }

    // Takes what of the pop-up's grab it does not hold yet. Another client may hold the pointer
    // or the keyboard for now: the grab is tried again until it is taken, so a click outside
    // the program still ends the pop-up once that client lets go.
    void TryGrab()
    {
        if (!m_pointerGrabbed)
        {
            // owner_events: over the program's own windows the pointer reports as usual; anywhere
            // else it reports to the pop-up, in screen coordinates like all pointer input.
            m_pointerGrabbed = XGrabPointer(m_display, m_grabWindow, True,
                                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                                            GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        }
        if (!m_keyboardGrabbed)
        {
            // The keyboard too, as a menu has it on the system: one opened from a notification
            // icon of a program whose windows are all hidden would otherwise hear no key, since
            // a window manager gives the keyboard to no pop-up.
            m_keyboardGrabbed =
                XGrabKeyboard(m_display, m_grabWindow, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        }
        m_grabPending = !(m_pointerGrabbed && m_keyboardGrabbed);
    }

    bool WantsRetry() const override { return m_grabPending; }

    void SetPointerShape(::Window window, const PointerShape& shape)
    {
        if (!OnOwnThread())
        {
            return;
        }
        XDefineCursor(m_display, window, m_cursors->For(shape));
        XFlush(m_display);
    }

    void Minimize(X11Window& self, ::Window window)
    {
        if (self.m_minimized)
        {
            return;
        }
        self.m_minimized = true;
        // Without a manager nobody would act on the iconify request: the window just goes.
        if (WindowManagerRunning(m_display, m_screen))
        {
            XIconifyWindow(m_display, window, m_screen);
        }
        else
        {
            XUnmapWindow(m_display, window);
        }
        XFlush(m_display);
    }

    // Queues the surface (or only dirty) for the window; Flush sends it.
    void Put(::Window window, const gdi::Surface& surface, const RECT* dirty)
    {
        if (surface.Empty())
        {
            return;
        }
        RECT r{0, 0, surface.Width(), surface.Height()};
        if (dirty != nullptr)
        {
            r = {std::max<LONG>(dirty->left, 0), std::max<LONG>(dirty->top, 0),
                 std::min<LONG>(dirty->right, surface.Width()), std::min<LONG>(dirty->bottom, surface.Height())};
            if (r.left >= r.right || r.top >= r.bottom)
            {
                return;
            }
        }
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        XImage* image = nullptr;
        if (m_directPixels)
        {
            // XPutImage only reads the data; the image borrows the surface's rows.
            image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(surface.Data())),
                                 static_cast<unsigned>(surface.Width()), static_cast<unsigned>(surface.Height()), 32,
                                 surface.Stride());
            if (image == nullptr)
            {
                return;
            }
            image->byte_order = LSBFirst;
            XPutImage(m_display, window, m_gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr;
            XDestroyImage(image);
        }
        else
        {
            image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
            if (image == nullptr)
            {
                return;
            }
            std::vector<char> buffer(static_cast<std::size_t>(image->bytes_per_line) * height);
            image->data = buffer.data();
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    const gdi::Pixel p = surface.At(r.left + x, r.top + y);
                    XPutPixel(image, x, y, ToVisual(p));
                }
            }
            XPutImage(m_display, window, m_gc, image, 0, 0, r.left, r.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr;
            XDestroyImage(image);
        }
    }

    void Flush() { XFlush(m_display); }

    // The EWMH "above" state: set by the window itself before it is shown, asked of the
    // manager while it is. Without a manager the window is only raised, as nobody keeps layers.
    void SetTopmost(const X11Window& self, ::Window window, bool topmost)
    {
        if (!WindowManagerRunning(m_display, m_screen))
        {
            if (topmost)
            {
                XRaiseWindow(m_display, window);
            }
        }
        else if (!self.m_mapped)
        {
            SetInitialStates(window, self.m_spec.modal && self.m_owner != 0, topmost);
        }
        else
        {
            // Add (1) or remove (0) the one state, asked by an application (source 1).
            AskWindowManager(m_display, m_screen, window, m_atoms.netWmState, topmost ? 1 : 0,
                             static_cast<long>(m_atoms.netWmStateAbove), 0, 1);
        }
        XFlush(m_display);
    }

private:
    // The EWMH states a window has as it is first shown: "above" for a topmost one, "modal" for
    // one its owner is disabled for, which the manager keeps the owner's activation for.
    void SetInitialStates(::Window window, bool modal, bool topmost)
    {
        std::vector<Atom> states;
        if (topmost)
        {
            states.push_back(m_atoms.netWmStateAbove);
        }
        if (modal)
        {
            states.push_back(m_atoms.netWmStateModal);
        }
        if (states.empty())
        {
            XDeleteProperty(m_display, window, m_atoms.netWmState);
            return;
        }
        XChangeProperty(m_display, window, m_atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }

    // The manager has minimised a window the program shows: its WM_STATE says iconic and the
    // window is off the screen, as an iconic window is. The state alone, written by some other
    // client onto a window still shown, minimises nothing: the window goes on being drawn.
    bool NoteMinimized(X11Window& window, InputSink& sink)
    {
        if (!window.m_mapped || window.m_minimized || !ManagerHoldsIconic(m_display, window.XId(), m_atoms))
        {
            return false;
        }
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window.XId(), &attributes) != 0 && attributes.map_state == IsViewable)
        {
            return false;
        }
        window.m_minimized = true;
        sink.OnMinimized();
        return true;
    }

    void NoteUserTime(const XEvent& event)
    {
        if (event.type == ButtonPress || event.type == ButtonRelease)
        {
            m_lastUserTime = event.xbutton.time;
        }
        else if (event.type == KeyPress || event.type == KeyRelease)
        {
            m_lastUserTime = event.xkey.time;
        }
    }

    // Every pointer and key event says which modifiers were held as it happened.
    static void NoteModifiers(const XEvent& event, InputSink& sink)
    {
        unsigned int state = 0;
        switch (event.type)
        {
        case KeyPress:
        case KeyRelease:
            state = event.xkey.state;
            break;
        case ButtonPress:
        case ButtonRelease:
            state = event.xbutton.state;
            break;
        case MotionNotify:
            state = event.xmotion.state;
            break;
        default:
            return;
        }
        sink.OnModifiers((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
    }

    void NoteScreenChange(const XEvent& event)
    {
        if (event.xany.window != m_root ||
            !(event.type == ConfigureNotify || (event.type == PropertyNotify && event.xproperty.atom == m_atoms.netWorkArea)))
        {
            return;
        }
        const ScreenGeometry geometry = ReadScreenGeometry(m_display, m_screen, m_atoms);
        std::lock_guard lock(m_geometryMutex);
        m_geometry = geometry;
    }

    unsigned long ToVisual(gdi::Pixel p) { return m_colors->Pixel(p); }

    Display* m_display;
    std::string m_programName;
    X11Atoms m_atoms;
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    GC m_gc = nullptr;
    bool m_directPixels = false;
    mutable std::mutex m_geometryMutex;
    ScreenGeometry m_geometry;
    std::map<::Window, X11Window*> m_windows;
    // The server's time of the last press, release or key on any of the program's windows or
    // icons; CurrentTime before the first.
    Time m_lastUserTime = CurrentTime;
    // One keyboard for all the program's windows: an accent typed in one goes on the next letter.
    DeadKeys m_deadKeys;
    // The last pump ended at a button press or release, maybe with input left behind it.
    bool m_stoppedAtButton = false;
    // The pop-up that wants the pointer and the keyboard, what of them it holds, and whether it
    // still waits for some (read by the display's event watcher too).
    ::Window m_grabWindow = 0;
    bool m_pointerGrabbed = false;
    bool m_keyboardGrabbed = false;
    std::atomic<bool> m_grabPending = false;
    // The connection is not shared between threads: other threads get the offscreen answers.
    bool OnOwnThread() const { return std::this_thread::get_id() == m_thread; }
    std::thread::id m_thread = std::this_thread::get_id();
    std::unique_ptr<X11Colors> m_colors;
    std::unique_ptr<X11Tray> m_tray;
    std::unique_ptr<X11Clipboard> m_clipboard;
    std::unique_ptr<X11Cursors> m_cursors;
};

X11Window::~X11Window()
{
    m_presenter.Forget(*this, m_window);
}
void X11Window::SetTitle(const std::string& titleCp1252)
{
    m_presenter.SetTitle(*this, m_window, titleCp1252);
}
void X11Window::SetPlacement(int x, int y, int width, int height)
{
    m_presenter.SetPlacement(*this, m_window, x, y, width, height);
}
void X11Window::Show(bool visible) { m_presenter.Show(*this, m_window, visible); }
void X11Window::Minimize() { m_presenter.Minimize(*this, m_window); }
void X11Window::Raise() { m_presenter.Raise(m_window); }
void X11Window::BringForward() { m_presenter.BringForward(m_window); }
void X11Window::TakeKeyboardBack()
{
    m_presenter.TakeKeyboardBack(m_window);
}
void X11Window::SetTopmost(bool topmost) { m_presenter.SetTopmost(*this, m_window, topmost); }
void X11Window::GrabPointer(bool grab) { m_presenter.GrabPointer(m_window, grab); }
void X11Window::SetPointerShape(const PointerShape& shape)
{
    m_presenter.SetPointerShape(m_window, shape);
}
void X11Window::Present(const gdi::Surface& surface, const RECT* dirty)
{
    m_presenter.Put(m_window, surface, dirty);
    m_presenter.Flush();
}
void X11Window::PresentParts(const gdi::Surface& surface, const RECT* dirty, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
    {
        m_presenter.Put(m_window, surface, &dirty[k]);
    }
    m_presenter.Flush();
}

} // namespace

std::unique_ptr<Presenter> CreateX11Presenter(const char* displayName, const std::string& programName)
{
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<X11Presenter>(display, programName);
}

} // namespace win::display
