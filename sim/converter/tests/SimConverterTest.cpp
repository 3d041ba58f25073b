/*
 * Drives SimConverter through ConverterFixture: each test sends frames with Send, moves the
 * virtual clock with RunMs (milliseconds, while logged times are microseconds), then checks the
 * captured bursts in m_sent, their decoded Replies, register values and the converter's log. Make
 * replaces the converter and clears m_sent, so table-driven tests call it to start each case on a
 * fresh unit. The fixture's default config keeps the meters still, so only requests cause sends.
 * Tests that build from ConverterConfig::Ondine16() directly get moving meters and stop them
 * before they end.
 */
#include <algorithm>
#include <string>

#include "sim/converter/tests/ConverterTestSupport.h"

namespace sim::testing
{
namespace
{

using SimConverterTest = ConverterFixture;

TEST_F(SimConverterTest, StatusRequestIsAnsweredWithTheRegisterFileAfterTheLatency)
{
    const win::Micros t0 = m_time.Now();
    Send(Request(1, 24));
    // One reply after 3 ms but none after 1 ms means the default replyLatency must lie above 1 ms
    // and at most 3 ms.
    RunMs(1);
    EXPECT_TRUE(m_sent.empty()) << "not before the reply latency";
    RunMs(2);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].time, t0 + m_converter->Config().replyLatency);
    EXPECT_EQ(m_sent[0].bytes.size(), StatusReplySize(24));
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 1);
    EXPECT_EQ(replies[0].count, 24);
    // The reply starts at register 1, so register reg sits at values[reg - 1].
    for (win::WORD reg = 1; reg <= 24; ++reg)
    {
        EXPECT_EQ(replies[0].values[reg - 1], m_converter->Register(reg)) << reg;
    }
    EXPECT_EQ(replies[0].values[REG_DEVICE_ID - 1], DEVICE_ID_ONDINE_16);
    EXPECT_EQ(replies[0].values[REG_VSLOT_DEVICE_ID - 1], VSLOT_ID_VX_FW);
    EXPECT_EQ(replies[0].values[REG_FIRMWARE_REV - 1] & FIRMWARE_REV_MASK, 20);
}

TEST_F(SimConverterTest, PortProbeGetsTheTenByteReplyOfItsRegister)
{
    // The host asks every output port for register 64 + its device id; the converter's answer
    // names the register it was asked for.
    m_converter->SetMeterSignal(5, 9);
    // Asks for register 69 only; the reply is then compared byte for byte with a fixed frame.
    Send(Request(64 + 5, 64 + 5));
    RunMs(5);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].bytes, (Bytes{0xF0, 0x00, 0x01, 0x54, 0x72, 0x14, 0x00, 0x48, 0x00, 0xF7}));
    // A device id above 63 reaches past the meters; it is still one register.
    m_sent.clear();
    // 64 + 70 is 134, so the reply's first register is 134 and it still carries one value in 10
    // bytes.
    Send(Request(64 + 70, 64 + 70));
    RunMs(5);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 134);
    EXPECT_EQ(m_sent[0].bytes.size(), 10u);
}

TEST_F(SimConverterTest, RequestPastTheLastRegisterIsCut)
{
    // Built with MakeShortFrame rather than Request. The reply starts at 500 and holds only 12
    // values, so a range running past the end is shortened rather than refused.
    ShortFrame frame = MakeShortFrame(CMD_REQUEST_STATUS, 500 & 0xFF, 255, 1);
    Send(ToBytes(frame));
    RunMs(5);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, 500);
    EXPECT_EQ(replies[0].count, 12);
}

