// The PCI-card converter's value operations: every getter from the blocks the simulated card
// delivers, every setter's control write and its return in a later slow block, and the value
// codes between the interface and the card driver.

#include <cstring>
#include <functional>

#include "converter_link/tests/OndineMixerTestSupport.h"
#include "sim/pci_card/CardProtocol.h"

using namespace win;
using card_test::CardPath;

namespace
{

// Fixture for a card that is connected and serviced once before each test, so every test starts
// from a block the mixer has already read.
class CardOperations : public CardPath
{
protected:
    // The log is cleared only after Connect and the first Service pass, so a test's log holds only
    // the control reads and writes that the test itself causes.
    void SetUp() override
    {
        m_card = AddCard();
        Connect();
        m_mixer->Service();
        m_system.Log()->Clear();
    }

    // Changes the simulated converter's state; the mixer sees the change only after a later block
    // read, which is why each case below calls ReadSlowBlock after Modify.
    void Modify(const std::function<void(sim::CardConverterState&)>& change)
    {
        m_card->Converter().Modify(change);
    }

    // Kept so tests can change the card's simulated state, make its driver reads fail, and compare
    // the mixer's answers with the card's settled state.
    std::shared_ptr<sim::PciCard> m_card;
};

// One getter row: a change to the simulated state, the getter to call, and the byte that getter
// must report once a slow block carrying that state has been read.
struct GetterCase
{
    const char* name;
    std::function<void(sim::CardConverterState&)> state;
    std::function<WORD(COndineMixerInterface&, BYTE*)> get;
    BYTE expected;
};

TEST_F(CardOperations, GettersReadTheSlowBlock)
{
    using S = sim::CardConverterState;
    using M = COndineMixerInterface;
    // The trim rows show the folding: driver 0 reads as +4 dBu, 1 as -10 dBV, and any other value
    // (9 here) also as -10 dBV; trim origin is local only for 0, so 5 reads as remote.
    const GetterCase cases[] = {
        {"trim +4", [](S& s) { s.trims[5] = 0; }, [](M& m, BYTE* v) { return m.GetTrim(5, v); },
         TRIM_PLUS_4_DBU},
        {"trim -10", [](S& s) { s.trims[7] = 1; }, [](M& m, BYTE* v) { return m.GetTrim(7, v); },
         TRIM_MINUS_10_DBV},
        {"trim other", [](S& s) { s.trims[0] = 9; }, [](M& m, BYTE* v) { return m.GetTrim(0, v); },
         TRIM_MINUS_10_DBV},
        {"PhaseHold", [](S& s) { s.phaseHold = 1; }, [](M& m, BYTE* v) { return m.GetPhaseHold(v); }, 1},
        {"analog out", [](S& s) { s.analogOutSource = 2; },
         [](M& m, BYTE* v) { return m.GetAnalogOutSource(v); }, 2},
        {"digital out", [](S& s) { s.digitalOutSource = 1; },
         [](M& m, BYTE* v) { return m.GetDigitalOutSource(v); }, 1},
        {"dual-wire in", [](S& s) { s.dualWireIn = 1; }, [](M& m, BYTE* v) { return m.GetDualWireIn(v); }, 1},
        {"dual-wire out", [](S& s) { s.dualWireOut = 1; }, [](M& m, BYTE* v) { return m.GetDualWireOut(v); },
         1},
        {"meter source", [](S& s) { s.meterSource = 1; },
         [](M& m, BYTE* v) { return m.GetFrontPanelMeterSource(v); }, 1},
        {"VSlot out", [](S& s) { s.vslotOutSource = 1; },
         [](M& m, BYTE* v) { return m.GetVSlotOutSource(v); }, 1},
        {"trim origin local", [](S& s) { s.trimOrigin = 0; },
         [](M& m, BYTE* v) { return m.GetTrimOrigin(v); }, TRIM_ORIGIN_LOCAL},
        {"trim origin remote", [](S& s) { s.trimOrigin = 5; },
         [](M& m, BYTE* v) { return m.GetTrimOrigin(v); }, TRIM_ORIGIN_REMOTE},
        {"front trim +4", [](S& s) { s.frontPanelTrim = 0; },
         [](M& m, BYTE* v) { return m.GetFrontPanelTrim(v); }, TRIM_PLUS_4_DBU},
        {"front trim -10", [](S& s) { s.frontPanelTrim = 1; },
         [](M& m, BYTE* v) { return m.GetFrontPanelTrim(v); }, TRIM_MINUS_10_DBV},
        {"input lock", [](S& s) { s.digitalInputLock = 0xA5; },
         [](M& m, BYTE* v) { return m.GetDigitalInputLock(v); }, 0xA5},
        // The simulated driver puts the low lock bits on the four lamps; without PhaseHold
        // it is neither locked nor in range.
        {"PhaseHold status",
         [](S& s)
         {
             // The lock byte has low bits set while PhaseHold is off; the expected status byte
             // comes from both fields, not from the lock byte alone.
             s.digitalInputLock = 0x05;
             s.phaseHold = 0;
         },
         [](M& m, BYTE* v) { return m.GetPhaseHoldStatus(v); }, 0x14},
        {"/XR", [](S& s) { s.editionXR = true; }, [](M& m, BYTE* v) { return m.IsXR(v); }, 1},
        {"not /XR",
         [](S& s)
         {
             // QS is set while XR is clear, so IsXR must not report 1 merely because another
             // edition flag is on.
             s.editionXR = false;
             s.editionQS = true;
         },
         [](M& m, BYTE* v) { return m.IsXR(v); }, 0},
        {"/QS", [](S& s) { s.editionQS = true; }, [](M& m, BYTE* v) { return m.IsQS(v); }, 1},
        {"not /QS", [](S& s) { s.editionQS = false; }, [](M& m, BYTE* v) { return m.IsQS(v); }, 0},
        {"source A", [](S& s) { s.mixerSource[9][0] = 33; },
         [](M& m, BYTE* v) { return m.GetSource(MIXER_INPUT_A, 9, v); }, 33},
        {"source B", [](S& s) { s.mixerSource[31][1] = 63; },
         [](M& m, BYTE* v) { return m.GetSource(MIXER_INPUT_B, 31, v); }, 63},
        {"volume", [](S& s) { s.mixerAttenuation[16][1] = 80; },
         [](M& m, BYTE* v) { return m.GetVolume(MIXER_INPUT_B, 16, v); }, 80},
        {"mute", [](S& s) { s.mixerMute[2][0] = 1; },
         [](M& m, BYTE* v) { return m.GetMute(MIXER_INPUT_A, 2, v); }, 1},
    };
    // Each row is applied on its own, after the previous rows' state changes, so a row must not
    // depend on fields that an earlier row left changed.
    for (const GetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Modify(c.state);
        // Getters report what the last slow block carried, so the block must be read after Modify;
        // without it the getter would still show the previous state.
        ReadSlowBlock();
        // Cleared after the block read, so the empty-log check below covers only the getter call.
        m_system.Log()->Clear();
        // 0xEE is a marker that no row expects, so a getter that returns OK without writing its
        // output fails the value check.
        BYTE value = 0xEE;
        EXPECT_EQ(c.get(*m_mixer, &value), RESULT_OK);
        EXPECT_EQ(value, c.expected);
        // Getters answer from memory.
        EXPECT_TRUE(m_system.Log()->Entries().empty());
    }
}

// One setter row: the call, the single driver control it must write, the word written, and the
// getter plus the value it reports after the next slow block.
struct SetterCase
{
    const char* name;
    std::function<WORD(COndineMixerInterface&)> set;
    const char* control;
    DWORD written;
    std::function<WORD(COndineMixerInterface&, BYTE*)> get;
    BYTE readBack;
};

TEST_F(CardOperations, SettersWriteOneControlThatTheNextSlowBlockReports)
{
    using M = COndineMixerInterface;
    // Non-zero arguments fold to 1 for on/off controls: SetPhaseHold(7), SetDualWireOut(3) and
    // SetMute(A, 31, 9) each write 1. SetTrim(7, 5) also writes 1 and reads back as -10 dBV. Trim
    // group 2 writes TrimAIn912 and group 7 writes TrimAOut1316.
    const SetterCase cases[] = {
        {"PhaseHold", [](M& m) { return m.SetPhaseHold(7); }, "PHEnable", 1,
         [](M& m, BYTE* v) { return m.GetPhaseHold(v); }, 1},
        {"analog out", [](M& m) { return m.SetAnalogOutSource(OUT_SOURCE_VSLOT_IN); }, "FPAOutSource", 2,
         [](M& m, BYTE* v) { return m.GetAnalogOutSource(v); }, 2},
        {"digital out", [](M& m) { return m.SetDigitalOutSource(OUT_SOURCE_AES_IN); }, "FPDOutSource", 1,
         [](M& m, BYTE* v) { return m.GetDigitalOutSource(v); }, 1},
        {"dual-wire in", [](M& m) { return m.SetDualWireIn(1); }, "WideWireIn", 1,
         [](M& m, BYTE* v) { return m.GetDualWireIn(v); }, 1},
        {"dual-wire out", [](M& m) { return m.SetDualWireOut(3); }, "WideWireOut", 1,
         [](M& m, BYTE* v) { return m.GetDualWireOut(v); }, 1},
        {"meter source", [](M& m) { return m.SetFrontPanelMeterSource(METER_SOURCE_DIGITAL); },
         "FPMeterSource", 1, [](M& m, BYTE* v) { return m.GetFrontPanelMeterSource(v); }, 1},
        // No inversion on this path.
        {"VSlot out", [](M& m) { return m.SetVSlotOutSource(VSLOT_OUT_DIGITAL_OUT); }, "VSlotOutSource", 1,
         [](M& m, BYTE* v) { return m.GetVSlotOutSource(v); }, 1},
        {"trim group 2", [](M& m) { return m.SetTrim(2, TRIM_MINUS_10_DBV); }, "TrimAIn912", 1,
         [](M& m, BYTE* v) { return m.GetTrim(2, v); }, TRIM_MINUS_10_DBV},
        {"trim group 7", [](M& m) { return m.SetTrim(7, 5); }, "TrimAOut1316", 1,
         [](M& m, BYTE* v) { return m.GetTrim(7, v); }, TRIM_MINUS_10_DBV},
        {"source A", [](M& m) { return m.SetSource(MIXER_INPUT_A, 20, 45); }, "SourceA", 45,
         [](M& m, BYTE* v) { return m.GetSource(MIXER_INPUT_A, 20, v); }, 45},
        {"volume B", [](M& m) { return m.SetVolume(MIXER_INPUT_B, 0, 30, 1); }, "VolumeB", 30,
         [](M& m, BYTE* v) { return m.GetVolume(MIXER_INPUT_B, 0, v); }, 30},
        {"mute A", [](M& m) { return m.SetMute(MIXER_INPUT_A, 31, 9); }, "MuteA", 1,
         [](M& m, BYTE* v) { return m.GetMute(MIXER_INPUT_A, 31, v); }, 1},
        {"unmute B", [](M& m) { return m.SetMute(MIXER_INPUT_B, 4, 0); }, "MuteB", 0,
         [](M& m, BYTE* v) { return m.GetMute(MIXER_INPUT_B, 4, v); }, 0},
    };
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_system.Log()->Clear();
        EXPECT_EQ(c.set(*m_mixer), RESULT_OK);
        // Comparing with a one-element vector asserts exactly one write to that control, with
        // exactly that word.
        EXPECT_EQ(m_system.Log()->WritesTo(c.control), (std::vector<DWORD>{c.written}));
        // The read-back goes through a fresh slow block, so it checks what the card reports, not a
        // value cached by the setter.
        ReadSlowBlock();
        BYTE value = 0xEE;
        EXPECT_EQ(c.get(*m_mixer, &value), RESULT_OK);
        EXPECT_EQ(value, c.readBack);
    }
}

