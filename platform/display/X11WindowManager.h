#pragma once

// What an X11 window manager is told about the programs' windows and what it tells back: the
// window's class, name and icon, the request for no decoration of its own (every top-level
// window draws its caption itself), the fixed size, and the screen's size and work area.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/Presenter.h"

namespace win::display
{

struct X11Atoms
{
    explicit X11Atoms(Display* display);

    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmState;
    // The platform's own: emptied on a window as it is shown, for the server's time of the showing.
    Atom shown;
    Atom netWmName;
    Atom netWmIcon;
    Atom netWmPid;
    Atom netActiveWindow;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom netWmStateModal;
    Atom netWorkArea;
    Atom motifWmHints;
    Atom utf8String;
};

// Whether the window manager holds the window iconic (WM_STATE IconicState): minimised by the
// manager, a task bar or another client's request.
bool ManagerHoldsIconic(Display* display, ::Window window, const X11Atoms& atoms);

// WM_CLASS: the program's name as instance and class, so a desktop groups its windows.
void SetWindowClass(Display* display, ::Window window, const std::string& programName);
// _NET_WM_PID with WM_CLIENT_MACHINE, which gives the number its meaning: the process behind the
// window, for a task bar, and for a manager that offers to end a program that stopped answering.
void SetWindowProcess(Display* display, ::Window window, const X11Atoms& atoms);
// WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8) from a code page 1252 title.
void SetWindowName(Display* display, ::Window window, const X11Atoms& atoms, const std::string& titleCp1252);
// _MOTIF_WM_HINTS with no decorations: the window's own caption and frame are the only ones.
void AskForNoDecorations(Display* display, ::Window window, const X11Atoms& atoms);
// _NET_WM_ICON from 0xAARRGGBB rows; nothing when there are no pixels.
void SetWindowIcon(Display* display, ::Window window, const X11Atoms& atoms, int width, int height,
                   const std::vector<std::uint32_t>& pixels);
// WM_NORMAL_HINTS: the position the program chose (none when it did not: positioned false) and
// a size the manager must keep.
void SetFixedPlacementHints(Display* display, ::Window window, bool positioned, int x, int y, int width, int height);

// A 32-bit client message of that type about window, with up to four data words, sent to
// destination for the clients selecting eventMask there (NoEventMask: its owner alone).
void SendClientMessage(Display* display, ::Window destination, long eventMask, ::Window window, Atom messageType,
                       long l0, long l1 = 0, long l2 = 0, long l3 = 0);
// A request about a managed window, sent to the manager as the EWMH has clients send them: a
// client message of that type to the root window.
void AskWindowManager(Display* display, int screen, ::Window window, Atom messageType, long l0, long l1 = 0,
                      long l2 = 0, long l3 = 0);

// Whether a window manager runs on the screen (someone owns its WM_Sn selection).
bool WindowManagerRunning(Display* display, int screen);
// The root window's size and the manager's _NET_WORKAREA (the whole screen without one).
ScreenGeometry ReadScreenGeometry(Display* display, int screen, const X11Atoms& atoms);
// Where the window's top-left pixel is on the screen, through any frames a manager put around it.
bool RootPosition(Display* display, ::Window window, int* x, int* y);

} // namespace win::display
