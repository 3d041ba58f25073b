/*
 * Implements Winsock-style IrDA stream sockets on top of the infrared stack returned by
 * GetIrdaBackend. A start-up count and a table from handle to shared SocketState sit behind
 * g_mutex. A socket is created by socket, may get nine-wire mode from setsockopt, and is connected
 * by connect, whose event callbacks append received bytes or mark an end or reset. send reserves
 * room in a fixed in-flight budget that each Transmit completion gives back, while recv and select
 * wait on the clock until the socket's flags allow progress. closesocket and WSACleanup drop
 * sockets from the table, and calls already waiting detect that through InTable.
 */
#include "platform/irda/IrdaSockets.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/StringBounded.h"
#include "platform/irda/IrdaBackend.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

// Bytes a socket takes before send blocks: far more than the converter's longest frame.
constexpr std::size_t SEND_BUFFER = 4096;
// Fixed field sizes: a name that fills its field has no terminator, so reads are capped at these
// lengths.
constexpr int SERVICE_NAME_LEN = static_cast<int>(sizeof(SOCKADDR_IRDA::irdaServiceName));
constexpr int DEVICE_NAME_LEN = static_cast<int>(sizeof(IRDA_DEVICE_INFO::irdaDeviceName));

// Shared so that calls waiting outside the lock and the stack's callbacks keep it alive after the
// socket leaves g_sockets; being absent from the table is how a closed socket is recognised.
struct SocketState
{
    bool connected = false;
    bool nineWire = false;
    std::shared_ptr<IrdaConnection> connection;
    std::deque<BYTE> received;
    bool ended = false; // the device hung up in order
    bool reset = false; // the link was lost
    // Bytes handed to Transmit whose sent() callback has not yet run; send blocks while this is at
    // SEND_BUFFER.
    std::size_t inFlight = 0;
};

// Guards the start-up count and every socket. Never held while calling the stack, which
// schedules on the clock, nor while waiting.
std::mutex g_mutex;
// WSAStartup raises it and WSACleanup lowers it; while it is zero every call fails with
// WSANOTINITIALISED.
int g_startups = 0;
std::unordered_map<SOCKET, std::shared_ptr<SocketState>> g_sockets;

