#pragma once

// Everything a simulated converter heard and said, with the clock time of each frame, so tests
// can assert the bytes on the wire and what the unit made of them.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"

namespace sim
{

enum class LogDirection
{
    // A frame (or stray bytes) from the host; time is the arrival of its last byte.
    Received,
    // A frame handed to the link; time is when its first byte goes out.
    Sent,
    // Something the unit did by itself: a link reset, a finished erase, a dropped answer.
    Event,
};

struct FrameLogEntry
{
    win::Micros time = 0;
    LogDirection direction = LogDirection::Received;
    std::vector<win::BYTE> bytes;
    // What the unit made of it: "CMD_REGISTER_WRITE 3 = 0x15", "junk", "refused: ...".
    std::string note;
};

} // namespace sim
