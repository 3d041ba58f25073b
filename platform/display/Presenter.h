#pragma once

// Presenters put top-level windows' surfaces in front of a user: the offscreen one keeps them in
// memory (and writes PNG snapshots), the X11 one shows each in an X window and feeds input back.
// The windowing layer owns the surfaces, calls Present after painting, and drains input with
// PumpEvents from its message loop.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ui/gdi/Surface.h"

namespace win::display
{

// Mouse buttons reported by InputSink::OnMouse.
enum class MouseButton
{
    Left,
    Right,
    Middle,
};

// Input for one top-level window. Pointer positions are screen coordinates as the display has
// them, so they stay true while the window is being moved. Keys are Windows virtual-key codes
// (VK_ values); characters are code page 1252 bytes. Implemented by the windowing layer.
struct InputSink
{
    virtual ~InputSink() = default;
    virtual void OnMouse(int screenX, int screenY, MouseButton button, bool down) = 0;
    virtual void OnMouseMove(int screenX, int screenY) = 0;
    // The pointer came into the window without moving (the window appeared under it) or left
    // it for another window or the desktop.
    virtual void OnPointerEntered(int /*screenX*/, int /*screenY*/) {}
    virtual void OnPointerLeft() {}
    // delta in WHEEL_DELTA units: +120 per notch away from the user.
    virtual void OnMouseWheel(int screenX, int screenY, int delta) = 0;
    virtual void OnKey(unsigned int virtualKey, bool down) = 0;
    // The modifier keys held as of an input event about to be reported. A key let go while
    // another program had the keyboard (Alt+F4 hiding the window, say) reaches no window of the
    // program: this is how it learns of the release.
    virtual void OnModifiers(bool /*shift*/, bool /*control*/, bool /*alt*/) {}
    virtual void OnChar(unsigned char character) = 0;
    // The user asked to close the window (the window manager's close box).
    virtual void OnClose() = 0;
    // Another client destroyed the window on the display. It is made anew when it is next
    // shown.
    virtual void OnDestroyed() { OnClose(); }
    // The display lost the window's contents; the windowing layer presents it again.
    virtual void OnExposed() {}
    // The window's top-left pixel is now at this screen position (moved by the window manager,
    // another client or the display itself).
    virtual void OnMoved(int, int) {}
    // A minimised window was brought back by the desktop (a task bar, the window manager).
    virtual void OnRestored() {}
    // The desktop minimised the window itself (the window manager, a task bar).
    virtual void OnMinimized() {}
    // The desktop gave the window the keyboard, or moved it to a window of another program (or
    // to none). Not reported where the keyboard just follows the pointer.
    virtual void OnFocusChanged(bool /*focused*/) {}
    // Whether the window is the program's active one: where nobody hands the keyboard out, an
    // active window takes it as it appears.
    virtual bool IsActive() const { return false; }
};

class DisplayWindow;

// What a display window is, fixed at its creation.
struct DisplayWindowSpec
{
    std::string titleCp1252;
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    // A pop-up (menu, drop-down list, tooltip): placed exactly where asked, above the others,
    // never decorated, moved or focused by a window manager.
    bool popup = false;
    // Placed where the program did not choose (an overlapped window at CW_USEDEFAULT): a window
    // manager may put it where it sees fit, until the program moves it.
    bool placeLeftToDesktop = false;
    // The window of the display that owns this one (a dialog's owner), kept below it by a window
    // manager; null for none.
    const DisplayWindow* owner = nullptr;
    // Shown while that owner is disabled for it (a modal dialog, a message box): a window manager
    // hands the owner's activation straight to it and leaves the owner out when switching windows.
    bool modal = false;
    // The program's icon, 0xAARRGGBB rows (empty: none).
    int iconWidth = 0;
    int iconHeight = 0;
    std::vector<std::uint32_t> iconPixels;
};

// The screen a presenter shows on, in pixels: its whole size and the part a window manager leaves
// to windows (without panels and docks).
struct ScreenGeometry
{
    int width = 1920;
    int height = 1080;
    RECT workArea{0, 0, 1920, 1080};
};

// A picture of an icon: the colour image and its mask, of one size (a mask pixel that is not 0
// is transparent there, as in an icon's AND mask).
struct IconPicture
{
    gdi::Surface color;
    gdi::Surface mask;
};

// The pointer's picture over a window: one of the system's shapes, which a display shows as its
// own cursor of that kind, or an image of the program's.
struct PointerShape
{
    // The same cursor always comes with the same key; 0 is the system's arrow.
    std::uintptr_t key = 0;
    // The system cursor's IDC_ number (32512 the arrow); 0 for an image.
    unsigned int standardId = 0;
    IconPicture picture;
    int hotX = 0;
    int hotY = 0;
};

// Input on a notification-area icon. Implemented by the shell layer.
struct TrayIconSink
{
    virtual ~TrayIconSink() = default;
    // A button pressed or released over the icon, with the pointer's screen position.
    virtual void OnTrayButton(MouseButton button, bool down, int screenX, int screenY) = 0;
    // Keys typed while the icon has the keyboard (someone choosing from the icon's menu).
    virtual void OnTrayKey(unsigned int virtualKey, bool down) = 0;
    virtual void OnTrayChar(unsigned char character) = 0;
};

// One icon in the desktop's notification area, there until the object goes.
class TrayIcon
{
public:
    virtual ~TrayIcon() = default;
    virtual void SetPicture(const IconPicture& picture) = 0;
    virtual void SetTip(const std::string& tipCp1252) = 0;
};

// One top-level window on the display.
class DisplayWindow
{
public:
    virtual ~DisplayWindow() = default;
    virtual void SetTitle(const std::string& titleCp1252) = 0;
    // Screen position of the surface's top-left pixel and the surface's size.
    virtual void SetPlacement(int x, int y, int width, int height) = 0;
    virtual void Show(bool visible) = 0;
    // Minimised: handed to the desktop's task bar or window manager (hidden without one).
    virtual void Minimize() {}
    // Brought above the other windows of the display.
    virtual void Raise() {}
    // The program asked for this window as the foreground one: in front of every window of
    // the desktop, also other programs', and with the keyboard where a window manager hands
    // the keyboard out.
    virtual void BringForward() {}
    // The program's active window, which had the keyboard, went (hidden, minimised, destroyed),
    // and this one is the active one now: where nobody else hands the keyboard out it takes it,
    // unless another program's window has it by now.
    virtual void TakeKeyboardBack() {}
    // Kept above every window that is not on top as well, other programs' too, where a window
    // manager keeps such a layer (WS_EX_TOPMOST).
    virtual void SetTopmost(bool /*topmost*/) {}
    // A pop-up that holds the mouse capture takes the pointer of the whole display while it
    // does, so a click anywhere, also outside the program's windows, reaches it (and closes an
    // open menu); the keys typed meanwhile come to the program too.
    virtual void GrabPointer(bool /*grab*/) {}
    // What the pointer looks like while it is over the window.
    virtual void SetPointerShape(const PointerShape& /*shape*/) {}
    // Copies the surface (or only dirty, surface coordinates) to the display.
    virtual void Present(const gdi::Surface& surface, const RECT* dirty = nullptr) = 0;
    // The same for count parts of it, sent to the display together.
    virtual void PresentParts(const gdi::Surface& surface, const RECT* dirty, std::size_t count)
    {
        for (std::size_t k = 0; k < count; ++k)
        {
            Present(surface, &dirty[k]);
        }
    }
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    // "offscreen" or "x11".
    virtual const char* Name() const = 0;
    // sink may be null (no input) and must outlive the window.
    virtual std::unique_ptr<DisplayWindow> CreateDisplayWindow(const DisplayWindowSpec& spec, InputSink* sink) = 0;
    // Delivers pending input events to their windows' sinks without blocking, up to and including
    // the first mouse button press or release; returns the number of events delivered.
    virtual int PumpEvents() = 0;
    // True when input is left for the next PumpEvents.
    virtual bool EventsLeft() { return false; }
    // The screen's size and work area as last known (any thread may ask).
    virtual ScreenGeometry Screen() const { return {}; }
    // A file descriptor that becomes readable when input is pending, or -1.
    virtual int EventFd() const { return -1; }
    // True while the display has something to try again on the next PumpEvents that no input
    // will announce (a grab another client holds for now); any thread may ask.
    virtual bool WantsRetry() const { return false; }