// Stores the code as the thread's last error and returns SOCKET_ERROR, so callers can write return
// Fail(code).
int Fail(int error)
{
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

// Caller must hold g_mutex. The returned pointer keeps the state alive after the lock is released;
// error is written only when null is returned.
std::shared_ptr<SocketState> FindLocked(SOCKET s, int& error)
{
    if (g_startups == 0)
    {
        error = WSANOTINITIALISED;
        return nullptr;
    }
    auto it = g_sockets.find(s);
    if (it == g_sockets.end())
    {
        error = WSAENOTSOCK;
        return nullptr;
    }
    return it->second;
}

// An end or a reset counts as readable, so recv wakes and returns 0 or fails instead of waiting
// forever.
bool ReadableLocked(const SocketState& state)
{
    return state.connected && (!state.received.empty() || state.ended || state.reset);
}

bool WritableLocked(const SocketState& state)
{
    return state.connected && !state.ended && !state.reset && state.inFlight < SEND_BUFFER;
}

// memcpy copies the four raw bytes without needing the u_char array to be aligned for a DWORD.
DWORD DeviceIdFrom(const u_char* bytes)
{
    DWORD id = 0;
    std::memcpy(&id, bytes, sizeof(id));
    return id;
}

void DeviceIdTo(DWORD id, u_char* bytes)
{
    std::memcpy(bytes, &id, sizeof(id));
}

// Fills a DEVICELIST: the count, then back-to-back records. Example: room for 2 records and 4
// devices in range gives count 2, and only the first two devices are written.
int EnumerateDevices(char* optval, int* optlen)
{
    constexpr int header = static_cast<int>(offsetof(DEVICELIST, Device));
    if (*optlen < header)
    {
        return Fail(WSAEFAULT);
    }
    // Runs without g_mutex held, because getsockopt releases the lock before calling here.
    std::vector<IrdaDeviceEntry> devices = GetIrdaBackend().Discover();
    // Only as many records as the caller's buffer holds; the count says how many were written.
    std::size_t room = static_cast<std::size_t>(*optlen - header) / sizeof(IRDA_DEVICE_INFO);
    std::size_t count = std::min(room, devices.size());
    ULONG numDevice = static_cast<ULONG>(count);
    std::memcpy(optval, &numDevice, sizeof(numDevice));
    for (std::size_t k = 0; k < count; ++k)
    {
        // Zero-initialised, so a name shorter than the field is zero-padded; a name of
        // DEVICE_NAME_LEN bytes or more is cut off and has no terminator.
        IRDA_DEVICE_INFO info{};
        DeviceIdTo(devices[k].id, info.irdaDeviceID);
        std::size_t n = std::min<std::size_t>(devices[k].name.size(), DEVICE_NAME_LEN);
        std::memcpy(info.irdaDeviceName, devices[k].name.data(), n);
        info.irdaDeviceHints1 = devices[k].hints1;
        info.irdaDeviceHints2 = devices[k].hints2;
        info.irdaCharSet = devices[k].charSet;
        std::memcpy(optval + header + k * sizeof(IRDA_DEVICE_INFO), &info, sizeof(info));
    }
    *optlen = header + static_cast<int>(count * sizeof(IRDA_DEVICE_INFO));
    return 0;
}

// Works in place: the device id, class and attribute are read from the caller's IAS_QUERY, and the
// answer fields are then written into the same buffer.
int QueryIas(char* optval, int* optlen)
{
    if (*optlen < static_cast<int>(sizeof(IAS_QUERY)))
    {
        return Fail(WSAEFAULT);
    }
    auto* query = reinterpret_cast<IAS_QUERY*>(optval);
    std::string className(query->irdaClassName, BoundedLength(query->irdaClassName, IAS_MAX_CLASSNAME));
    std::string attribute(query->irdaAttribName, BoundedLength(query->irdaAttribName, IAS_MAX_ATTRIBNAME));
    IasAttribute answer;
    if (int error =
            GetIrdaBackend().QueryIas(DeviceIdFrom(query->irdaDeviceID), className, attribute, answer))
    {
        // On failure the caller's buffer is returned unchanged.
        return Fail(error);
    }
    query->irdaAttribType = answer.type;
    // Clears the whole union so a short answer leaves none of the caller's earlier bytes behind.
    std::memset(&query->irdaAttribute, 0, sizeof(query->irdaAttribute));
    switch (answer.type)
    {
    case IAS_ATTRIB_INT:
        query->irdaAttribute.irdaAttribInt = answer.integer;
        break;
    case IAS_ATTRIB_OCTETSEQ:
    {
        // Longer sequences are cut off at the field size, and Len reports the truncated length.
        std::size_t n = std::min<std::size_t>(answer.octets.size(), IAS_MAX_OCTET_STRING);
        query->irdaAttribute.irdaAttribOctetSeq.Len = static_cast<ULONG>(n);
        std::memcpy(query->irdaAttribute.irdaAttribOctetSeq.OctetSeq, answer.octets.data(), n);
        break;
    }
    case IAS_ATTRIB_STR:
    {
        std::size_t n = std::min<std::size_t>(answer.userString.size(), IAS_MAX_USER_STRING);
        query->irdaAttribute.irdaAttribUsrStr.Len = static_cast<ULONG>(n);
        query->irdaAttribute.irdaAttribUsrStr.CharSet = answer.charSet;
        std::memcpy(query->irdaAttribute.irdaAttribUsrStr.UsrStr, answer.userString.data(), n);
        break;
    }
    default:
        break; // no class or no attribute: the type says so
    }
    *optlen = static_cast<int>(sizeof(IAS_QUERY));
    return 0;
}

// Waits on the clock until ready() holds or the deadline passes; ready() runs under g_mutex.
bool WaitFor(const std::function<bool()>& ready, std::optional<Micros> deadline)
{
    // The lock is taken for each check only, so clock callbacks can take g_mutex between checks.
    // Only a Ready outcome gives true; reaching the deadline gives false.
    auto outcome = WaitUntil(
        [&]
        {
            std::lock_guard lock(g_mutex);
            return ready();
        },
        deadline, ClockPolicy::AdvancesClock);
    return outcome == WaitOutcome::Ready;
}

// Compares by pointer rather than by handle, because waiting callers hold only the state. Caller
// must hold g_mutex; the cost grows with the number of open sockets.
bool InTable(const std::shared_ptr<SocketState>& state)
{
    for (const auto& entry : g_sockets)
    {
        if (entry.second == state)
        {
            return true;
        }
    }
    return false;
}

} // namespace

