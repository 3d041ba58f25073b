/*
 * Serves clients on a Unix socket, handing their device opens, I/O controls, MIDI, infrared and
 * mixer calls to the platform backends of the simulated world and sending back replies and
 * notices. Listen must succeed before Start, because the loop thread polls the listening socket;
 * from then on that one thread owns every Client. Each turn of Loop polls the wake eventfd, the
 * listening socket and every client socket, runs posted actions, reads bytes from sockets or
 * shared rings into Client::in, and lets HandleFrames cut them into requests that Handle
 * dispatches. Answers are encoded into Client::out by Send, and Flush writes the socket part first
 * and then the ring part. Backend callbacks on other threads add to m_queued or m_posted under
 * m_queueMutex, and the loop thread sends or runs them.
 */
#include "sim/simhw/SimHwServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <set>
#include <sstream>

#include "driver_client/KivDriverDefs.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/irda/IrdaBackend.h"
#include "platform/midi/MidiBackend.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/mixer/MixerBackend.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"
#include "platform/time/Clock.h"
#include "sim/simhw/SharedRings.h"
#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{

namespace
{

// A client that stops reading is dropped once this much waits for it, rather than let simhw
// grow without bound.
constexpr std::size_t MAX_QUEUED_OUTPUT = 16 * 1024 * 1024;
// The loop looks at the world at least this often, whatever is scheduled.
constexpr win::Micros LONGEST_SLEEP_US = 50'000;
// While a ring always has work the sockets (new clients, posted actions, clients on the
// socket) are still asked this often.
constexpr std::chrono::microseconds POLL_AT_LEAST{500};
// The most taken from a socket or a ring at once.
constexpr std::size_t READ_CHUNK = 65536;
// How often the server looks whether its socket file is still there.
constexpr std::chrono::seconds SOCKET_CHECK_EVERY{1};
// How long new clients wait before the server tries again to take one it had no descriptor for.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};

// Writes at most limit bytes as two-digit upper-case hex separated by spaces. Longer input keeps
// its trailing space and gets a byte count, so {01,AB,FF} with limit 2 gives "01 AB ... (3
// bytes)". Otherwise the last space is dropped, so {01,AB} gives "01 AB".
std::string Hex(const std::vector<win::BYTE>& bytes, std::size_t limit = 64)
{
    std::string text;
    // Two hex digits, a space and the terminating zero.
    char part[4];
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i)
    {
        std::snprintf(part, sizeof part, "%02X ", bytes[i]);
        text += part;
    }
    if (bytes.size() > limit)
    {
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    }
    else if (!text.empty())
    {
        text.pop_back();
    }
    return text;
}

// Clock time as seconds since simhw started: the time the simulators stamp their logs with.
std::string ClockStamp(win::Micros time)
{
    const win::Micros start = win::GetClock().ProcessStart();
    // A time before the start is clamped to zero. Otherwise 1'500'000 µs after the start prints as
    // "[+1.500000 s]".
    const win::Micros since = time > start ? time - start : 0;
    char text[32];
    std::snprintf(text, sizeof text, "[+%llu.%06llu s]", static_cast<unsigned long long>(since / 1000000),
                  static_cast<unsigned long long>(since % 1000000));
    return text;
}

// Local wall-clock time as hh:mm:ss.mmm. The milliseconds are the epoch count modulo 1000, so
// 12:03:04 and 250 ms prints "12:03:04.250".
std::string WallStamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// Status text longer than MAX_DATA is cut so that it fits in the data of a single reply.
std::vector<win::BYTE> TextData(const std::string& text)
{
    std::vector<win::BYTE> data(text.begin(), text.end());
    if (data.size() > MAX_DATA)
    {
        data.resize(MAX_DATA);
    }
    return data;
}

// memcpy reads a possibly unaligned value in host byte order. The caller must make sure that
// offset + 4 is no larger than the size.
std::uint32_t ReadDword(const std::vector<win::BYTE>& data, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, data.data() + offset, sizeof v);
    return v;
}

// Same layout as ReadDword. The vector must already hold offset + 4 bytes.
void WriteDword(std::vector<win::BYTE>& data, std::size_t offset, std::uint32_t v)
{
    std::memcpy(data.data() + offset, &v, sizeof v);
}

// Accepts "\\.\" or "\\?\" followed by at least one character. The bare prefix, four characters
// long, is rejected.
bool IsDeviceName(const std::string& name)
{
    return name.size() > 4 && name[0] == '\\' && name[1] == '\\' && (name[2] == '.' || name[2] == '?') &&
           name[3] == '\\';
}

} // namespace

// A device the client opened, kept under a per-client number. name appears only in the status
// text.
struct SimHwServer::OpenFile
{
    win::HANDLE handle = nullptr;
    // The server's own event, registered with the driver in place of the client's.
    win::HANDLE notifyEvent = nullptr;
    std::string name;
};

// One overlapped DeviceIoControl still in flight. It is held through a unique_ptr, so the
// OVERLAPPED and the out buffer handed to the driver keep their addresses while m_pending changes.
// client, file and request route the completion back to the client.
struct SimHwServer::PendingIo
{
    std::uint32_t client = 0;
    std::uint32_t file = 0;
    std::uint32_t request = 0;
    win::HANDLE handle = nullptr;
    win::OVERLAPPED overlapped{};
    std::vector<win::BYTE> out;
};

// State of one connection. in holds bytes not yet cut into frames and out holds encoded frames not
// yet sent. Only the loop thread touches it.
struct SimHwServer::Client
{
    std::uint32_t id = 0;
    int fd = -1;
    std::uint32_t pid = 0;
    std::string name = "?";
    std::string in;
    std::string out;
    // With rings, the bytes at the front of out that still go by the socket: those queued up to
    // and with the answer that set the rings up. Without rings all of out goes by the socket.
    std::unique_ptr<SharedRings> rings;
    std::size_t socketOut = 0;
    // The bytes at the front of out up to the end of the last frame that is no polled notice
    // (IsPolledNotice): a client asleep for urgent bytes only is woken for those alone.
    std::size_t urgentOut = 0;
    // The descriptor that came with the client's bytes, for its OfferRings.
    int offered = -1;
    bool dead = false;
    // Programs on the shared world say hello; simhw's own commands (status, log, stop) do not.
    bool greeted = false;
    // The log text a log command reads in pieces.
    std::string logCopy;

    // A single counter numbers device files, MIDI ports and infrared links, so the ids are unique
    // across all three. MidiClose can therefore erase from both MIDI maps and hit at most one
    // entry.
    std::uint32_t nextHandle = 1;
    std::map<std::uint32_t, OpenFile> files;
    std::map<std::uint32_t, std::pair<win::UINT, std::unique_ptr<win::MidiInputConnection>>> midiInputs;
    std::map<std::uint32_t, std::pair<win::UINT, std::unique_ptr<win::MidiOutputConnection>>> midiOutputs;
    std::map<std::uint32_t, std::pair<win::DWORD, std::shared_ptr<win::IrdaConnection>>> irda;
    // One entry per successful mixer Open. A Close and ReleaseAll each undo exactly as many opens
    // as this client made, and never opens made by other clients.
    std::multiset<win::UINT> mixerOpens;

    Client() = default;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Closes a descriptor that arrived with the client's bytes but was never taken by an
    // OfferRings.
    ~Client()
    {
        if (offered >= 0)
        {
            ::close(offered);
        }
    }

    std::string Describe() const
    {
        return "client #" + std::to_string(id) + " (" + name + ", pid " + std::to_string(pid) + ")";
    }
    // With rings only the socketOut prefix goes by the socket. Without rings all of out does.
    std::size_t BySocket() const { return rings ? socketOut : out.size(); }
};

