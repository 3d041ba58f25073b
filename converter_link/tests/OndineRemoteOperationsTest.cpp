// Getters and setters of the register-protocol converter: what a setter writes on the wire, what
// the getters make of the registers the converter reported, and the monitor mixer's addressing.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/tests/OndineRemoteTestSupport.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"

namespace
{

using remote_test::RemoteTest;
using remote_test::ServiceFor;
using Write = std::pair<win::WORD, win::BYTE>;

// Builds the status reply frame the converter would send for consecutive registers starting at
// first. The buffer is sized to the largest reply, then cut to the length EncodeStatusReply
// reports.
std::vector<win::BYTE> Reply(win::WORD first, const std::vector<win::BYTE>& values)
{
    std::vector<win::BYTE> frame(STATUS_REPLY_MAX_SIZE);
    frame.resize(EncodeStatusReply(frame.data(), frame.size(), first, values.data(), values.size()));
    return frame;
}

// A connected converter that has gone quiet, so that only the replies a test injects reach the
// register shadow.
class Connected : public ::testing::Test
{
protected:
    // Connect runs first, then silent = -1 stops the converter's own replies. The servicing that
    // follows leaves a register copy that only Report changes, so each expected value below
    // follows from the injected bytes alone.
    explicit Connected(const sim::ConverterConfig& config = remote_test::QuietConfig()) : t(config)
    {
        t.Connect();
        t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = -1; });
        ServiceFor(*t.remote, 300);
    }

    // Feeds one injected reply to the remote. The two Service calls are what carry the frame into
    // the register copy before the test reads it or calls a setter.
    void Report(win::WORD first, const std::vector<win::BYTE>& values)
    {
        t.midi->Inject(Reply(first, values));
        t.remote->Service();
        t.remote->Service();
    }

    // Mark records how many writes the link has seen so far. Writes(mark) then returns only the
    // (register, value) pairs sent after it, so earlier traffic never appears in an expectation.
    std::vector<Write> WritesOf(const std::function<void()>& action)
    {
        const std::size_t mark = t.Mark();
        action();
        return t.midi->Writes(mark);
    }

    RemoteTest t;
};

using OndineRemoteOperations = Connected;

