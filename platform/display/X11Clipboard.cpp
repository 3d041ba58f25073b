#include "platform/display/X11Clipboard.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <utility>
#include <vector>

#include "platform/display/X11ErrorTrap.h"
#include "platform/ui/gdi/CodePage.h"

namespace win::display
{

namespace
{

// How long the owner has to answer. Owners answer at once; one that does not is stuck, and the
// program asking must not hang on it.
constexpr std::chrono::milliseconds ANSWER_LIMIT{2000};
// More than any text a person copies; larger offers are refused rather than read whole.
constexpr unsigned long MAX_TEXT_BYTES = 16ul << 20;

std::string Latin1ToCp1252(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        out.push_back(static_cast<char>(gdi::CodePointToCp1252(static_cast<unsigned char>(c))));
    }
    return out;
}

} // namespace

X11Clipboard::X11Clipboard(Display* display, std::function<void()> pump)
    : m_display(display), m_pump(std::move(pump))
{
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // Never mapped: it only owns the selection and receives the owners' answers.
    m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, InputOnly,
                             CopyFromParent, CWEventMask, &attributes);
    m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    m_targets = XInternAtom(m_display, "TARGETS", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    m_textTarget = XInternAtom(m_display, "TEXT", False);
    m_property = XInternAtom(m_display, "PLATFORM_CLIPBOARD", False);
    m_incr = XInternAtom(m_display, "INCR", False);
}

X11Clipboard::~X11Clipboard()
{
    XDestroyWindow(m_display, m_window);
}

bool X11Clipboard::HandleEvent(const XEvent& event)
{
    switch (event.type)
    {
    case SelectionRequest:
        if (event.xselectionrequest.owner != m_window)
        {
            return false;
        }
        Serve(event.xselectionrequest);
        return true;
    case SelectionClear:
        if (event.xselectionclear.window != m_window)
        {
            return false;
        }
        // Emptying the clipboard gives it up to no one, so a copy right after another one leaves
        // the notice of that behind the new offer: only an owner that is not this window ends it.
        if (event.xselectionclear.selection == m_clipboard && XGetSelectionOwner(m_display, m_clipboard) != m_window)
        {
            m_owned = false;
            m_text.clear();
        }
        return true;
    case SelectionNotify:
        if (event.xselection.requestor != m_window)
        {
            return false;
        }
        if (m_waiting)
        {
            m_answered = true;
            m_answerProperty = event.xselection.property;
        }
        return true;
    case PropertyNotify:
        if (event.xproperty.window != m_window)
        {
            return false;
        }
        if (m_waiting && event.xproperty.atom == m_property && event.xproperty.state == PropertyNewValue)
        {
            m_pieceReady = true;
        }
        return true;
    default:
        return event.xany.window == m_window;
    }
}

bool X11Clipboard::Own(const std::string& textCp1252)
{
    m_text = textCp1252;
    XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
    m_owned = XGetSelectionOwner(m_display, m_clipboard) == m_window;
    if (!m_owned)
    {
        m_text.clear();
    }
    return m_owned;
}

bool X11Clipboard::Owns() const
{
    return m_owned && XGetSelectionOwner(m_display, m_clipboard) == m_window;
}

void X11Clipboard::Release()
{
    if (m_owned && XGetSelectionOwner(m_display, m_clipboard) == m_window)
    {
        XSetSelectionOwner(m_display, m_clipboard, None, CurrentTime);
        XFlush(m_display);
    }
    m_owned = false;
    m_text.clear();
}

void X11Clipboard::Serve(const XSelectionRequestEvent& request)
{
    // Clients of the old conventions name no property: the target's name is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    std::string bytes;
    bool served = false;
    // The requestor may be gone by now; its errors must not end this program.
    X11ErrorTrap trap(m_display);
    if (m_owned && request.selection == m_clipboard)
    {
        long maxBytes = XExtendedMaxRequestSize(m_display);
        if (maxBytes == 0)
        {
            maxBytes = XMaxRequestSize(m_display);
        }
        // Room for the request's own header; larger text would need the incremental protocol.
        maxBytes = maxBytes * 4 - 64;
        if (request.target == m_targets)
        {
            const Atom targets[] = {m_targets, m_utf8, XA_STRING, m_textTarget};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets), 4);
            served = true;
        }
        else if (request.target == m_utf8 || request.target == XA_STRING || request.target == m_textTarget)
        {
            // TEXT leaves the encoding to the owner: Latin-1 where it holds every character,
            // else UTF-8, so no euro sign or curly quote is lost to it.
            Atom type = request.target;
            if (type == m_textTarget)
            {
                type = gdi::Cp1252ToLatin1(m_text) == m_text ? XA_STRING : m_utf8;
            }
            bytes = type == m_utf8 ? gdi::Cp1252ToUtf8(m_text) : gdi::Cp1252ToLatin1(m_text);
            if (static_cast<long>(bytes.size()) <= maxBytes)
            {
                XChangeProperty(m_display, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
                served = true;
            }
        }
    }
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.display = m_display;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.property = served ? property : None;
    answer.xselection.time = request.time;
    XSendEvent(m_display, request.requestor, False, NoEventMask, &answer);
    XFlush(m_display);
}

