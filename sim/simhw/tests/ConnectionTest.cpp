// A client's link on shared rings against a simhw the test plays by hand: a request that finds
// the ring full waits until simhw made room and then goes whole, and a ring whose index simhw
// sets where it cannot be ends the link as a broken frame does.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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

TEST(ConnectionTest, OnRingsAFullRingHoldsARequestUntilSimhwMakesRoomAndAnImpossibleIndexEndsTheLink)
{
    HandPlayedSimhw simhw;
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

} // namespace
} // namespace sim::simhw
