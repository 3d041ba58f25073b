#include "sim/simhw/SimHwConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>

#include "platform/time/Waiting.h"
#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{

namespace
{

// The longest a receive waits before the reader looks at the time again.
constexpr std::chrono::milliseconds RECEIVE_WAIT{1000};
// The longest a message without a call of its own waits for simhw to take it (a full ring), and
// for the answer to an offer of rings.
constexpr std::chrono::seconds TAKE_WAIT{10};
// The most taken from the socket or the ring at once.
constexpr std::size_t READ_CHUNK = 65536;
// While a thread of the program came back from a wait this lately, the link's thread leaves
// MIDI input to the program's threads, which take it in at every wake-up and so before they
// poll it...
constexpr std::chrono::milliseconds RECENT_WAKE{50};
// ...and looks itself this often, for input nobody polls just now.
constexpr std::chrono::milliseconds LAZY_LOOK{250};

// The links of this process, for the after-wait hook.
struct LiveLink
{
    const SimHwConnection* raw;
    std::weak_ptr<SimHwConnection> link;
};

std::mutex& LinksMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<LiveLink>& Links()
{
    static auto* links = new std::vector<LiveLink>;
    return *links;
}

bool ProgramWokeLately()
{
    const win::Micros last = win::LastRealWake();
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return last != 0 && now.count() - static_cast<std::int64_t>(last) < std::chrono::microseconds(RECENT_WAKE).count();
}

} // namespace

std::shared_ptr<SimHwConnection> SimHwConnection::Connect(const std::string& socketPath, std::string& error)
{
    int fd = ConnectSocket(socketPath, error);
    if (fd < 0)
    {
        return nullptr;
    }
    std::shared_ptr<SimHwConnection> connection(new SimHwConnection(fd));
    {
        std::lock_guard lock(LinksMutex());
        Links().push_back({connection.get(), connection});
    }
    win::SetAfterWaitHook(&SimHwConnection::TakeInOnWake);
    connection->m_reader = std::thread([raw = connection.get()] { raw->ReadLoop(); });
    return connection;
}

