#pragma once

// The requests between the desktop services of two processes, on a Unix stream socket: one
// request and one answer per connection. Every frame is a fixed header and a payload of at most
// MAX_PAYLOAD bytes; every field is read with its bound, so a malformed frame is refused, never
// trusted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DesktopBackend.h"

namespace win::desktop
{

constexpr std::uint32_t FRAME_MAGIC = 0x4B53444F; // "ODSK"
constexpr std::uint16_t PROTOCOL_VERSION = 1;
constexpr std::uint32_t MAX_PAYLOAD = 64 * 1024;
constexpr std::size_t HEADER_SIZE = 12;
constexpr std::size_t MAX_TITLE = 1024;
constexpr std::size_t MAX_CLASS = 256;
constexpr std::size_t MAX_WINDOWS = 1024;

enum class Op : std::uint16_t
{
    List = 1,
    Call = 2,
    ListReply = 0x81,
    CallReply = 0x82,
};

struct Frame
{
    Op op = Op::List;
    std::string payload;
};

// A window as another process describes it: values are that process's own.
struct WireWindow
{
    DWORD value = 0;
    DWORD threadId = 0;
    DWORD lastActivePopup = 0;
    bool topmost = false;
    bool visible = false;
    bool iconic = false;
    std::uint64_t raisedAt = 0;
    std::string title;
    std::string className;
};

struct CallRequest
{
    DWORD window = 0;
    RemoteOp op = RemoteOp::Post;
    UINT message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

struct CallReply
{
    bool ok = false;
    DWORD error = 0;
    std::int64_t result = 0;
};

std::string EncodeFrame(Op op, const std::string& payload);
// Bytes needed for a whole frame given what has arrived: 0 when more header is needed; nullopt
// when the header is malformed (bad magic, version or length).
std::optional<std::size_t> FrameSize(const std::string& received);
std::optional<Frame> DecodeFrame(const std::string& bytes);

std::string EncodeList(const std::vector<WireWindow>& windows);
std::optional<std::vector<WireWindow>> DecodeList(const std::string& payload);
std::string EncodeCall(const CallRequest& request);
std::optional<CallRequest> DecodeCall(const std::string& payload);
std::string EncodeCallReply(const CallReply& reply);
std::optional<CallReply> DecodeCallReply(const std::string& payload);

// The only requests another process may make of this one's windows: closing a window, a menu
// command (no control handle can cross), the control panel's "show the ASIO page" request
// (WM_APP + 1), bringing a window forward and showing or restoring it. Pointers and handles in
// wParam or lParam mean nothing in another process, so every other message is refused.
bool IsAcceptedFromOtherProcess(const CallRequest& request);

} // namespace win::desktop
