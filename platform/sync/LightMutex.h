#pragma once

// A mutex for the tables every windowing and drawing call looks into (windows, GDI objects and
// contexts), taken dozens of times for one control drawn on a timer tick and almost never
// contended. Taking and giving it back free is an inlined exchange each, where a library mutex
// costs two calls through its type and elision checks; a waiter sleeps on a futex. Usable with
// std::lock_guard and std::unique_lock; not with std::condition_variable.

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace win
{

class LightMutex
{
public:
    LightMutex() = default;
    LightMutex(const LightMutex&) = delete;
    LightMutex& operator=(const LightMutex&) = delete;

    void lock()
    {
        int expected = FREE;
        if (!m_state.compare_exchange_strong(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed))
        {
            LockContended(expected);
        }
    }

    bool try_lock()
    {
        int expected = FREE;
        return m_state.compare_exchange_strong(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed);
    }

    void unlock()
    {
        if (m_state.exchange(FREE, std::memory_order_release) == WAITED_FOR)
        {
            syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }

private:
    static constexpr int FREE = 0;
    static constexpr int HELD = 1;
    // Held, and someone may sleep on it: the holder wakes one sleeper when it lets go.
    static constexpr int WAITED_FOR = 2;

    void LockContended(int seen)
    {
        if (seen != WAITED_FOR)
        {
            seen = m_state.exchange(WAITED_FOR, std::memory_order_acquire);
        }
        while (seen != FREE)
        {
            syscall(SYS_futex, reinterpret_cast<int*>(&m_state), FUTEX_WAIT_PRIVATE, WAITED_FOR, nullptr, nullptr, 0);
            seen = m_state.exchange(WAITED_FOR, std::memory_order_acquire);
        }
    }

    std::atomic<int> m_state{FREE};
};

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

} // namespace win