TEST_F(SimConverterTest, ModelsAndEditions)
{
    struct Case
    {
        const char* name;
        ConverterConfig config;
        win::BYTE deviceId;
        win::BYTE editionBits; // register 7 bits 6-7
    };
    // With firmware revision 17 the XR edition does not show: the last case expects the plain
    // "Ondine 16" name and edition bits 0xC0.
    ConverterConfig oldXr = ConverterConfig::Ondine16(ConverterEdition::XR);
    oldXr.firmwareRev = 17;
    const Case cases[] = {
        {"Ondine 16", ConverterConfig::Ondine16(), DEVICE_ID_ONDINE_16, 0xC0},
        {"Ondine 8", ConverterConfig::Ondine8(), DEVICE_ID_ONDINE_8, 0xC0},
        {"Ondine 16/XR", ConverterConfig::Ondine16(ConverterEdition::XR), DEVICE_ID_ONDINE_16, 0x80},
        {"Ondine 8/QS", ConverterConfig::Ondine8(ConverterEdition::QS), DEVICE_ID_ONDINE_8, 0x40},
        {"Ondine 16", oldXr, DEVICE_ID_ONDINE_16, 0xC0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh, quiet unit per case, so no register or log state carries from one model to the
        // next.
        Make(QuietConfig(c.config));
        EXPECT_EQ(c.config.Name(), c.name);
        EXPECT_EQ(Ask(REG_DEVICE_ID), c.deviceId);
        EXPECT_EQ(Ask(REG_PHASEHOLD_STATUS) & 0xC0, c.editionBits);
        // Each Ask clears m_sent, sends a one-register request and runs 5 ms. A braced initializer
        // evaluates left to right, so registers 12 to 15 are read in that order. The serial's top
        // byte must equal the device id.
        const SerialNumberRegisters serial{Ask(12), Ask(13), Ask(14), Ask(15)};
        EXPECT_EQ(SerialNumberFromRegisters(c.deviceId, serial) >> 24, c.deviceId);
        EXPECT_EQ(m_converter->StoredSerialNumber(), SerialNumberFromRegisters(c.deviceId, serial));
    }
}

TEST_F(SimConverterTest, WritesChangeOnlyWhatTheUnitLetsChange)
{
    struct Case
    {
        const char* what;
        win::WORD reg;
        win::BYTE value;
        win::BYTE expected;
    };
    const Case cases[] = {
        {"trims", REG_TRIM, 0x0F, 0x0F},
        {"routing", REG_ROUTING, 0x5B, 0x5B},
        // Bit 0 (trim origin) was set by the trim write above.
        {"options: only bits 4 and 7", REG_OPTIONS, 0xFF, 0x01 | 0x06 | 0x08 | 0x90},
        {"options: bit 7 clears again", REG_OPTIONS, 0x00, 0x01 | 0x06 | 0x08},
        {"model is read-only", REG_DEVICE_ID, 40, DEVICE_ID_ONDINE_16},
        {"firmware revision is read-only", REG_FIRMWARE_REV, 1, 20},
        {"meters are read-only", REG_METER + 3, 0xF0, 0x00},
        {"serial bits 23-20: low nibble", 13, 0xFF, 0x0F},
        {"serial bits 19-12", 12, 0xA5, 0xA5},
        {"mixer attenuation", 150, 255, 255},
        {"mixer source", 129, 0x21, 0x21},
        {"extended mixer", 300, 5, 5},
        {"unknown register", 40, 9, 0},
    };
    // The cases share one converter and run in order, so each sees what earlier writes left. For
    // example, writing 0xFF to options reads back 0x9F: bits 4 and 7 are taken, and bits 0 to 3
    // were already set. Writing 0x00 then gives 0x0F.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Send(Write(c.reg, c.value));
        EXPECT_EQ(m_converter->Register(c.reg), c.expected);
    }
    // Writes only change registers; the sink never sees a burst for them.
    EXPECT_TRUE(m_sent.empty()) << "nothing confirms a write";

    // Older firmware has no extended mixer.
    ConverterConfig old = QuietConfig();
    // Revision 20 (the default, checked above) takes register 300; revision 16 leaves it at 0 and
    // logs the refusal as its last entry.
    old.firmwareRev = 16;
    Make(old);
    Send(Write(300, 5));
    EXPECT_EQ(m_converter->Register(300), 0);
    const auto log = m_converter->Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().note.find("no extended mixer"), std::string::npos) << log.back().note;
}