// A non-blocking eventfd whose counter Post and RequestStop bump, so a ppoll that is waiting
// returns at once.
SimHwServer::SimHwServer(sim::World& world) : m_world(world)
{
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

// The loop thread is stopped and joined first because it owns m_clients. Only then are backend
// resources released and the sockets closed.
SimHwServer::~SimHwServer()
{
    RequestStop();
    Join();
    for (auto& [id, client] : m_clients)
    {
        ReleaseAll(*client);
        if (client->fd >= 0)
        {
            ::close(client->fd);
        }
    }
    m_clients.clear();
    if (m_listen >= 0)
    {
        ::close(m_listen);
        // Gone with the server, so the next client is told at once that nobody serves; but a
        // socket of another simhw now at that path is left to it.
        if (SocketIsOurs())
        {
            ::unlink(m_socketPath.c_str());
        }
    }
    if (m_wake >= 0)
    {
        ::close(m_wake);
    }
}

// Records the device and inode of the new socket file, so SocketIsOurs can later tell whether the
// path still names this socket. The interface change count and list are taken here, so Hello
// describes the present state and CheckInterfaces reports only later changes.
bool SimHwServer::Listen(const std::string& socketPath, std::string& error)
{
    m_listen = ListenSocket(socketPath, error);
    if (m_listen < 0)
    {
        return false;
    }
    m_socketPath = socketPath;
    struct stat st{};
    if (::stat(socketPath.c_str(), &st) == 0)
    {
        m_socketDevice = st.st_dev;
        m_socketInode = st.st_ino;
    }
    m_interfaceChanges = win::DeviceNamespace::Instance().InterfaceChanges();
    m_interfaces = PresentInterfaces();
    return true;
}

// The thread runs Run until m_stopping is set. Listen must have given m_listen first.
void SimHwServer::Start()
{
    m_thread = std::thread([this] { Run(); });
}

// Callable from any thread. The eventfd write ends a sleeping ppoll, so the flag is seen within
// the current turn rather than after up to LONGEST_SLEEP_US.
void SimHwServer::RequestStop()
{
    m_stopping = true;
    if (m_wake >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    }
}

void SimHwServer::Join()
{
    if (m_thread.joinable())
    {
        m_thread.join();
    }
}

// The action runs on the loop thread in the next turn of Loop, in posting order. The eventfd write
// wakes the loop in case it sleeps.
void SimHwServer::Post(std::function<void()> action)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_posted.push_back(std::move(action));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

std::vector<std::string> SimHwServer::ServerLog() const
{
    std::lock_guard lock(m_logMutex);
    return m_log.Entries();
}

void SimHwServer::SetLineSink(std::function<void(const std::string&)> sink) { m_lineSink = std::move(sink); }

// Each line goes to the sink, or to stderr when no sink is set, and also to the in-memory log read
// by ServerLog and LogText. The mutex covers that log, which other threads read.
void SimHwServer::Note(const std::string& line)
{
    const std::string stamped = WallStamp() + " " + ClockStamp(win::GetClock().Now()) + " simhw: " + line;
    if (m_lineSink)
    {
        m_lineSink(stamped);
    }
    else
    {
        std::cerr << stamped << "\n";
    }
    std::lock_guard lock(m_logMutex);
    m_log.Add(stamped);
}

// Each turn waits at most LONGEST_SLEEP_US, so a stop request without a wake byte is still seen
// within that time.
void SimHwServer::Run()
{
    while (!m_stopping)
    {
        Loop();
    }
    Note("stopped");
}

// One turn of the server. The sleep is the 50 ms cap or the time left until the next clock
// deadline. A deadline 3000 µs away gives a sleep of 3000, and one already past gives 0.
void SimHwServer::Loop()
{
    win::Micros sleep = LONGEST_SLEEP_US;
    win::Clock& clock = win::GetClock();
    if (std::optional<win::Micros> due = clock.NextDue())
    {
        const win::Micros now = clock.Now();
        sleep = std::min(sleep, *due > now ? *due - now : 0);
    }

    // Layout of fds: [0] is the wake eventfd, [1] the listening socket and [2+i] the client
    // order[i]. order holds ids because Accept, posted actions and Drop can change m_clients
    // during the turn.
    std::vector<pollfd> fds;
    fds.push_back({m_wake, POLLIN, 0});
    // Out of descriptors, a waiting connection cannot be taken and would wake the loop at once
    // for ever: it waits in the backlog until the pause is over.
    const bool acceptPaused = std::chrono::steady_clock::now() < m_acceptPausedUntil;
    // With the pause in force the descriptor stays in the list with no events asked, so the client
    // indices stay at 2 and above.
    fds.push_back({m_listen, static_cast<short>(acceptPaused ? 0 : POLLIN), 0});
    std::vector<std::uint32_t> order;
    for (auto& [id, client] : m_clients)
    {
        short events = POLLIN;
        // POLLOUT is asked only while socket bytes wait. A writable socket with nothing to send
        // would otherwise end every poll at once.
        if (client->BySocket() > 0)
        {
            events |= POLLOUT;
        }
        fds.push_back({client->fd, events, 0});
        order.push_back(id);
    }
    int ready = 0;
    // Wait returns false when it skipped ppoll. Each revents check below therefore also requires
    // polled, so stale or zero fields are never acted on.
    const bool polled = Wait(fds, sleep, ready);

    // Reading the eventfd resets its counter. Without this read it would stay readable and wake
    // every poll.
    if (polled && ready > 0 && (fds[0].revents & POLLIN) != 0)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
    }
    // The queue is swapped out under the lock and the actions run without it. An action that posts
    // again lands in the next turn instead of looping here.
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(m_queueMutex);
        posted.swap(m_posted);
    }
    for (auto& action : posted)
    {
        action();
    }
    if (polled && ready > 0 && (fds[1].revents & POLLIN) != 0)
    {
        Accept();
    }
    // Clients accepted in this turn are not in order and are first read in the next turn. Clients
    // dropped by an earlier step are skipped.
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        auto it = m_clients.find(order[i]);
        if (it == m_clients.end() || it->second->dead)
        {
            continue;
        }
        const short revents = polled && ready > 0 ? fds[i + 2].revents : 0;
        if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        {
            ReadFrom(*it->second);
        }
        // A ringed client's requests come from shared memory whatever its socket reported, so the
        // ring is read on every turn.
        if (it->second->rings && !it->second->dead)
        {
            ReadRing(*it->second);
        }
    }

    // Timers, device completions, event signals, interface changes and backend notices run after
    // the requests of this turn. Their messages are then sent by the flush below.
    clock.RunDue();
    CheckPendingIo();
    CheckEvents();
    CheckInterfaces();
    DeliverQueued();

    // Drop only marks a client dead. Erasing and closing happen here, at the end of the turn, so
    // the Client references held by the steps above stay valid.
    for (auto it = m_clients.begin(); it != m_clients.end();)
    {
        if (!it->second->dead)
        {
            Flush(*it->second);
        }
        if (it->second->dead)
        {
            if (it->second->fd >= 0)
            {
                ::close(it->second->fd);
            }
            it = m_clients.erase(it);
        }
        else
        {
            ++it;
        }
    }
    // m_lastAnswered marks the end of the last turn that served a request. HandleFrames measures
    // the gap from it, and Wait passes it to the burst spin.
    if (m_tookRequest)
    {
        m_lastAnswered = std::chrono::steady_clock::now();
        m_tookRequest = false;
    }
    StopWhenUnreachable();
}

// lstat does not follow a symlink, so only the socket file made by Listen counts, identified by
// the same device and inode.
bool SimHwServer::SocketIsOurs() const
{
    struct stat st{};
    return ::lstat(m_socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_socketDevice &&
           st.st_ino == m_socketInode;
}

// Runs at most once per SOCKET_CHECK_EVERY. It stops the server only when no client is left that
// could still be served.
void SimHwServer::StopWhenUnreachable()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_listen < 0 || now - m_lastSocketCheck < SOCKET_CHECK_EVERY)
    {
        return;
    }
    m_lastSocketCheck = now;
    // Left running, a server without a socket would serve nobody until killed by hand, and its
    // end would then take away the socket of the simhw started in its place.
    if (m_clients.empty() && !SocketIsOurs())
    {
        Note(m_socketPath + " is gone or belongs to another simhw and no client is left; stopping");
        m_stopping = true;
    }
}

