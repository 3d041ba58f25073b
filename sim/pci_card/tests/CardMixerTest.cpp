// The card's mixer device as a program meets it through the system's mixer functions:
// enumeration, lines, the named controls and their values.

#include <gtest/gtest.h>

#include "platform/testing/VirtualTime.h"
#include "sim/pci_card/PciCardSystem.h"
#include "sim/pci_card/tests/CardTestHelpers.h"

namespace sim
{
namespace
{

using namespace win;
using namespace sim::testing;

class CardMixerTest : public ::testing::Test
{
protected:
    win::testing::VirtualTime m_time;
    PciCardSystem m_system;
};

TEST_F(CardMixerTest, EnumeratesCardsAmongOtherDevicesWithTheMakersId)
{
    m_system.AddOtherMixerDevice(1, "Onboard Audio Mixer");
    m_system.AddCard();
    ASSERT_EQ(mixerGetNumDevs(), 2u);

    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wMid, 1);
    // caps still holds device 0's fields, so the checks below pass only if this call overwrites
    // them with the card's.
    ASSERT_EQ(mixerGetDevCapsA(1, &caps, 48), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wMid, CARD_MANUFACTURER_ID);
    EXPECT_STREQ(caps.szPname, "Tern VegaE Mixer");
    EXPECT_EQ(caps.cDestinations, 2u);
    // The card takes index 1 because the other mixer device was added first.
    EXPECT_EQ(m_system.Card(0)->DeviceIndex(), 1u);
    EXPECT_EQ(m_system.Card(0)->CardDeviceName(), "Q2Mixer1");
}

TEST_F(CardMixerTest, LinesCarryEveryNamedControl)
{
    m_system.AddCard();
    OpenCard card(0);

    EXPECT_EQ(card.converterLine.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_LINE);
    // Sources 32 to 63 of these 64 connections are the card's 32 outputs, reached by
    // OpenCard::Output.
    EXPECT_EQ(card.converterLine.cConnections, 64u);
    EXPECT_EQ(ShortNames(card.converter),
              (std::vector<std::string>{"Device ID",     "Serial Number", "PCB Rev",       "Firmware Rev",
                                        "VS1 Device ID", "VS1 PCB Rev",   "VS1 FW Rev",    "TrimAIn14",
                                        "TrimAIn58",     "TrimAIn912",    "TrimAIn1316",   "TrimAOut14",
                                        "TrimAOut58",    "TrimAOut912",   "TrimAOut1316",  "Current Source",
                                        "PHEnable",      "Rate Select",   "FPAOutSource",  "FPDOutSource",
                                        "WideWireIn",    "WideWireOut",   "FPMeterSource", "VSlotOutSource",
                                        "Fast Controls", "Slow Controls"}));
    EXPECT_EQ(ShortNames(card.adapter),
              (std::vector<std::string>{"PreferredSource", "WideWireIn", "WideWireOut", "PHEnable",
                                        "DigIn1Status"}));
    // These are the first and last outputs, and the two either side of the middle, at sources 32,
    // 47, 48 and 63.
    for (int output : {0, 15, 16, 31})
    {
        SCOPED_TRACE(output);
        EXPECT_EQ(ShortNames(card.Output(output)),
                  (std::vector<std::string>{"SourceA", "SourceB", "VolumeA", "VolumeB", "MuteA", "MuteB"}));
    }
    // The block control is custom, and its custom-data size equals the whole controls block, so a
    // reader must pass a buffer that large.
    MIXERCONTROLA block = Find(card.converter, "Slow Controls");
    EXPECT_EQ(block.dwControlType, MIXERCONTROL_CONTROLTYPE_CUSTOM);
    EXPECT_EQ(block.Metrics.cbCustomData, CARD_CONTROLS_BLOCK_SIZE);
    EXPECT_EQ(block.cbStruct, sizeof(MIXERCONTROLA));

    EXPECT_EQ(card.Read("Device ID"), CARD_DEVICE_ID_ONDINE_16);
    EXPECT_EQ(card.Read("Serial Number"), m_system.Card(0)->Converter().State().serialNumber);
    EXPECT_EQ(card.Read("VS1 Device ID"), 25u);
}

TEST_F(CardMixerTest, LineQueriesByIdDestinationAndUnknownValues)
{
    m_system.AddCard();
    OpenCard card(0);
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwLineID = card.adapterLine.dwLineID;
    ASSERT_EQ(
        mixerGetLineInfoA(MixerObject(card.mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID),
        MMSYSERR_NOERROR);
    EXPECT_STREQ(line.szShortName, "Adapter");
    // The caps report two destinations, so index 7 is out of range.
    line.dwDestination = 7;
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(card.mixer), &line, MIXER_GETLINEINFOF_DESTINATION),
              MIXERR_INVALLINE);
    line.dwDestination = card.converterLine.dwDestination;
    // Source 64 equals cConnections, one past the last valid source.
    line.dwSource = 64;
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(card.mixer), &line, MIXER_GETLINEINFOF_SOURCE), MIXERR_INVALLINE);
    // The card has no speakers destination, so looking one up by type is refused.
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(card.mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
              MIXERR_INVALLINE);

    // One control by id names its line.
    MIXERCONTROLA one{};
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof(request);
    request.dwControlID = Find(card.adapter, "DigIn1Status").dwControlID;
    request.cControls = 1;
    request.cbmxctrl = sizeof(one);
    request.pamxctrl = &one;
    // A by-id request also fills dwLineID with the line that owns the control.
    ASSERT_EQ(mixerGetLineControlsA(MixerObject(card.mixer), &request, MIXER_GETLINECONTROLSF_ONEBYID),
              MMSYSERR_NOERROR);
    EXPECT_EQ(request.dwLineID, card.adapterLine.dwLineID);
    EXPECT_STREQ(one.szShortName, "DigIn1Status");
    // A count that is not the line's is refused.
    std::vector<MIXERCONTROLA> few(2);
    request.dwLineID = card.adapterLine.dwLineID;
    // The adapter line has five controls, so a request for two is refused rather than filled part
    // way.
    request.cControls = 2;
    request.pamxctrl = few.data();
    EXPECT_EQ(mixerGetLineControlsA(MixerObject(card.mixer), &request, MIXER_GETLINECONTROLSF_ALL),
              MMSYSERR_INVALPARAM);
}

