/*
 * Serializes the desktop protocol. Each frame is a fixed header (magic, version, operation,
 * payload length) followed by a payload that carries either a window list or a call on one window
 * with its reply. Fields are copied byte for byte in the host's byte order. Text travels as a
 * 16-bit length and its bytes, cut to a bound. Decoders return nullopt on short, oversized or
 * trailing input, and IsAcceptedFromOtherProcess then decides which decoded calls may be carried
 * out.
 */
#include "platform/ui/DesktopProtocol.h"

#include <cstring>

#include "platform/ui/Geometry.h"

namespace win::desktop
{

namespace
{

class Writer
{
public:
    // Appends the value's raw bytes in host order, so T must be trivially copyable.
    template <class T> void Put(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        m_out.append(bytes, sizeof(T));
    }
    void PutText(const std::string& text, std::size_t bound)
    {
        // Longer text is cut, e.g. a 300-byte title with a bound of 255 sends 255 bytes; the count
        // must fit the 16-bit prefix.
        std::size_t n = text.size() < bound ? text.size() : bound;
        Put<std::uint16_t>(static_cast<std::uint16_t>(n));
        m_out.append(text, 0, n);
    }
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

class Reader
{
public:
    explicit Reader(const std::string& in) : m_in(in) {}
    template <class T> bool Get(T* value)
    {
        // Written as remaining versus size, so m_pos plus sizeof(T) is never computed past the
        // end.
        if (m_in.size() - m_pos < sizeof(T))
        {
            return false;
        }
        std::memcpy(value, m_in.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool GetText(std::string* text, std::size_t bound)
    {
        std::uint16_t n = 0;
        // A length above the bound is refused even when the bytes are present, matching what
        // PutText can send.
        if (!Get(&n) || n > bound || m_in.size() - m_pos < n)
        {
            return false;
        }
        text->assign(m_in, m_pos, n);
        m_pos += n;
        return true;
    }
    bool AtEnd() const { return m_pos == m_in.size(); }

private:
    // Held by reference, so the Reader must not outlive the string it reads.
    const std::string& m_in;
    std::size_t m_pos = 0;
};

constexpr std::uint8_t FLAG_TOPMOST = 1;
constexpr std::uint8_t FLAG_VISIBLE = 2;
constexpr std::uint8_t FLAG_ICONIC = 4;
// A call payload holds window 4, op 2, message 4, wParam 8 and lParam 8 bytes, 26 in all.
constexpr std::size_t CALL_SIZE = 4 + 2 + 4 + 8 + 8;

bool KnownOp(std::uint16_t op)
{
    // A value outside the Op enumerators falls out of the switch and is refused.
    switch (static_cast<Op>(op))
    {
    case Op::List:
    case Op::Call:
    case Op::ListReply:
    case Op::CallReply:
        return true;
    }
    return false;
}

} // namespace

std::string EncodeFrame(Op op, const std::string& payload)
{
    Writer w;
    w.Put<std::uint32_t>(FRAME_MAGIC);
    w.Put<std::uint16_t>(PROTOCOL_VERSION);
    w.Put<std::uint16_t>(static_cast<std::uint16_t>(op));
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(payload.size()));
    return w.Take() + payload;
}

std::optional<std::size_t> FrameSize(const std::string& received)
{
    if (received.size() < HEADER_SIZE)
    {
        // Refuse a wrong start as soon as it shows, instead of waiting for a full header.
        std::uint32_t magic = FRAME_MAGIC;
        // With fewer than 4 bytes, only those present are compared, so one wrong first byte is
        // already refused.
        if (std::memcmp(received.data(), &magic, received.size() < 4 ? received.size() : 4) != 0)
        {
            return std::nullopt;
        }
        // 0 means the header is not complete yet: read more and ask again.
        return 0;
    }
    Reader r(received);
    std::uint32_t magic = 0;
    std::uint16_t version = 0;
    std::uint16_t op = 0;
    std::uint32_t length = 0;
    r.Get(&magic);
    r.Get(&version);
    r.Get(&op);
    r.Get(&length);
    // The length is capped at MAX_PAYLOAD before the sum, so a corrupt length never asks for a
    // huge frame.
    if (magic != FRAME_MAGIC || version != PROTOCOL_VERSION || !KnownOp(op) || length > MAX_PAYLOAD)
    {
        return std::nullopt;
    }
    return HEADER_SIZE + length;
}

std::optional<Frame> DecodeFrame(const std::string& bytes)
{
    auto size = FrameSize(bytes);
    // Only exactly one complete frame decodes: an incomplete header (size 0) or trailing bytes are
    // refused.
    if (!size || *size == 0 || bytes.size() != *size)
    {
        return std::nullopt;
    }
    std::uint16_t op = 0;
    // The op sits after the 4-byte magic and the 2-byte version, and FrameSize has already found
    // it known.
    std::memcpy(&op, bytes.data() + 6, sizeof op);
    Frame frame;
    frame.op = static_cast<Op>(op);
    frame.payload = bytes.substr(HEADER_SIZE);
    return frame;
}

std::string EncodeList(const std::vector<WireWindow>& windows)
{
    Writer w;
    // More than MAX_WINDOWS windows are cut to the first MAX_WINDOWS, which are the topmost when
    // the list is in Z order.
    std::size_t count = windows.size() < MAX_WINDOWS ? windows.size() : MAX_WINDOWS;
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const WireWindow& window = windows[i];
        w.Put<std::uint32_t>(window.value);
        w.Put<std::uint32_t>(window.threadId);
        w.Put<std::uint32_t>(window.lastActivePopup);
        w.Put<std::uint8_t>(static_cast<std::uint8_t>((window.topmost ? FLAG_TOPMOST : 0) |
                                                      (window.visible ? FLAG_VISIBLE : 0) |
                                                      (window.iconic ? FLAG_ICONIC : 0)));
        w.Put<std::uint64_t>(window.raisedAt);
        w.PutText(window.title, MAX_TITLE);
        w.PutText(window.className, MAX_CLASS);
    }
    return w.Take();
}

std::optional<std::vector<WireWindow>> DecodeList(const std::string& payload)
{
    Reader r(payload);
    std::uint32_t count = 0;
    // The count is bounded before the vector is sized from it.
    if (!r.Get(&count) || count > MAX_WINDOWS)
    {
        return std::nullopt;
    }
    std::vector<WireWindow> windows(count);
    for (WireWindow& window : windows)
    {
        std::uint8_t flags = 0;
        if (!r.Get(&window.value) || !r.Get(&window.threadId) || !r.Get(&window.lastActivePopup) ||
            !r.Get(&flags) || !r.Get(&window.raisedAt) || !r.GetText(&window.title, MAX_TITLE) ||
            !r.GetText(&window.className, MAX_CLASS) || window.value == 0)
        {
            return std::nullopt;
        }
        window.topmost = (flags & FLAG_TOPMOST) != 0;
        window.visible = (flags & FLAG_VISIBLE) != 0;
        window.iconic = (flags & FLAG_ICONIC) != 0;
    }
    // Trailing bytes after the last window also make the list invalid.
    if (!r.AtEnd())
    {
        return std::nullopt;
    }
    return windows;
}

std::string EncodeCall(const CallRequest& request)
{
    Writer w;
    w.Put<std::uint32_t>(request.window);
    w.Put<std::uint16_t>(static_cast<std::uint16_t>(request.op));
    w.Put<std::uint32_t>(request.message);
    w.Put<std::uint64_t>(request.wParam);
    w.Put<std::int64_t>(request.lParam);
    return w.Take();
}

std::optional<CallRequest> DecodeCall(const std::string& payload)
{
    // Because the exact size is checked first, the Get calls below cannot fail and their results
    // go unchecked.
    if (payload.size() != CALL_SIZE)
    {
        return std::nullopt;
    }
    Reader r(payload);
    CallRequest request;
    std::uint16_t op = 0;
    r.Get(&request.window);
    r.Get(&op);
    r.Get(&request.message);
    r.Get(&request.wParam);
    r.Get(&request.lParam);
    // Only Post (1) through Show (5) are accepted.
    if (op < static_cast<std::uint16_t>(RemoteOp::Post) || op > static_cast<std::uint16_t>(RemoteOp::Show))
    {
        return std::nullopt;
    }
    request.op = static_cast<RemoteOp>(op);
    return request;
}

std::string EncodeCallReply(const CallReply& reply)
{
    Writer w;
    w.Put<std::uint32_t>(reply.ok ? 1 : 0);
    w.Put<std::uint32_t>(reply.error);
    w.Put<std::int64_t>(reply.result);
    return w.Take();
}

std::optional<CallReply> DecodeCallReply(const std::string& payload)
{
    Reader r(payload);
    CallReply reply;
    std::uint32_t ok = 0;
    // ok must be exactly 0 or 1, and nothing may follow the result.
    if (!r.Get(&ok) || !r.Get(&reply.error) || !r.Get(&reply.result) || !r.AtEnd() || ok > 1)
    {
        return std::nullopt;
    }
    reply.ok = ok == 1;
    return reply;
}

bool IsAcceptedFromOtherProcess(const CallRequest& request)
{
    switch (request.op)
    {
    // Raise and Foreground are accepted whatever their arguments.
    case RemoteOp::Raise:
    case RemoteOp::Foreground:
        return true;
    case RemoteOp::Show:
        // Show accepts only commands that display or restore the window; any other show command
        // from another process is refused.
        return request.wParam == static_cast<std::uint64_t>(SW_SHOW) ||
               request.wParam == static_cast<std::uint64_t>(SW_SHOWNORMAL) ||
               request.wParam == static_cast<std::uint64_t>(SW_RESTORE);
    case RemoteOp::Post:
    case RemoteOp::Send:
        break;
    }
    // Posted and sent messages must carry lParam 0.
    if (request.lParam != 0)
    {
        return false;
    }
    switch (request.message)
    {
    case WM_CLOSE:
        return request.wParam == 0;
    case WM_COMMAND:
        // A menu command: notification code 0, no control.
        return request.wParam <= 0xFFFF;
    case WM_APP + 1:
        // WM_APP + 1 may only be posted, never sent, and only with wParam 0.
        return request.op == RemoteOp::Post && request.wParam == 0;
    default:
        return false;
    }
}

} // namespace win::desktop