// Each case shows that a setter builds its write from the register copy, changing only its own
// field. For example, SetSyncSource(INTERNAL) on 0x9A changes bits 0-2 from 2 to 5, giving 0x9D.
// Out-of-range arguments return RESULT_OUT_OF_RANGE and write nothing.
TEST_F(OndineRemoteOperations, SettersWriteTheirRegisterFromTheCopy)
{
    // The regs2to5 bytes are reported for registers 2 to 5 before the setter runs. The expected
    // writes name the register and the whole new byte.
    struct Case
    {
        const char* what;
        std::vector<win::BYTE> regs2to5;
        std::function<win::WORD(COndineRemote&)> set;
        win::WORD result;
        std::vector<Write> writes;
    };
    // Register 3 holds the clock in bits 0-2, PhaseHold in bit 3 and the rate field in bits 4-6:
    // 0x9A to 0xDA moves the rate field from 1 to 5. Register 4 holds the analog and digital
    // output sources in bits 0-1 and 2-3, then dual wire in, dual wire out, meter source and card
    // output in bits 4-7. Any nonzero flag argument, such as 9 or 7, sets its bit.
    const Case cases[] = {
        {"internal clock keeps bits 3-7",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetSyncSource(SYNC_SOURCE_INTERNAL); },
         RESULT_OK,
         {{3, 0x9D}}},
        {"expansion-slot clock",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetSyncSource(SYNC_SOURCE_VSLOT); },
         RESULT_OK,
         {{3, 0x98}}},
        {"AES B clock",
         {0, 0x00, 0, 0},
         [](COndineRemote& r) { return r.SetSyncSource(SYNC_SOURCE_AES_B); },
         RESULT_OK,
         {{3, 0x01}}},
        {"clock out of range",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetSyncSource(7); },
         RESULT_OUT_OF_RANGE,
         {}},
        {"PhaseHold off",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetPhaseHold(0); },
         RESULT_OK,
         {{3, 0x92}}},
        {"PhaseHold on",
         {0, 0x00, 0, 0},
         [](COndineRemote& r) { return r.SetPhaseHold(9); },
         RESULT_OK,
         {{3, 0x08}}},
        {"192 kHz",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetSampleRate(SAMPLE_RATE_192000); },
         RESULT_OK,
         {{3, 0xDA}}},
        {"rate out of range",
         {0, 0x9A, 0, 0},
         [](COndineRemote& r) { return r.SetSampleRate(6); },
         RESULT_OUT_OF_RANGE,
         {}},
        {"analog outs play the mixer",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetAnalogOutSource(OUT_SOURCE_REMOTE); },
         RESULT_OK,
         {{4, 0x03}}},
        {"digital outs play analog in",
         {0, 0, 0x03, 0},
         [](COndineRemote& r) { return r.SetDigitalOutSource(OUT_SOURCE_ANALOG_IN); },
         RESULT_OK,
         {{4, 0x0B}}},
        {"output source out of range",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetAnalogOutSource(4); },
         RESULT_OUT_OF_RANGE,
         {}},
        {"digital source out of range",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetDigitalOutSource(4); },
         RESULT_OUT_OF_RANGE,
         {}},
        {"dual wire in",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetDualWireIn(1); },
         RESULT_OK,
         {{4, 0x10}}},
        {"dual wire out",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetDualWireOut(7); },
         RESULT_OK,
         {{4, 0x20}}},
        {"front-panel meters digital",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetFrontPanelMeterSource(5); },
         RESULT_OK,
         {{4, 0x40}}},
        {"card outputs digital",
         {0, 0, 0x80, 0},
         [](COndineRemote& r) { return r.SetVSlotOutSource(VSLOT_OUT_DIGITAL_OUT); },
         RESULT_OK,
         {{4, 0x00}}},
        {"card outputs analog",
         {0, 0, 0x00, 0},
         [](COndineRemote& r) { return r.SetVSlotOutSource(VSLOT_OUT_ANALOG_OUT); },
         RESULT_OK,
         {{4, 0x80}}},
        {"register 5 bit 4",
         {0, 0, 0, 0x01},
         [](COndineRemote& r) { return r.SetRegister5Bit4(1); },
         RESULT_OK,
         {{5, 0x11}}},
        {"one trim group",
         {0x00, 0, 0, 0},
         [](COndineRemote& r) { return r.SetTrim(3, TRIM_PLUS_4_DBU); },
         RESULT_OK,
         {{2, 0x08}}},
        {"any other level is -10 dBV",
         {0xFF, 0, 0, 0},
         [](COndineRemote& r) { return r.SetTrim(2, 7); },
         RESULT_OK,
         {{2, 0xFB}}},
        {"all trims",
         {0x00, 0, 0, 0},
         [](COndineRemote& r) { return r.SetTrim(TRIM_GROUP_ALL, TRIM_PLUS_4_DBU); },
         RESULT_OK,
         {{2, 0xFF}}},
        {"all trims down",
         {0x5A, 0, 0, 0},
         [](COndineRemote& r) { return r.SetTrim(TRIM_GROUP_ALL, 0); },
         RESULT_OK,
         {{2, 0x00}}},
    };
    // Every case reports its own register values first, so no case depends on what an earlier
    // setter left in the copy.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Report(REG_TRIM, c.regs2to5);
        // The 0xEEEE sentinel stays only if the action never ran, so a setter that truly returned
        // 0 cannot be confused with an untouched result.
        win::WORD result = 0xEEEE;
        EXPECT_EQ(WritesOf([&] { result = c.set(*t.remote); }), c.writes);
        EXPECT_EQ(result, c.result);
    }
}