TEST_F(CardMixerTest, WritesReachTheConverterAfterItsDelay)
{
    auto cardSim = m_system.AddCard();
    // Writes wait this apply delay before the block shows them, and the Advance(4) below is enough
    // to cover it.
    cardSim->Converter().SetApplyDelay(4000);
    OpenCard card(0);

    struct Case
    {
        const char* control;
        DWORD value;
        std::size_t offset;
    };
    const Case cases[] = {
        {"Current Source", CARD_CLOCK_EXTERNAL_DIV4, CARD_BLOCK_CLOCK_SOURCE},
        {"Rate Select", 192000, CARD_BLOCK_SAMPLE_RATE},
        {"PHEnable", 1, CARD_BLOCK_PHASEHOLD},
        {"FPAOutSource", 2, CARD_BLOCK_ANALOG_OUT_SOURCE},
        {"FPDOutSource", 1, CARD_BLOCK_DIGITAL_OUT_SOURCE},
        {"WideWireIn", 1, CARD_BLOCK_DUAL_WIRE_IN},
        {"WideWireOut", 1, CARD_BLOCK_DUAL_WIRE_OUT},
        {"FPMeterSource", 1, CARD_BLOCK_METER_SOURCE},
        {"VSlotOutSource", 1, CARD_BLOCK_VSLOT_OUT_SOURCE},
        {"TrimAOut58", 1, CARD_BLOCK_TRIMS + 4 * 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        ASSERT_EQ(card.Write(c.control, c.value), MMSYSERR_NOERROR);
        // This holds only while each table value differs from what the block held before the
        // write.
        EXPECT_NE(Le32(card.Slow(), c.offset), c.value); // not taken yet
        m_time.Advance(4);
        EXPECT_EQ(Le32(card.Slow(), c.offset), c.value);
        EXPECT_EQ(card.Read(c.control), c.value);
    }
    // A trim set from the host makes the trims remote.
    EXPECT_EQ(Le32(card.Slow(), CARD_BLOCK_TRIM_ORIGIN), 1u);
    // The log keeps the written value. It shows exactly one write to Current Source, so the
    // delayed apply is not logged as a second write.
    EXPECT_EQ(m_system.Log()->WritesTo("Current Source"), (std::vector<DWORD>{CARD_CLOCK_EXTERNAL_DIV4}));
}

TEST_F(CardMixerTest, MonitorMixerControlsLandInTheirBlockRows)
{
    auto cardSim = m_system.AddCard();
    // With a zero delay, the Slow block read straight after each write already shows it.
    cardSim->Converter().SetApplyDelay(0);
    OpenCard card(0);
    std::vector<MIXERCONTROLA> out5 = card.Output(5);
    ASSERT_EQ(WriteValue(card.mixer, Find(out5, "SourceB"), 40), MMSYSERR_NOERROR);
    ASSERT_EQ(WriteValue(card.mixer, Find(out5, "VolumeA"), 254), MMSYSERR_NOERROR);
    ASSERT_EQ(WriteValue(card.mixer, Find(out5, "MuteB"), 0), MMSYSERR_NOERROR);
    std::vector<BYTE> slow = card.Slow();
    // Each output has two bytes per row, A then B. Output 5's B entry is therefore at row offset 2
    // * 5 + 1 = 11.
    EXPECT_EQ(slow[CARD_BLOCK_MIXER_SOURCES + 2 * 5 + 1], 40);
    EXPECT_EQ(slow[CARD_BLOCK_MIXER_ATTENUATIONS + 2 * 5 + 0], 254);
    EXPECT_EQ(slow[CARD_BLOCK_MIXER_MUTES + 2 * 5 + 1], 0);
    EXPECT_EQ(slow[CARD_BLOCK_MIXER_MUTES + 2 * 4 + 1], 1); // the neighbour keeps its default

    // A source list with no item set, or one beyond the items, selects nothing and is refused.
    EXPECT_EQ(WriteValue(card.mixer, Find(out5, "SourceA"), 64), MIXERR_INVALVALUE);
    DWORD source = 0;
    // ReadValue turns the flag array back into the index of the set item.
    ASSERT_EQ(ReadValue(card.mixer, Find(out5, "SourceB"), source), MMSYSERR_NOERROR);
    EXPECT_EQ(source, 40u);
}

TEST_F(CardMixerTest, ListControlsTellTheirItems)
{
    m_system.AddCard();
    OpenCard card(0);
    MIXERCONTROLA clock = Find(card.converter, "Current Source");
    ASSERT_EQ(clock.cMultipleItems, CARD_CLOCK_COUNT);
    EXPECT_TRUE(clock.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE);
    // The list-text array is sized to the control's items so the device can name each one.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(clock.cMultipleItems);
    MIXERCONTROLDETAILS details = Details(clock, texts.data(), sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
    ASSERT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(texts[0].szName, "Internal");
    EXPECT_STREQ(texts[6].szName, "External/4");

    // A list read with the wrong item count is refused.
    std::vector<DWORD> list(128, 0);
    // The size given is per item: 4 bytes for each DWORD flag.
    details = Details(clock, list.data(), 4);
    details.cMultipleItems = 3;
    EXPECT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MMSYSERR_INVALPARAM);
    // The 128-entry list a caller may pass gets only the control's items.
    details.cMultipleItems = clock.cMultipleItems;
    // The 0x55 fill shows which entries the device wrote. list[0] = 1 means item 0, Internal, is
    // selected.
    list.assign(128, 0x55);
    ASSERT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(list[0], 1u);
    EXPECT_EQ(list[1], 0u);
    // Index 7 is the first entry past the control's items, so it keeps the fill.
    EXPECT_EQ(list[7], 0x55u);
}

TEST_F(CardMixerTest, RefusesWhatTheDriverWouldRefuse)
{
    m_system.AddCard();
    OpenCard card(0);
    // The Device ID write is refused as not supported.
    EXPECT_EQ(card.Write("Device ID", 39), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(card.Write("Rate Select", 32000), MIXERR_INVALVALUE);
    EXPECT_EQ(card.Write("FPAOutSource", 7), MIXERR_INVALVALUE);
    // The buffer is smaller than the controls block the custom control needs, so the read is
    // refused.
    BYTE small[100];
    MIXERCONTROLDETAILS details = Details(Find(card.converter, "Fast Controls"), small, sizeof(small));
    EXPECT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MMSYSERR_INVALPARAM);
    details.dwControlID = 9999;
    // An id the device does not know gives MIXERR_INVALCONTROL rather than a parameter error.
    EXPECT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MIXERR_INVALCONTROL);
    DWORD value = 0;
    details = Details(Find(card.converter, "Device ID"), &value, 4);
    details.cChannels = 2; // the line has one channel
    EXPECT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MMSYSERR_INVALPARAM);
}