// Takes connections until accept4 fails. Running out of descriptors pauses accepting for
// ACCEPT_PAUSE and is logged once per run of failures. Any other failure just ends this round.
void SimHwServer::Accept()
{
    for (;;)
    {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EMFILE || errno == ENFILE)
            {
                if (!m_acceptFailing)
                {
                    Note(std::string("cannot take a new client for now: ") + std::strerror(errno));
                }
                m_acceptFailing = true;
                m_acceptPausedUntil = std::chrono::steady_clock::now() + ACCEPT_PAUSE;
            }
            return;
        }
        m_acceptFailing = false;
        // A connection whose peer is not the same user is closed, and taking connections goes on.
        if (!PeerIsSameUser(fd))
        {
            Note("refused a connection from another user");
            ::close(fd);
            continue;
        }
        // A new client has no pid, the name "?" and no greeting until it sends Hello. Its id comes
        // from a counter that only grows.
        auto client = std::make_unique<Client>();
        client->id = m_nextClientId++;
        client->fd = fd;
        m_clients[client->id] = std::move(client);
    }
}

// Returns whether ppoll ran, and with it ready. Ring work polls the sockets at most every
// POLL_AT_LEAST µs with a zero timeout. Otherwise a burst spin probes the rings and sockets, and
// only an idle world sleeps for up to sleep.
bool SimHwServer::Wait(std::vector<pollfd>& fds, win::Micros sleep, int& ready)
{
    auto poll = [&](win::Micros wait)
    {
        // Micros split into a timespec: 1'500'000 µs becomes 1 s and 500'000'000 ns.
        timespec timeout{static_cast<time_t>(wait / 1000000), static_cast<long>((wait % 1000000) * 1000)};
        ready = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
        if (ready < 0 && errno != EINTR)
        {
            Note(std::string("poll: ") + std::strerror(errno));
        }
        // Set even on error or interruption, so the POLL_AT_LEAST pacing counts from every
        // attempt.
        m_lastPolled = std::chrono::steady_clock::now();
        return ready;
    };
    // A request in a ring is taken at once, at no system call; the sockets wait a little.
    if (RingsHaveWork())
    {
        if (std::chrono::steady_clock::now() - m_lastPolled < POLL_AT_LEAST)
        {
            return false;
        }
        poll(0);
        return true;
    }
    // In a burst the rings are looked at in memory; the sockets as often as a client on them
    // needs, or else at the pace above.
    const bool socketClients = std::any_of(m_clients.begin(), m_clients.end(),
                                           [](const auto& client) { return !client.second->rings; });
    bool polled = false;
    // The probe returns 1 for ring work, 0 when it skipped the sockets inside the pace, and
    // otherwise ppoll's count. With socket clients present the sockets are polled on every probe
    // and the yield count is 1.
    const int found = m_burst.Spin(
        m_lastAnswered,
        [&]
        {
            if (RingsHaveWork())
            {
                return 1;
            }
            if (!socketClients && std::chrono::steady_clock::now() - m_lastPolled < POLL_AT_LEAST)
            {
                return 0;
            }
            polled = true;
            return poll(0);
        },
        socketClients ? 1 : BurstWait::MEMORY_LOOKS_PER_YIELD);
    // polled is true only if a probe ran ppoll. If the spin ended on ring work alone, Loop must
    // not read revents.
    if (found > 0)
    {
        return polled;
    }
    // Each ring's reader says it sleeps, then looks once more: a client that wrote before it
    // could see that is served now, one that writes after it wakes simhw with a byte.
    bool idle = true;
    for (auto& [id, client] : m_clients)
    {
        if (client->rings && !client->dead && !client->rings->In().PrepareToSleep())
        {
            idle = false;
        }
    }
    // The full sleep is taken only when every ring's PrepareToSleep agreed. A ring that had work
    // meanwhile makes this a zero-timeout poll.
    poll(idle ? sleep : 0);
    // Every ringed client is told it woke, not only those that prepared. This undoes the sleep
    // flag set above.
    for (auto& [id, client] : m_clients)
    {
        if (client->rings)
        {
            client->rings->In().Woke();
        }
    }
    return true;
}

// True when any live ringed client has input ready, has a broken ring, or has output beyond the
// socket prefix with room to put it. A broken ring counts so that the turn gets to ReadRing or
// Flush, which drop the client.
bool SimHwServer::RingsHaveWork()
{
    for (auto& [id, client] : m_clients)
    {
        if (!client->rings || client->dead)
        {
            continue;
        }
        SharedRings& rings = *client->rings;
        // Output waiting for room counts once the client made some.
        if (rings.In().Ready() > 0 || rings.In().Broken() ||
            (!client->out.empty() && client->socketOut == 0 && rings.Out().Room() > 0) ||
            rings.Out().Broken())
        {
            return true;
        }
    }
    return false;
}

// Reads until the socket would block, the read is short, or the client is dropped. Before rings
// the bytes become requests. After rings the bytes are read and discarded.
void SimHwServer::ReadFrom(Client& client)
{
    // Each read takes at most READ_CHUNK bytes, which also sizes this stack buffer.
    char buffer[READ_CHUNK];
    for (;;)
    {
        // Before rings a client may pass the descriptor of its offer; after, its socket carries
        // only wake bytes, which say nothing the ring does not.
        ssize_t n = client.rings ? ::recv(client.fd, buffer, sizeof buffer, 0)
                                 : ReceiveWithDescriptor(client.fd, buffer, sizeof buffer, client.offered);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            break;
        }
        // A zero-length read means the peer closed. Bytes still in in name a request cut off in
        // the middle.
        if (n <= 0)
        {
            if (!client.in.empty())
            {
                Drop(client, "went away in the middle of a request (" + std::to_string(client.in.size()) +
                                 " bytes of it had arrived)");
            }
            else
            {
                Drop(client, "disconnected");
            }
            return;
        }
        if (!client.rings)
        {
            client.in.append(buffer, static_cast<std::size_t>(n));
            HandleFrames(client);
            // Once HandleFrames set up rings, later socket bytes are wake bytes only, so reading
            // stops here.
            if (client.dead || client.rings)
            {
                return;
            }
        }
        if (static_cast<std::size_t>(n) < sizeof buffer)
        {
            // A short read took all there was; the next poll tells when there is more, and
            // asking again now would only cost a call that finds nothing.
            return;
        }
    }
}

// Takes input in chunks of READ_CHUNK from the shared ring and handles the frames after each take.
// A chunk shorter than READ_CHUNK means the ring is empty for now.
void SimHwServer::ReadRing(Client& client)
{
    RingReader& ring = client.rings->In();
    for (;;)
    {
        const std::size_t took = ring.Take(client.in, READ_CHUNK);
        // Taking bytes made room. A producer that waits for room is woken with a byte on the
        // socket.
        if (took > 0 && ring.TakeWaitingProducer())
        {
            SendWake(client.fd);
        }
        if (ring.Broken())
        {
            Drop(client, "broke its shared ring (" + ring.Why() + ")");
            return;
        }
        if (took == 0)
        {
            return;
        }
        HandleFrames(client);
        if (client.dead || took < READ_CHUNK)
        {
            return;
        }
    }
}