TEST_F(CardOperations, ClockSourceCodesMapBothWays)
{
    // Indexed by interface code, holding the driver word. The mapping is not the identity: code 3
    // writes 6, and codes 4 to 6 write 3 to 5. Reading 6 back must yield code 3 again.
    const DWORD driver[SYNC_SOURCE_COUNT] = {0, 1, 2, 6, 3, 4, 5};
    for (BYTE code = 0; code < SYNC_SOURCE_COUNT; ++code)
    {
        SCOPED_TRACE(static_cast<int>(code));
        m_system.Log()->Clear();
        EXPECT_EQ(m_mixer->SetSyncSource(code), RESULT_OK);
        EXPECT_EQ(m_system.Log()->WritesTo("Current Source"), (std::vector<DWORD>{driver[code]}));
        ReadSlowBlock();
        BYTE source = 0xEE;
        EXPECT_EQ(m_mixer->GetSyncSource(&source), RESULT_OK);
        EXPECT_EQ(source, code);
    }
    m_system.Log()->Clear();
    // Code 7 is past the table. It is refused with RESULT_OUT_OF_RANGE, and no Current Source
    // write reaches the driver.
    EXPECT_EQ(m_mixer->SetSyncSource(7), RESULT_OUT_OF_RANGE);
    EXPECT_TRUE(m_system.Log()->WritesTo("Current Source").empty());

    // A driver value without a code leaves the caller's value.
    Modify([](sim::CardConverterState& s) { s.clockSource = 7; });
    ReadSlowBlock();
    BYTE source = 0xEE;
    // An unknown driver clock value still returns RESULT_OK but leaves the caller's byte as it
    // was, unlike the sample rate below, which reports RESULT_OUT_OF_RANGE.
    EXPECT_EQ(m_mixer->GetSyncSource(&source), RESULT_OK);
    EXPECT_EQ(source, 0xEE);
}

