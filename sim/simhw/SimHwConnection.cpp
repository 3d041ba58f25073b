#include "sim/simhw/SimHwConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{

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

SimHwConnection::SimHwConnection(int fd) : m_fd(fd) {}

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
    return m_changed.wait_for(lock, timeout, [&] { return !m_connected.load(); });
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
    Waiter waiter;
    {
        std::lock_guard lock(m_mutex);
        m_waiters[request.id] = &waiter;
    }
    const bool sent = Post(request);
    std::unique_lock lock(m_mutex);
    if (sent)
    {
        m_changed.wait_for(lock, timeout, [&] { return waiter.done || !m_connected; });
    }
    m_waiters.erase(request.id);
    if (!waiter.done)
    {
        waiter.why = m_connected ? "simhw did not answer" : "simhw went away";
    }
    if (why != nullptr)
    {
        *why = waiter.why;
    }
    return waiter.reply;
}

void SimHwConnection::ReadLoop()
{
    std::string in;
    char buffer[65536];
    for (;;)
    {
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            break;
        }
        in.append(buffer, static_cast<std::size_t>(n));
        bool broken = false;
        for (;;)
        {
            std::size_t size = 0;
            std::string why;
            FrameCheck check = CheckFrame(in, size, &why);
            if (check == FrameCheck::NeedMore)
            {
                break;
            }
            if (check == FrameCheck::Malformed)
            {
                std::cerr << "simhw client: a malformed frame from simhw (" << why << "); link closed\n";
                broken = true;
                break;
            }
            std::optional<Message> message = DecodeMessage(in.substr(0, size), &why);
            in.erase(0, size);
            if (!message)
            {
                std::cerr << "simhw client: a malformed message from simhw dropped (" << why << ")\n";
                continue;
            }
            if (message->type == MsgType::Reply || message->type == MsgType::Refused)
            {
                std::lock_guard lock(m_mutex);
                auto it = m_waiters.find(message->id);
                if (it != m_waiters.end())
                {
                    it->second->done = true;
                    if (message->type == MsgType::Reply)
                    {
                        it->second->reply = std::move(*message);
                    }
                    else
                    {
                        it->second->why = "simhw refused the request: " + message->text;
                    }
                    m_changed.notify_all();
                }
                continue;
            }
            NoticeHandler handler;
            {
                std::lock_guard lock(m_mutex);
                handler = m_handler;
            }
            if (handler)
            {
                handler(*message);
            }
        }
        if (broken)
        {
            break;
        }
    }
    std::function<void()> disconnected;
    {
        std::lock_guard lock(m_mutex);
        m_connected = false;
        m_changed.notify_all();
        disconnected = std::move(m_disconnected);
    }
    if (disconnected)
    {
        disconnected();
    }
}

} // namespace sim::simhw