TEST_F(SimConverterTest, TrimOriginFollowsWhoSetTheTrimsLast)
{
    // Starts clear. A remote trim write sets OPTIONS_TRIM_REMOTE, and a front-panel trim change
    // clears it along with OPTIONS_FRONT_PANEL_PLUS_4.
    EXPECT_EQ(m_converter->Register(REG_OPTIONS) & OPTIONS_TRIM_REMOTE, 0);
    Send(Write(REG_TRIM, 0x0F));
    EXPECT_EQ(m_converter->Register(REG_OPTIONS) & OPTIONS_TRIM_REMOTE, OPTIONS_TRIM_REMOTE);
    m_converter->FrontPanelSetTrim(TRIM_MINUS_10_DBV);
    EXPECT_EQ(m_converter->Register(REG_TRIM), 0x00);
    EXPECT_EQ(m_converter->Register(REG_OPTIONS) & (OPTIONS_TRIM_REMOTE | OPTIONS_FRONT_PANEL_PLUS_4), 0);
}

TEST_F(SimConverterTest, ClockFaultAndPhaseHoldFollowTheExternalClock)
{
    const win::BYTE aesA = CLOCK_REGISTER_CODE[SYNC_SOURCE_AES_A];
    // The host writes the fault bit too; the unit keeps its own.
    Send(Write(REG_CLOCK, static_cast<win::BYTE>(CLOCK_FAULT | CLOCK_PHASEHOLD | aesA)));
    // With no external clock present yet, the written fault bit stays as written.
    EXPECT_EQ(m_converter->Register(REG_CLOCK), CLOCK_FAULT | CLOCK_PHASEHOLD | aesA);
    EXPECT_EQ(m_converter->Register(REG_PHASEHOLD_STATUS) & 0x03, 0) << "working, not locked";
    // Once AES A is present the unit drops the fault bit, keeps phase-hold and the source, and
    // reports locked and in range.
    m_converter->SetExternalClockPresent(SYNC_SOURCE_AES_A, true);
    EXPECT_EQ(m_converter->Register(REG_CLOCK), CLOCK_PHASEHOLD | aesA);
    EXPECT_EQ(m_converter->Register(REG_PHASEHOLD_STATUS) & 0x03, PHASEHOLD_STATUS_LOCKED | PHASEHOLD_STATUS_RANGE);
    Send(Write(REG_CLOCK, CLOCK_REGISTER_CODE[SYNC_SOURCE_EXTERNAL]));
    // Selecting the external source with no clock present on it sets the fault again.
    EXPECT_EQ(m_converter->Register(REG_CLOCK) & CLOCK_FAULT, CLOCK_FAULT);
    Send(Write(REG_CLOCK, CLOCK_REGISTER_CODE[SYNC_SOURCE_INTERNAL]));
    EXPECT_EQ(m_converter->Register(REG_CLOCK) & CLOCK_FAULT, 0) << "the internal clock never faults";
    Send(Write(REG_CLOCK, CLOCK_REGISTER_CODE[SYNC_SOURCE_VSLOT]));
    EXPECT_EQ(m_converter->Register(REG_CLOCK) & CLOCK_FAULT, 0) << "the VX-FW card clocks the unit";
}

TEST_F(SimConverterTest, MetersMoveEveryTenMillisecondsAndLatchOverloadUntilReported)
{
    ConverterConfig config = ConverterConfig::Ondine16();
    // Not quiet: meters tick every 10 ms here, so nothing changes after 9 ms, and the register
    // differs after 10 ms and again after 20 ms.
    Make(config);
    const win::BYTE before = m_converter->Register(REG_METER);
    RunMs(9);
    EXPECT_EQ(m_converter->Register(REG_METER), before);
    RunMs(1);
    const win::BYTE first = m_converter->Register(REG_METER);
    EXPECT_NE(first, before);
    RunMs(10);
    EXPECT_NE(m_converter->Register(REG_METER), first);

    // Meter 2 clips: the overload bit stays after the signal drops until a reply has carried it.
    m_converter->SetMeterSignal(2, 15);
    // The peak of 15 comes before the tick, so the next tick shows level 3 in the high nibble with
    // METER_OVERLOAD latched.
    m_converter->SetMeterSignal(2, 3);
    RunMs(10);
    EXPECT_EQ(m_converter->Register(REG_METER + 2), 3 << 4 | METER_OVERLOAD);
    m_sent.clear();
    Send(Request(REG_METER, REG_METER + 63));
    RunMs(10);
    ASSERT_EQ(Replies().size(), 1u);
    // The reply carries the latched bit; the tick after that reply clears it, leaving 3 << 4.
    EXPECT_EQ(Replies()[0].values[2], 3 << 4 | METER_OVERLOAD);
    RunMs(10);
    EXPECT_EQ(m_converter->Register(REG_METER + 2), 3 << 4);
    // Stops the meter ticks.
    m_converter->SetMetersMoving(false);
}

