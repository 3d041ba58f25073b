#pragma once

// A client's link to simhw: one socket and a thread of its own. Calls send a request and wait
// for its reply (on the real clock: the other side is another process); notices from simhw go
// to the handler, which runs on the link's thread with no lock of the connection held and must
// not block. When simhw goes away every waiting and later call fails at once.
//
// A caller reads its reply off the socket itself: a reply handed over by another thread costs
// a wake-up of that thread and then of the caller, which more than doubled the time of a
// request. Whoever holds the reading role reads; it hands replies to their callers and queues
// notices for the link's thread, which reads only while no call waits. A call returns once the
// notices simhw sent before its reply have been handled, as if one thread had read them all.
//
// Once UseRings has set shared rings up with simhw, the frames go through them instead of the
// socket: while a burst of calls goes on neither side makes a system call, and a side that
// waits longer still sleeps on the socket, woken by a byte.
//
// MIDI input is polled (the ports have no callbacks), and in a program whose threads come back
// from waits all the time it need not wake the link's thread: while some thread did so lately,
// the link's thread sleeps until something else comes, the program's threads take the input in
// as they wake (the platform's after-wait hook), and the link's thread looks itself every
// LAZY_LOOK in case they stopped.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "sim/simhw/SharedRings.h"
#include "sim/simhw/SimHwProtocol.h"
#include "sim/simhw/SimHwSocket.h"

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
    // Sends a message that has no reply; false when simhw is gone (or took no request for the
    // time-out of a call).
    bool Post(const Message& message);
    // Offers simhw shared rings for the rest of the link (after hello); false, with why, when
    // they cannot be had: the link then goes on over the socket.
    bool UseRings(std::string* why = nullptr);
    // Whether the requests go through the rings.
    bool UsesRings();

    bool IsConnected() const { return m_connected; }
    // Waits until simhw ends the link; false when it still stands after the time-out.
    bool WaitDisconnected(std::chrono::milliseconds timeout);
    // Ends the link (the reader thread is joined).
    void Close();

private:
    using Clock = std::chrono::steady_clock;

    explicit SimHwConnection(int fd);
    void ReadLoop();
    // The platform's after-wait hook: every live link takes in what its ring holds.
    static void TakeInOnWake();
    // On a thread back from a wait: takes what the ring holds unless someone else is taking,
    // and handles it here when it is MIDI input alone.
    void TakeInPolled();
    // Handles the queued notices, in order, while no other thread does. Lock held; released
    // meanwhile.
    void HandleQueuedLocked(std::unique_lock<std::mutex>& lock);
    // Until done() (checked with m_mutex held) or the deadline: reads while no other thread
    // does, else waits for the one that does. False when the deadline passed.
    template <class Done>
    bool WaitReading(std::unique_lock<std::mutex>& lock, Done done, Clock::time_point deadline,
                     const BurstWait& burst = {}, Clock::time_point sent = {});
    // Writes a frame, by the ring once there is one; false when it could not go.
    bool Send(const std::string& frame, Clock::time_point deadline);
    // With the reading role: reads what arrives until deadline (none: no limit), hands replies
    // to their callers and queues notices; a call in a burst looks for its reply a while before
    // it sleeps. False when nothing came in time; the link's end shows in m_connected. A reader
    // with a wait of its own gives satisfied (checked with m_mutex held): it does not sleep once
    // that holds, as another thread may have taken its reply from the ring meanwhile.
    bool ReadSome(std::optional<Clock::time_point> deadline, const BurstWait& burst = {}, Clock::time_point sent = {},
                  const std::function<bool()>& satisfied = nullptr);
    bool ReadRing(std::optional<Clock::time_point> deadline, const BurstWait& burst, Clock::time_point sent,
                  const std::function<bool()>& satisfied);
    // Sleeps on the socket for bytes until deadline; their count, 0 at its end, -1 when late.
    ssize_t Receive(std::optional<Clock::time_point> deadline, char* buffer, std::size_t size);
    // Hands on the whole frames in m_in.
    void TakeFrames();
    // Closes the link for what simhw sent (a broken frame or ring).
    void Malformed(const std::string& what);
    void Ended();

    int m_fd;
    std::atomic<bool> m_connected{true};
    static inline std::atomic<std::uint32_t> s_nextId{1};
    std::thread m_reader;
    std::mutex m_sendMutex;
    // Held while bytes are taken off the ring or the socket and handed on: by the holder of the
    // reading role, and by a thread taking the ring in after a wait, which only tries it. Order:
    // m_sendMutex (a sender waiting for room reads with it held), then this, then m_mutex.
    std::mutex m_takeMutex;
    // Bytes read but not yet a whole frame (under m_takeMutex).
    std::string m_in;

    // The rings offered to simhw; kept for the link's life once simhw took them. Frames come
    // by them once the reader met the offer's answer (a holder of the reading role reads
    // m_readRing), and go by them once the offer returned (under m_sendMutex).
    std::unique_ptr<SharedRings> m_rings;
    std::uint32_t m_ringOffer = 0;
    bool m_readRing = false;
    bool m_writeRing = false;

    std::mutex m_mutex;
    // Callers waiting for the reading role or for a reply another thread read for them.
    std::condition_variable m_changed;
    // The link's thread: notices to handle, or the reading role to take once no call waits.
    std::condition_variable m_backgroundWake;
    // Callers waiting for the notices before their reply to be handled.
    std::condition_variable m_handled;
    struct Waiter
    {
        bool done = false;
        std::optional<Message> reply;
        std::string why;
        // Notices queued before the reply came.
        std::uint64_t noticesBefore = 0;
    };
    std::map<std::uint32_t, Waiter*> m_waiters;
    bool m_reading = false;
    int m_calls = 0;
    int m_callersWaiting = 0;
    // Calls that follow each other closely are a burst (see BurstWait).
    BurstWait m_burst;
    Clock::time_point m_lastCallEnded;
    std::deque<Message> m_notices;
    std::uint64_t m_noticesQueued = 0;
    std::uint64_t m_noticesHandled = 0;
    // A thread is handling notices (the link's, or one that took MIDI input in after a wait).
    bool m_handling = false;
    bool m_readerEnded = false;
    NoticeHandler m_handler;
    std::function<void()> m_disconnected;
};

} // namespace sim::simhw
