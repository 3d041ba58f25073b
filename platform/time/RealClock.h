#pragma once

#include "platform/time/Clock.h"

namespace win
{

// steady_clock time: what programs run on.
class RealClock final : public Clock
{
public:
    RealClock();
    Micros Now() const override;
    bool IsVirtual() const override { return false; }
    void AdvanceTo(Micros) override {}
    Micros ProcessStart() const override { return m_start; }

private:
    Micros m_start;
};

} // namespace win
