#pragma once

#include <atomic>

#include "platform/time/Clock.h"

namespace win
{

// Time that moves only when code sleeps or waits. It starts at 10 000 ms, above every threshold
// the system compares a tick difference with, so a "last seen" of 0 already counts as long ago.
class VirtualClock final : public Clock
{
public:
    static constexpr Micros START = 10'000'000;

    Micros Now() const override { return m_now.load(); }
    bool IsVirtual() const override { return true; }
    void AdvanceTo(Micros t) override;
    Micros ProcessStart() const override { return 0; }

private:
    std::atomic<Micros> m_now{START};
};

} // namespace win