// Cuts complete frames off the front of in and handles them in order. A partial frame stays in in
// until more bytes arrive.
void SimHwServer::HandleFrames(Client& client)
{
    for (;;)
    {
        std::size_t frameSize = 0;
        std::string why;
        FrameCheck check = CheckFrame(client.in, frameSize, &why);
        if (check == FrameCheck::NeedMore)
        {
            return;
        }
        if (check == FrameCheck::Malformed)
        {
            // Nothing after a broken header can be trusted to start a frame.
            Refuse(client, 0, "malformed frame (" + why + ")");
            Drop(client, "sent a malformed frame: " + why);
            return;
        }
        std::string frame = client.in.substr(0, frameSize);
        client.in.erase(0, frameSize);
        std::optional<Message> request = DecodeMessage(frame, &why);
        if (!request)
        {
            // A frame that is whole but does not decode is answered with the id read from its
            // bytes 12 to 15. The stream goes on with the next frame, since the frame bounds held.
            std::uint32_t id = 0;
            std::memcpy(&id, frame.data() + 12, sizeof id);
            Refuse(client, id, "malformed request (" + why + ")");
            continue;
        }
        // Only the first request of a turn reports the gap since the last answered turn. The burst
        // waiting learns from that how close requests follow each other.
        if (!m_tookRequest)
        {
            m_burst.NoteGap(std::chrono::steady_clock::now() - m_lastAnswered);
            m_tookRequest = true;
        }
        Handle(client, *request);
        if (client.dead)
        {
            return;
        }
    }
}

// The descriptor is taken from the client at once and closed on every path here. A refusal leaves
// the client on the socket.
void SimHwServer::HandleOfferRings(Client& client, const Message& request)
{
    const int fd = std::exchange(client.offered, -1);
    std::string why;
    std::unique_ptr<SharedRings> rings;
    if (client.rings)
    {
        why = "the client has them already";
    }
    else if (!client.in.empty())
    {
        // The client stays on the socket, where these bytes belong.
        why = "requests followed the offer on the socket";
    }
    else if (fd < 0)
    {
        why = "no shared memory came with the offer";
    }
    else
    {
        rings = SharedRings::Adopt(fd, why);
    }
    if (fd >= 0)
    {
        ::close(fd);
    }
    // With rings = null, one of the three refusal reasons or Adopt's own reason is in why.
    if (!rings)
    {
        Refuse(client, request.id, "no shared rings: " + why);
        return;
    }
    // The answer is the socket's last frame; what is queued after it goes through the ring.
    Reply(client, request.id, Message{});
    if (!client.dead)
    {
        client.socketOut = client.out.size();
        client.rings = std::move(rings);
    }
}

// Each case answers on its own terms. DeviceClose, MidiClose, MidiTransmit, MidiAbort,
// IrdaTransmit and IrdaClose send no reply, and the rest reply or refuse with the request's id.
void SimHwServer::Handle(Client& client, const Message& request)
{
    switch (request.type)
    {
    case MsgType::Hello:
    {
        // A wrong version is refused while the link stays open. The client is not marked greeted.
        if (request.code != PROTOCOL_VERSION)
        {
            Refuse(client, request.id,
                   "protocol version " + std::to_string(request.code) + " is not " +
                       std::to_string(PROTOCOL_VERSION));
            return;
        }
        client.greeted = true;
        // The Hello carries the client's pid in status and its name in text.
        client.pid = request.status;
        client.name = request.text.empty() ? "?" : request.text;
        Note(client.Describe() + " connected");
        Message reply;
        reply.data = EncodeWorldInfo(DescribeWorld());
        Reply(client, request.id, std::move(reply));
        return;
    }
    case MsgType::DeviceOpen:
        HandleDeviceOpen(client, request);
        return;
    case MsgType::DeviceClose:
        CloseFile(client, request.handle);
        return;
    case MsgType::DeviceIoControl:
        HandleIoControl(client, request);
        return;
    case MsgType::MidiOpenInput:
        HandleMidiOpen(client, request, true);
        return;
    case MsgType::MidiOpenOutput:
        HandleMidiOpen(client, request, false);
        return;
    case MsgType::MidiClose:
        client.midiInputs.erase(request.handle);
        client.midiOutputs.erase(request.handle);
        return;
    case MsgType::MidiTransmit:
    {
        auto it = client.midiOutputs.find(request.handle);
        if (it == client.midiOutputs.end())
        {
            Refuse(client, request.id, "no MIDI output " + std::to_string(request.handle));
            return;
        }
        // The client reports its bytes sent by its own clock, once the wire time has passed,
        // so no word goes back: a notice per message would only wake its link for nothing.
        it->second.second->Transmit(request.data, nullptr);
        return;
    }
    case MsgType::MidiAbort:
        if (auto it = client.midiOutputs.find(request.handle); it != client.midiOutputs.end())
        {
            it->second.second->Abort();
        }
        return;
    case MsgType::IrdaDiscover:
    case MsgType::IrdaQuery:
    case MsgType::IrdaConnect:
    case MsgType::IrdaTransmit:
    case MsgType::IrdaClose:
        HandleIrda(client, request);
        return;
    case MsgType::MixerCall:
        HandleMixer(client, request);
        return;
    case MsgType::Status:
    {
        Message reply;
        reply.data = TextData(StatusText());
        Reply(client, request.id, std::move(reply));
        return;
    }
    case MsgType::Log:
    {
        // The whole log is larger than a frame: the client reads one copy of it piece by piece.
        if (request.count == 0)
        {
            client.logCopy = LogText();
        }
        const std::size_t offset = std::min<std::size_t>(request.count, client.logCopy.size());
        Message reply;
        // The reply's count carries the total size, so the client knows when it has everything.
        reply.count = static_cast<std::uint32_t>(client.logCopy.size());
        reply.data.assign(client.logCopy.begin() + static_cast<std::ptrdiff_t>(offset),
                          client.logCopy.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(client.logCopy.size(), offset + MAX_DATA)));
        if (offset + reply.data.size() >= client.logCopy.size())
        {
            client.logCopy = std::string(); // read to the end: not held for the rest of the link
        }
        Reply(client, request.id, std::move(reply));
        return;
    }
    case MsgType::OfferRings:
        HandleOfferRings(client, request);
        return;
    // The reply is flushed before the flag is set. The loop ends after this turn, and the
    // destructor then closes the socket.
    case MsgType::Stop:
        Note(client.Describe() + " asked simhw to stop");
        Reply(client, request.id, Message{});
        Flush(client);
        m_stopping = true;
        return;
    default:
        // Types that only the server sends, such as replies and notices, land here.
        Refuse(client, request.id, std::string(TypeName(request.type)) + " is not a request");
        return;
    }
}

void SimHwServer::HandleDeviceOpen(Client& client, const Message& request)
{
    Message reply;
    // A name without the device prefix fails as not found without calling CreateFile.
    if (!IsDeviceName(request.text))
    {
        reply.status = win::ERROR_FILE_NOT_FOUND;
        Reply(client, request.id, std::move(reply));
        return;
    }
    // Last error is cleared so a failed open that set no code is still reported, as
    // ERROR_FILE_NOT_FOUND.
    win::SetLastError(0);
    // Opened overlapped so that an I/O control can pend rather than block the loop.
    win::HANDLE handle = win::CreateFile(request.text.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0,
                                         nullptr, win::OPEN_EXISTING, win::FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == win::INVALID_HANDLE_VALUE || handle == nullptr)
    {
        reply.status = win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_FILE_NOT_FOUND;
        Reply(client, request.id, std::move(reply));
        return;
    }
    // The client sees only this per-client number, never the handle itself.
    const std::uint32_t id = client.nextHandle++;
    client.files[id] = OpenFile{handle, nullptr, request.text};
    reply.handle = id;
    Reply(client, request.id, std::move(reply));
}

