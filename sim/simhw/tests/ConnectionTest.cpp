// A client's link on shared rings against a simhw the test plays by hand: a request that finds
// the ring full waits until simhw made room and then goes whole, a ring whose index simhw sets
// where it cannot be ends the link as a broken frame does, and MIDI input waits for a thread that
// wakes anyway while the program's threads do.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/time/Clock.h"
#include "platform/time/Waiting.h"
#include "sim/simhw/SharedRings.h"
#include "sim/simhw/SimHwConnection.h"
#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{
namespace
{

// simhw's side of one link, played step by step.
class HandPlayedSimhw
{
public:
    HandPlayedSimhw()
    {
        std::string error;
        m_listen = ListenSocket(SocketPath(), error);
        EXPECT_GE(m_listen, 0) << error;
    }
    ~HandPlayedSimhw()
    {
        if (m_words != nullptr)
        {
            ::munmap(m_words, RINGS_REGION_SIZE);
        }
        ::close(m_fd);
        ::close(m_listen);
        ::unlink(SocketPath().c_str());
    }

    // Takes the client and answers its hello and its offer of rings on the socket.
    void Link()
    {
        pollfd waiting{m_listen, POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
        m_fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(m_fd, 0);
        int memory = -1;
        for (MsgType expected : {MsgType::Hello, MsgType::OfferRings})
        {
            std::optional<Message> request = Next(memory);
            ASSERT_TRUE(request);
            ASSERT_EQ(request->type, expected);
            Message reply;
            reply.type = MsgType::Reply;
            reply.id = request->id;
            ASSERT_TRUE(WriteAll(m_fd, EncodeMessage(reply)));
        }
        std::string why;
        rings = SharedRings::Adopt(memory, why);
        ASSERT_TRUE(rings) << why;
        m_words = static_cast<RingsHeader*>(
            ::mmap(nullptr, RINGS_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0));
        ::close(memory);
    }

    RingsHeader& Words() { return *m_words; }
    void Wake() { SendWake(m_fd); }

    std::unique_ptr<SharedRings> rings;

private:
    std::optional<Message> Next(int& memory)
    {
        char buffer[4096];
        std::size_t size = 0;
        while (CheckFrame(m_in, size) != FrameCheck::Complete)
        {
            const ssize_t n = ReceiveWithDescriptor(m_fd, buffer, sizeof buffer, memory);
            if (n <= 0)
            {
                return std::nullopt;
            }
            m_in.append(buffer, static_cast<std::size_t>(n));
        }
        std::optional<Message> message = DecodeMessage(m_in.substr(0, size));
        m_in.erase(0, size);
        return message;
    }

    int m_listen = -1;
    int m_fd = -1;
    std::string m_in;
    RingsHeader* m_words = nullptr;
};

// A client's link that said hello and set rings up with the hand-played simhw.
std::shared_ptr<SimHwConnection> LinkOnRings(HandPlayedSimhw& simhw)
{
    std::shared_ptr<SimHwConnection> link;
    std::future<void> linked = std::async(std::launch::async,
                                          [&]
                                          {
                                              std::string error;
                                              link = SimHwConnection::Connect(SocketPath(), error);
                                              ASSERT_TRUE(link) << error;
                                              Message hello;
                                              hello.type = MsgType::Hello;
                                              hello.code = PROTOCOL_VERSION;
                                              ASSERT_TRUE(link->Call(hello));
                                              ASSERT_TRUE(link->UseRings(&error)) << error;
                                          });
    simhw.Link();
    linked.get();
    return link;
}

TEST(ConnectionTest, OnRingsAFullRingHoldsARequestUntilSimhwMakesRoomAndAnImpossibleIndexEndsTheLink)
{
    HandPlayedSimhw simhw;
    std::shared_ptr<SimHwConnection> link = LinkOnRings(simhw);
    ASSERT_TRUE(link && link->UsesRings());

    // Three large requests: the third does not fit beside the first two until simhw reads.
    Message transmit;
    transmit.type = MsgType::MidiTransmit;
    transmit.handle = 1;
    const std::size_t big = 200 * 1024;
    std::future<bool> posted = std::async(std::launch::async,
                                          [&]
                                          {
                                              bool all = true;
                                              for (win::BYTE fill : {1, 2, 3})
                                              {
                                                  transmit.count = fill;
                                                  transmit.data.assign(big, fill);
                                                  all = link->Post(transmit) && all;
                                              }
                                              return all;
                                          });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::atomic_ref(simhw.Words().requests.producerWaits).load() == 0 &&
           std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::yield();
    }
    RingReader& requests = simhw.rings->In();
    std::string bytes;
    ASSERT_LT(requests.Take(bytes, RING_CAPACITY), 3 * big) << "the third request waits";
    ASSERT_TRUE(requests.TakeWaitingProducer());
    simhw.Wake();
    EXPECT_TRUE(posted.get());
    requests.Take(bytes, RING_CAPACITY);
    for (win::BYTE fill : {1, 2, 3})
    {
        std::size_t size = 0;
        ASSERT_EQ(CheckFrame(bytes, size), FrameCheck::Complete);
        std::optional<Message> request = DecodeMessage(bytes.substr(0, size));
        bytes.erase(0, size);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->count, fill);
        EXPECT_EQ(request->data, std::vector<win::BYTE>(big, fill)) << "each request whole, in order";
    }