void FD_ZERO(fd_set* set)
{
    set->fd_count = 0;
}

void FD_SET(SOCKET s, fd_set* set)
{
    // Duplicates and additions to a full set are silently ignored.
    if (FD_ISSET(s, set) || set->fd_count >= FD_SETSIZE)
    {
        return;
    }
    set->fd_array[set->fd_count++] = s;
}

void FD_CLR(SOCKET s, fd_set* set)
{
    // Every copy of s is removed and the rest are moved down. fd_count is clamped to FD_SETSIZE so
    // that a count that is too large cannot run past the array.
    SOCKET* end = set->fd_array + std::min(set->fd_count, FD_SETSIZE);
    SOCKET* kept = std::remove(set->fd_array, end, s);
    set->fd_count = static_cast<u_int>(kept - set->fd_array);
}

int FD_ISSET(SOCKET s, const fd_set* set)
{
    const SOCKET* end = set->fd_array + std::min(set->fd_count, FD_SETSIZE);
    return std::find(set->fd_array, end, s) != end ? 1 : 0;
}

int WSAStartup(WORD versionRequested, WSADATA* data)
{
    BYTE major = LOBYTE(versionRequested);
    BYTE minor = HIBYTE(versionRequested);
    if (major == 0 || (major == 1 && minor == 0))
    {
        return WSAVERNOTSUPPORTED;
    }
    if (data == nullptr)
    {
        return WSAEFAULT;
    }
    std::memset(data, 0, sizeof(*data));
    bool above = major > 2 || (major == 2 && minor > 2);
    data->wVersion = above ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    FormatBounded(data->szDescription, sizeof(data->szDescription), "IrDA sockets");
    FormatBounded(data->szSystemStatus, sizeof(data->szSystemStatus), "Running");
    std::lock_guard lock(g_mutex);
    ++g_startups;
    return 0;
}

int WSACleanup()
{
    std::vector<std::shared_ptr<SocketState>> closing;
    {
        std::lock_guard lock(g_mutex);
        if (g_startups == 0)
        {
            return Fail(WSANOTINITIALISED);
        }
        // Start-ups are counted, so only the cleanup that matches the last start-up closes
        // anything.
        if (--g_startups == 0)
        {
            // The last user is gone: sockets still open are closed with it.
            for (auto& entry : g_sockets)
            {
                closing.push_back(std::move(entry.second));
            }
            g_sockets.clear();
        }
    }
    // Connections close outside the lock: closing schedules the device's notice on the clock.
    for (auto& state : closing)
    {
        // Releases this socket's reference to the connection. A send in progress holds its own
        // copy until it returns.
        state->connection.reset();
    }
    return 0;
}

int WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}