void SimHwServer::HandleIoControl(Client& client, const Message& request)
{
    auto it = client.files.find(request.handle);
    Message reply;
    // An unknown handle is an ordinary failure status, not a refusal.
    if (it == client.files.end())
    {
        reply.status = win::ERROR_INVALID_HANDLE;
        Reply(client, request.id, std::move(reply));
        return;
    }
    // The output must fit into the data of one reply, so a larger output size is refused before
    // the driver is called.
    if (request.size > MAX_DATA)
    {
        Refuse(client, request.id,
               "an output of " + std::to_string(request.size) + " bytes is above the limit");
        return;
    }
    OpenFile& file = it->second;
    std::vector<win::BYTE> input = request.data;
    // The client's event means nothing here: the driver gets an event of simhw's, and its
    // signals travel to the client, which sets its own.
    if (request.code == IOCTL_KIV_REGISTER_NOTIFICATION_EVENT && input.size() >= sizeof(win::DWORD) &&
        ReadDword(input, 0) != 0)
    {
        if (file.notifyEvent == nullptr)
        {
            file.notifyEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
        }
        WriteDword(input, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(file.notifyEvent)));
    }

    auto pending = std::make_unique<PendingIo>();
    pending->client = client.id;
    pending->file = request.handle;
    pending->request = request.id;
    pending->handle = file.handle;
    pending->out.resize(request.size);
    // The event is manual-reset, so the zero wait in CheckPendingIo keeps seeing it signalled
    // until the request is handled.
    pending->overlapped.hEvent = win::CreateEvent(nullptr, win::TRUE, win::FALSE, nullptr);
    win::DWORD bytes = 0;
    win::SetLastError(0);
    const win::BOOL ok = win::DeviceIoControl(
        file.handle, request.code, input.empty() ? nullptr : input.data(),
        static_cast<win::DWORD>(input.size()), pending->out.empty() ? nullptr : pending->out.data(),
        request.size, &bytes, &pending->overlapped);
    const win::DWORD error = ok ? 0 : win::GetLastError();
    // A pending request is answered at once with ERROR_IO_PENDING. Its result follows later as
    // IoCompleted with the same request id.
    if (!ok && error == win::ERROR_IO_PENDING)
    {
        reply.status = win::ERROR_IO_PENDING;
        Reply(client, request.id, std::move(reply));
        m_pending.push_back(std::move(pending));
        return;
    }
    win::CloseHandle(pending->overlapped.hEvent);
    // A failure without a code is reported as ERROR_GEN_FAILURE. Output is trimmed to the byte
    // count the driver gave.
    reply.status = ok ? 0 : (error != 0 ? error : win::ERROR_GEN_FAILURE);
    reply.count = bytes;
    if (ok)
    {
        pending->out.resize(std::min<std::size_t>(bytes, pending->out.size()));
        reply.data = std::move(pending->out);
    }
    Reply(client, request.id, std::move(reply));
}

// Looks at each pending request with a zero wait, so the loop never blocks on a device. A finished
// request is erased before the send.
void SimHwServer::CheckPendingIo()
{
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        PendingIo& io = **it;
        if (win::WaitForSingleObject(io.overlapped.hEvent, 0) != win::WAIT_OBJECT_0)
        {
            ++it;
            continue;
        }
        win::DWORD bytes = 0;
        const win::BOOL ok = win::GetOverlappedResult(io.handle, &io.overlapped, &bytes, win::FALSE);
        Message done;
        done.type = MsgType::IoCompleted;
        done.id = io.request;
        done.handle = io.file;
        done.status = ok ? 0 : (win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_GEN_FAILURE);
        done.count = bytes;
        if (ok)
        {
            io.out.resize(std::min<std::size_t>(bytes, io.out.size()));
            done.data = std::move(io.out);
        }
        win::CloseHandle(io.overlapped.hEvent);
        const std::uint32_t clientId = io.client;
        it = m_pending.erase(it);
        // The result is discarded if its client is gone or dead.
        auto client = m_clients.find(clientId);
        if (client != m_clients.end() && !client->second->dead)
        {
            Send(*client->second, done);
        }
    }
}

// Each file whose server event is signalled sends one EventSignalled notice with the file's id.
// The events are auto-reset, so the wait consumes the signal, and several signals between two
// turns arrive as one notice.
void SimHwServer::CheckEvents()
{
    for (auto& [id, client] : m_clients)
    {
        for (auto& [handle, file] : client->files)
        {
            if (file.notifyEvent != nullptr &&
                win::WaitForSingleObject(file.notifyEvent, 0) == win::WAIT_OBJECT_0)
            {
                Message signal;
                signal.type = MsgType::EventSignalled;
                signal.handle = handle;
                Send(*client, signal);
            }
        }
    }
}

// Only interfaces of the KIV driver class are listed.
std::vector<WireInterface> SimHwServer::PresentInterfaces() const
{
    std::vector<WireInterface> present;
    for (const std::string& path : win::DeviceNamespace::Instance().InterfacePaths(KIV_DRIVER_GUID))
    {
        present.push_back({KIV_DRIVER_GUID, path});
    }
    return present;
}

// Compares old and new lists by path. Going from {A,B} to {B,C} sends "removed A" and then
// "arrived C" to every client, including those that never said hello.
void SimHwServer::CheckInterfaces()
{
    // Listing and comparing every path on each turn of the loop cost more than the request the
    // turn served; the namespace says when there is anything to compare.
    const std::uint64_t changeCount = win::DeviceNamespace::Instance().InterfaceChanges();
    if (changeCount == m_interfaceChanges)
    {
        return;
    }
    m_interfaceChanges = changeCount;
    std::vector<WireInterface> now = PresentInterfaces();
    auto contains = [](const std::vector<WireInterface>& list, const std::string& path)
    { return std::any_of(list.begin(), list.end(), [&](const WireInterface& e) { return e.path == path; }); };
    std::vector<Message> changes;
    for (const WireInterface& old : m_interfaces)
    {
        if (!contains(now, old.path))
        {
            Message removed;
            removed.type = MsgType::InterfaceRemoved;
            removed.text = old.path;
            changes.push_back(std::move(removed));
        }
    }
    for (const WireInterface& entry : now)
    {
        if (!contains(m_interfaces, entry.path))
        {
            Message arrived;
            arrived.type = MsgType::InterfaceArrived;
            arrived.text = entry.path;
            const auto* bytes = reinterpret_cast<const win::BYTE*>(&entry.interfaceClass);
            // The arrival carries the class GUID's raw bytes as its data.
            arrived.data.assign(bytes, bytes + sizeof entry.interfaceClass);
            changes.push_back(std::move(arrived));
        }
    }
    if (changes.empty())
    {
        return;
    }
    m_interfaces = std::move(now);
    for (const Message& change : changes)
    {
        Note(std::string(change.type == MsgType::InterfaceArrived ? "interface arrived: "
                                                                  : "interface removed: ") +
             change.text);
        for (auto& [id, client] : m_clients)
        {
            Send(*client, change);
        }
    }
}

// The handle number is used up even when the open fails. On success it goes back in the reply's
// handle.
void SimHwServer::HandleMidiOpen(Client& client, const Message& request, bool input)
{
    win::MidiBackend& ports = win::SimMidiPorts::Instance();
    Message reply;
    const std::uint32_t handle = client.nextHandle++;
    if (input)
    {
        const std::uint32_t clientId = client.id;
        std::unique_ptr<win::MidiInputConnection> connection;
        // The callback captures ids, not the Client. Bytes for a client dropped meanwhile are
        // later found to have no client and are discarded.
        reply.status = ports.OpenInput(
            request.code,
            [this, clientId, handle](const win::BYTE* bytes, std::size_t count)
            {
                // Bytes that come in a run travel in one notice.
                std::lock_guard lock(m_queueMutex);
                for (std::size_t k = 0; k < count; ++k)
                {
                    // A byte joins the last queued notice when that notice is MidiReceived for the
                    // same client and handle and holds fewer than 4096 bytes. With an empty queue,
                    // a run of 5000 bytes becomes notices of 4096 and 904 bytes.
                    if (m_queued.empty() || m_queued.back().first != clientId ||
                        m_queued.back().second.type != MsgType::MidiReceived ||
                        m_queued.back().second.handle != handle || m_queued.back().second.data.size() >= 4096)
                    {
                        Message received;
                        received.type = MsgType::MidiReceived;
                        received.handle = handle;
                        m_queued.emplace_back(clientId, std::move(received));
                    }
                    m_queued.back().second.data.push_back(bytes[k]);
                }
            },
            connection);
        if (reply.status == 0)
        {
            client.midiInputs[handle] = {request.code, std::move(connection)};
        }
    }
    else
    {
        std::unique_ptr<win::MidiOutputConnection> connection;
        reply.status = ports.OpenOutput(request.code, connection);
        if (reply.status == 0)
        {
            client.midiOutputs[handle] = {request.code, std::move(connection)};
        }
    }
    if (reply.status == 0)
    {
        reply.handle = handle;
    }
    Reply(client, request.id, std::move(reply));
}

