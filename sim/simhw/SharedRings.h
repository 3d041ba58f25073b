#pragma once

// The memory a client shares with simhw once both agree to: two byte rings, one for the
// client's requests and one for all simhw sends it (replies and notices in one stream, in the
// order simhw sent them). They carry the very frames of the socket, checked the same way, so a
// request costs no system call while both sides are awake. The socket stays the link: a side
// with nothing to do sleeps on it as before and is woken by one byte, and its end is still the
// peer's end.
//
// The peer is another process and is not trusted: each side keeps its own index to itself and
// only publishes it; an index the peer publishes is checked on every read (never further than
// the ring holds, never backwards), and bytes are copied out of the ring before any frame
// check looks at them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/simhw/SimHwProtocol.h"

namespace sim::simhw
{

// The words of one ring, each on its own cache line: they are written from both processes.
struct RingIndices
{
    // Bytes ever written; the producer's.
    alignas(64) std::uint64_t head;
    // Bytes ever taken; the consumer's.
    alignas(64) std::uint64_t tail;
    // Set by a consumer about to sleep on the socket, to what it must be woken for (WakeFor); a
    // producer that finds it set after writing such bytes clears it and sends a wake byte.
    alignas(64) std::uint32_t consumerSleeps;
    // Set by a producer that waits for room; a consumer that finds it set after taking bytes
    // clears it and sends a wake byte.
    alignas(64) std::uint32_t producerWaits;
};

// What a consumer that sleeps wants to be woken for. A value the peer wrote that is neither
// counts as Anything.
enum class WakeFor : std::uint32_t
{
    Anything = 1,
    // Only bytes that someone may be waiting for: what is written for a reader that polls may
    // lie in the ring until the consumer looks anyway.
    Urgent = 2,
};

// The region: a page of indices, then the request ring's bytes, then the reply ring's.
struct RingsHeader
{
    RingIndices requests;
    RingIndices replies;
};

constexpr std::size_t RINGS_HEADER_SIZE = 4096;
// Each ring holds the largest frame whole, so a client never has to leave half a request in it.
constexpr std::size_t RING_CAPACITY = 512 * 1024;
constexpr std::size_t RINGS_REGION_SIZE = RINGS_HEADER_SIZE + 2 * RING_CAPACITY;
static_assert(sizeof(RingsHeader) <= RINGS_HEADER_SIZE);
static_assert(RING_CAPACITY >= HEADER_SIZE + MAX_PAYLOAD);
static_assert((RING_CAPACITY & (RING_CAPACITY - 1)) == 0, "indices wrap by masking");

// One side's view of a ring, for the side that writes or the side that reads. A ring whose
// peer published an impossible index is broken for good: it then gives and takes nothing.
class RingEnd
{
public:
    RingEnd(RingIndices& indices, char* bytes) : m_indices(indices), m_bytes(bytes) {}

    bool Broken() const { return !m_why.empty(); }
    const std::string& Why() const { return m_why; }

protected:
    void Break(std::string why);

    RingIndices& m_indices;
    char* m_bytes;
    // This side's own index, and the last one the peer published.
    std::uint64_t m_own = 0;
    std::uint64_t m_peer = 0;
    std::string m_why;
};

class RingWriter : public RingEnd
{
public:
    using RingEnd::RingEnd;

    // Free room.
    std::size_t Room();
    // Writes as much of bytes as there is room for and publishes it; the count written.
    std::size_t Put(std::string_view bytes);
    // After writing (urgent: bytes someone may be waiting for among them): whether the consumer
    // went to sleep and must be woken for them; true once a sleep.
    bool TakeSleeper(bool urgent = true);
    // Before sleeping until the consumer makes room for `wanted` bytes: true when the caller
    // may sleep (the consumer will wake it), false when the room came meanwhile.
    bool PrepareToWaitForRoom(std::size_t wanted);
};

class RingReader : public RingEnd
{
public:
    using RingEnd::RingEnd;

    // Bytes ready to take.
    std::size_t Ready();
    // Appends up to `most` ready bytes to into and gives their room back; the count taken.
    std::size_t Take(std::string& into, std::size_t most);
    // After taking: whether the producer waits for room and must be woken; true once a wait.
    bool TakeWaitingProducer();
    // Before sleeping on the socket: true when the ring is still empty (the producer will wake
    // the caller for what it asks), false when bytes came meanwhile.
    bool PrepareToSleep(WakeFor what = WakeFor::Anything);
    // After the sleep.
    void Woke();
};

class SharedRings
{
public:
    // The client's end: a new region, and in fd its descriptor to hand to simhw (the caller
    // closes it); null with error when the system gives no sealed shared memory.
    static std::unique_ptr<SharedRings> Create(int& fd, std::string& error);
    // simhw's end of a region a client handed over; null with why unless it is shared memory
    // of exactly the protocol's size that can no longer shrink under simhw's feet.
    static std::unique_ptr<SharedRings> Adopt(int fd, std::string& why);
    ~SharedRings();
    SharedRings(const SharedRings&) = delete;
    SharedRings& operator=(const SharedRings&) = delete;

    // What this end sends and what it receives.
    RingWriter& Out() { return m_out; }
    RingReader& In() { return m_in; }

private:
    SharedRings(void* base, bool client);

    void* m_base;
    RingWriter m_out;
    RingReader m_in;
};

// The byte that wakes a peer sleeping on the socket; its value means nothing.
void SendWake(int fd);

} // namespace sim::simhw
