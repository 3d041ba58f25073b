#include "sim/simhw/SharedRings.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace sim::simhw
{

namespace
{

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free &&
                  std::atomic_ref<std::uint32_t>::is_always_lock_free,
              "the words are shared with another process: only lock-free atomics work there");
static_assert(alignof(RingIndices) >= std::atomic_ref<std::uint64_t>::required_alignment);

constexpr std::uint64_t MASK = RING_CAPACITY - 1;

// Every access to the shared words is sequentially consistent. Two of them need it: a side
// that publishes (bytes, or room) and then looks at the other's flag, against the other side
// that raises its flag and then looks at the index, must not both miss each other, or the one
// that sleeps is never woken. The rest costs the same on the machines this runs on.
constexpr std::memory_order ORDER = std::memory_order_seq_cst;

template <class Word> std::atomic_ref<Word> Shared(Word& word)
{
    return std::atomic_ref<Word>(word);
}

// All of it at once: a program's resident size is then what it is from the link's start, rather
// than growing by a page each time the bytes come round to one not touched yet, and no page
// fault falls into a burst.
void* Map(int fd)
{
    return ::mmap(nullptr, RINGS_REGION_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
}

std::string Number(std::uint64_t v)
{
    return std::to_string(v);
}

} // namespace

void RingEnd::Break(std::string why)
{
    if (m_why.empty())
    {
        m_why = std::move(why);
    }
}

std::size_t RingWriter::Room()
{
    if (Broken())
    {
        return 0;
    }
    // The consumer's index moves from the last one seen towards ours, never past it.
    const std::uint64_t tail = Shared(m_indices.tail).load(ORDER);
    if (tail - m_peer > m_own - m_peer)
    {
        Break("the reader's index went from " + Number(m_peer) + " to " + Number(tail) + " with " + Number(m_own) +
              " bytes written");
        return 0;
    }
    m_peer = tail;
    return RING_CAPACITY - static_cast<std::size_t>(m_own - tail);
}

std::size_t RingWriter::Put(std::string_view bytes)
{
    const std::size_t n = std::min(bytes.size(), Room());
    if (n == 0)
    {
        return 0;
    }
    const std::size_t offset = static_cast<std::size_t>(m_own & MASK);
    const std::size_t first = std::min(n, RING_CAPACITY - offset);
    std::memcpy(m_bytes + offset, bytes.data(), first);
    std::memcpy(m_bytes, bytes.data() + first, n - first);
    m_own += n;
    Shared(m_indices.head).store(m_own, ORDER);
    return n;
}

bool RingWriter::TakeSleeper(bool urgent)
{
    std::atomic_ref<std::uint32_t> sleeps = Shared(m_indices.consumerSleeps);
    const std::uint32_t wants = sleeps.load(ORDER);
    if (wants == 0 || (!urgent && wants == static_cast<std::uint32_t>(WakeFor::Urgent)))
    {
        return false;
    }
    return sleeps.exchange(0, ORDER) != 0;
}

bool RingWriter::PrepareToWaitForRoom(std::size_t wanted)
{
    Shared(m_indices.producerWaits).store(1, ORDER);
    if (Room() >= wanted || Broken())
    {
        Shared(m_indices.producerWaits).store(0, ORDER);
        return false;
    }
    return true;
}

std::size_t RingReader::Ready()
{
    if (Broken())
    {
        return 0;
    }
    // The producer's index moves on from the last one seen, at most a ring ahead of ours.
    const std::uint64_t head = Shared(m_indices.head).load(ORDER);
    if (head - m_peer > RING_CAPACITY - (m_peer - m_own))
    {
        Break("the writer's index went from " + Number(m_peer) + " to " + Number(head) + " with " + Number(m_own) +
              " bytes read");
        return 0;
    }
    m_peer = head;
    return static_cast<std::size_t>(head - m_own);
}

std::size_t RingReader::Take(std::string& into, std::size_t most)
{
    const std::size_t n = std::min(most, Ready());
    if (n == 0)
    {
        return 0;
    }
    const std::size_t offset = static_cast<std::size_t>(m_own & MASK);
    const std::size_t first = std::min(n, RING_CAPACITY - offset);
    into.append(m_bytes + offset, first);
    into.append(m_bytes, n - first);
    m_own += n;
    Shared(m_indices.tail).store(m_own, ORDER);
    return n;
}

bool RingReader::TakeWaitingProducer()
{
    return Shared(m_indices.producerWaits).exchange(0, ORDER) != 0;
}

bool RingReader::PrepareToSleep(WakeFor what)
{
    Shared(m_indices.consumerSleeps).store(static_cast<std::uint32_t>(what), ORDER);
    if (Ready() > 0 || Broken())
    {
        Shared(m_indices.consumerSleeps).store(0, ORDER);
        return false;
    }
    return true;
}

void RingReader::Woke()
{
    Shared(m_indices.consumerSleeps).store(0, ORDER);
}

std::unique_ptr<SharedRings> SharedRings::Create(int& fd, std::string& error)
{
    fd = ::memfd_create("simhw-rings", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
    {
        error = std::string("memfd_create: ") + std::strerror(errno);
        return nullptr;
    }
    // Sealed at its size: simhw maps it only when it cannot shrink under simhw's feet.
    void* base = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(RINGS_REGION_SIZE)) != 0 ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0 || (base = Map(fd)) == MAP_FAILED)
    {
        error = std::string("shared memory for simhw: ") + std::strerror(errno);
        ::close(fd);
        fd = -1;
        return nullptr;
    }
    return std::unique_ptr<SharedRings>(new SharedRings(base, true));
}

std::unique_ptr<SharedRings> SharedRings::Adopt(int fd, std::string& why)
{
    // A file that could shrink would turn simhw's next look into its ring into a crash.
    const int seals = ::fcntl(fd, F_GET_SEALS);
    struct stat status{};
    if (seals < 0)
    {
        why = "the descriptor is no sealable shared memory";
        return nullptr;
    }
    if ((seals & F_SEAL_SHRINK) == 0)
    {
        why = "the shared memory is not sealed against shrinking";
        return nullptr;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != RINGS_REGION_SIZE)
    {
        why = "the shared memory has " + std::to_string(status.st_size) + " bytes, not " +
              std::to_string(RINGS_REGION_SIZE);
        return nullptr;
    }
    void* base = Map(fd);
    if (base == MAP_FAILED)
    {
        why = std::string("mmap: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<SharedRings>(new SharedRings(base, false));
}

SharedRings::SharedRings(void* base, bool client)
    : m_base(base),
      m_out(client ? static_cast<RingsHeader*>(base)->requests : static_cast<RingsHeader*>(base)->replies,
            static_cast<char*>(base) + RINGS_HEADER_SIZE + (client ? 0 : RING_CAPACITY)),
      m_in(client ? static_cast<RingsHeader*>(base)->replies : static_cast<RingsHeader*>(base)->requests,
           static_cast<char*>(base) + RINGS_HEADER_SIZE + (client ? RING_CAPACITY : 0))
{
}

SharedRings::~SharedRings()
{
    ::munmap(m_base, RINGS_REGION_SIZE);
}

void SendWake(int fd)
{
    // Never waits: a full socket already holds bytes that will wake the peer, and a peer that
    // went away shows as the socket's end to whoever reads it.
    const char wake = 'w';
    [[maybe_unused]] ssize_t n = ::send(fd, &wake, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

} // namespace sim::simhw