TEST_F(SimConverterTest, SmallModelMetersOnlyItsEightChannels)
{
    ConverterConfig config = ConverterConfig::Ondine8();
    Make(config);
    for (int tick = 0; tick < 40; ++tick)
    {
        RunMs(10);
        // n takes 8, 24, 40 and so on below METER_COUNT. Over 40 ticks (400 ms) each of these
        // registers must stay 0 on the eight-channel model.
        for (win::BYTE n = 8; n < METER_COUNT; n = static_cast<win::BYTE>(n + 16))
        {
            ASSERT_EQ(m_converter->Register(REG_METER + n), 0) << int(n);
        }
    }
    m_converter->SetMetersMoving(false);
}

TEST_F(SimConverterTest, CodedCommandsNeedTheirCheckByte)
{
    Bytes bad = Coded(CMD_WRITE_ENABLE);
    // Flips one bit of byte 6, so the frame fails its check.
    bad[6] ^= 0x02; // one bit of the check byte
    Send(bad);
    Send(Coded(CMD_CFG_BANK2_SELECT));
    Send(Coded(CMD_CFG_ERASE));
    auto log = m_converter->Log();
    // Three coded commands give three log entries and no reply. The first is refused for its check
    // byte. The erase (third) is refused because the corrupted write-enable did not enable
    // anything.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].note.find("refused, bad complement or check byte"), std::string::npos) << log[0].note;
    EXPECT_NE(log[2].note.find("refused, not write-enabled"), std::string::npos) << log[2].note;
    Send(Coded(CMD_WRITE_ENABLE));
    Send(Coded(CMD_CFG_ERASE));
    // After a valid write-enable, the same erase is accepted and marks programming busy.
    EXPECT_EQ(m_converter->Register(REG_PROGRAM_STATUS) & PROGRAM_STATUS_BUSY, PROGRAM_STATUS_BUSY);
}

TEST_F(SimConverterTest, ChannelModeWriteResetsTheLinkForAWhile)
{
    const win::Micros reset = m_converter->Config().vxfwResetTime;
    // Sent before the mode write, so its answer falls due after the reset has begun and is never
    // sent.
    Send(Request(1, 19)); // answered after the reset began: lost
    Send(Write(REG_OSTAT_VXFW_MODE, VXFW_MODE_4));
    EXPECT_EQ(m_converter->Register(REG_OSTAT_VXFW_MODE), VXFW_MODE_4);
    EXPECT_FALSE(m_converter->IsLinkUp());
    RunMs(5);
    EXPECT_TRUE(m_sent.empty());
    // Nothing is heard while the card re-enumerates: not even a probe.
    const win::DWORD resetMs = static_cast<win::DWORD>(reset / 1000);
    Send(Request(64, 64));
    RunMs(resetMs - 10);
    EXPECT_TRUE(m_sent.empty());
    // By now resetMs + 5 ms have passed since the write, so the link is back, yet the two requests
    // made while it was down produced nothing.
    RunMs(10);
    EXPECT_TRUE(m_converter->IsLinkUp());
    EXPECT_TRUE(m_sent.empty()) << "requests made while down stay unanswered";
    EXPECT_EQ(Ask(REG_OSTAT_VXFW_MODE), VXFW_MODE_4);

    // An unknown mode changes nothing and keeps the link.
    Send(Write(REG_OSTAT_VXFW_MODE, 7));
    EXPECT_TRUE(m_converter->IsLinkUp());
    EXPECT_EQ(m_converter->Register(REG_OSTAT_VXFW_MODE), VXFW_MODE_4);
}

TEST_F(SimConverterTest, WithoutVxfwCardChannelModeReadsZeroAndIgnoresWrites)
{
    ConverterConfig config = QuietConfig();
    // With a VX-HD card in the slot the channel-mode register has no effect: it reads 0 and a
    // write neither changes it nor drops the link.
    config.vslotDeviceId = VSLOT_ID_VX_HD;
    Make(config);
    EXPECT_EQ(Ask(REG_OSTAT_VXFW_MODE), 0);
    Send(Write(REG_OSTAT_VXFW_MODE, 2));
    EXPECT_TRUE(m_converter->IsLinkUp());
    EXPECT_EQ(Ask(REG_OSTAT_VXFW_MODE), 0);
}