bool X11Clipboard::WaitFor(const bool& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + ANSWER_LIMIT;
    for (;;)
    {
        // The display's other events go on being handled: windows repaint, input is queued.
        m_pump();
        if (flag)
        {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            return false;
        }
        pollfd entry{ConnectionNumber(m_display), POLLIN, 0};
        poll(&entry, 1, static_cast<int>(left.count()));
    }
}

std::optional<X11Clipboard::Piece> X11Clipboard::TakeProperty(bool keep)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Deleting a property read whole is what tells an owner sending piecewise to send the next.
    if (XGetWindowProperty(m_display, m_window, m_property, 0, keep ? static_cast<long>(MAX_TEXT_BYTES / 4) : 0, True,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success)
    {
        return std::nullopt;
    }
    Piece piece{type, format, {}, after};
    if (data != nullptr)
    {
        piece.bytes.assign(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
        XFree(data);
    }
    if (after != 0)
    {
        // More than was read: the server keeps a property not read to its end.
        XDeleteProperty(m_display, m_window, m_property);
    }
    return piece;
}

std::optional<std::string> X11Clipboard::Fetch(Atom target)
{
    XDeleteProperty(m_display, m_window, m_property);
    XConvertSelection(m_display, m_clipboard, target, m_property, m_window, CurrentTime);
    XFlush(m_display);
    m_waiting = true;
    m_answered = false;
    m_answerProperty = None;
    m_pieceReady = false;
    const bool answered = WaitFor(m_answered);
    std::optional<std::string> text;
    if (answered && m_answerProperty != None)
    {
        std::optional<Piece> first = TakeProperty(true);
        if (first && first->type == m_incr)
        {
            text = FetchPieces(target);
        }
        else if (first && first->type == target && first->format == 8 && first->after == 0)
        {
            text = std::move(first->bytes);
        }
    }
    m_waiting = false;
    return text;
}

std::optional<std::string> X11Clipboard::FetchPieces(Atom target)
{
    // The owner's text is larger than one request: it comes in pieces, each written to the
    // property once the one before was taken, and ends with an empty piece. Text past the limit
    // is taken but dropped, so the owner still comes to its end instead of waiting for us.
    std::string text;
    bool whole = true;
    for (;;)
    {
        m_pieceReady = false;
        if (!WaitFor(m_pieceReady))
        {
            return std::nullopt; // the owner stopped sending
        }
        std::optional<Piece> piece = TakeProperty(whole);
        if (!piece)
        {
            return std::nullopt;
        }
        if (piece->type == None)
        {
            continue; // the notice of the property's deletion, or a piece taken already
        }
        if (piece->bytes.empty() && piece->after == 0)
        {
            break;
        }
        whole = whole && piece->type == target && piece->format == 8 && piece->after == 0 &&
                text.size() + piece->bytes.size() <= MAX_TEXT_BYTES;
        if (whole)
        {
            text += piece->bytes;
        }
    }
    if (!whole)
    {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> X11Clipboard::ReadOther()
{
    if (m_waiting)
    {
        return std::nullopt; // asked again from inside the wait
    }
    const ::Window owner = XGetSelectionOwner(m_display, m_clipboard);
    if (owner == None)
    {
        return std::nullopt;
    }
    if (owner == m_window)
    {
        return m_text;
    }
    if (std::optional<std::string> utf8 = Fetch(m_utf8))
    {
        return gdi::Utf8ToCp1252(*utf8);
    }
    if (std::optional<std::string> latin1 = Fetch(XA_STRING))
    {
        return Latin1ToCp1252(*latin1);
    }
    return std::nullopt;
}

} // namespace win::display
