#pragma once

// The notification area for the X11 presenter: each icon is a small window docked into the
// desktop's system tray (the owner of the _NET_SYSTEM_TRAY_S<screen> selection, with XEmbed).
// An icon follows its tray: it docks when a tray announces itself later and again when a new
// tray replaces one that went away. Used from the presenter's thread only.

#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Presenter.h"
#include "platform/display/X11Pixels.h"

namespace win::display
{

class X11TrayIcon;

class X11Tray
{
public:
    // colors is the presenter's, and outlives the tray.
    X11Tray(Display* display, int screen, X11Colors& colors);
    ~X11Tray();
    X11Tray(const X11Tray&) = delete;
    X11Tray& operator=(const X11Tray&) = delete;

    std::unique_ptr<TrayIcon> CreateIcon(const IconPicture& picture, const std::string& tipCp1252,
                                         TrayIconSink* sink);
    // Takes the events of the tray, its announcements and the icons' windows, apart from key
    // events, which go through the presenter's key translation to KeyboardSinkFor.
    bool HandleEvent(const XEvent& event);
    // The keyboard of an icon's window; null for other windows.
    InputSink* KeyboardSinkFor(::Window window);

    Display* XDisplay() const { return m_display; }
    X11Colors& Colors() const { return m_colors; }
    void Forget(X11TrayIcon* icon);
    // Asks the tray to take the icon's window; nothing without a tray.
    void RequestDock(::Window window);

private:
    void WatchForTrays();
    // The tray now serving the screen, watched for its end; 0 when there is none.
    ::Window FindManager();
    void ManagerChanged(::Window manager);

    Display* m_display;
    int m_screen;
    X11Colors& m_colors;
    ::Window m_root;
    Atom m_selection = 0;
    Atom m_opcode = 0;
    Atom m_managerAnnouncement = 0;
    ::Window m_manager = 0;
    bool m_watching = false;
    std::vector<X11TrayIcon*> m_icons;
};

} // namespace win::display