// Setters update the copy that the getters read, so a get right after a set sees the new value.
// The exception is SetTrim: its group stays at the old level until register 2 is reported again.
TEST_F(OndineRemoteOperations, GettersReadTheCopyAfterASetterExceptTheTrims)
{
    // Registers 2 to 5 start as 0x00, 0x9A, 0x80, 0x00. Register 3 has bit 7 set and register 4
    // has the card-output bit set.
    Report(REG_TRIM, {0x00, 0x9A, 0x80, 0x00});
    win::BYTE value = 0xEE;

    t.remote->SetSyncSource(SYNC_SOURCE_INTERNAL);
    t.remote->GetSyncSource(&value);
    EXPECT_EQ(value, SYNC_SOURCE_INTERNAL);
    // Bit 7 (clock fault) is still set, but the internal clock never faults.
    t.remote->GetSyncSourceFault(&value);
    EXPECT_EQ(value, 0);
    // With an external clock, the bit-7 fault that is still in the copy is reported as 1.
    t.remote->SetSyncSource(SYNC_SOURCE_EXTERNAL);
    t.remote->GetSyncSourceFault(&value);
    EXPECT_EQ(value, 1);

    t.remote->SetDigitalOutSource(OUT_SOURCE_VSLOT_IN);
    t.remote->GetDigitalOutSource(&value);
    EXPECT_EQ(value, OUT_SOURCE_VSLOT_IN);
    t.remote->SetVSlotOutSource(VSLOT_OUT_DIGITAL_OUT);
    t.remote->GetVSlotOutSource(&value);
    EXPECT_EQ(value, VSLOT_OUT_DIGITAL_OUT);

    // The trim follows only with the converter's next reply of register 2.
    t.remote->SetTrim(3, TRIM_PLUS_4_DBU);
    // Register 2 was reported as 0x00, so group 3 still reads -10 dBV after the write to +4 dBU.
    t.remote->GetTrim(3, &value);
    EXPECT_EQ(value, TRIM_MINUS_10_DBV);
    // 0x08 sets bit 3, the bit the write for group 3 used, and only then does the getter report +4
    // dBU.
    Report(REG_TRIM, {0x08});
    t.remote->GetTrim(3, &value);
    EXPECT_EQ(value, TRIM_PLUS_4_DBU);
    value = 0xEE;
    // TRIM_GROUP_ALL is accepted by GetTrim but yields no single level, so the sentinel in value
    // is left as it was.
    EXPECT_EQ(t.remote->GetTrim(TRIM_GROUP_ALL, &value), RESULT_OK);
    EXPECT_EQ(value, 0xEE);
}