TEST_F(CardOperations, SampleRateCodesMapBothWays)
{
    for (BYTE code = 0; code < SAMPLE_RATE_COUNT; ++code)
    {
        SCOPED_TRACE(static_cast<int>(code));
        m_system.Log()->Clear();
        EXPECT_EQ(m_mixer->SetSampleRate(code), RESULT_OK);
        // The driver takes the rate in hertz: code c writes SAMPLE_RATE_HZ[c], and reading that
        // rate back yields c.
        EXPECT_EQ(m_system.Log()->WritesTo("Rate Select"), (std::vector<DWORD>{SAMPLE_RATE_HZ[code]}));
        ReadSlowBlock();
        BYTE rate = 0xEE;
        EXPECT_EQ(m_mixer->GetSampleRate(&rate), RESULT_OK);
        EXPECT_EQ(rate, code);
    }
    m_system.Log()->Clear();
    EXPECT_EQ(m_mixer->SetSampleRate(6), RESULT_OUT_OF_RANGE);
    EXPECT_TRUE(m_system.Log()->WritesTo("Rate Select").empty());

    // 32000 has no code in the table, so the getter fails with RESULT_OUT_OF_RANGE and does not
    // touch the caller's byte.
    Modify([](sim::CardConverterState& s) { s.sampleRate = 32000; });
    ReadSlowBlock();
    BYTE rate = 0xEE;
    EXPECT_EQ(m_mixer->GetSampleRate(&rate), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(rate, 0xEE);
}

TEST_F(CardOperations, TrimForAllGroupsWritesEveryTrimControl)
{
    const char* trims[] = {"TrimAIn14",  "TrimAIn58",  "TrimAIn912",  "TrimAIn1316",
                           "TrimAOut14", "TrimAOut58", "TrimAOut912", "TrimAOut1316"};
    // TRIM_GROUP_ALL, and a group beyond it, act on all eight.
    for (WORD group : {TRIM_GROUP_ALL, WORD{9}, WORD{0xFFFF}})
    {
        SCOPED_TRACE(group);
        m_system.Log()->Clear();
        EXPECT_EQ(m_mixer->SetTrim(group, TRIM_PLUS_4_DBU), RESULT_OK);
        for (const char* trim : trims)
        {
            // +4 dBu is written as driver word 0, once per trim control.
            EXPECT_EQ(m_system.Log()->WritesTo(trim), (std::vector<DWORD>{0})) << trim;
        }
    }
    BYTE level = 0xEE;
    // Reading has no "all" group: it is refused and the output is left alone.
    EXPECT_EQ(m_mixer->GetTrim(TRIM_GROUP_ALL, &level), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(level, 0xEE);
}

TEST_F(CardOperations, VolumeNeverWritesTheMuteValue)
{
    // Asking for the mute attenuation writes 254 instead; both the mixer's read-back and the
    // card's settled state then hold 254.
    EXPECT_EQ(m_mixer->SetVolume(MIXER_INPUT_A, 3, MIXER_VOLUME_MUTE, 0), RESULT_OK);
    EXPECT_EQ(m_system.Log()->WritesTo("VolumeA"), (std::vector<DWORD>{254}));
    ReadSlowBlock();
    BYTE attenuation = 0;
    m_mixer->GetVolume(MIXER_INPUT_A, 3, &attenuation);
    EXPECT_EQ(attenuation, 254);
    EXPECT_EQ(m_card->Converter().Settled(GetClock().Now()).mixerAttenuation[3][0], 254);
}

TEST_F(CardOperations, InputsAboveAAddressTheBControls)
{
    // Every input other than MIXER_INPUT_A, including 2 and 255, addresses the B controls when
    // setting. The getters refuse inputs 2 and 255, as the out-of-range test shows.
    for (BYTE input : {BYTE{1}, BYTE{2}, BYTE{17}, BYTE{255}})
    {
        SCOPED_TRACE(static_cast<int>(input));
        m_system.Log()->Clear();
        m_mixer->SetVolume(input, 6, 12, 0);
        m_mixer->SetMute(input, 6, 1);
        m_mixer->SetSource(input, 6, 3);
        EXPECT_EQ(m_system.Log()->WritesTo("VolumeB").size(), 1u);
        EXPECT_EQ(m_system.Log()->WritesTo("MuteB").size(), 1u);
        EXPECT_EQ(m_system.Log()->WritesTo("SourceB").size(), 1u);
        EXPECT_TRUE(m_system.Log()->WritesTo("VolumeA").empty());
    }
    // Virtual time moves on before the settled state is read, so the three writes have taken
    // effect in the simulated card.
    m_time.Advance(10);
    sim::CardConverterState s = m_card->Converter().Settled(GetClock().Now());
    EXPECT_EQ(s.mixerAttenuation[6][1], 12);
    EXPECT_EQ(s.mixerSource[6][1], 3);
    EXPECT_EQ(s.mixerMute[6][1], 1);
}

TEST_F(CardOperations, MutedAttenuationReadsAsZeroAndMarksTheInputMuted)
{
    Modify(
        [](sim::CardConverterState& s)
        {
            s.mixerAttenuation[4][1] = MIXER_VOLUME_MUTE;
            s.mixerMute[4][1] = 0;
        });
    ReadSlowBlock();
    BYTE muted = 0xEE;
    m_mixer->GetMute(MIXER_INPUT_B, 4, &muted);
    // Before GetVolume runs, the mute flag still shows the driver's 0.
    EXPECT_EQ(muted, 0);
    BYTE attenuation = 0xEE;
    EXPECT_EQ(m_mixer->GetVolume(MIXER_INPUT_B, 4, &attenuation), RESULT_OK);
    // GetVolume reports 0 for a muted attenuation, and as a side effect marks that one cell muted
    // in memory, which the next GetMute reports as 1.
    EXPECT_EQ(attenuation, 0);
    m_mixer->GetMute(MIXER_INPUT_B, 4, &muted);
    EXPECT_EQ(muted, 1);
    // The neighbouring cells are untouched.
    m_mixer->GetMute(MIXER_INPUT_A, 4, &muted);
    EXPECT_EQ(muted, 0);

    // The next slow block has the driver's word again.
    Modify([](sim::CardConverterState& s) { s.mixerAttenuation[4][1] = 20; });
    // The next slow block replaces the remembered flag with the driver's values, so the cell reads
    // as unmuted again.
    ReadSlowBlock();
    m_mixer->GetMute(MIXER_INPUT_B, 4, &muted);
    EXPECT_EQ(muted, 0);
}

TEST_F(CardOperations, MixerAddressesOutsideTheMixerAreRefused)
{
    struct Address
    {
        BYTE input;
        BYTE output;
    };
    // Output 32 and above is refused, and so are inputs 2 and 255 for getters; a refused getter
    // leaves the caller's byte as 0xEE.
    const Address getters[] = {{0, 32}, {1, 255}, {2, 0}, {255, 31}};
    for (const Address& a : getters)
    {
        SCOPED_TRACE(::testing::Message() << int(a.input) << "/" << int(a.output));
        BYTE value = 0xEE;
        EXPECT_EQ(m_mixer->GetVolume(a.input, a.output, &value), RESULT_OUT_OF_RANGE);
        EXPECT_EQ(m_mixer->GetMute(a.input, a.output, &value), RESULT_OUT_OF_RANGE);
        EXPECT_EQ(m_mixer->GetSource(a.input, a.output, &value), RESULT_OUT_OF_RANGE);
        EXPECT_EQ(value, 0xEE);
    }
    for (BYTE output : {BYTE{32}, BYTE{200}, BYTE{255}})
    {
        EXPECT_EQ(m_mixer->SetVolume(MIXER_INPUT_A, output, 10, 0), RESULT_OUT_OF_RANGE);
        EXPECT_EQ(m_mixer->SetMute(MIXER_INPUT_B, output, 1), RESULT_OUT_OF_RANGE);
        EXPECT_EQ(m_mixer->SetSource(MIXER_INPUT_A, output, 1), RESULT_OUT_OF_RANGE);
    }
    // Refused setters write nothing: the log stays empty across all nine calls.
    EXPECT_TRUE(m_system.Log()->Entries().empty());
}

TEST_F(CardOperations, MetersAndOverloadsAreTheBlockBytesOfTheirChannel)
{
    Modify([](sim::CardConverterState& s) { s.sourceSignal.fill(15); });
    for (int pass = 0; pass < 3; ++pass)
    {
        ReadSlowBlock();
        // The fast Service pass after the slow block refreshes the meters; the expected bytes come
        // from a block built at the same virtual moment.
        m_mixer->Service(); // fast
        // The simulated driver's block for this very moment.
        BYTE block[CARD_CONTROLS_BLOCK_SIZE];
        m_card->Converter().BuildBlock(block, GetClock().Now());
        for (WORD channel = METER_ANALOG_IN; channel < METER_DIGITAL_OUT + 16; ++channel)
        {
            BYTE level = 0xEE;
            EXPECT_EQ(m_mixer->GetMeter(channel, &level), RESULT_OK);
            // Channel c reads block byte 12 + c - 8; for example, channel 20 reads byte 24.
            EXPECT_EQ(level, block[12 + channel - 8]) << channel;
        }
        // Time advances between passes, so each pass compares against a different block.
        m_time.Advance(7);
    }
    // Overloads come from the slow block; a full-scale input holds its overload flag.
    ReadSlowBlock();
    BYTE flag = 0;
    int lit = 0;
    // With every source at 15 the analog inputs hit full scale, so at least one of the 16 overload
    // flags must be lit after the slow block.
    for (WORD channel = METER_ANALOG_IN; channel < METER_ANALOG_IN + 16; ++channel)
    {
        m_mixer->GetOverload(channel, &flag);
        lit += flag;
    }
    EXPECT_GT(lit, 0);
}

TEST_F(CardOperations, MeterChannelsWrapAtSixtyFour)
{
    Modify([](sim::CardConverterState& s) { s.sourceSignal.fill(15); });
    for (int pass = 0; pass < 4; ++pass)
    {
        m_time.Advance(3);
        m_mixer->Service();
        BYTE first = 0;
        BYTE wrapped = 0;
        m_mixer->GetMeter(METER_ANALOG_IN, &first);
        // Meter channels are taken modulo 64: METER_ANALOG_IN + 64 reads the same meter as
        // METER_ANALOG_IN.
        m_mixer->GetMeter(METER_ANALOG_IN + 64, &wrapped);
        EXPECT_EQ(first, wrapped);
        BYTE below = 0;
        BYTE last = 0;
        m_mixer->GetMeter(0, &below);
        m_mixer->GetMeter(METER_DIGITAL_OUT + 8, &last);
        EXPECT_EQ(below, last); // channel 0 is meter 56, like channel 64
        // 0xFFFF has no expectation; these calls only check that a wrapped out-of-range channel is
        // accepted by the meter and overload getters.
        m_mixer->GetMeter(0xFFFF, &below);
        m_mixer->GetOverload(0xFFFF, &below);
    }
    // Resetting an overload returns OK on this path.
    EXPECT_EQ(m_mixer->ResetOverload(METER_ANALOG_IN), RESULT_OK);
}

TEST_F(CardOperations, IdentityIsReadFromTheDriverEachTime)
{
    Modify(
        [](sim::CardConverterState& s)
        {
            s.serialNumber = 0x26ABCDEF;
            s.model = DEVICE_ID_ONDINE_16;
            s.pcbRev = 4;
            s.firmwareRev = 33;
            s.vslotDeviceId = VSLOT_ID_VX_MADI_ALT; // passed on without folding
            s.vslotPcbRev = 6;
            s.vslotFirmwareRev = 12;
        });
    DWORD serial = 0;
    BYTE id = 0, pcb = 0, fw = 0, vsId = 0, vsPcb = 0, vsFw = 0;
    EXPECT_EQ(m_mixer->GetSerialNumber(&serial), RESULT_OK);
    EXPECT_EQ(m_mixer->GetDeviceID(&id), RESULT_OK);
    EXPECT_EQ(m_mixer->GetPCBRev(&pcb), RESULT_OK);
    EXPECT_EQ(m_mixer->GetFirmwareRev(&fw), RESULT_OK);
    EXPECT_EQ(m_mixer->GetVSlotDeviceID(&vsId), RESULT_OK);
    EXPECT_EQ(m_mixer->GetVSlotPCBRev(&vsPcb), RESULT_OK);
    EXPECT_EQ(m_mixer->GetVSlotFirmwareRev(&vsFw), RESULT_OK);
    EXPECT_EQ(serial, 0x26ABCDEFu);
    EXPECT_EQ(id, DEVICE_ID_ONDINE_16);
    EXPECT_EQ(pcb, 4);
    EXPECT_EQ(fw, 33);
    EXPECT_EQ(vsId, VSLOT_ID_VX_MADI_ALT);
    EXPECT_EQ(vsPcb, 6);
    EXPECT_EQ(vsFw, 12);
    // Each identity getter asks the driver on each call: one Device ID read for one GetDeviceID,
    // with no value cached from the blocks.
    EXPECT_EQ(Reads("Device ID"), 1u);

    // Reads that fail: the serial number stays, the others report 0.
    m_card->MixerDevice()->FailControlReads("Serial Number", MMSYSERR_ERROR);
    m_card->MixerDevice()->FailControlReads("Device ID", MMSYSERR_ERROR);
    serial = 0x11;
    id = 0x22;
    m_mixer->GetSerialNumber(&serial);
    m_mixer->GetDeviceID(&id);
    // A failed serial-number read leaves the caller's value, while a failed device-id read reports
    // 0; callers cannot rely on the same failure behaviour across identity getters.
    EXPECT_EQ(serial, 0x11u);
    EXPECT_EQ(id, 0);
}

TEST_F(CardOperations, WhatThisPathDoesNotOffer)
{
    BYTE value = 0xEE;
    EXPECT_EQ(m_mixer->GetPowerUpMode(&value), RESULT_FAILED);
    EXPECT_EQ(m_mixer->GetVSlotChannelMode(&value), RESULT_FAILED);
    EXPECT_EQ(m_mixer->GetRegister5Bit5(&value), RESULT_FAILED);
    // These three getters fail without touching the output, while the three below fail and zero
    // it.
    EXPECT_EQ(value, 0xEE);
    for (auto get : {&COndineMixerInterface::GetTemperature, &COndineMixerInterface::GetECount,
                     &COndineMixerInterface::GetCCount})
    {
        value = 0xEE;
        EXPECT_EQ((m_mixer.get()->*get)(&value), RESULT_FAILED);
        EXPECT_EQ(value, 0);
    }
    WORD count = 0xEEEE;
    EXPECT_EQ(m_mixer->GetSCount(&count), RESULT_FAILED);
    EXPECT_EQ(count, 0);
    value = 0xEE;
    // Sync-source fault is answered, always as 0, rather than refused.
    EXPECT_EQ(m_mixer->GetSyncSourceFault(&value), RESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(m_mixer->HasExtendedMixer());
}

// Runs on the plain fixture with Open but no selected connection: getters report defaults (0,
// internal sync, out-of-range sample rate), and setters and Service return OK without any driver
// access in the log.
TEST_F(CardPath, BeforeSelectionGettersReportZeroAndSettersWriteNothing)
{
    AddCard();
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    m_system.Log()->Clear();
    BYTE value = 0xEE;
    EXPECT_EQ(m_mixer->GetPhaseHold(&value), RESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_mixer->GetSampleRate(&value), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->GetSyncSource(&value), RESULT_OK);
    EXPECT_EQ(value, SYNC_SOURCE_INTERNAL);
    EXPECT_EQ(m_mixer->GetDeviceID(&value), RESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_mixer->SetPhaseHold(1), RESULT_OK);
    EXPECT_EQ(m_mixer->SetVolume(0, 0, 1, 0), RESULT_OK);
    EXPECT_EQ(m_mixer->Service(), RESULT_OK);
    EXPECT_TRUE(m_system.Log()->Entries().empty());
}

} // namespace
