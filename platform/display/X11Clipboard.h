#pragma once

// The CLIPBOARD selection for the X11 presenter: this program owns it with the text it was
// given and serves it as UTF8_STRING and STRING (and its TARGETS) until another program takes
// it; text another program owns is fetched on request. Used from the presenter's thread only.

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <string>

namespace win::display
{

class X11Clipboard
{
public:
    // pump handles the display's pending events (this one's included) without blocking; the
    // fetch keeps it running while it waits for the owner's answer.
    X11Clipboard(Display* display, std::function<void()> pump);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Takes the events of the clipboard's window and selection; false for every other event.
    bool HandleEvent(const XEvent& event);

    bool Own(const std::string& textCp1252);
    void Release();
    // Asks the server: the SelectionClear of a take-over may still be on its way.
    bool Owns() const;
    std::optional<std::string> ReadOther();

private:
    void Serve(const XSelectionRequestEvent& request);
    // What the property held when taken.
    struct Piece
    {
        Atom type = None;
        int format = 0;
        std::string bytes;
        unsigned long after = 0; // bytes left unread
    };

    // Asks the owner for the selection as target; its bytes, or nullopt.
    std::optional<std::string> Fetch(Atom target);
    std::optional<std::string> FetchPieces(Atom target);
    // Handles the display's events until flag is set; false when the owner took too long.
    bool WaitFor(const bool& flag);
    // Reads the property and deletes it; keep false reads only its type and size.
    std::optional<Piece> TakeProperty(bool keep);

    Display* m_display;
    std::function<void()> m_pump;
    ::Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_targets = 0;
    Atom m_utf8 = 0;
    Atom m_textTarget = 0; // TEXT: the owner's choice of encoding
    Atom m_property = 0;
    Atom m_incr = 0;
    bool m_owned = false;
    std::string m_text; // what this program offers, in code page 1252
    // The fetch under way: the answer once it came.
    bool m_waiting = false;
    bool m_answered = false;
    Atom m_answerProperty = 0;
    bool m_pieceReady = false; // a piece of a piecewise answer was written
};

} // namespace win::display