// Each case reports registers starting at first and checks what one getter makes of them. The
// worked values show special codes: 0 or 255 in register 12 means no serial number (all ones);
// temperature above 150 reads 0; counters read one more than stored, with all ones meaning unset.
TEST_F(OndineRemoteOperations, GettersDecodeTheReportedRegisters)
{
    struct Case
    {
        const char* what;
        win::WORD first;
        std::vector<win::BYTE> values;
        std::function<unsigned(COndineRemote&)> get;
        unsigned expected;
    };
    // Wraps a getter that fills a single byte into the case's uniform signature, pre-filling 0xEE
    // so an untouched output shows up as a mismatch.
    auto byte = [](win::WORD (COndineRemote::*getter)(win::BYTE*))
    {
        return [getter](COndineRemote& r)
        {
            win::BYTE v = 0xEE;
            (r.*getter)(&v);
            return static_cast<unsigned>(v);
        };
    };
    auto serial = [](COndineRemote& r)
    {
        win::DWORD v = 0;
        r.GetSerialNumber(&v);
        return static_cast<unsigned>(v);
    };
    auto scount = [](COndineRemote& r)
    {
        win::WORD v = 0;
        r.GetSCount(&v);
        return static_cast<unsigned>(v);
    };
    // The third counter reads registers 22 and 23 low byte first plus one: 0x02, 0x01 gives 0x0102
    // + 1 = 0x0103. Register 5 bits 0-3 and 5 are separate flags. Register 6 is read whole,
    // register 7 keeps only its low six bits (0xFF to 0x3F), and its top two bits mark the
    // editions, with both set meaning neither.
    const Case cases[] = {
        {"serial number", 1, {38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x23, 0x04, 0x56, 0x07}, serial, 0x26423756u},
        {"no serial number (0)", 12, {0x00, 4, 5, 6}, serial, 0xFFFFFFFFu},
        {"no serial number (255)", 12, {0xFF, 4, 5, 6}, serial, 0xFFFFFFFFu},
        {"firmware revision", 10, {0xD4, 0x5A}, byte(&COndineRemote::GetFirmwareRev), 20},
        {"board revision", 10, {0xD4, 0x5A}, byte(&COndineRemote::GetPCBRev), 5},
        {"revision bits", 10, {0xD4, 0x5A}, byte(&COndineRemote::GetRevisionBits), 43},
        {"temperature", 24, {150}, byte(&COndineRemote::GetTemperature), 150},
        {"temperature above 150", 24, {151}, byte(&COndineRemote::GetTemperature), 0},
        {"MADI card as 23", 16, {23}, byte(&COndineRemote::GetVSlotDeviceID), VSLOT_ID_VX_MADI},
        {"card firmware", 16, {24, 9, 4}, byte(&COndineRemote::GetVSlotFirmwareRev), 9},
        {"card board", 16, {24, 9, 4}, byte(&COndineRemote::GetVSlotPCBRev), 4},
        {"first counter", 20, {4}, byte(&COndineRemote::GetECount), 5},
        {"first counter unset", 20, {255}, byte(&COndineRemote::GetECount), 0},
        {"second counter", 21, {254}, byte(&COndineRemote::GetCCount), 255},
        {"third counter", 22, {0x02, 0x01}, scount, 0x0103},
        {"third counter unset", 22, {0xFF, 0xFF}, scount, 0},
        {"sample rate", 3, {0x30}, byte(&COndineRemote::GetSampleRate), SAMPLE_RATE_96000},
        {"PhaseHold", 3, {0x08}, byte(&COndineRemote::GetPhaseHold), 1},
        {"analog out source", 4, {0x02}, byte(&COndineRemote::GetAnalogOutSource), OUT_SOURCE_ANALOG_IN},
        {"trim origin", 5, {0x01}, byte(&COndineRemote::GetTrimOrigin), TRIM_ORIGIN_REMOTE},
        {"front-panel trim", 5, {0x02}, byte(&COndineRemote::GetFrontPanelTrim), TRIM_PLUS_4_DBU},
        {"power-up mode", 5, {0x04}, byte(&COndineRemote::GetPowerUpMode), POWER_UP_ON},
        {"card channel mode", 5, {0x08}, byte(&COndineRemote::GetVSlotChannelMode), 1},
        {"register 5 bit 5", 5, {0x20}, byte(&COndineRemote::GetRegister5Bit5), 1},
        {"digital lock", 6, {0xA5}, byte(&COndineRemote::GetDigitalInputLock), 0xA5},
        {"PhaseHold status", 7, {0xFF}, byte(&COndineRemote::GetPhaseHoldStatus), 0x3F},
        {"XR edition", 7, {0x80}, byte(&COndineRemote::IsXR), 1},
        {"QS edition", 7, {0x40}, byte(&COndineRemote::IsQS), 1},
        {"neither edition", 7, {0xC0}, byte(&COndineRemote::IsXR), 0},
    };
    // Firmware revision 20 is reported before every case, because the edition flags in register 7
    // are only read from revision 18 on.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Report(REG_FIRMWARE_REV, {20});
        Report(c.first, c.values);
        EXPECT_EQ(c.get(*t.remote), c.expected);
    }

    // Editions need firmware revision 18.
    Report(REG_PHASEHOLD_STATUS, {0x00});
    Report(REG_FIRMWARE_REV, {17});
    win::BYTE flag = 0xEE;
    t.remote->IsXR(&flag);
    EXPECT_EQ(flag, 0);
    t.remote->IsQS(&flag);
    EXPECT_EQ(flag, 0);

    // Codes without a meaning: the rate fails as out of range, the clock leaves the value alone.
    Report(REG_CLOCK, {0x67});
    win::BYTE value = 0xEE;
    EXPECT_EQ(t.remote->GetSampleRate(&value), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(t.remote->GetSyncSource(&value), RESULT_OK);
    EXPECT_EQ(value, 0xEE);

    // Meter channels count from 8 and wrap at 64 meters.
    std::vector<win::BYTE> meters(64, 0);
    meters[0] = 0x38;
    meters[63] = 0xF0;
    Report(REG_METER, meters);
    t.remote->GetMeter(METER_ANALOG_IN, &value);
    EXPECT_EQ(value, 3);
    t.remote->GetOverload(METER_ANALOG_IN, &value);
    EXPECT_EQ(value, 1);
    // Channel 7 lies below METER_ANALOG_IN and wraps to the last of the 64 meters, so it reads
    // meters[63] = 0xF0 as level 15.
    t.remote->GetMeter(7, &value);
    EXPECT_EQ(value, 15);
    // A channel 64 above another reads the same meter, so METER_ANALOG_IN + 64 sees meters[0]
    // again.
    t.remote->GetMeter(METER_ANALOG_IN + 64, &value);
    EXPECT_EQ(value, 3);
    // ResetOverload returns OK without any write, and the overload flag in the copy stays set
    // until the converter reports the meter again.
    EXPECT_EQ(WritesOf([&] { EXPECT_EQ(t.remote->ResetOverload(METER_ANALOG_IN), RESULT_OK); }),
              std::vector<Write>{});
    t.remote->GetOverload(METER_ANALOG_IN, &value);
    EXPECT_EQ(value, 1);
}

