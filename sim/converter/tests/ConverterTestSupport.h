#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "converter_link/SysExProtocol.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "sim/converter/SimConverter.h"

namespace sim::testing
{

using Bytes = std::vector<win::BYTE>;

template <std::size_t N>
Bytes ToBytes(const std::array<win::BYTE, N>& frame)
{
    return Bytes(frame.begin(), frame.end());
}

inline Bytes Request(win::WORD first, win::WORD last)
{
    ShortFrame frame{};
    EXPECT_TRUE(MakeStatusRequest(first, last, frame));
    return ToBytes(frame);
}

inline Bytes Write(win::WORD reg, win::BYTE value) { return ToBytes(MakeRegisterWrite(reg, value)); }
inline Bytes Coded(win::BYTE command) { return ToBytes(MakeCodedCommand(command)); }

struct SentBurst
{
    win::Micros time;
    Bytes bytes;
};

// A configuration whose meters stand still, so nothing is scheduled that a test did not cause.
inline ConverterConfig QuietConfig(ConverterConfig config = ConverterConfig::Ondine16())
{
    config.metersMoving = false;
    return config;
}

// A converter on the virtual clock with its sink captured: the link is a direct wire with no
// byte time, so the times seen are the unit's own.
class ConverterFixture : public ::testing::Test
{
protected:
    explicit ConverterFixture(ConverterConfig config = QuietConfig()) { Make(config); }

    void Make(const ConverterConfig& config)
    {
        m_sent.clear();
        m_converter = std::make_unique<SimConverter>(config);
        m_converter->SetSink([this](const Bytes& bytes) { m_sent.push_back({win::GetClock().Now(), bytes}); });
    }

    void Send(const Bytes& frame) { m_converter->ReceiveBytes(frame.data(), frame.size(), m_time.Now()); }
    void RunMs(win::DWORD ms) { m_time.Advance(ms); }

    // Every status reply the host would accept, in order.
    std::vector<ReceivedFrame> Replies() const
    {
        std::vector<ReceivedFrame> replies;
        for (const auto& burst : m_sent)
        {
            ReceivedFrame frame;
            if (DecodeReceivedFrame(burst.bytes.data(), burst.bytes.size(), frame) == ReplyVerdict::Accepted)
            {
                replies.push_back(frame);
            }
        }
        return replies;
    }

    // Asks for one register and returns the converter's answer.
    win::BYTE Ask(win::WORD reg)
    {
        m_sent.clear();
        Send(Request(reg, reg));
        RunMs(5);
        const auto replies = Replies();
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? 0 : replies[0].values[0];
    }

    win::testing::VirtualTime m_time;
    std::unique_ptr<SimConverter> m_converter;
    std::vector<SentBurst> m_sent;
};

} // namespace sim::testing