// Discover, Query and Connect reply. Transmit and Close do not, and Transmit later sends IrdaSent
// instead.
void SimHwServer::HandleIrda(Client& client, const Message& request)
{
    win::IrdaBackend& stack = win::GetIrdaBackend();
    Message reply;
    switch (request.type)
    {
    case MsgType::IrdaDiscover:
    {
        std::vector<WireIrdaDevice> devices;
        for (const win::IrdaDeviceEntry& entry : stack.Discover())
        {
            devices.push_back({entry.id, entry.name, entry.hints1, entry.hints2, entry.charSet});
        }
        reply.data = EncodeIrdaDevices(devices);
        break;
    }
    case MsgType::IrdaQuery:
    {
        win::IasAttribute answer;
        // The backend's int result travels as the reply's status. The attribute is cut to MAX_TEXT
        // before encoding.
        const int result = stack.QueryIas(request.code, request.text, request.text2, answer);
        reply.status = static_cast<std::uint32_t>(result);
        WireIasAttribute wire{answer.type, answer.integer, answer.octets, answer.userString, answer.charSet};
        if (wire.octets.size() > MAX_TEXT)
        {
            wire.octets.resize(MAX_TEXT);
        }
        if (wire.userString.size() > MAX_TEXT)
        {
            wire.userString.resize(MAX_TEXT);
        }
        reply.data = EncodeIasAttribute(wire);
        break;
    }
    case MsgType::IrdaConnect:
    {
        const std::uint32_t clientId = client.id;
        const std::uint32_t handle = client.nextHandle++;
        win::IrdaEvents events;
        // Received data and the end of the link are queued under the client id and handle.
        // IrdaEnded carries a reset flag of 1 or 0 in its device field.
        events.data = [this, clientId, handle](std::vector<win::BYTE> bytes)
        {
            Message received;
            received.type = MsgType::IrdaReceived;
            received.handle = handle;
            received.data = std::move(bytes);
            Queue(clientId, std::move(received));
        };
        events.ended = [this, clientId, handle](bool reset)
        {
            Message ended;
            ended.type = MsgType::IrdaEnded;
            ended.handle = handle;
            ended.device = reset ? 1 : 0;
            Queue(clientId, std::move(ended));
        };
        std::shared_ptr<win::IrdaConnection> connection;
        const int result = stack.Connect(request.code, request.text, request.device != 0, events, connection);
        reply.status = static_cast<std::uint32_t>(result);
        if (result == 0 && connection)
        {
            client.irda[handle] = {request.code, std::move(connection)};
            reply.handle = handle;
        }
        // The client learns the handle before the first bytes the device sent on it.
        Reply(client, request.id, std::move(reply), false);
        return;
    }
    case MsgType::IrdaTransmit:
    {
        auto it = client.irda.find(request.handle);
        if (it == client.irda.end())
        {
            Refuse(client, request.id, "no infrared connection " + std::to_string(request.handle));
            return;
        }
        const std::uint32_t clientId = client.id;
        const std::uint32_t handle = request.handle;
        const std::uint32_t seq = request.count;
        // The request's count is a sequence number that comes back in IrdaSent once the backend
        // reports the bytes sent.
        it->second.second->Transmit(request.data, SentNotice(clientId, MsgType::IrdaSent, handle, seq));
        return;
    }
    case MsgType::IrdaClose:
        client.irda.erase(request.handle);
        return;
    default:
        return;
    }
    Reply(client, request.id, std::move(reply));
}

// Replays a mixer API call for the client. Fixed fields travel in data, arrays in data2 and flags
// in size. A malformed call is refused and gets no Reply.
void SimHwServer::HandleMixer(Client& client, const Message& request)
{
    std::shared_ptr<win::MixerBackend> mixer = win::GetMixerBackend();
    Message reply;
    if (!mixer)
    {
        // Without a mixer backend every operation fails with MMSYSERR_NODRIVER.
        reply.status = win::MMSYSERR_NODRIVER;
        Reply(client, request.id, std::move(reply));
        return;
    }
    const win::UINT device = request.device;
    const auto op = static_cast<MixerOp>(request.code);
    // The fixed fields of a control or details request: five DWORDs.
    constexpr std::size_t FIXED = 5 * sizeof(win::DWORD);
    // Used as `return bad(...)`, which ends the handler after the refusal, without the Reply at
    // the end.
    auto bad = [&](const std::string& why) { Refuse(client, request.id, "mixer call: " + why); };

    switch (op)
    {
    case MixerOp::DeviceCount:
        // The device count travels in status.
        reply.status = mixer->DeviceCount();
        break;
    case MixerOp::GetDevCaps:
    {
        win::MIXERCAPSA caps{};
        reply.status = mixer->GetDevCaps(device, caps);
        const auto* bytes = reinterpret_cast<const win::BYTE*>(&caps);
        reply.data.assign(bytes, bytes + sizeof caps);
        break;
    }
    case MixerOp::Open:
        reply.status = mixer->Open(device);
        if (reply.status == win::MMSYSERR_NOERROR)
        {
            client.mixerOpens.insert(device);
        }
        break;
    case MixerOp::Close:
        // Only a device this client has open is closed, one open at a time.
        if (auto it = client.mixerOpens.find(device); it != client.mixerOpens.end())
        {
            client.mixerOpens.erase(it);
            mixer->Close(device);
        }
        break;
    case MixerOp::GetLineInfo:
    {
        win::MIXERLINEA line{};
        if (request.data.size() != sizeof line)
        {
            return bad("a line record of " + std::to_string(request.data.size()) + " bytes");
        }
        std::memcpy(&line, request.data.data(), sizeof line);
        // cbStruct is set to the server's own size, so the backend checks the struct the server
        // really passes.
        line.cbStruct = sizeof line;
        reply.status = mixer->GetLineInfo(device, line, request.size);
        const auto* bytes = reinterpret_cast<const win::BYTE*>(&line);
        reply.data.assign(bytes, bytes + sizeof line);
        break;
    }
    case MixerOp::GetLineControls:
    {
        if (request.data.size() != FIXED)
        {
            return bad("a controls request of " + std::to_string(request.data.size()) + " bytes");
        }
        win::MIXERLINECONTROLSA controls{};
        controls.cbStruct = ReadDword(request.data, 0);
        controls.dwLineID = ReadDword(request.data, 4);
        controls.dwControlID = ReadDword(request.data, 8);
        controls.cControls = ReadDword(request.data, 12);
        controls.cbmxctrl = ReadDword(request.data, 16);
        // Each record must be at least one MIXERCONTROLA. data2 must hold a nonzero whole number
        // of records.
        if (controls.cbmxctrl < sizeof(win::MIXERCONTROLA) || request.data2.size() % controls.cbmxctrl != 0 ||
            request.data2.empty())
        {
            return bad("a control array that does not match its record size");
        }
        std::vector<win::BYTE> array = request.data2;
        // The array must hold what the request asks for; the client sends exactly that.
        if (request.size == win::MIXER_GETLINECONTROLSF_ALL &&
            static_cast<std::uint64_t>(controls.cControls) * controls.cbmxctrl != array.size())
        {
            return bad("a control array that does not hold cControls records");
        }
        // The backend fills a copy of the client's array, which then returns in data2 along with
        // the fixed fields written back.
        controls.pamxctrl = reinterpret_cast<win::MIXERCONTROLA*>(array.data());
        reply.status = mixer->GetLineControls(device, controls, request.size);
        reply.data.resize(FIXED);
        WriteDword(reply.data, 0, controls.cbStruct);
        WriteDword(reply.data, 4, controls.dwLineID);
        WriteDword(reply.data, 8, controls.dwControlID);
        WriteDword(reply.data, 12, controls.cControls);
        WriteDword(reply.data, 16, controls.cbmxctrl);
        reply.data2 = std::move(array);
        break;
    }
    case MixerOp::GetControlDetails:
    case MixerOp::SetControlDetails:
    {
        if (request.data.size() != FIXED)
        {
            return bad("a details request of " + std::to_string(request.data.size()) + " bytes");
        }
        win::MIXERCONTROLDETAILS details{};
        details.cbStruct = ReadDword(request.data, 0);
        details.dwControlID = ReadDword(request.data, 4);
        details.cChannels = ReadDword(request.data, 8);
        details.cMultipleItems = ReadDword(request.data, 12);
        details.cbDetails = ReadDword(request.data, 16);
        // Zero channels or items count as one. cbDetails 4, cChannels 2 and cMultipleItems 0
        // expect 4×2×1 = 8 bytes in data2.
        const std::uint64_t wanted = static_cast<std::uint64_t>(details.cbDetails) *
                                     std::max<win::DWORD>(1, details.cChannels) *
                                     std::max<win::DWORD>(1, details.cMultipleItems);
        if (details.cbDetails == 0 || wanted != request.data2.size())
        {
            return bad("a details array that does not match its counts");
        }
        std::vector<win::BYTE> array = request.data2;
        details.paDetails = array.data();
        reply.status = op == MixerOp::GetControlDetails
                           ? mixer->GetControlDetails(device, details, request.size)
                           : mixer->SetControlDetails(device, details, request.size);
        // A Get returns the filled array. A Set returns only its status.
        if (op == MixerOp::GetControlDetails)
        {
            reply.data2 = std::move(array);
        }
        break;
    }
    default:
        return bad("unknown operation " + std::to_string(request.code));
    }
    Reply(client, request.id, std::move(reply));
}

