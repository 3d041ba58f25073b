#include "sim/simhw/SimHwConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{

namespace
{

// The longest a receive waits before the reader looks at the time again.
constexpr std::chrono::milliseconds RECEIVE_WAIT{1000};

} // namespace

std::shared_ptr<SimHwConnection> SimHwConnection::Connect(const std::string& socketPath, std::string& error)
{
    int fd = ConnectSocket(socketPath, error);
    if (fd < 0)
    {
        return nullptr;
    }
    std::shared_ptr<SimHwConnection> connection(new SimHwConnection(fd));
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
    if (!m_connected)
    {
        return false;
    }
    const std::string bytes = EncodeMessage(message);
    std::lock_guard lock(m_sendMutex);
    if (m_fd < 0 || !WriteAll(m_fd, bytes))
    {
        m_connected = false;
        return false;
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
    const auto started = std::chrono::steady_clock::now();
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
    const bool sent = Post(request);
    std::unique_lock lock(m_mutex);
    bool late = false;
    while (sent && !waiter.done && m_connected && !late)
    {
        if (!m_reading)
        {
            m_reading = true;
            lock.unlock();
            late = !ReadSome(deadline, burst, started);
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
    m_waiters.erase(request.id);
    --m_calls;
    m_lastCallEnded = std::chrono::steady_clock::now();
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

bool SimHwConnection::ReadSome(std::optional<std::chrono::steady_clock::time_point> deadline,
                               const BurstWait& burst, std::chrono::steady_clock::time_point sent)
{
    char buffer[65536];
    ssize_t n = 0;
    const bool found = burst.Spin(sent,
                                  [&]
                                  {
                                      n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                                      return n >= 0 ? 1 : 0;
                                  }) > 0;
    while (!found)
    {
        // A call far from its time-out waits in recv alone, which the socket's receive time-out
        // bounds; asking poll first would cost a second system call on every reply.
        const auto now = std::chrono::steady_clock::now();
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
                return false;
            }
        }
        n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        {
            continue;
        }
        break;
    }
    if (n <= 0)
    {
        Ended();
        return true;
    }
    m_in.append(buffer, static_cast<std::size_t>(n));
    for (;;)
    {
        std::size_t size = 0;
        std::string why;
        FrameCheck check = CheckFrame(m_in, size, &why);
        if (check == FrameCheck::NeedMore)
        {
            return true;
        }
        if (check == FrameCheck::Malformed)
        {
            std::cerr << "simhw client: a malformed frame from simhw (" << why << "); link closed\n";
            ::shutdown(m_fd, SHUT_RDWR);
            Ended();
            return true;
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
            if (it != m_waiters.end())
            {
                Waiter& waiter = *it->second;
                waiter.done = true;
                waiter.noticesBefore = m_noticesQueued;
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
            }
            continue;
        }
        m_notices.push_back(std::move(*message));
        ++m_noticesQueued;
        m_backgroundWake.notify_one();
    }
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
        if (!m_notices.empty())
        {
            std::deque<Message> notices;
            notices.swap(m_notices);
            NoticeHandler handler = m_handler;
            lock.unlock();
            for (const Message& notice : notices)
            {
                if (handler)
                {
                    handler(notice);
                }
            }
            lock.lock();
            m_noticesHandled += notices.size();
            m_handled.notify_all();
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