SOCKET socket(int af, int type, int protocol)
{
    std::lock_guard lock(g_mutex);
    if (g_startups == 0)
    {
        Fail(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (af != AF_IRDA)
    {
        Fail(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM)
    {
        Fail(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (protocol != 0)
    {
        Fail(WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    // Values come from the handle counter: never 0, never reused within a run.
    SOCKET s = AllocateHandleValue();
    g_sockets.emplace(s, std::make_shared<SocketState>());
    return s;
}

int closesocket(SOCKET s)
{
    std::shared_ptr<SocketState> state;
    {
        std::lock_guard lock(g_mutex);
        int error = 0;
        state = FindLocked(s, error);
        if (!state)
        {
            return Fail(error);
        }
        // Removed under the lock first. A recv, send or connect in progress on this socket sees
        // the removal at its next check and fails with WSAENOTSOCK.
        g_sockets.erase(s);
    }
    state->connection.reset();
    return 0;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    bool nineWire = false;
    {
        std::lock_guard lock(g_mutex);
        int error = 0;
        auto state = FindLocked(s, error);
        if (!state)
        {
            return Fail(error);
        }
        nineWire = state->nineWire;
    }
    // The handle is validated before the level, so a bad handle reports WSAENOTSOCK even when the
    // level is also wrong.
    if (level != SOL_IRLMP)
    {
        return Fail(WSAEINVAL);
    }
    if (optval == nullptr || optlen == nullptr)
    {
        return Fail(WSAEFAULT);
    }
    switch (optname)
    {
    case IRLMP_ENUMDEVICES:
        // Both calls reach the stack, which is why g_mutex was released above.
        return EnumerateDevices(optval, optlen);
    case IRLMP_IAS_QUERY:
        return QueryIas(optval, optlen);
    case IRLMP_9WIRE_MODE:
    {
        if (*optlen < static_cast<int>(sizeof(int)))
        {
            return Fail(WSAEFAULT);
        }
        int value = nineWire ? 1 : 0;
        std::memcpy(optval, &value, sizeof(value));
        *optlen = sizeof(value);
        return 0;
    }
    default:
        return Fail(WSAENOPROTOOPT);
    }
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    std::lock_guard lock(g_mutex);
    int error = 0;
    auto state = FindLocked(s, error);
    if (!state)
    {
        return Fail(error);
    }
    if (level != SOL_IRLMP)
    {
        return Fail(WSAEINVAL);
    }
    if (optname != IRLMP_9WIRE_MODE)
    {
        return Fail(WSAENOPROTOOPT);
    }
    if (optval == nullptr || optlen < static_cast<int>(sizeof(int)))
    {
        return Fail(WSAEFAULT);
    }
    // Nine-wire mode is passed to the stack only by connect, so changing it afterwards would have
    // no effect.
    if (state->connected)
    {
        return Fail(WSAEISCONN); // the mode is agreed while connecting
    }
    int value = 0;
    std::memcpy(&value, optval, sizeof(value));
    state->nineWire = value != 0;
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    std::shared_ptr<SocketState> state;
    SOCKADDR_IRDA address{};
    {
        std::lock_guard lock(g_mutex);
        int error = 0;
        state = FindLocked(s, error);
        if (!state)
        {
            return Fail(error);
        }
        if (name == nullptr || namelen < static_cast<int>(sizeof(SOCKADDR_IRDA)))
        {
            return Fail(WSAEFAULT);
        }
        std::memcpy(&address, name, sizeof(address));
        if (address.irdaAddressFamily != AF_IRDA)
        {
            return Fail(WSAEAFNOSUPPORT);
        }
        if (state->connected)
        {
            return Fail(WSAEISCONN);
        }
    }
    // The callbacks hold only a weak pointer, so a stack that keeps the events does not keep a
    // closed socket's state alive.
    std::weak_ptr<SocketState> weak = state;
    IrdaEvents events;
    events.data = [weak](std::vector<BYTE> bytes)
    {
        {
            std::lock_guard lock(g_mutex);
            auto target = weak.lock();
            // connected is set only after Connect returns, so bytes delivered before that point
            // are discarded, as are bytes that arrive after a reset.
            if (!target || !target->connected || target->reset)
            {
                return;
            }
            target->received.insert(target->received.end(), bytes.begin(), bytes.end());
        }
        NotifyObjectSignal();
    };
    events.ended = [weak](bool reset)
    {
        {
            std::lock_guard lock(g_mutex);
            auto target = weak.lock();
            if (!target)
            {
                return;
            }
            (reset ? target->reset : target->ended) = true;
        }
        NotifyObjectSignal();
    };
    std::string service(address.irdaServiceName, BoundedLength(address.irdaServiceName, SERVICE_NAME_LEN));
    std::shared_ptr<IrdaConnection> connection;
    // Blocks for the device's connect time with no lock held, since the stack schedules on the
    // clock.
    int error = GetIrdaBackend().Connect(DeviceIdFrom(address.irdaDeviceID), service, state->nineWire,
                                         std::move(events), connection);
    if (error != 0)
    {
        return Fail(error);
    }
    {
        std::lock_guard lock(g_mutex);
        // The socket may have been closed, or connected by a concurrent connect, while Connect
        // blocked. In either case the new connection is dropped and the call fails.
        if (InTable(state) && !state->connected)
        {
            state->connected = true;
            state->connection = connection;
            return 0;
        }
    }
    // Closed while the connect was under way.
    connection.reset();
    return Fail(WSAENOTSOCK);
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    if (len < 0 || (buf == nullptr && len > 0))
    {
        return Fail(WSAEFAULT);
    }
    if (flags != 0)
    {
        return Fail(WSAEOPNOTSUPP);
    }
    std::shared_ptr<SocketState> state;
    {
        std::lock_guard lock(g_mutex);
        int error = 0;
        state = FindLocked(s, error);
        if (!state)
        {
            return Fail(error);
        }
        if (!state->connected)
        {
            return Fail(WSAENOTCONN);
        }
    }
    // A full send buffer empties as the link carries it; wait for room.
    WaitFor([&] { return !InTable(state) || state->reset || state->ended || state->inFlight < SEND_BUFFER; },
            std::nullopt);
    std::shared_ptr<IrdaConnection> connection;
    std::size_t accepted = 0;
    {
        std::lock_guard lock(g_mutex);
        if (!InTable(state))
        {
            return Fail(WSAENOTSOCK);
        }
        if (state->reset || state->ended)
        {
            // After an orderly end by the device, sending fails with WSAECONNRESET as well.
            return Fail(WSAECONNRESET);
        }
        // Partial sends happen. Example: inFlight 4000 and len 500 accept 96 bytes, and 96 is
        // returned. A len of 0 returns 0 without transmitting.
        accepted = std::min<std::size_t>(static_cast<std::size_t>(len), SEND_BUFFER - state->inFlight);
        if (accepted == 0)
        {
            return 0;
        }
        state->inFlight += accepted;
        connection = state->connection;
    }
    const BYTE* data = reinterpret_cast<const BYTE*>(buf);
    std::weak_ptr<SocketState> weak = state;
    // Called outside the lock. The completion returns the reserved room, clamped so inFlight
    // cannot wrap below zero even if the count was already lowered, then signals waiters.
    connection->Transmit(std::vector<BYTE>(data, data + accepted),
                         [weak, accepted]
                         {
                             {
                                 std::lock_guard lock(g_mutex);
                                 if (auto target = weak.lock())
                                 {
                                     target->inFlight -= std::min(accepted, target->inFlight);
                                 }
                             }
                             NotifyObjectSignal();
                         });
    return static_cast<int>(accepted);
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    if (len < 0 || (buf == nullptr && len > 0))
    {
        return Fail(WSAEFAULT);
    }
    if (flags != 0 && flags != MSG_PEEK)
    {
        return Fail(WSAEOPNOTSUPP);
    }
    std::shared_ptr<SocketState> state;
    {
        std::lock_guard lock(g_mutex);
        int error = 0;
        state = FindLocked(s, error);
        if (!state)
        {
            return Fail(error);
        }
        if (!state->connected)
        {
            return Fail(WSAENOTCONN);
        }
        // A zero-length read returns at once and does not wait for data.
        if (len == 0)
        {
            return 0;
        }
    }
    WaitFor([&] { return !InTable(state) || ReadableLocked(*state); }, std::nullopt);
    std::lock_guard lock(g_mutex);
    if (!InTable(state))
    {
        return Fail(WSAENOTSOCK);
    }
    // Reset is checked before the buffer, so bytes still queued are not returned once the link is
    // lost.
    if (state->reset)
    {
        return Fail(WSAECONNRESET);
    }
    // After an orderly end, queued bytes are returned first; only an empty buffer gives 0.
    // MSG_PEEK copies without consuming.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(len), state->received.size());
    std::copy_n(state->received.begin(), n, reinterpret_cast<BYTE*>(buf));
    if (flags != MSG_PEEK)
    {
        state->received.erase(state->received.begin(),
                              state->received.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return static_cast<int>(n); // 0: the device hung up
}

// nfds is ignored. Every handle is checked up front, so one unknown handle fails the whole call,
// and an all-empty call fails with WSAEINVAL. exceptfds entries are never reported.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)
{
    (void)nfds;
    fd_set* sets[3] = {readfds, writefds, exceptfds};
    std::vector<std::shared_ptr<SocketState>> states[3];
    {
        std::lock_guard lock(g_mutex);
        if (g_startups == 0)
        {
            return Fail(WSANOTINITIALISED);
        }
        bool any = false;
        for (int k = 0; k < 3; ++k)
        {
            if (sets[k] == nullptr)
            {
                continue;
            }
            u_int count = std::min(sets[k]->fd_count, FD_SETSIZE);
            for (u_int i = 0; i < count; ++i)
            {
                int error = 0;
                auto state = FindLocked(sets[k]->fd_array[i], error);
                if (!state)
                {
                    return Fail(error);
                }
                states[k].push_back(std::move(state));
                any = true;
            }
        }
        if (!any)
        {
            return Fail(WSAEINVAL);
        }
    }
    if (timeout != nullptr && (timeout->tv_sec < 0 || timeout->tv_usec < 0))
    {
        return Fail(WSAEINVAL);
    }

    auto anyReady = [&]
    {
        for (const auto& state : states[0])
        {
            if (ReadableLocked(*state))
            {
                return true;
            }
        }
        for (const auto& state : states[1])
        {
            if (WritableLocked(*state))
            {
                return true;
            }
        }
        return false;
    };
    if (timeout != nullptr && timeout->tv_sec == 0 && timeout->tv_usec == 0)
    {
        // A test without waiting still sees what has arrived by now.
        GetClock().RunDue();
    }
    else
    {
        std::optional<Micros> deadline;
        if (timeout != nullptr)
        {
            // Example: tv_sec 1 and tv_usec 500000 give a deadline of Now() + 1,500,000
            // microseconds.
            deadline = GetClock().Now() + static_cast<Micros>(timeout->tv_sec) * 1'000'000 +
                       static_cast<Micros>(timeout->tv_usec);
        }
        WaitFor(anyReady, deadline);
    }

    std::lock_guard lock(g_mutex);
    int ready = 0;
    for (int k = 0; k < 3; ++k)
    {
        if (sets[k] == nullptr)
        {
            continue;
        }
        // Each set is rebuilt to hold only the ready handles. Duplicate entries in the input each
        // count toward the returned total.
        fd_set result{};
        for (std::size_t i = 0; i < states[k].size(); ++i)
        {
            bool on = k == 0 ? ReadableLocked(*states[k][i]) : k == 1 ? WritableLocked(*states[k][i]) : false;
            if (on)
            {
                result.fd_array[result.fd_count++] = sets[k]->fd_array[i];
            }
        }
        ready += static_cast<int>(result.fd_count);
        *sets[k] = result;
    }
    return ready;
}

// Returns the number of sockets in the table: those created and not yet closed or dropped by the
// last WSACleanup.
std::size_t OpenSocketCount()
{
    std::lock_guard lock(g_mutex);
    return g_sockets.size();
}

} // namespace win