TEST_F(SimConverterTest, AnswersGoOutInTheOrderOfTheirRequests)
{
    // Makes the first answer late by 100'000 µs. No reply is out at 50 ms, but both are out by 110
    // ms; the second, though ready long before, waits behind the first.
    m_converter->Faults([](ConverterFaults& f) { f.late = 1; f.lateBy = 100'000; });
    Send(Request(1, 1));
    Send(Request(2, 2));
    RunMs(50);
    EXPECT_TRUE(m_sent.empty()) << "the second answer waits for the late first";
    RunMs(60);
    const auto replies = Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].first, 1);
    EXPECT_EQ(replies[1].first, 2);
}

TEST_F(SimConverterTest, InjectedFaultsShapeTheAnswers)
{
    struct Case
    {
        const char* what;
        std::function<void(ConverterFaults&)> fault;
        std::size_t bursts;
        ReplyVerdict verdict; // of the first burst, taken as one frame
    };
    const Case cases[] = {
        {"silent", [](ConverterFaults& f) { f.silent = 1; }, 0, ReplyVerdict::Rejected},
        {"foreign id", [](ConverterFaults& f) { f.foreignId = 1; }, 1, ReplyVerdict::Rejected},
        {"missing end", [](ConverterFaults& f) { f.missingEnd = 1; }, 1, ReplyVerdict::Rejected},
        {"junk before", [](ConverterFaults& f) { f.junkBefore = 1; }, 1, ReplyVerdict::Rejected},
    };
    // Each case gets a fresh converter, so a fault set in one case cannot leak into the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Make(QuietConfig());
        m_converter->Faults(c.fault);
        Send(Request(1, 1));
        RunMs(5);
        // Silent sends nothing; each other fault sends one burst that the decoder rejects.
        ASSERT_EQ(m_sent.size(), c.bursts);
        if (c.bursts > 0)
        {
            ReceivedFrame frame;
            EXPECT_EQ(DecodeReceivedFrame(m_sent[0].bytes.data(), m_sent[0].bytes.size(), frame), c.verdict);
        }
        // One answer only: the next is whole again.
        m_sent.clear();
        // With the fault set to 1, only the first answer is spoiled; this second request gets an
        // accepted reply.
        Send(Request(1, 1));
        RunMs(5);
        EXPECT_EQ(Replies().size(), 1u);
    }
}

TEST_F(SimConverterTest, JunkBeforeAndMissingEndKeepTheirBytes)
{
    m_converter->Faults([](ConverterFaults& f) { f.junkBefore = 1; f.junk = {0x11, 0xF7}; });
    Send(Request(1, 1));
    RunMs(5);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(Bytes(m_sent[0].bytes.begin(), m_sent[0].bytes.begin() + 3), (Bytes{0x11, 0xF7, 0xF0}));
    // The two junk bytes precede the whole 10-byte one-register reply, giving 12 bytes, with the
    // reply's start byte at index 2.
    EXPECT_EQ(m_sent[0].bytes.size(), 12u);

    m_sent.clear();
    m_converter->Faults([](ConverterFaults& f) { f.missingEnd = -1; });
    Send(Request(1, 1));
    Send(Request(2, 2));
    RunMs(5);
    ASSERT_EQ(m_sent.size(), 2u);
    // The first reply lacks only its end byte: 10 bytes less one.
    EXPECT_EQ(m_sent[0].bytes.size(), 9u);
    EXPECT_NE(m_sent[0].bytes.back(), SYSEX_END);
}

