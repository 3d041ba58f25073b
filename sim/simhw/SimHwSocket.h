#pragma once

// Where simhw listens and how both sides reach the socket: a Unix stream socket in the
// runtime folder (mode 0700), with the peer's user checked on every connection.

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <string>

namespace sim::simhw
{

// <runtime folder>/simhw.sock
std::string SocketPath();

// A connected socket, or -1 with error set ("simhw is not running..." when nobody listens).
int ConnectSocket(const std::string& path, std::string& error);
// A listening, non-blocking socket, in a folder only this user can reach (made if missing). A
// socket file nobody answers on is a leftover and is replaced; one that answers means simhw runs
// already (-1 with error).
int ListenSocket(const std::string& path, std::string& error);
// Whether the process at the other end runs as this user.
bool PeerIsSameUser(int fd);
// Writes all of bytes on a blocking socket; false when the peer is gone.
bool WriteAll(int fd, const std::string& bytes);
// The same, handing the descriptor `passed` over with the first byte.
bool WriteAllWithDescriptor(int fd, const std::string& bytes, int passed);
// Receives like recv; a descriptor that came with the bytes goes into `passed`, in place of
// (and closing) one held there already, so a peer never gets more than one held for it.
ssize_t ReceiveWithDescriptor(int fd, char* buffer, std::size_t size, int& passed);

// A program filling its lists asks simhw hundreds of questions back to back, and each round trip
// then costs both sides a sleep and a wake-up: most of its time, more so on a loaded machine. A
// side whose peer came back within a short while of its last exchange is in such a burst and
// looks for the next message for that while before it sleeps, giving the processor up between
// looks; a link that talks a few times a second never does.
class BurstWait
{
public:
    static constexpr std::chrono::microseconds WINDOW{50};

    // The idle time before the message just taken: short ones mean a burst.
    void NoteGap(std::chrono::steady_clock::duration gap) { m_burst = gap < WINDOW; }
    bool InBurst() const { return m_burst; }

    // Tries `look` (a count of what is ready, 0 or less for nothing) until it finds something
    // or `from` + WINDOW passes; 0 when the burst is over, and the caller then sleeps. A look
    // that is a system call gives the processor up after each try; one that only reads shared
    // memory (looksPerYield > 1) pauses between tries and gives it up after that many, so a peer
    // on the same processor still runs within microseconds.
    template <class Look>
    int Spin(std::chrono::steady_clock::time_point from, Look look, int looksPerYield = 1) const
    {
        if (!m_burst)
        {
            return 0;
        }
        const auto until = from + WINDOW;
        for (int looks = 1;; ++looks)
        {
            const int found = look();
            if (found > 0)
            {
                return found;
            }
            if (looks % looksPerYield != 0)
            {
                Pause();
                continue;
            }
            // On a virtual machine the clock costs more than a look at memory: once a round will do.
            if (std::chrono::steady_clock::now() >= until)
            {
                return 0;
            }
            ::sched_yield();
        }
    }

    // Looks at memory a peer writes this often between giving the processor up.
    static constexpr int MEMORY_LOOKS_PER_YIELD = 128;

private:
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    bool m_burst = false;
};

inline constexpr char NOT_RUNNING_MESSAGE[] = "simhw is not running: start it with 'simhw start'";

} // namespace sim::simhw