TEST_F(CardMixerTest, ConfigurationShapesTheDevice)
{
    PciCardConfig noConverter;
    noConverter.converterPresent = false;
    PciCardConfig qs;
    qs.converter.editionQS = true;
    qs.converter.model = CARD_DEVICE_ID_ONDINE_8;
    qs.missingControls = {"VS1 FW Rev"};
    PciCardConfig noAdapter;
    noAdapter.hasAdapterLine = false;
    m_system.AddCard(noConverter);
    m_system.AddCard(qs);
    m_system.AddCard(noAdapter);

    {
        OpenCard card(0);
        // Without a converter, identity controls read 0 and the whole Slow block is zero.
        EXPECT_EQ(card.Read("Device ID"), 0u);
        EXPECT_EQ(card.Slow(), std::vector<BYTE>(CARD_CONTROLS_BLOCK_SIZE, 0));
    }
    {
        OpenCard card(1);
        EXPECT_EQ(card.Read("Device ID"), CARD_DEVICE_ID_ONDINE_8);
        std::vector<std::string> names = ShortNames(card.converter);
        EXPECT_EQ(std::count(names.begin(), names.end(), "TrimAIn14"), 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "VS1 FW Rev"), 0);
        // 26 full-list names, minus 8 for the four TrimAIn and four TrimAOut controls, minus 1 for
        // VS1 FW Rev, leaves 17.
        EXPECT_EQ(names.size(), 26u - 8 - 1);
    }
    HMIXER mixer = nullptr;
    // A raw open is used because OpenCard's constructor would fail its check while loading the
    // missing adapter line's controls.
    ASSERT_EQ(mixerOpen(&mixer, 2, 0, 0, 0), MMSYSERR_NOERROR);
    MMRESULT result = 0;
    LineByType(mixer, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED, &result);
    EXPECT_EQ(result, MIXERR_INVALLINE);
    LineByType(mixer, MIXERLINE_COMPONENTTYPE_DST_LINE, &result);
    EXPECT_EQ(result, MMSYSERR_NOERROR);
    mixerClose(mixer);
}

