#pragma once

// Faults a simulated converter can show on its answers. Each counter is the number of answers
// (status replies, asked for or not) that still get the fault: 0 none, -1 every one from now on.

#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"

namespace sim
{

struct ConverterFaults
{
    // The answer is never sent.
    int silent = 0;
    // The answer goes out lateBy after it was due.
    int late = 0;
    win::Micros lateBy = 500'000;
    // These bytes go out right before the answer.
    int junkBefore = 0;
    std::vector<win::BYTE> junk = {0x12, 0x7F, 0xF7, 0x40};
    // The answer carries another maker's identifier.
    int foreignId = 0;
    // The answer loses its end byte.
    int missingEnd = 0;
    // The answer is held back and goes out in one piece with the next one.
    int joined = 0;

    // Whether the fault applies to this answer; counts it down.
    static bool Take(int& counter)
    {
        if (counter == 0)
        {
            return false;
        }
        if (counter > 0)
        {
            --counter;
        }
        return true;
    }
};

inline constexpr win::BYTE FOREIGN_MANUFACTURER_ID[3] = {0x00, 0x20, 0x33};

} // namespace sim
