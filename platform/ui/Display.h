#pragma once

// Where top-level windows are shown: a presenter chosen at start-up (the framework passes
// display::ChoosePresenter(), which reads PLATFORM_DISPLAY), and the PNG snapshots written at
// program end when PLATFORM_SNAPSHOT names a folder.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/UiTypes.h"

namespace win
{

namespace display
{
class Presenter;
struct IconPicture;
} // namespace display

// Installs the presenter every top-level window is shown through; null shows nothing.
void SetPresenter(std::unique_ptr<display::Presenter> presenter);
display::Presenter* GetPresenter();
// True when the installed presenter shows nothing to a person (the offscreen one). Without any
// presenter (tests in one process) windows are not taken for invisible: tests answer them.
bool DisplayIsOffscreen();
// Delivers the presenter's pending input to the windows (called by message loops).
// Only the thread that installed the presenter reads its input.
int PumpDisplayEvents();
// True once the display has input the owning thread has not pumped yet; the message wait wakes
// on it. Call with SignalMutex held.
bool DisplayInputPendingLocked();

// The screen windows are shown on: the presenter's size and work area (offscreen and without a
// presenter a fixed 1920 x 1080 screen, so every run lays out alike). Any thread may ask.
int DisplayScreenWidth();
int DisplayScreenHeight();
RECT DisplayWorkArea();

// Keys from the display that belong to no window of the layer (typed on a notification-area
// icon): they go where the thread's keyboard input goes, as keys typed on a window do.
void DeliverDisplayKey(unsigned int virtualKey, bool down);
void DeliverDisplayChar(unsigned char character);

// Hooks of the windowing layer.
// dirty: the part of the top-level window's surface that changed; null for all of it.
void PresentWindow(HWND hwnd, const RECT* dirty = nullptr);
// The same for a window known to be top-level.
void PresentTopLevelWindow(HWND top, const RECT* dirty = nullptr);
// The same for count changed parts at once (none: all of it).
void PresentTopLevelWindow(HWND top, const RECT* dirty, std::size_t count);
void NotifyWindowPlacement(HWND hwnd);
void NoteTopLevelWindowClosing(HWND hwnd);
// The program made this top-level window the foreground one: the display brings it in front of
// the desktop's other windows (a minimised or hidden one stays as it is).
void BringTopLevelWindowForward(HWND top);
// The active window went and this top-level window of the same thread took its place: it takes
// the display's keyboard back where the display hands it out to nobody.
void HandKeyboardTo(HWND top);
// The thread's mouse capture changed (or a window that may hold it was shown).
void NoteCaptureChanged();
// The thread set this cursor: the window its mouse input was last for shows it from now on.
void ShowCursorOnDisplay(HCURSOR cursor);
// An icon's or cursor's picture for the display; empty for none. hotSpot, when given, gets the
// cursor's hot spot.
display::IconPicture IconPictureOf(HICON icon, POINT* hotSpot = nullptr);

// Writes a PNG of every top-level window shown during the run (the last picture of those
// closed while PLATFORM_SNAPSHOT was set, the current one of the others) into folder; returns
// the number written.
int WriteWindowSnapshots(const std::string& folder);
// WriteWindowSnapshots into PLATFORM_SNAPSHOT, when it is set; also run once at process exit.
int WriteSnapshotsIfRequested();

} // namespace win