SimHwConnection::SimHwConnection(int fd) : m_fd(fd)
{
    const timeval wait{static_cast<time_t>(RECEIVE_WAIT.count() / 1000), 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

SimHwConnection::~SimHwConnection()
{
    {
        std::lock_guard lock(LinksMutex());
        std::vector<LiveLink>& links = Links();
        links.erase(std::remove_if(links.begin(), links.end(), [&](const LiveLink& l) { return l.raw == this; }),
                    links.end());
    }
    Close();
}

void SimHwConnection::SetNoticeHandler(NoticeHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void SimHwConnection::SetDisconnectHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_disconnected = std::move(handler);
}

void SimHwConnection::Close()
{
    if (m_fd >= 0)
    {
        ::shutdown(m_fd, SHUT_RDWR);
    }
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id())
    {
        m_reader.join();
    }
    std::lock_guard lock(m_sendMutex);
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool SimHwConnection::WaitDisconnected(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    ++m_callersWaiting;
    const bool ended = m_changed.wait_for(lock, timeout, [&] { return !m_connected.load(); });
    --m_callersWaiting;
    return ended;
}

bool SimHwConnection::Post(const Message& message)
{
    return Send(EncodeMessage(message), Clock::now() + TAKE_WAIT);
}

template <class Done>
bool SimHwConnection::WaitReading(std::unique_lock<std::mutex>& lock, Done done, Clock::time_point deadline,
                                  const BurstWait& burst, Clock::time_point sent)
{
    bool late = false;
    while (!done() && m_connected && !late)
    {
        if (!m_reading)
        {
            m_reading = true;
            lock.unlock();
            late = !ReadSome(deadline, burst, sent, done);
            lock.lock();
            m_reading = false;
            if (m_callersWaiting > 0)
            {
                m_changed.notify_all();
            }
        }
        else
        {
            ++m_callersWaiting;
            late = m_changed.wait_until(lock, deadline) == std::cv_status::timeout;
            --m_callersWaiting;
        }
    }
    return !late;
}

bool SimHwConnection::Send(const std::string& frame, Clock::time_point deadline)
{
    if (!m_connected)
    {
        return false;
    }
    std::lock_guard send(m_sendMutex);
    if (m_fd < 0)
    {
        return false;
    }
    if (!m_writeRing)
    {
        if (!WriteAll(m_fd, frame))
        {
            m_connected = false;
            return false;
        }
        return true;
    }
    RingWriter& ring = m_rings->Out();
    // A frame goes in whole; until it fits, simhw's wake byte for the room it made reaches
    // whoever reads.
    while (ring.Room() < frame.size() && !ring.Broken())
    {
        if (!ring.PrepareToWaitForRoom(frame.size()))
        {
            continue;
        }
        std::unique_lock lock(m_mutex);
        if (!WaitReading(lock, [&] { return ring.Room() >= frame.size() || ring.Broken(); }, deadline) ||
            !m_connected)
        {
            return false;
        }
    }
    if (ring.Broken())
    {
        Malformed("simhw broke the request ring (" + ring.Why() + ")");
        return false;
    }
    ring.Put(frame);
    if (ring.TakeSleeper())
    {
        SendWake(m_fd);
    }
    return true;
}

std::optional<Message> SimHwConnection::Call(Message request, std::string* why,
                                             std::chrono::milliseconds timeout)
{
    if (request.id == 0)
    {
        request.id = NextId();
    }
    const auto started = Clock::now();
    const auto deadline = started + timeout;
    Waiter waiter;
    BurstWait burst;
    {
        std::lock_guard lock(m_mutex);
        m_waiters[request.id] = &waiter;
        ++m_calls;
        m_burst.NoteGap(started - m_lastCallEnded);
        burst = m_burst;
    }
    const bool sent = Send(EncodeMessage(request), deadline);
    std::unique_lock lock(m_mutex);
    if (sent)
    {
        WaitReading(lock, [&] { return waiter.done; }, deadline, burst, started);
    }
    m_waiters.erase(request.id);
    --m_calls;
    m_lastCallEnded = Clock::now();
    if (m_calls == 0 && !m_notices.empty())
    {
        m_backgroundWake.notify_one();
    }
    if (!waiter.done)
    {
        waiter.why = m_connected ? "simhw did not answer" : "simhw went away";
    }
    else if (m_noticesHandled < waiter.noticesBefore && std::this_thread::get_id() != m_reader.get_id())
    {
        m_backgroundWake.notify_one();
        m_handled.wait(lock, [&] { return m_noticesHandled >= waiter.noticesBefore || m_readerEnded; });
    }
    if (why != nullptr)
    {
        *why = waiter.why;
    }
    return waiter.reply;
}

bool SimHwConnection::UseRings(std::string* why)
{
    auto fail = [&](const std::string& reason)
    {
        if (why != nullptr)
        {
            *why = reason;
        }
        return false;
    };
    int fd = -1;
    std::string error;
    std::unique_ptr<SharedRings> rings = SharedRings::Create(fd, error);
    if (!rings)
    {
        return fail(error);
    }
    Message offer;
    offer.type = MsgType::OfferRings;
    offer.id = NextId();
    const auto deadline = Clock::now() + TAKE_WAIT;
    Waiter waiter;
    // Nothing else goes out until the answer: what follows the offer goes by the rings, or by
    // the socket when simhw says no.
    std::lock_guard send(m_sendMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_rings)
        {
            ::close(fd);
            return fail("the link has rings already");
        }
        m_rings = std::move(rings);
        m_ringOffer = offer.id;
        m_waiters[offer.id] = &waiter;
        ++m_calls;
    }
    const bool sent = m_connected && m_fd >= 0 && WriteAllWithDescriptor(m_fd, EncodeMessage(offer), fd);
    ::close(fd);
    std::unique_lock lock(m_mutex);
    if (sent)
    {
        WaitReading(lock, [&] { return waiter.done; }, deadline);
    }
    m_waiters.erase(offer.id);
    --m_calls;
    m_ringOffer = 0;
    if (m_calls == 0 && !m_notices.empty())
    {
        m_backgroundWake.notify_one();
    }
    if (m_readRing)
    {
        m_writeRing = true;
        return true;
    }
    if (!waiter.done)
    {
        // Whether simhw reads on from the socket or from the rings cannot be known now.
        if (m_fd >= 0)
        {
            ::shutdown(m_fd, SHUT_RDWR);
        }
        return fail(m_connected ? "simhw did not answer the offer" : "simhw went away");
    }
    m_rings.reset();
    return fail(waiter.why);
}

bool SimHwConnection::UsesRings()
{
    std::lock_guard send(m_sendMutex);
    return m_writeRing;
}

ssize_t SimHwConnection::Receive(std::optional<Clock::time_point> deadline, char* buffer, std::size_t size)
{
    for (;;)
    {
        // A call far from its time-out waits in recv alone, which the socket's receive time-out
        // bounds; asking poll first would cost a second system call on every reply.
        const auto now = Clock::now();
        if (deadline && *deadline - now < RECEIVE_WAIT)
        {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
            pollfd ready{m_fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
            if (polled < 0 && errno == EINTR)
            {
                continue;
            }
            if (polled == 0)
            {
                return -1;
            }
        }
        const ssize_t n = ::recv(m_fd, buffer, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        {
            continue;
        }
        return std::max<ssize_t>(n, 0);
    }
}

bool SimHwConnection::ReadSome(std::optional<Clock::time_point> deadline, const BurstWait& burst,
                               Clock::time_point sent, const std::function<bool()>& satisfied)
{
    if (m_readRing)
    {
        return ReadRing(deadline, burst, sent, satisfied);
    }
    char buffer[READ_CHUNK];
    ssize_t n = 0;
    const bool found = burst.Spin(sent,
                                  [&]
                                  {
                                      n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                                      return n >= 0 ? 1 : 0;
                                  }) > 0;
    if (!found)
    {
        n = Receive(deadline, buffer, sizeof buffer);
        if (n < 0)
        {
            return false;
        }
    }
    if (n <= 0)
    {
        Ended();
        return true;
    }
    std::lock_guard take(m_takeMutex);
    m_in.append(buffer, static_cast<std::size_t>(n));
    TakeFrames();
    return true;
}

bool SimHwConnection::ReadRing(std::optional<Clock::time_point> deadline, const BurstWait& burst,
                               Clock::time_point sent, const std::function<bool()>& satisfied)
{
    RingReader& ring = m_rings->In();
    std::unique_lock take(m_takeMutex);
    std::size_t took = ring.Take(m_in, READ_CHUNK);
    if (took == 0)
    {
        burst.Spin(
            sent,
            [&]
            {
                took = ring.Take(m_in, READ_CHUNK);
                return took > 0 || ring.Broken() ? 1 : 0;
            },
            BurstWait::MEMORY_LOOKS_PER_YIELD);
    }
    if (took == 0 && !ring.Broken())
    {
        // The link's own thread (no deadline) may leave MIDI input to the program's threads.
        const bool background = !deadline;
        const bool lazy = background && ProgramWokeLately();
        // A thread that took the ring in after a wait may have left notices for this one, or
        // the reply this one waits for. Looked at with the take lock held after the sleep is
        // announced: whatever comes later brings a wake byte.
        const auto nothingToSleepFor = [&]
        {
            std::lock_guard lock(m_mutex);
            return background ? !m_notices.empty() : (satisfied && satisfied());
        };
        if (ring.PrepareToSleep(lazy ? WakeFor::Urgent : WakeFor::Anything) && !nothingToSleepFor())
        {
            take.unlock();
            // Only wake bytes come by the socket now; any number of them means "look".
            char wakes[256];
            const ssize_t n =
                Receive(lazy ? std::optional<Clock::time_point>(Clock::now() + LAZY_LOOK) : deadline, wakes,
                        sizeof wakes);
            take.lock();
            ring.Woke();
            if (n < 0 && !lazy)
            {
                return false;
            }
            if (n == 0)
            {
                take.unlock();
                Ended();
                return true;
            }
        }
        else
        {
            ring.Woke();
        }
        took = ring.Take(m_in, READ_CHUNK);
    }
    if (ring.Broken())
    {
        take.unlock();
        Malformed("simhw broke the reply ring (" + ring.Why() + ")");
        return true;
    }
    if (took > 0 && ring.TakeWaitingProducer())
    {
        SendWake(m_fd);
    }
    TakeFrames();
    return true;
}

void SimHwConnection::TakeInOnWake()
{
    // A program has one link, a test a few: no allocation on every wake-up. A link past these
    // is left to its own thread's look. The links are let go outside the lock, which a link's
    // destructor takes.
    std::array<std::shared_ptr<SimHwConnection>, 4> links;
    std::size_t count = 0;
    {
        std::lock_guard lock(LinksMutex());
        for (const LiveLink& live : Links())
        {
            if (count == links.size())
            {
                break;
            }
            if (std::shared_ptr<SimHwConnection> link = live.link.lock())
            {
                links[count++] = std::move(link);
            }
        }
    }
    for (std::size_t k = 0; k < count; ++k)
    {
        links[k]->TakeInPolled();
    }
}

void SimHwConnection::TakeInPolled()
{
    bool wakeProducer = false;
    {
        std::unique_lock take(m_takeMutex, std::try_to_lock);
        // A thread that holds it is taking the ring in already.
        if (!take.owns_lock() || !m_readRing || !m_connected)
        {
            return;
        }
        RingReader& ring = m_rings->In();
        // A broken ring is the reader's to report: it finds it so at its next look.
        if (ring.Take(m_in, READ_CHUNK) == 0 || ring.Broken())
        {
            return;
        }
        wakeProducer = ring.TakeWaitingProducer();
        TakeFrames();
    }
    if (wakeProducer)
    {
        std::lock_guard send(m_sendMutex);
        if (m_fd >= 0)
        {
            SendWake(m_fd);
        }
    }
    // Only polled notices are handled here: any other may call into the program, which expects
    // it from the link's thread. What another thread queued meanwhile is handled too, as the
    // link's thread may be asleep.
    std::unique_lock lock(m_mutex);
    while (!m_handling && !m_notices.empty())
    {
        if (!std::all_of(m_notices.begin(), m_notices.end(),
                         [](const Message& m) { return IsPolledNotice(m.type); }))
        {
            m_backgroundWake.notify_one();
            return;
        }
        HandleQueuedLocked(lock);
    }
}

void SimHwConnection::HandleQueuedLocked(std::unique_lock<std::mutex>& lock)
{
    std::deque<Message> notices;
    notices.swap(m_notices);
    NoticeHandler handler = m_handler;
    m_handling = true;
    lock.unlock();
    for (const Message& notice : notices)
    {
        if (handler)
        {
            handler(notice);
        }
    }
    lock.lock();
    m_handling = false;
    m_noticesHandled += notices.size();
    m_handled.notify_all();
    m_backgroundWake.notify_one();
}

void SimHwConnection::TakeFrames()
{
    for (;;)
    {
        std::size_t size = 0;
        std::string why;
        FrameCheck check = CheckFrame(m_in, size, &why);
        if (check == FrameCheck::NeedMore)
        {
            return;
        }
        if (check == FrameCheck::Malformed)
        {
            Malformed("a malformed frame from simhw (" + why + ")");
            return;
        }
        std::optional<Message> message = DecodeMessage(m_in.substr(0, size), &why);
        m_in.erase(0, size);
        if (!message)
        {
            std::cerr << "simhw client: a malformed message from simhw dropped (" << why << ")\n";
            continue;
        }
        std::lock_guard lock(m_mutex);
        if (message->type == MsgType::Reply || message->type == MsgType::Refused)
        {
            auto it = m_waiters.find(message->id);
            if (it == m_waiters.end())
            {
                continue;
            }
            Waiter& waiter = *it->second;
            waiter.done = true;
            waiter.noticesBefore = m_noticesQueued;
            const bool ringsTaken = message->id == m_ringOffer && message->type == MsgType::Reply;
            if (message->type == MsgType::Reply)
            {
                waiter.reply = std::move(*message);
            }
            else
            {
                waiter.why = "simhw refused the request: " + message->text;
            }
            if (m_callersWaiting > 0)
            {
                m_changed.notify_all();
            }
            if (ringsTaken)
            {
                // simhw's last frame on the socket: what it sends next comes by the ring, and
                // any bytes after this one here are wake bytes.
                m_readRing = true;
                m_in.clear();
                return;
            }
            continue;
        }
        m_notices.push_back(std::move(*message));
        ++m_noticesQueued;
        m_backgroundWake.notify_one();
    }
}

void SimHwConnection::Malformed(const std::string& what)
{
    std::cerr << "simhw client: " << what << "; link closed\n";
    ::shutdown(m_fd, SHUT_RDWR);
    Ended();
}

void SimHwConnection::Ended()
{
    std::lock_guard lock(m_mutex);
    m_connected = false;
    m_changed.notify_all();
    m_backgroundWake.notify_one();
}

void SimHwConnection::ReadLoop()
{
    // While a call waits its caller reads, and may queue notices meanwhile; the link's thread
    // looks again at this pace, so notices that come just after a call still go out promptly.
    constexpr std::chrono::milliseconds LOOK_AGAIN{1};
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        if (m_handling)
        {
            // Another thread handles notices: the queued ones follow them, and the link's end
            // follows them all.
            m_backgroundWake.wait_for(lock, LOOK_AGAIN);
            continue;
        }
        if (!m_notices.empty())
        {
            HandleQueuedLocked(lock);
            continue;
        }
        if (!m_connected)
        {
            break;
        }
        if (m_reading || m_calls > 0)
        {
            m_backgroundWake.wait_for(lock, LOOK_AGAIN);
            continue;
        }
        m_reading = true;
        lock.unlock();
        ReadSome(std::nullopt);
        lock.lock();
        m_reading = false;
        if (m_callersWaiting > 0)
        {
            m_changed.notify_all();
        }
    }
    m_readerEnded = true;
    m_handled.notify_all();
    std::function<void()> disconnected = std::move(m_disconnected);
    lock.unlock();
    if (disconnected)
    {
        disconnected();
    }
}

} // namespace sim::simhw