TEST_F(SimConverterTest, JoinedAnswersGoOutAsOneBurst)
{
    m_converter->Faults([](ConverterFaults& f) { f.joined = 1; });
    Send(Request(1, 1));
    RunMs(5);
    // A joined answer is held back until the next answer is ready, then both go out in one sink
    // call.
    EXPECT_TRUE(m_sent.empty());
    Send(Request(2, 3));
    RunMs(5);
    ASSERT_EQ(m_sent.size(), 1u);
    const Bytes& burst = m_sent[0].bytes;
    ASSERT_EQ(burst.size(), StatusReplySize(1) + StatusReplySize(2));
    ReceivedFrame frame;
    // Each part decodes on its own when the burst is split at StatusReplySize(1).
    EXPECT_EQ(DecodeReceivedFrame(burst.data(), StatusReplySize(1), frame), ReplyVerdict::Accepted);
    EXPECT_EQ(frame.first, 1);
    EXPECT_EQ(DecodeReceivedFrame(burst.data() + StatusReplySize(1), StatusReplySize(2), frame), ReplyVerdict::Accepted);
    EXPECT_EQ(frame.first, 2);
}

TEST_F(SimConverterTest, LinkLossAndReturn)
{
    // 100'000 µs is 100 ms. A request made 50 ms into the outage gets nothing, and the link is up
    // again after the full 100 ms.
    m_converter->LoseLinkFor(100'000);
    Send(Request(1, 1));
    RunMs(50);
    EXPECT_TRUE(m_sent.empty());
    RunMs(50);
    EXPECT_TRUE(m_converter->IsLinkUp());
    Send(Request(1, 1));
    RunMs(5);
    EXPECT_EQ(Replies().size(), 1u);

    // An answer due while the link is down is lost, not sent late.
    m_sent.clear();
    Send(Request(1, 1));
    // The link drops before the reply latency ends, so the answer falls due while it is down and
    // is dropped, not sent on restore.
    m_converter->LoseLink();
    RunMs(5);
    m_converter->RestoreLink();
    RunMs(5);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(SimConverterTest, StrayBytesAroundFramesAreJunkAndFramesStillCount)
{
    Bytes stream = {0x12, 0x34};
    const Bytes request = Request(1, 1);
    // A frame cut short by a new start byte, a real-time byte inside a frame, a frame broken by a
    // channel status byte, then a run far too long to be a frame.
    stream.insert(stream.end(), request.begin(), request.begin() + 4);
    stream.insert(stream.end(), request.begin(), request.begin() + 5);
    stream.push_back(0xF8);
    stream.insert(stream.end(), request.begin() + 5, request.end());
    stream.insert(stream.end(), {0xF0, 0x00, 0x90, 0x40});
    stream.push_back(0xF0);
    stream.insert(stream.end(), 200, 0x01);
    stream.push_back(0xF7);
    stream.insert(stream.end(), request.begin(), request.end());
    // Fed in one ReceiveBytes call, so frame boundaries come only from the bytes themselves.
    m_converter->ReceiveBytes(stream.data(), stream.size(), m_time.Now());
    RunMs(10);
    // Two replies: the frame with 0xF8 inside still counts, and so does the whole request at the
    // end. The cut, broken and overlong runs give nothing but junk entries.
    EXPECT_EQ(Replies().size(), 2u);
    std::size_t junk = 0;
    for (const auto& entry : m_converter->Log())
    {
        junk += entry.direction == LogDirection::Received && entry.note == "junk";
    }
    EXPECT_GE(junk, 3u);
}

TEST_F(SimConverterTest, LogKeepsEveryFrameWithItsTime)
{
    const win::Micros t0 = m_time.Now();
    Send(Write(REG_TRIM, 0xF0));
    RunMs(3);
    Send(Request(2, 2));
    RunMs(5);
    const auto log = m_converter->Log();
    // One entry per received frame and one per sent reply. The write at t0 and the request 3 ms
    // (3000 µs) later are each logged when received; the reply is logged replyLatency after its
    // request.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].direction, LogDirection::Received);
    EXPECT_EQ(log[0].time, t0);
    EXPECT_EQ(log[0].bytes, Write(REG_TRIM, 0xF0));
    EXPECT_EQ(log[0].note, "CMD_REGISTER_WRITE 2 = 0xF0");
    EXPECT_EQ(log[1].note, "CMD_REQUEST_STATUS 2-2");
    EXPECT_EQ(log[1].time, t0 + 3000);
    EXPECT_EQ(log[2].direction, LogDirection::Sent);
    EXPECT_EQ(log[2].time, t0 + 3000 + m_converter->Config().replyLatency);
    EXPECT_EQ(m_converter->ReceivedCommands(CMD_REGISTER_WRITE).size(), 1u);
}

} // namespace
} // namespace sim::testing