// The reason is logged in full and sent cut to MAX_TEXT. An id of 0 answers a frame whose own id
// was unknown.
void SimHwServer::Refuse(Client& client, std::uint32_t id, const std::string& why)
{
    Note(client.Describe() + ": refused: " + why);
    Message refused;
    refused.type = MsgType::Refused;
    refused.id = id;
    refused.text = why.substr(0, MAX_TEXT);
    Send(client, refused);
}

// Queued backend notices go out first by default, so the client sees what happened before the
// answer. IrdaConnect passes false so that its handle arrives before the link's first data.
void SimHwServer::Reply(Client& client, std::uint32_t id, Message reply, bool deliverQueuedFirst)
{
    if (deliverQueuedFirst)
    {
        DeliverQueued();
    }
    reply.type = MsgType::Reply;
    reply.id = id;
    Send(client, reply);
}

// urgentOut moves to the end of out with each frame that is not a polled notice. More than 16 MiB
// queued drops the client. Otherwise writing is tried at once.
void SimHwServer::Send(Client& client, const Message& message)
{
    if (client.dead)
    {
        return;
    }
    client.out += EncodeMessage(message);
    if (!IsPolledNotice(message.type))
    {
        client.urgentOut = client.out.size();
    }
    if (client.out.size() > MAX_QUEUED_OUTPUT)
    {
        Drop(client, "reads nothing (" + std::to_string(client.out.size()) + " bytes waiting for it)");
        return;
    }
    Flush(client);
}

// The returned function captures ids only and queues the notice whenever the backend calls it, on
// whatever thread.
std::function<void()> SimHwServer::SentNotice(std::uint32_t clientId, MsgType type, std::uint32_t handle,
                                              std::uint32_t seq)
{
    return [this, clientId, type, handle, seq]
    {
        Message sent;
        sent.type = type;
        sent.handle = handle;
        sent.count = seq;
        Queue(clientId, std::move(sent));
    };
}

void SimHwServer::Queue(std::uint32_t clientId, Message message)
{
    std::lock_guard lock(m_queueMutex);
    m_queued.emplace_back(clientId, std::move(message));
}

// Takes the queue under the lock and sends without it. Messages for clients no longer in m_clients
// are discarded, and Send ignores dead ones.
void SimHwServer::DeliverQueued()
{
    std::deque<std::pair<std::uint32_t, Message>> queued;
    {
        std::lock_guard lock(m_queueMutex);
        queued.swap(m_queued);
    }
    for (auto& [clientId, message] : queued)
    {
        auto it = m_clients.find(clientId);
        if (it != m_clients.end())
        {
            Send(*it->second, message);
        }
    }
}

