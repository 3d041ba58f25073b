#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/midi/Midi.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"

namespace win::testing
{

// A device that only listens, keeping each byte with its arrival time.
class ListeningPeer final : public MidiPeer
{
public:
    void OnByte(BYTE byte, Micros arrival) override
    {
        std::lock_guard lock(m_mutex);
        m_heard.emplace_back(arrival, byte);
    }
    std::vector<std::pair<Micros, BYTE>> Heard() const
    {
        std::lock_guard lock(m_mutex);
        return m_heard;
    }
    std::vector<BYTE> Bytes() const
    {
        std::vector<BYTE> bytes;
        for (const auto& e : Heard())
        {
            bytes.push_back(e.second);
        }
        return bytes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<Micros, BYTE>> m_heard;
};

// Virtual time and an empty port registry for each test; checks that the test closed its ports.
class MidiFixture : public ::testing::Test
{
protected:
    MidiFixture() { SimMidiPorts::Instance().Clear(); }
    ~MidiFixture() override
    {
        EXPECT_EQ(MidiOpenHandleCount(), 0u);
        SimMidiPorts::Instance().Clear();
    }

    SimMidiPorts& Ports() { return SimMidiPorts::Instance(); }

    // Moves the clock to t, stopping at each scheduled action on the way as a wait would.
    void RunTo(Micros t)
    {
        Clock& clock = GetClock();
        while (auto next = clock.NextDue())
        {
            if (*next > t)
            {
                break;
            }
            clock.AdvanceTo(*next);
            clock.RunDue();
        }
        clock.AdvanceTo(t);
    }

    VirtualTime m_time;
};

} // namespace win::testing
