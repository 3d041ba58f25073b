#pragma once

// A client's link to simhw: one socket, one reader thread. Calls send a request and wait for
// its reply (on the real clock: the other side is another process); notices from simhw go to
// the handler, which runs on the reader thread with no lock of the connection held and must
// not block. When simhw goes away every waiting and later call fails at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sim/simhw/SimHwProtocol.h"

namespace sim::simhw
{

class SimHwConnection
{
public:
    using NoticeHandler = std::function<void(const Message&)>;

    // Connects to simhw; null with error set when it cannot ("simhw is not running: ...").
    static std::shared_ptr<SimHwConnection> Connect(const std::string& socketPath, std::string& error);
    ~SimHwConnection();
    SimHwConnection(const SimHwConnection&) = delete;
    SimHwConnection& operator=(const SimHwConnection&) = delete;

    // Set before the first notice can arrive (right after Connect).
    void SetNoticeHandler(NoticeHandler handler);
    // Runs once on the reader thread when the link ends (simhw stopped or went away).
    void SetDisconnectHandler(std::function<void()> handler);

    // Sends a request and waits for its Reply; nullopt when simhw refused it (why says so),
    // went away or did not answer within the time-out.
    std::optional<Message> Call(Message request, std::string* why = nullptr,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // An id for a request whose reply the caller wants to meet before it arrives (a device
    // request that may complete later under the same id). Unique in the process, across
    // connections too, so a request of a link that ended never meets one of the next link.
    std::uint32_t NextId() { return s_nextId++; }
    // Sends a message that has no reply; false when simhw is gone.
    bool Post(const Message& message);

    bool IsConnected() const { return m_connected; }
    // Waits until simhw ends the link; false when it still stands after the time-out.
    bool WaitDisconnected(std::chrono::milliseconds timeout);
    // Ends the link (the reader thread is joined).
    void Close();

private:
    explicit SimHwConnection(int fd);
    void ReadLoop();

    int m_fd;
    std::atomic<bool> m_connected{true};
    static inline std::atomic<std::uint32_t> s_nextId{1};
    std::thread m_reader;
    std::mutex m_sendMutex;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    struct Waiter
    {
        bool done = false;
        std::optional<Message> reply;
        std::string why;
    };
    std::map<std::uint32_t, Waiter*> m_waiters;
    NoticeHandler m_handler;
    std::function<void()> m_disconnected;
};

} // namespace sim::simhw