// Sends the socket prefix first and stops if the socket would block. The ring therefore never gets
// frames ahead of socket frames still waiting.
void SimHwServer::Flush(Client& client)
{
    while (client.BySocket() > 0 && !client.dead)
    {
        ssize_t n = ::send(client.fd, client.out.data(), client.BySocket(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            return;
        }
        if (n <= 0)
        {
            Drop(client, "cannot be written to");
            return;
        }
        client.out.erase(0, static_cast<std::size_t>(n));
        // urgentOut shrinks by what left, never below zero. socketOut cannot go negative because
        // at most BySocket() bytes were sent.
        client.urgentOut -= std::min(client.urgentOut, static_cast<std::size_t>(n));
        if (client.rings)
        {
            client.socketOut -= static_cast<std::size_t>(n);
        }
    }
    if (!client.rings || client.dead || client.out.empty())
    {
        return;
    }
    RingWriter& ring = client.rings->Out();
    bool wrote = false;
    bool urgent = false;
    for (;;)
    {
        // Put takes what fits from the front of out. The loop continues while the ring still finds
        // room after PrepareToWaitForRoom.
        const std::size_t put = ring.Put(client.out);
        client.out.erase(0, put);
        wrote = wrote || put > 0;
        urgent = urgent || (put > 0 && client.urgentOut > 0);
        client.urgentOut -= std::min(client.urgentOut, put);
        // A full ring keeps the rest queued; the client wakes simhw once it made room.
        if (client.out.empty() || ring.Broken() || ring.PrepareToWaitForRoom(1))
        {
            break;
        }
    }
    if (ring.Broken())
    {
        Drop(client, "broke its shared ring (" + ring.Why() + ")");
        return;
    }
    // The client is woken only when bytes were written and TakeSleeper says it sleeps for that
    // kind of bytes. With urgent false, a client that sleeps for urgent bytes only is left asleep.
    if (wrote && ring.TakeSleeper(urgent))
    {
        SendWake(client.fd);
    }
}

// Releases everything the client holds and marks it dead. Its socket is closed and it is erased at
// the end of the turn, in Loop. A second Drop does nothing.
void SimHwServer::Drop(Client& client, const std::string& why)
{
    if (client.dead)
    {
        return;
    }
    const std::size_t files = client.files.size();
    const std::size_t ports = client.midiInputs.size() + client.midiOutputs.size();
    ReleaseAll(client);
    client.dead = true;
    client.out.clear();
    client.socketOut = 0;
    client.urgentOut = 0;
    // Only files and MIDI ports count here, so a silent link with infrared or mixer opens alone is
    // not logged.
    if (!client.greeted && files == 0 && ports == 0 && why == "disconnected")
    {
        // simhw's own commands come and go without a word.
        return;
    }
    Note(client.Describe() + " " + why + "; released " + std::to_string(files) + " device handle(s) and " +
         std::to_string(ports) + " MIDI port(s)");
}

void SimHwServer::CloseFile(Client& client, std::uint32_t handle)
{
    auto it = client.files.find(handle);
    if (it == client.files.end())
    {
        return;
    }
    // A copy is taken because the map entry is erased before the handles are closed.
    OpenFile file = it->second;
    client.files.erase(it);
    // Requests still pending on the file end as aborted; nobody is left to hear them.
    win::CancelIo(file.handle);
    // Pending requests of the file are forgotten without an IoCompleted, and their events are
    // closed.
    for (auto p = m_pending.begin(); p != m_pending.end();)
    {
        if ((*p)->client == client.id && (*p)->file == handle)
        {
            win::CloseHandle((*p)->overlapped.hEvent);
            p = m_pending.erase(p);
        }
        else
        {
            ++p;
        }
    }
    win::CloseHandle(file.handle);
    if (file.notifyEvent != nullptr)
    {
        win::CloseHandle(file.notifyEvent);
    }
}

void SimHwServer::ReleaseAll(Client& client)
{
    // Ids are collected first because CloseFile erases from client.files.
    std::vector<std::uint32_t> handles;
    for (const auto& [handle, file] : client.files)
    {
        handles.push_back(handle);
    }
    for (std::uint32_t handle : handles)
    {
        CloseFile(client, handle);
    }
    for (auto& [handle, output] : client.midiOutputs)
    {
        // Outputs are aborted before their connections are destroyed by the clears below.
        output.second->Abort();
    }
    client.midiInputs.clear();
    client.midiOutputs.clear();
    client.irda.clear();
    if (std::shared_ptr<win::MixerBackend> mixer = win::GetMixerBackend())
    {
        // The multiset closes each device once per open this client made.
        for (win::UINT device : client.mixerOpens)
        {
            mixer->Close(device);
        }
    }
    client.mixerOpens.clear();
}

// The FireWire device appears by its GUID text, and a PCI card only when its card device is
// present. The MIDI lists are capped at MAX_LIST, and hasMixer is always set.
WorldInfo SimHwServer::DescribeWorld() const
{
    WorldInfo info;
    if (m_world.FireWire())
    {
        info.controlDevices.push_back(KIV_DRIVER_GUID_TEXT);
    }
    PciCardSystem& mixers = m_world.Mixers();
    for (std::size_t i = 0; i < mixers.CardCount(); ++i)
    {
        std::shared_ptr<PciCard> card = mixers.Card(i);
        if (card && card->Config().cardDevicePresent)
        {
            info.controlDevices.push_back(card->CardDeviceName());
        }
    }
    info.interfaces = m_interfaces;
    win::MidiBackend& ports = win::SimMidiPorts::Instance();
    auto describe = [](const win::MidiPortInfo& port) {
        return WirePort{port.name, port.technology, port.manufacturerId, port.productId, port.driverVersion};
    };
    for (win::UINT id = 0; id < ports.InputCount() && id < MAX_LIST; ++id)
    {
        win::MidiPortInfo port;
        ports.InputInfo(id, port);
        info.midiInputs.push_back(describe(port));
    }
    for (win::UINT id = 0; id < ports.OutputCount() && id < MAX_LIST; ++id)
    {
        win::MidiPortInfo port;
        ports.OutputInfo(id, port);
        info.midiOutputs.push_back(describe(port));
    }
    info.hasMixer = true;
    auto library = [](const MixerLibraryConfig& config)
    {
        WireLibrary wire;
        wire.present = config.present;
        wire.reportsNoDevices = config.reportsNoDevices;
        wire.missingEntries.assign(config.missingEntries.begin(), config.missingEntries.end());
        return wire;
    };
    info.makerLibrary = library(mixers.MakerLibrary());
    info.systemLibrary = library(mixers.SystemLibrary());
    return info;
}

// The client count covers greeted clients only. The handle count covers all clients, and the port
// list covers every open port of the shared MIDI ports.
std::string SimHwServer::StatusText() const
{
    std::ostringstream text;
    std::size_t handles = 0;
    std::size_t clients = 0;
    for (const auto& [id, client] : m_clients)
    {
        handles += client->files.size();
        clients += client->greeted ? 1 : 0;
    }
    text << "simhw: pid " << ::getpid() << ", " << clients << " client(s), " << handles
         << " open device handle(s), " << m_pending.size() << " pending device request(s)\n";
    win::MidiBackend& ports = win::SimMidiPorts::Instance();
    auto portName = [&ports](bool input, win::UINT id)
    {
        win::MidiPortInfo info;
        const bool known = input ? ports.InputInfo(id, info) : ports.OutputInfo(id, info);
        return known ? "\"" + info.name + "\"" : std::to_string(id);
    };
    for (const auto& [id, client] : m_clients)
    {
        if (!client->greeted)
        {
            continue;
        }
        text << client->Describe() << ":\n";
        for (const auto& [handle, file] : client->files)
        {
            text << "  device handle " << handle << ": " << file.name
                 << (file.notifyEvent ? " (event registered)" : "") << "\n";
        }
        for (const auto& [handle, input] : client->midiInputs)
        {
            text << "  MIDI in " << input.first << " " << portName(true, input.first) << "\n";
        }
        for (const auto& [handle, output] : client->midiOutputs)
        {
            text << "  MIDI out " << output.first << " " << portName(false, output.first) << "\n";
        }
        for (const auto& [handle, link] : client->irda)
        {
            char id[16];
            std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(link.first));
            text << "  infrared link to " << id << "\n";
        }
        for (win::UINT device : client->mixerOpens)
        {
            text << "  mixer device " << device << " open\n";
        }
    }
    text << "ports in use:";
    bool any = false;
    for (win::UINT id = 0; id < ports.InputCount(); ++id)
    {
        if (win::SimMidiPorts::Instance().IsInputOpen(id))
        {
            text << " in " << portName(true, id) << ";";
            any = true;
        }
    }
    for (win::UINT id = 0; id < ports.OutputCount(); ++id)
    {
        if (win::SimMidiPorts::Instance().IsOutputOpen(id))
        {
            text << " out " << portName(false, id) << ";";
            any = true;
        }
    }
    text << (any ? "\n" : " none\n");
    return text.str();
}

// Joins simhw's own log with the FireWire driver requests, each converter's frames and the PCI
// card requests. The log mutex is held only for simhw's part.
std::string SimHwServer::LogText() const
{
    std::ostringstream text;
    // Each log keeps only its newest entries; the heading says when older ones are gone.
    auto heading = [&](const std::string& name, std::size_t dropped)
    {
        text << "--- " << name;
        if (dropped > 0)
        {
            text << " (the last " << LOG_RING_CAPACITY << " entries; " << dropped
                 << " before them are not kept)";
        }
        text << "\n";
    };
    {
        std::lock_guard lock(m_logMutex);
        heading("simhw", m_log.Dropped());
        m_log.ForEach([&](const std::string& line) { text << line << "\n"; });
    }
    if (const auto& driver = m_world.FireWire())
    {
        heading("FireWire driver", driver->RequestsDropped());
        for (const FireWireRequest& r : driver->Requests())
        {
            // A request code unknown to FindKivRequest prints as hex. Only the first 16 input
            // bytes are shown.
            const KivRequestInfo* info = FindKivRequest(r.code);
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(r.code));
            text << ClockStamp(r.time) << " handle " << r.handleId;
            if (r.deviceId != 0)
            {
                text << " device " << r.deviceId;
            }
            text << " " << (info != nullptr ? info->MethodName : code) << " in: " << Hex(r.input, 16)
                 << " -> " << r.result << "\n";
        }
    }
    for (const std::string& name : m_world.ConverterNames())
    {
        std::shared_ptr<SimConverter> converter = m_world.Converter(name);
        if (!converter)
        {
            continue;
        }
        heading("converter \"" + name + "\"", converter->LogDropped());
        for (const FrameLogEntry& e : converter->Log())
        {
            const char* direction = e.direction == LogDirection::Received
                                        ? "<-"
                                        : (e.direction == LogDirection::Sent ? "->" : "  ");
            text << ClockStamp(e.time) << " " << direction << " " << Hex(e.bytes)
                 << (e.note.empty() ? "" : "  ") << e.note << "\n";
        }
    }
    const std::shared_ptr<RequestLog>& cardLog = m_world.Mixers().Log();
    std::vector<CardLogEntry> cardEntries = cardLog->Entries();
    // The PCI section is left out entirely when it has no entries.
    if (!cardEntries.empty())
    {
        heading("PCI cards", cardLog->Dropped());
        for (const CardLogEntry& e : cardEntries)
        {
            text << ClockStamp(e.time) << " " << e.source << " " << e.operation
                 << (e.control.empty() ? "" : " " + e.control) << " -> " << e.result << "\n";
        }
    }
    return text.str();
}

} // namespace sim::simhw