// Volume for mixer input A on output n lives in register 128 + 4n; the mute test shows input B at
// offset 2, register 150 for output 5. A setter writes only when the value it would send differs
// from the copy.
TEST_F(OndineRemoteOperations, FaderMoveStoresAndWritesTheVolume)
{
    win::BYTE value = 0;
    // The page passes "off" as 255: stored and written as 254.
    Report(128 + 4 * 3, {0});
    const std::size_t mark = t.Mark();
    // 255 passed to SetVolume is stored and sent as 254. The whole frame is compared against
    // MakeRegisterWrite, not just the register and value pair.
    EXPECT_EQ(t.remote->SetVolume(MIXER_INPUT_A, 3, 255, 0), RESULT_OK);
    ASSERT_EQ(t.midi->written.size(), mark + 1);
    const ShortFrame expected = MakeRegisterWrite(128 + 4 * 3, 254);
    EXPECT_EQ(t.midi->written[mark].bytes, std::vector<win::BYTE>(expected.begin(), expected.end()));
    t.remote->GetVolume(MIXER_INPUT_A, 3, &value);
    EXPECT_EQ(value, 254);

    // Unchanged values are not written again.
    EXPECT_EQ(WritesOf([&] { t.remote->SetVolume(MIXER_INPUT_A, 3, 254, 1); }), std::vector<Write>{});
    EXPECT_EQ(WritesOf([&] { t.remote->SetMute(MIXER_INPUT_A, 3, 0); }), std::vector<Write>{});

    // 255 goes out only from the mute setter; a muted input's volume waits for the unmute.
    Report(128 + 4 * 5 + 2, {40});
    // Muting sends 255 in place of the stored volume 40. While muted, SetVolume only stores its
    // value, and the unmute then sends the stored 20.
    EXPECT_EQ(WritesOf([&] { t.remote->SetMute(MIXER_INPUT_B, 5, 1); }), (std::vector<Write>{{150, 255}}));
    EXPECT_EQ(WritesOf([&] { t.remote->SetVolume(MIXER_INPUT_B, 5, 20, 0); }), std::vector<Write>{});
    t.remote->GetVolume(MIXER_INPUT_B, 5, &value);
    EXPECT_EQ(value, 20);
    EXPECT_EQ(WritesOf([&] { t.remote->SetMute(MIXER_INPUT_B, 5, 1); }), std::vector<Write>{});
    EXPECT_EQ(WritesOf([&] { t.remote->SetMute(MIXER_INPUT_B, 5, 0); }), (std::vector<Write>{{150, 20}}));

    // Sources are written as given.
    EXPECT_EQ(WritesOf([&] { t.remote->SetSource(2, 0, 17); }), (std::vector<Write>{{257, 17}}));
    EXPECT_EQ(WritesOf([&] { t.remote->SetSource(2, 0, 17); }), std::vector<Write>{});
    EXPECT_EQ(WritesOf([&] { t.remote->SetSource(MIXER_INPUT_A, 31, 0x45); }),
              (std::vector<Write>{{253, 0x45}}));

    // An extended register above 255 carries register bit 8.
    const std::size_t ext = t.Mark();
    // This register lies above 255: the frame carries its low eight bits, 44, and bit 8 as the
    // extra argument of MakeShortFrame.
    t.remote->SetVolume(8, 1, 20, 0);
    ASSERT_EQ(t.midi->written.size(), ext + 1);
    const ShortFrame high = MakeShortFrame(CMD_REGISTER_WRITE, 44, 20, 1);
    EXPECT_EQ(t.midi->written[ext].bytes, std::vector<win::BYTE>(high.begin(), high.end()));

    // The converter's reply overwrites the copy.
    Report(128 + 4 * 3, {77});
    t.remote->GetVolume(MIXER_INPUT_A, 3, &value);
    EXPECT_EQ(value, 77);
}