    // simhw claims to have written more than the ring holds.
    std::atomic_ref(simhw.Words().replies.head).store(RING_CAPACITY + 1);
    simhw.Wake();
    EXPECT_TRUE(link->WaitDisconnected(std::chrono::seconds(10)));
    std::string why;
    Message status;
    status.type = MsgType::Status;
    EXPECT_FALSE(link->Call(status, &why));
    EXPECT_EQ(why, "simhw went away");
}

// The notices a link handed on, each with the thread that handled it.
class HandledNotices
{
public:
    explicit HandledNotices(SimHwConnection& link)
    {
        link.SetNoticeHandler(
            [this](const Message& notice)
            {
                std::lock_guard lock(m_mutex);
                m_handled.emplace_back(notice.type, std::this_thread::get_id());
                m_changed.notify_all();
            });
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_handled.size();
    }
    // The thread that handled the count-th notice (waits for it; fails the test after 10 s).
    std::thread::id WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_handled.size() >= count; }))
            << "notice " << count << " was never handled";
        return m_handled.size() >= count ? m_handled[count - 1].second : std::thread::id();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<MsgType, std::thread::id>> m_handled;
};

TEST(ConnectionTest, MidiInputIsLeftToTheThreadsThatWakeAnywayWhileTheyDoAndElseTheLinksThreadTakesIt)
{
    HandPlayedSimhw simhw;
    std::shared_ptr<SimHwConnection> link = LinkOnRings(simhw);
    ASSERT_TRUE(link && link->UsesRings());
    HandledNotices handled(*link);
    const std::thread::id self = std::this_thread::get_id();
    std::atomic_ref<std::uint32_t> sleeps(simhw.Words().replies.consumerSleeps);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto sleepsFor = [&](WakeFor what, const std::function<void()>& meanwhile)
    {
        while (sleeps.load() != static_cast<std::uint32_t>(what) && std::chrono::steady_clock::now() < limit)
        {
            meanwhile();
        }
        return sleeps.load() == static_cast<std::uint32_t>(what);
    };
    RingWriter& notices = simhw.rings->Out();
    auto send = [&](MsgType type)
    {
        Message notice;
        notice.type = type;
        notice.data = {0xF0, 0x7E, 0xF7};
        notices.Put(EncodeMessage(notice));
        const bool woken = notices.TakeSleeper(!IsPolledNotice(type));
        if (woken)
        {
            simhw.Wake();
        }
        return woken;
    };

    // No thread of this process has come back from a wait yet: the link's thread sleeps for
    // anything and takes the input itself.
    ASSERT_EQ(win::LastRealWake(), 0u);
    ASSERT_TRUE(sleepsFor(WakeFor::Anything, [] { std::this_thread::yield(); }));
    EXPECT_TRUE(send(MsgType::MidiReceived));
    EXPECT_NE(handled.WaitFor(1), self);

    // This thread comes back from waits all the time: the link's thread, woken for something
    // else, sleeps for urgent frames only from then on, and MIDI input is taken in, and handed
    // on, by this thread when its next wait ends.
    std::size_t count = 1;
    ASSERT_TRUE(sleepsFor(WakeFor::Urgent,
                          [&]
                          {
                              win::Sleep(1);
                              if (sleeps.load() == static_cast<std::uint32_t>(WakeFor::Anything))
                              {
                                  send(MsgType::EventSignalled);
                                  handled.WaitFor(++count);
                              }
                          }));
    EXPECT_FALSE(send(MsgType::MidiReceived)) << "the link's thread is not woken for MIDI input";
    while (handled.Count() <= count && std::chrono::steady_clock::now() < limit)
    {
        win::Sleep(1);
    }
    EXPECT_EQ(handled.WaitFor(++count), self);

    // Once the program's threads stop waking, input left in the ring is still handed on: the
    // link's thread looks itself before long, and then sleeps for anything again.
    EXPECT_FALSE(send(MsgType::MidiReceived));
    EXPECT_NE(handled.WaitFor(++count), self);
    ASSERT_TRUE(sleepsFor(WakeFor::Anything, [] { std::this_thread::yield(); }));
    EXPECT_TRUE(send(MsgType::MidiReceived));
    EXPECT_NE(handled.WaitFor(++count), self);
}

