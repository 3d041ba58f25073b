// The rings a client shares with simhw, both ends in this process on one region: frames cross
// the wrap whole and in order, a full ring takes no more, neither side misses the other's wake-up
// in any order of their steps, an impossible index from the peer breaks the ring, and simhw maps
// nothing but sealed shared memory of the protocol's size.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>

#include "sim/simhw/SharedRings.h"

namespace sim::simhw
{
namespace
{

// A region as the client makes it and simhw adopts it, and a third view for playing the peer
// that writes what it likes.
class Region
{
public:
    Region()
    {
        std::string error;
        client = SharedRings::Create(m_fd, error);
        EXPECT_TRUE(client) << error;
        server = SharedRings::Adopt(m_fd, error);
        EXPECT_TRUE(server) << error;
        m_raw = ::mmap(nullptr, RINGS_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        EXPECT_NE(m_raw, MAP_FAILED);
    }
    ~Region()
    {
        ::munmap(m_raw, RINGS_REGION_SIZE);
        ::close(m_fd);
    }
    RingsHeader& Words() { return *static_cast<RingsHeader*>(m_raw); }

    std::unique_ptr<SharedRings> client;
    std::unique_ptr<SharedRings> server;

private:
    int m_fd = -1;
    void* m_raw = MAP_FAILED;
};

Message Frame(std::uint32_t id, std::size_t dataSize)
{
    Message m;
    m.type = MsgType::DeviceIoControl;
    m.id = id;
    m.handle = 3;
    m.data.assign(dataSize, static_cast<win::BYTE>(id));
    return m;
}

TEST(SharedRingsTest, FramesCrossTheWrapInOrderAndAFullRingTakesNoMore)
{
    Region region;
    RingWriter& out = region.client->Out();
    RingReader& in = region.server->In();
    ASSERT_EQ(out.Room(), RING_CAPACITY);

    // Frames of odd sizes, written and read in steps that leave the reader behind, go round the
    // ring several times and come out as written.
    std::string received;
    std::uint32_t next = 1;
    std::uint32_t checked = 1;
    while (next < 200)
    {
        const std::string frame = EncodeMessage(Frame(next, 7919 + next * 13));
        if (out.Room() < frame.size())
        {
            in.Take(received, in.Ready() / 2 + 1);
            continue;
        }
        ASSERT_EQ(out.Put(frame), frame.size());
        ++next;
        std::size_t size = 0;
        while (CheckFrame(received, size) == FrameCheck::Complete)
        {
            std::optional<Message> back = DecodeMessage(received.substr(0, size));
            ASSERT_TRUE(back);
            EXPECT_EQ(EncodeMessage(*back), EncodeMessage(Frame(checked, 7919 + checked * 13)));
            ++checked;
            received.erase(0, size);
        }
    }
    in.Take(received, RING_CAPACITY);
    EXPECT_GT(checked, 100u);
    EXPECT_FALSE(out.Broken());
    EXPECT_FALSE(in.Broken());

    // Full: what does not fit stays with the writer, which may wait; taking bytes tells it once.
    const std::string filler(RING_CAPACITY - 10, 'x');
    ASSERT_EQ(out.Put(filler), filler.size());
    EXPECT_EQ(out.Put("0123456789ABCDEF"), 10u) << "only the room there is";
    EXPECT_EQ(out.Room(), 0u);
    EXPECT_EQ(out.Put("more"), 0u);
    EXPECT_TRUE(out.PrepareToWaitForRoom(4));
    std::string taken;
    EXPECT_EQ(in.Take(taken, 100), 100u);
    EXPECT_TRUE(in.TakeWaitingProducer());
    EXPECT_FALSE(in.TakeWaitingProducer()) << "one wake-up a wait";
    EXPECT_EQ(out.Room(), 100u);
    EXPECT_FALSE(out.PrepareToWaitForRoom(4)) << "the room is there already";
    in.Take(taken, RING_CAPACITY);
    EXPECT_FALSE(in.TakeWaitingProducer());
    EXPECT_EQ(taken.substr(taken.size() - 10), "0123456789");
}

TEST(SharedRingsTest, NoWakeUpIsLostWhateverTheOrderOfTheTwoSides)
{
    // Each side's steps, run in every order the other side's can fall between them.
    struct Case
    {
        const char* name;
        std::vector<int> order; // 0: consumer prepares to sleep, 1: producer writes and looks
        bool consumerSleeps;
        bool producerWakes;
    };
    const Case cases[] = {
        {"the consumer sleeps before the write", {0, 1}, true, true},
        {"the write comes before the consumer looks", {1, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Region region;
        RingWriter& out = region.server->Out();
        RingReader& in = region.client->In();
        bool sleeps = false;
        bool wakes = false;
        for (int step : c.order)
        {
            if (step == 0)
            {
                sleeps = in.PrepareToSleep();
            }
            else
            {
                out.Put("frame");
                wakes = out.TakeSleeper();
            }
        }
        EXPECT_EQ(sleeps, c.consumerSleeps);
        EXPECT_EQ(wakes, c.producerWakes);
        EXPECT_TRUE(sleeps ? wakes : in.Ready() > 0) << "a consumer that sleeps is woken";
        in.Woke();
        out.Put("again");
        EXPECT_FALSE(out.TakeSleeper()) << "an awake consumer is not woken";
    }

    // The same for a producer waiting for room against a consumer that takes.
    for (bool takesFirst : {false, true})
    {
        SCOPED_TRACE(takesFirst ? "the consumer takes first" : "the producer waits first");
        Region region;
        RingWriter& out = region.client->Out();
        RingReader& in = region.server->In();
        ASSERT_EQ(out.Put(std::string(RING_CAPACITY, 'r')), RING_CAPACITY);
        std::string taken;
        bool waits = false;
        if (takesFirst)
        {
            in.Take(taken, 64);
            waits = out.PrepareToWaitForRoom(64);
        }
        else
        {
            waits = out.PrepareToWaitForRoom(64);
            in.Take(taken, 64);
        }
        const bool woken = in.TakeWaitingProducer();
        EXPECT_EQ(waits, !takesFirst);
        EXPECT_EQ(woken, waits) << "a producer that waits is woken, one that did not is not";
        EXPECT_EQ(out.Room(), 64u);
    }
}

TEST(SharedRingsTest, AConsumerAsleepForUrgentBytesIsWokenByTheFirstOfThemAndByNothingElse)
{
    struct Case
    {
        const char* name;
        // What the consumer asked for; nullopt: the peer wrote a word of its own (7) instead.
        std::optional<WakeFor> asks;
        // The writes in order, true for urgent bytes, and whether each one wakes the consumer.
        std::vector<bool> urgent;
        std::vector<bool> wakes;
    };
    const Case cases[] = {
        {"asleep for anything", WakeFor::Anything, {false, true}, {true, false}},
        {"asleep for urgent bytes", WakeFor::Urgent, {false, false, true, true}, {false, false, true, false}},
        {"a word the peer made up counts as anything", std::nullopt, {false}, {true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Region region;
        RingWriter& out = region.server->Out();
        RingReader& in = region.client->In();
        if (c.asks)
        {
            ASSERT_TRUE(in.PrepareToSleep(*c.asks));
        }
        else
        {
            std::atomic_ref(region.Words().replies.consumerSleeps).store(7);
        }
        for (std::size_t k = 0; k < c.urgent.size(); ++k)
        {
            out.Put("frame");
            EXPECT_EQ(out.TakeSleeper(c.urgent[k]), c.wakes[k]) << "write " << k;
        }
    }
}

TEST(SharedRingsTest, AnImpossibleIndexFromThePeerBreaksTheRingForGood)
{
    struct Case
    {
        const char* name;
        // What the hostile peer writes, on a ring where 1000 bytes were written and 400 taken.
        std::function<void(RingsHeader&)> scribble;
        bool readerBreaks; // else the writer
    };
    const Case cases[] = {
        {"the writer's index runs more than a ring ahead",
         [](RingsHeader& h) { std::atomic_ref(h.requests.head).store(400 + RING_CAPACITY + 1); }, true},
        {"the writer's index goes back", [](RingsHeader& h) { std::atomic_ref(h.requests.head).store(900); },
         true},
        {"the writer's index wraps below zero",
         [](RingsHeader& h) { std::atomic_ref(h.requests.head).store(~std::uint64_t{0}); }, true},
        {"the reader's index passes the writer's",
         [](RingsHeader& h) { std::atomic_ref(h.requests.tail).store(1001); }, false},
        {"the reader's index goes back", [](RingsHeader& h) { std::atomic_ref(h.requests.tail).store(399); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Region region;
        RingWriter& out = region.client->Out();
        RingReader& in = region.server->In();
        std::string taken;
        ASSERT_EQ(out.Put(std::string(1000, 'a')), 1000u);
        ASSERT_EQ(in.Take(taken, 400), 400u);
        ASSERT_EQ(out.Room(), RING_CAPACITY - 600);
        ASSERT_EQ(in.Ready(), 600u);

        c.scribble(region.Words());
        RingEnd& broken = c.readerBreaks ? static_cast<RingEnd&>(in) : out;
        if (c.readerBreaks)
        {
            EXPECT_EQ(in.Take(taken, RING_CAPACITY), 0u);
        }
        else
        {
            EXPECT_EQ(out.Put("b"), 0u);
        }
        EXPECT_TRUE(broken.Broken());
        EXPECT_NE(broken.Why().find("index went from"), std::string::npos) << broken.Why();
        // Put right again, the ring stays broken: nothing more of that peer is believed.
        region.Words().requests.head = 1000;
        region.Words().requests.tail = 400;
        EXPECT_EQ(in.Ready() + out.Room(), c.readerBreaks ? RING_CAPACITY - 600 : 600u);
        EXPECT_TRUE(broken.Broken());
    }
}

TEST(SharedRingsTest, SimhwAdoptsOnlySealedSharedMemoryOfTheProtocolsSize)
{
    auto memfd = [](std::size_t size, unsigned seals)
    {
        const int fd = ::memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        if (seals != 0)
        {
            EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, seals), 0);
        }
        return fd;
    };
    char path[] = "/tmp/shared-rings-test-XXXXXX";
    const int file = ::mkstemp(path);
    ::unlink(path);
    ASSERT_EQ(::ftruncate(file, static_cast<off_t>(RINGS_REGION_SIZE)), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    struct Case
    {
        const char* name;
        int fd;
        const char* refusal; // null: adopted
    };
    const Case cases[] = {
        {"sealed at the size", memfd(RINGS_REGION_SIZE, F_SEAL_SHRINK | F_SEAL_GROW), nullptr},
        {"free to shrink", memfd(RINGS_REGION_SIZE, F_SEAL_GROW), "not sealed against shrinking"},
        {"too small", memfd(RINGS_REGION_SIZE - 4096, F_SEAL_SHRINK), "bytes, not"},
        {"too large", memfd(RINGS_REGION_SIZE + 4096, F_SEAL_SHRINK), "bytes, not"},
        {"a plain file", file, "no sealable shared memory"},
        {"a pipe", pipeEnds[0], "no sealable shared memory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string why;
        std::unique_ptr<SharedRings> rings = SharedRings::Adopt(c.fd, why);
        if (c.refusal == nullptr)
        {
            EXPECT_TRUE(rings) << why;
        }
        else
        {
            EXPECT_FALSE(rings);
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        }
        ::close(c.fd);
    }
    ::close(pipeEnds[1]);
}

} // namespace
} // namespace sim::simhw