// Input 18 and output 32 are refused outright. Inputs from 2 up are refused on outputs above 3, as
// 2/4 and 17/31 show. A refused setter writes nothing and returns RESULT_OUT_OF_RANGE.
TEST_F(OndineRemoteOperations, MixerAddressesOutOfRangeChangeNothing)
{
    struct Case
    {
        win::BYTE input;
        win::BYTE output;
    };
    const Case cases[] = {{0, 32}, {1, 32}, {2, 32}, {18, 0}, {2, 4}, {17, 31}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.input) << "/" << int(c.output));
        EXPECT_EQ(WritesOf(
                      [&]
                      {
                          EXPECT_EQ(t.remote->SetVolume(c.input, c.output, 10, 0), RESULT_OUT_OF_RANGE);
                          EXPECT_EQ(t.remote->SetMute(c.input, c.output, 1), RESULT_OUT_OF_RANGE);
                          EXPECT_EQ(t.remote->SetSource(c.input, c.output, 3), RESULT_OUT_OF_RANGE);
                      }),
                  std::vector<Write>{});
    }
    win::BYTE value = 0xEE;
    // A refused getter leaves its output untouched, which the 0xEE sentinel checks.
    EXPECT_EQ(t.remote->GetVolume(18, 0, &value), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(t.remote->GetMute(0, 32, &value), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(t.remote->GetSource(0, 32, &value), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(value, 0xEE);
    // The getters do not refuse an extended input on an output above 3: it reads as zero.
    EXPECT_EQ(t.remote->GetVolume(2, 4, &value), RESULT_OK);
    EXPECT_EQ(value, 0);
}

// Before Connect, setters still return OK and update the copy that getters read, but nothing is
// written. Operations that need the link return RESULT_FAILED and leave caller buffers alone.
TEST(OndineRemoteOperationsNoLink, WithoutALinkSettersKeepTheCopyAndLinkOperationsFail)
{
    RemoteTest t;
    win::BYTE value = 0;
    EXPECT_EQ(t.remote->SetVolume(0, 0, 30, 0), RESULT_OK);
    t.remote->GetVolume(0, 0, &value);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(t.remote->SetSyncSource(SYNC_SOURCE_AES_A), RESULT_OK);
    t.remote->GetSyncSource(&value);
    EXPECT_EQ(value, SYNC_SOURCE_AES_A);

    char text[256] = "unchanged";
    EXPECT_EQ(t.remote->GetConnectionDescription(0, text, 255), RESULT_FAILED);
    EXPECT_STREQ(text, "unchanged");
    win::BYTE block[4] = {1, 2, 3, 4};
    EXPECT_EQ(t.remote->WriteFirmwareBlock(block, 4), RESULT_FAILED);
    EXPECT_EQ(t.remote->RequestReadBack(), RESULT_FAILED);
    EXPECT_EQ(t.remote->AbortFirmwareUpdate(), RESULT_FAILED);
    EXPECT_TRUE(t.midi->written.empty());
}

class OndineRemoteViRir : public Connected
{
protected:
    // The quiet converter is built with the USB expansion card, with which the remote ignores
    // clock changes.
    OndineRemoteViRir() : Connected(remote_test::QuietConfig(20, VSLOT_ID_VX_USB)) {}
};

TEST_F(OndineRemoteViRir, ClockChangesAreIgnoredWithTheUsbCard)
{
    EXPECT_EQ(WritesOf(
                  [&]
                  {
                      // Even the out-of-range codes 9 return OK here, so the card check comes
                      // before any range check and nothing is written.
                      EXPECT_EQ(t.remote->SetSampleRate(9), RESULT_OK);
                      EXPECT_EQ(t.remote->SetSampleRate(SAMPLE_RATE_48000), RESULT_OK);
                      EXPECT_EQ(t.remote->SetSyncSource(9), RESULT_OK);
                      EXPECT_EQ(t.remote->SetPhaseHold(1), RESULT_OK);
                  }),
              std::vector<Write>{});
    // Routing still works.
    EXPECT_EQ(WritesOf([&] { t.remote->SetDualWireIn(1); }).size(), 1u);
}

class OndineRemoteVxfw : public Connected
{
protected:
    // The quiet converter is built with the FireWire expansion card, whose channel mode is read
    // while the connection is selected.
    OndineRemoteVxfw() : Connected(remote_test::QuietConfig(20, VSLOT_ID_VX_FW)) {}
};

// Windows timer callbacks take no context pointer, so the tests hand the remote and collect
// Service results through these globals.
COndineRemote* g_pModeRemote = nullptr;
std::vector<win::WORD> g_ModeServiceResults;
void ModeTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    g_ModeServiceResults.push_back(g_pModeRemote->Service());
}

// A real mode change writes the new mode once and blocks for at least 1250 ms. During that wait it
// dispatches messages, so the 16 ms timer runs. It closes the link once and leaves it disconnected
// until the next Service reconnects.
TEST_F(OndineRemoteVxfw, ChannelModeChangeResetsTheLinkAndReconnects)
{
    win::BYTE mode = 0;
    t.remote->GetVXFWMode(&mode);
    ASSERT_EQ(mode, VXFW_MODE_3M); // read during the selection
    // silent = 0 lets the converter answer again, which the reconnection after the mode change
    // needs.
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = 0; });

    // Asking for the mode already in force writes nothing, and 7 is out of range.
    EXPECT_EQ(WritesOf([&] { EXPECT_EQ(t.remote->SetVXFWMode(VXFW_MODE_3M), RESULT_OK); }),
              std::vector<Write>{});
    EXPECT_EQ(WritesOf([&] { EXPECT_EQ(t.remote->SetVXFWMode(7), RESULT_OUT_OF_RANGE); }),
              std::vector<Write>{});

    g_pModeRemote = t.remote.get();
    g_ModeServiceResults.clear();
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 16, &ModeTimerProc);
    const int closes = t.midi->closes;
    const win::DWORD start = win::GetTickCount();
    std::vector<Write> writes;
    writes = WritesOf([&] { EXPECT_EQ(t.remote->SetVXFWMode(VXFW_MODE_4), RESULT_OK); });
    const win::DWORD took = win::GetTickCount() - start;
    win::KillTimer(nullptr, timer);

    EXPECT_EQ(writes, (std::vector<Write>{{REG_OSTAT_VXFW_MODE, VXFW_MODE_4}}));
    EXPECT_GE(took, 1250u);
    EXPECT_EQ(t.midi->closes, closes + 1);
    // Ticks inside the change find the service suspended.
    ASSERT_FALSE(g_ModeServiceResults.empty());
    // Service returns RESULT_FAILED for as long as the mode change holds it suspended.
    for (win::WORD result : g_ModeServiceResults)
    {
        EXPECT_EQ(result, RESULT_FAILED);
    }
    win::BYTE status = 0xEE;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);

    // The next Service re-opens and selects the connection again.
    EXPECT_EQ(t.remote->Service(), RESULT_OK);
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    // The mode read while selecting the reopened connection matches the one just written.
    t.remote->GetVXFWMode(&mode);
    EXPECT_EQ(mode, VXFW_MODE_4);
}