TEST_F(CardMixerTest, StereoLineWithPerChannelControlsFillsEveryChannel)
{
    PciCardConfig config;
    config.lineChannels = 2;
    config.uniformControls = false;
    m_system.AddCard(config);
    OpenCard card(0);
    MIXERCONTROLA id = Find(card.converter, "Device ID");
    // Without the uniform flag, a read must pass one value per channel.
    EXPECT_FALSE(id.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM);
    DWORD values[2] = {0, 0};
    MIXERCONTROLDETAILS details = Details(id, values, 4);
    details.cChannels = 2;
    ASSERT_EQ(mixerGetControlDetailsA(MixerObject(card.mixer), &details, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(values[0], 38u);
    // Both channels get the same Device ID value.
    EXPECT_EQ(values[1], 38u);
}

TEST_F(CardMixerTest, InjectedFaultsFailTheirCallsAndLeaveBuffersAlone)
{
    auto cardSim = m_system.AddCard();
    SimMixerDevice& device = *cardSim->MixerDevice();
    // The count 1 fails only the next call, so the call after it succeeds.
    device.FailDevCaps(MMSYSERR_NODRIVER, 1);
    MIXERCAPSA caps{};
    EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NOERROR);

    device.FailOpen(MMSYSERR_ALLOCATED, 1);
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
    // A failed open leaves the handle null.
    EXPECT_EQ(mixer, nullptr);

    OpenCard card(0);
    device.FailControlReads("Slow Controls", MMSYSERR_ERROR, 1);
    MMRESULT result = 0;
    std::vector<BYTE> block = ReadBlock(card.mixer, Find(card.converter, "Slow Controls"), &result);
    EXPECT_EQ(result, MMSYSERR_ERROR);
    // A failed read leaves the caller's buffer untouched, so every byte keeps ReadBlock's 0xEE
    // fill.
    EXPECT_EQ(block, std::vector<BYTE>(CARD_CONTROLS_BLOCK_SIZE, 0xEE));
    ReadBlock(card.mixer, Find(card.converter, "Slow Controls"), &result);
    EXPECT_EQ(result, MMSYSERR_NOERROR);

    // Only the adapter line's PHEnable fails; the converter's still writes.
    device.FailControlWrites("PHEnable", MMSYSERR_ERROR, -1, "Adapter");
    EXPECT_EQ(WriteValue(card.mixer, Find(card.adapter, "PHEnable"), 1), MMSYSERR_ERROR);
    EXPECT_EQ(card.Write("PHEnable", 1), MMSYSERR_NOERROR);
    // The refused adapter write leaves the adapter's phaseHold at 0.
    EXPECT_EQ(cardSim->Adapter().phaseHold, 0u);

    // Writes the converter ignores are accepted but never show.
    cardSim->Converter().IgnoreWrites("Current Source");
    EXPECT_EQ(card.Write("Current Source", CARD_CLOCK_AES_A), MMSYSERR_NOERROR);
    // Advancing time well past any apply delay shows the write was dropped, not merely postponed.
    m_time.Advance(50);
    EXPECT_EQ(Le32(card.Slow(), CARD_BLOCK_CLOCK_SOURCE), CARD_CLOCK_INTERNAL);
}

TEST_F(CardMixerTest, CallsTakeVirtualTimeAndAreLogged)
{
    auto cardSim = m_system.AddCard();
    cardSim->SetCallTime(100);
    OpenCard card(0);
    // Clearing the log drops the calls made while opening, so only the ten reads below are
    // counted.
    m_system.Log()->Clear();
    Micros before = m_time.Now();
    for (int i = 0; i < 10; ++i)
    {
        card.Read("Device ID");
    }
    // Each call advances virtual time by the call time: 10 reads × 100 = 1000.
    EXPECT_EQ(m_time.Now() - before, 1000u);
    auto reads =
        m_system.Log()->Matching([](const CardLogEntry& e) { return e.operation == "GetControlDetails"; });
    ASSERT_EQ(reads.size(), 10u);
    EXPECT_EQ(reads[0].control, "Device ID");
    EXPECT_EQ(reads[0].values, (std::vector<DWORD>{38}));
    // Ten reads have nine gaps between them: 9 × 100 = 900.
    EXPECT_EQ(reads[9].time - reads[0].time, 900u);
}

} // namespace
} // namespace sim