TEST(ConnectionTest, ACallWhoseReplyAnotherThreadTookInDoesNotSleepForIt)
{
    // Any thread of the program takes the ring in when it comes back from a wait, so the reply
    // a call waits for may be taken, and handed to it, by another thread just before the caller
    // looks itself: the caller must then not sleep on the socket for a wake byte that was never
    // going to come (it slept until its time-out, 10 s with the panel frozen meanwhile).
    HandPlayedSimhw simhw;
    std::shared_ptr<SimHwConnection> link = LinkOnRings(simhw);
    ASSERT_TRUE(link && link->UsesRings());
    std::atomic<bool> done{false};
    // simhw answers each request at once, waking the client when it sleeps.
    std::thread answering(
        [&]
        {
            RingReader& requests = simhw.rings->In();
            RingWriter& replies = simhw.rings->Out();
            std::string bytes;
            while (!done)
            {
                requests.Take(bytes, RING_CAPACITY);
                std::size_t size = 0;
                if (CheckFrame(bytes, size) != FrameCheck::Complete)
                {
                    std::this_thread::yield();
                    continue;
                }
                std::optional<Message> request = DecodeMessage(bytes.substr(0, size));
                bytes.erase(0, size);
                Message reply;
                reply.type = MsgType::Reply;
                reply.id = request ? request->id : 0;
                replies.Put(EncodeMessage(reply));
                if (replies.TakeSleeper(true))
                {
                    simhw.Wake();
                }
            }
        });
    // Another thread of the program comes back from waits all the time: a Sleep(0) that finds
    // something due does not block, and takes the ring in afterwards.
    std::thread waking(
        [&]
        {
            while (!done)
            {
                win::GetClock().Schedule(0, [] {});
                win::Sleep(0);
            }
        });
    const auto worst = std::chrono::milliseconds(2000);
    bool allInTime = true;
    for (int i = 0; i < 2000 && allInTime; ++i)
    {
        Message status;
        status.type = MsgType::Status;
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        const bool answered = link->Call(status, &why, std::chrono::seconds(10)).has_value();
        const auto took = std::chrono::steady_clock::now() - start;
        allInTime = answered && took < worst;
        EXPECT_TRUE(answered) << "call " << i << ": " << why;
        EXPECT_LT(took, worst) << "call " << i;
    }
    done = true;
    waking.join();
    answering.join();
}

} // namespace
} // namespace sim::simhw