// Handlers of the owner's timer that start a second link reset, or ask the program to quit,
// from inside the waits of the first.
COndineRemote* g_pNestedRemote = nullptr;
std::vector<win::WORD> g_NestedResults;
void NestedModeTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    g_NestedResults.push_back(g_pNestedRemote->SetVXFWMode(VXFW_MODE_1S));
    g_NestedResults.push_back(g_pNestedRemote->Service());
}
int g_nQuitTicks = 0;
void QuitTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    if (++g_nQuitTicks == 3)
    {
        win::PostQuitMessage(5);
    }
}

// A 100 ms timer tries to start a second mode change, and call Service, from inside the first
// change's waits. Every such call fails, and only one write and one link close happen.
TEST_F(OndineRemoteVxfw, ChannelModeChangeCannotBeStartedAgainFromItsOwnWaits)
{
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = 0; });
    g_pNestedRemote = t.remote.get();
    g_NestedResults.clear();
    const int closes = t.midi->closes;
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 100, &NestedModeTimerProc);
    const std::vector<Write> writes =
        WritesOf([&] { EXPECT_EQ(t.remote->SetVXFWMode(VXFW_MODE_4), RESULT_OK); });
    win::KillTimer(nullptr, timer);

    // One change on the wire, one reset of the link, and the service suspended throughout.
    EXPECT_EQ(writes, (std::vector<Write>{{REG_OSTAT_VXFW_MODE, VXFW_MODE_4}}));
    EXPECT_EQ(t.midi->closes, closes + 1);
    // Each tick adds two results, so at least 10 entries means at least five ticks fell inside the
    // first change.
    ASSERT_GE(g_NestedResults.size(), 10u);
    for (win::WORD result : g_NestedResults)
    {
        EXPECT_EQ(result, RESULT_FAILED);
    }
    win::BYTE mode = 0;
    t.remote->GetVXFWMode(&mode);
    EXPECT_EQ(mode, VXFW_MODE_4);

    // Once it is over, the next change runs.
    EXPECT_EQ(t.remote->Service(), RESULT_OK);
    EXPECT_EQ(WritesOf([&] { EXPECT_EQ(t.remote->SetVXFWMode(VXFW_MODE_1S), RESULT_OK); }),
              (std::vector<Write>{{REG_OSTAT_VXFW_MODE, VXFW_MODE_1S}}));
}