    // The desktop's notification area: null when this display has none of its own, and the
    // shell keeps its icons in the process only.
    virtual std::unique_ptr<TrayIcon> CreateTrayIcon(const IconPicture&, const std::string& /*tipCp1252*/,
                                                     TrayIconSink*)
    {
        return nullptr;
    }

    // The desktop's clipboard, shared with other programs; text in code page 1252. Without one
    // (offscreen) the windowing layer keeps the process's own clipboard.
    virtual bool HasSharedClipboard() const { return false; }
    // Makes this program the clipboard's owner, offering text; false when that failed.
    virtual bool OwnClipboardText(const std::string& /*textCp1252*/) { return false; }
    // Gives the clipboard up if this program owns it.
    virtual void ReleaseClipboard() {}
    // False once another program has taken the clipboard over.
    virtual bool OwnsClipboard() const { return false; }
    // The text another program offers on the clipboard; nullopt when none offers text or it did
    // not arrive in time.
    virtual std::optional<std::string> ReadOtherClipboardText() { return std::nullopt; }
};

// PLATFORM_DISPLAY: "x11" or "offscreen"; unset: x11 when DISPLAY is set, else offscreen. An X11
// display that cannot be opened (or a build without X11) falls back to offscreen with one line
// on standard error. programName names the program's windows to the desktop (their X11 class).
std::unique_ptr<Presenter> ChoosePresenter(const std::string& programName = {});

std::unique_ptr<Presenter> CreateOffscreenPresenter();
// Null when X11 is not built in or the display cannot be opened.
std::unique_ptr<Presenter> CreateX11Presenter(const char* displayName = nullptr, const std::string& programName = {});

// PLATFORM_SNAPSHOT: the folder that receives a PNG of every top-level window at exit. Inline,
// as the windowing layer, which this library builds on, asks it too.
inline std::optional<std::string> SnapshotFolder()
{
    const char* folder = std::getenv("PLATFORM_SNAPSHOT");
    return folder != nullptr && *folder != '\0' ? std::optional<std::string>(folder) : std::nullopt;
}
// A file name in folder for a window's snapshot: the title reduced to letters, digits, '-' and
// '_', prefixed with a sequence number so several windows with one title never collide.
std::string SnapshotPath(const std::string& folder, int sequence, const std::string& titleCp1252);
// Writes the surface as an 8-bit RGB PNG; false on any failure, with its reason in error.
bool WritePng(const gdi::Surface& surface, const std::string& path, std::error_code& error);
bool WritePng(const gdi::Surface& surface, const std::string& path);

} // namespace win::display