// A quit posted on the third 16 ms tick, about 48 ms in, ends the change well before its normal
// wait. The link is left closed. The WM_QUIT message stays in the queue with its exit code 5 for
// the program's own loop.
TEST_F(OndineRemoteVxfw, QuitDuringAChannelModeChangeEndsItWithTheLinkClosed)
{
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = 0; });
    g_nQuitTicks = 0;
    const int closes = t.midi->closes;
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 16, &QuitTimerProc);
    const win::DWORD start = win::GetTickCount();
    EXPECT_EQ(t.remote->SetVXFWMode(VXFW_MODE_4), RESULT_OK);
    const win::DWORD took = win::GetTickCount() - start;
    win::KillTimer(nullptr, timer);
    EXPECT_GE(took, 48u);
    EXPECT_LT(took, 100u);
    EXPECT_EQ(t.midi->closes, closes + 1);
    win::BYTE status = 0xEE;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);

    // The quit is still there for the program's loop.
    win::MSG msg{};
    // The change must not consume the quit; PeekMessage finds it still queued with wParam 5.
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(msg.message, win::WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    // The service runs again and connects once the converter's link is back.
    ServiceFor(*t.remote, 1500);
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
}

// Channels 0 to 7 read meters 56 to 63, the same meters as channels 64 to 71.
TEST_F(OndineRemoteOperations, MeterChannelsBelowTheAnalogInputsAreTheLastEightMeters)
{
    std::vector<win::BYTE> values;
    for (int k = 0; k < 8; ++k)
    {
        // Meter k gets level k + 1 in its high nibble and the overload bit on odd k, so channel c
        // should read level c + 1 and overload c % 2.
        values.push_back(static_cast<win::BYTE>(((k + 1) << 4) | (k % 2 != 0 ? METER_OVERLOAD : 0)));
    }
    Report(REG_METER + 56, values);
    for (win::WORD channel = 0; channel < 8; ++channel)
    {
        win::BYTE level = 0xEE;
        win::BYTE overload = 0xEE;
        EXPECT_EQ(t.remote->GetMeter(channel, &level), RESULT_OK);
        EXPECT_EQ(t.remote->GetOverload(channel, &overload), RESULT_OK);
        EXPECT_EQ(level, channel + 1) << "channel " << channel;
        EXPECT_EQ(overload, channel % 2) << "channel " << channel;
        // The same meters as the channels 64 above them.
        win::BYTE wrapped = 0xEE;
        t.remote->GetMeter(static_cast<win::WORD>(channel + 64), &wrapped);
        EXPECT_EQ(wrapped, level);
    }
}

} // namespace
