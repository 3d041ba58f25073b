// The PCI-card converter's connections: opening, the scan for converters, selecting one with
// its named controls, the block cadence of Service and the connection description.

#include <cstring>

#include "converter_link/tests/OndineMixerTestSupport.h"
#include "platform/base/LastError.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerBackend.h"
#include "sim/pci_card/CardProtocol.h"

using namespace win;
using card_test::CardPath;

namespace
{

// Builds a card config that sets only the card model and the converter model; all other fields
// keep their PciCardConfig defaults, and the converter defaults to CARD_DEVICE_ID_ONDINE_16.
sim::PciCardConfig CardModel(WORD model, BYTE converter = sim::CARD_DEVICE_ID_ONDINE_16)
{
    sim::PciCardConfig config;
    config.cardModel = model;
    config.converter.model = converter;
    return config;
}

// Returns the description of connection index as a std::string and hands the status code back
// through result, but only when a pointer is given.
std::string Describe(COndineMixerInterface& mixer, WORD index, WORD* result = nullptr)
{
    char text[256];
    // The 'x' fill means no zero byte exists until the mixer writes one, so an empty result proves
    // text[0] was set to zero.
    std::memset(text, 'x', sizeof(text));
    // Passing 255 for a 256-byte buffer, and capping strnlen at 255, keeps the read inside the
    // array even if no terminator was written.
    WORD code = mixer.GetConnectionDescription(index, text, 255);
    if (result)
    {
        *result = code;
    }
    return std::string(text, strnlen(text, 255));
}

// Five mixer devices are added. Only mixer 1 and mixer 4 carry a converter from the maker, so the
// scan counts 2, and indexes 0 and 1 follow device order. Mixer 2 has no converter on the link,
// and mixer 3 reports another manufacturer id.
TEST_F(CardPath, ScanListsOnlyTheMakersConverters)
{
    m_system.AddOtherMixerDevice();           // mixer 0: another maker
    AddCard(CardModel(CARD_MODEL_VEGA)); // mixer 1
    sim::PciCardConfig empty = CardModel(CARD_MODEL_CASTOR);
    empty.converterPresent = false; // mixer 2: nothing on the link
    AddCard(empty);
    sim::PciCardConfig foreign = CardModel(CARD_MODEL_VEGA_SRC);
    foreign.manufacturerId = 1; // mixer 3: not the maker's
    AddCard(foreign);
    AddCard(CardModel(CARD_MODEL_VEGAE_50, sim::CARD_DEVICE_ID_ONDINE_8)); // mixer 4

    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Describe(*m_mixer, 0), "Ondine 16 on Tern Vega in PCI Slot 3");
    EXPECT_EQ(Describe(*m_mixer, 1), "Ondine 8 on Tern VegaE-50 in PCI Slot 3");
    // The scan leaves no device open.
    EXPECT_EQ(OpenMixerHandleCount(), 0u);

    // The count is kept: a second call does not touch the driver.
    m_system.Log()->Clear();
    // This second call must return the cached count; the empty log checked below proves that no
    // driver request was made.
    ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(m_system.Log()->Entries().empty());
}

// A scan that finds nothing is not cached: count starts at 7 so the first call visibly writes 0,
// and a card added afterwards is found by the next GetNumConnections.
TEST_F(CardPath, ScanThatFoundNothingIsRepeated)
{
    m_system.AddOtherMixerDevice();
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 7;
    ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
    EXPECT_EQ(count, 0);
    AddCard();
    ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
    EXPECT_EQ(count, 1);
}

// Seventeen cards are added, but the list is capped at 16 entries. Index 16 is refused by both
// SelectConnection and GetConnectionDescription, while index 15, the last entry, selects normally.
TEST_F(CardPath, AtMostSixteenConnectionsAreListed)
{
    for (int i = 0; i < 17; ++i)
    {
        AddCard();
    }
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    ASSERT_EQ(m_mixer->GetNumConnections(&count), RESULT_OK);
    EXPECT_EQ(count, 16);
    // The seventeenth has no entry: its index is refused before it reads past the list.
    EXPECT_EQ(m_mixer->SelectConnection(16), RESULT_OUT_OF_RANGE);
    char text[16];
    EXPECT_EQ(m_mixer->GetConnectionDescription(16, text, sizeof(text)), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->SelectConnection(15), RESULT_OK);
}

// With no device at all, Open fails and status stays disconnected. GetNumConnections then fails
// and still zeroes the count, starting from 9 to show the write. Close after the failed Open
// returns OK, and it leaves no library module loaded.
TEST_F(CardPath, OpenNeedsAMixerDevice)
{
    // No card and no other sound device: nothing to open, and every connection call fails.
    EXPECT_EQ(m_mixer->Open(), RESULT_FAILED);
    BYTE status = 0;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    WORD count = 9;
    EXPECT_EQ(m_mixer->GetNumConnections(&count), RESULT_FAILED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m_mixer->SelectConnection(0), RESULT_FAILED);
    EXPECT_EQ(m_mixer->Close(), RESULT_OK);
    EXPECT_EQ(LoadedModuleCount(), 0u);
}

// With both the maker's and the system mixer library marked absent, Open fails even though a card
// exists, and it does so without showing a message box.
TEST_F(CardPath, OpenWithoutAnyMixerLibraryFails)
{
    AddCard();
    sim::MixerLibraryConfig absent;
    absent.present = false;
    m_system.SetMakerLibrary(absent);
    m_system.SetSystemLibrary(absent);
    EXPECT_EQ(m_mixer->Open(), RESULT_FAILED);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// Open alone already reports connected, the card connection type, selected index 0 and no extended
// mixer; the 0xFF and 0xFFFF starting values show that each getter wrote its output.
TEST_F(CardPath, OpenReportsConnectedBeforeAnySelection)
{
    AddCard();
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    BYTE status = 0xFF;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    WORD type = 0xFFFF;
    WORD selected = 0xFFFF;
    EXPECT_EQ(m_mixer->GetConnectionType(&type), RESULT_OK);
    EXPECT_EQ(type, CONNECTION_TYPE_CARD);
    EXPECT_EQ(m_mixer->GetSelectedConnection(&selected), RESULT_OK);
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(m_mixer->HasExtendedMixer());
}

// After Connect, one mixer handle stays open, and the library's QmixerOpen call appears in the
// log. Controls bound on the converter, output and adapter lines each reach the device. After
// Close, no call reaches a mixer, and GetDeviceID reads 0.
TEST_F(CardPath, SelectionBindsTheControlsOfTheMaker)
{
    AddCard();
    Connect();
    BYTE status = 0xFF;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    // The device stays open while the connection is selected; the library was chosen once.
    EXPECT_EQ(OpenMixerHandleCount(), 1u);
    auto calls = m_system.Log()->Matching(
        [](const sim::CardLogEntry& e)
        { return e.kind == sim::CardRequestKind::LibraryCall && e.operation == "QmixerOpen"; });
    EXPECT_FALSE(calls.empty());

    // A control of each line answers: converter, output line and adapter line.
    m_system.Log()->Clear();
    // The level 40 passed here arrives unchanged as the only write to the SourceB control.
    m_mixer->SetSource(MIXER_INPUT_B, 31, 40);
    m_mixer->SetSyncSource(SYNC_SOURCE_AES_B);
    EXPECT_EQ(m_system.Log()->WritesTo("SourceB"), (std::vector<DWORD>{40}));
    // SYNC_SOURCE_AES_B is written to the Current Source control as the value 4.
    EXPECT_EQ(m_system.Log()->WritesTo("Current Source"), (std::vector<DWORD>{4}));

    m_mixer->Close();
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
    // Closed: the bound controls reach no device at all.
    m_system.Log()->Clear();
    m_mixer->SetSyncSource(SYNC_SOURCE_INTERNAL);
    BYTE id = 0xFF;
    m_mixer->GetDeviceID(&id);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(
        m_system.Log()
            ->Matching([](const sim::CardLogEntry& e) { return e.kind == sim::CardRequestKind::MixerCall; })
            .empty());
}

// The second converter's model is cleared after the scan listed it, so selecting index 1 fails.
// The selected index still becomes 1, every mixer handle is closed (including the one for
// connection 0), status is disconnected, and no box is shown.
TEST_F(CardPath, SelectingAConverterThatIsGoneFailsAndClosesItsDevice)
{
    AddCard();
    auto second = AddCard();
    Connect(0);
    second->Converter().Modify([](sim::CardConverterState& s) { s.model = 0; });
    EXPECT_EQ(m_mixer->SelectConnection(1), RESULT_FAILED);
    WORD selected = 0;
    m_mixer->GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
    BYTE status = 0;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// The adapter line is looked up after the converter and output controls are bound. When it is
// missing, selection fails with one warning box and a disconnected status, yet the device stays
// open and the controls bound earlier still write.
TEST_F(CardPath, MissingAdapterLineFailsAfterTheConverterControlsAreBound)
{
    sim::PciCardConfig config;
    config.hasAdapterLine = false;
    AddCard(config);
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    m_mixer->GetNumConnections(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(m_mixer->SelectConnection(0), RESULT_FAILED);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, "m_pMixer->GetLineIDByType 'Adapter' Failed!");
    EXPECT_EQ(m_boxes.boxes[0].caption, "COndineMixer");
    EXPECT_EQ(m_boxes.boxes[0].type, card_test::WARNING_OK);
    BYTE status = 0;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    // The device stays open and the converter and output controls work.
    EXPECT_EQ(OpenMixerHandleCount(), 1u);
    // SetVolume on input A with level 10 is checked as a single write of 10 to VolumeA.
    m_mixer->SetVolume(MIXER_INPUT_A, 5, 10, 0);
    m_mixer->SetPhaseHold(1);
    EXPECT_EQ(m_system.Log()->WritesTo("VolumeA"), (std::vector<DWORD>{10}));
    EXPECT_EQ(m_system.Log()->WritesTo("PHEnable"), (std::vector<DWORD>{1}));
}

// The second card lacks two controls, and the bindings made for the first card are not reused.
// SetFrontPanelMeterSource returns OK but writes nothing, and GetSerialNumber returns OK but
// leaves 0x12345678 untouched without reading the control.
TEST_F(CardPath, AnotherSelectionForgetsControlsTheNewCardLacks)
{
    AddCard();
    sim::PciCardConfig lacking;
    lacking.missingControls = {"FPMeterSource", "Serial Number"};
    AddCard(lacking);
    Connect(0);
    ASSERT_EQ(m_mixer->SelectConnection(1), RESULT_OK);
    m_system.Log()->Clear();
    EXPECT_EQ(m_mixer->SetFrontPanelMeterSource(METER_SOURCE_DIGITAL), RESULT_OK);
    DWORD serial = 0x12345678;
    EXPECT_EQ(m_mixer->GetSerialNumber(&serial), RESULT_OK);
    EXPECT_EQ(serial, 0x12345678u);
    EXPECT_TRUE(m_system.Log()->WritesTo("FPMeterSource").empty());
    EXPECT_EQ(Reads("Serial Number"), 0u);
}

TEST_F(CardPath, AnIndexOutsideTheListKeepsTheSelectedConnection)
{
    AddCard();
    Connect(0);
    // With a single card, index 1 lies past the list. It is refused with RESULT_OUT_OF_RANGE
    // before anything is closed, so connection 0 stays selected and connected.
    EXPECT_EQ(m_mixer->SelectConnection(1), RESULT_OUT_OF_RANGE);
    WORD selected = 9;
    m_mixer->GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 0);
    BYTE status = 0xFF;
    m_mixer->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    // The first Service after a selection reads the slow block; one read here shows that
    // connection 0's controls are still bound.
    m_mixer->Service();
    EXPECT_EQ(Reads("Slow Controls"), 1u);
}

// Selecting the already selected index does not short-circuit: the device is closed once and
// opened once, leaving a single handle.
TEST_F(CardPath, SelectingTheSameConnectionBindsAfresh)
{
    AddCard();
    Connect(0);
    m_system.Log()->Clear();
    ASSERT_EQ(m_mixer->SelectConnection(0), RESULT_OK);
    EXPECT_EQ(m_system.Log()->CountOperation("Close"), 1u);
    EXPECT_EQ(m_system.Log()->CountOperation("Open"), 1u);
    EXPECT_EQ(OpenMixerHandleCount(), 1u);
}

TEST_F(CardPath, ServiceReadsOneBlockWithTheSlowOneEveryFiftyMilliseconds)
{
    AddCard();
    Connect();
    m_system.Log()->Clear();
    struct Step
    {
        // advanceMs is how far the virtual clock moves before the call; block is the one block
        // that call must read.
        DWORD advanceMs;
        const char* block;
    };
    // The first call after start: the slow block is long due.
    const Step steps[] = {
        {0, "Slow Controls"},  {16, "Fast Controls"}, {33, "Fast Controls"}, {1, "Slow Controls"},
        {16, "Fast Controls"}, {16, "Fast Controls"}, {16, "Fast Controls"}, {16, "Slow Controls"},
    };
    // Trace: slow at 0; fast at 16 and 49 ms since that read; slow at 50. Then fast at 16, 32 and
    // 48; slow at 64. So 49 ms still gives a fast read and 50 ms gives a slow one.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.advanceMs);
        m_time.Advance(step.advanceMs);
        // Counts taken before each call let every step check that exactly one block, and the right
        // one, was read.
        const std::size_t slow = Reads("Slow Controls");
        const std::size_t fast = Reads("Fast Controls");
        EXPECT_EQ(m_mixer->Service(), RESULT_OK);
        const bool slowRead = std::string(step.block) == "Slow Controls";
        EXPECT_EQ(Reads("Slow Controls"), slow + (slowRead ? 1 : 0));
        EXPECT_EQ(Reads("Fast Controls"), fast + (slowRead ? 0 : 1));
    }
}

// A good slow read sets the sample rate to 96000, and a fast read lights meters. When both block
// reads later fail, the rate keeps its last good value even though the converter now runs at
// 44100, while all 64 meters drop to 0.
TEST_F(CardPath, FailedBlockReadsDropTheMetersButKeepTheSettings)
{
    auto card = AddCard();
    card->Converter().Modify(
        [](sim::CardConverterState& s)
        {
            s.sampleRate = 96000;
            // A nonzero signal on every source lights some meters, so the zeros seen after the
            // failures come from the failed reads.
            s.sourceSignal.fill(15);
        });
    Connect();
    m_mixer->Service(); // slow
    m_mixer->Service(); // fast
    BYTE rate = 0xFF;
    ASSERT_EQ(m_mixer->GetSampleRate(&rate), RESULT_OK);
    EXPECT_EQ(rate, SAMPLE_RATE_96000);
    int lit = 0;
    for (WORD channel = METER_ANALOG_IN; channel < METER_ANALOG_IN + 64; ++channel)
    {
        BYTE level = 0;
        m_mixer->GetMeter(channel, &level);
        lit += level != 0 ? 1 : 0;
    }
    EXPECT_GT(lit, 0);

    card->MixerDevice()->FailControlReads("Slow Controls", MMSYSERR_ERROR);
    card->MixerDevice()->FailControlReads("Fast Controls", MMSYSERR_ERROR);
    card->Converter().Modify([](sim::CardConverterState& s) { s.sampleRate = 44100; });
    // After one slow period the first Service reads, and fails, the slow block; the next Service
    // reads, and fails, the fast block.
    ReadSlowBlock();
    m_mixer->Service();
    rate = 0xFF;
    m_mixer->GetSampleRate(&rate);
    EXPECT_EQ(rate, SAMPLE_RATE_96000);
    for (WORD channel = METER_ANALOG_IN; channel < METER_ANALOG_IN + 64; ++channel)
    {
        // Starting each level at 0xFF makes a meter that GetMeter leaves unwritten fail the check.
        BYTE level = 0xFF;
        m_mixer->GetMeter(channel, &level);
        EXPECT_EQ(level, 0) << channel;
    }
}

// ---- Description ----

TEST_F(CardPath, DescriptionNamesConverterCardAndPlace)
{
    // Each row gives a raw card model, a converter device id, a PCI slot and the text expected for
    // them.
    struct Case
    {
        WORD cardModel;
        BYTE converter;
        DWORD slot;
        const char* text;
    };
    const Case cases[] = {
        {32, 38, 1, "Ondine 16 on Pollux-A in PCI Slot 1"},
        {33, 39, 2, "Ondine 8 on Pollux-B in PCI Slot 2"},
        {34, 38, 3, "Ondine 16 on Pollux-C in PCI Slot 3"},
        {35, 38, 4, "Ondine 16 on Tern Castor in PCI Slot 4"},
        {36, 38, 5, "Ondine 16 on Tern Vega in PCI Slot 5"},
        {37, 38, 6, "Ondine 16 on Tern Vega-SRC in PCI Slot 6"},
        {40, 38, 7, "Ondine 16 on Tern VegaE in PCI Slot 7"},
        {41, 38, 8, "Ondine 16 on Tern VegaE-SRC in PCI Slot 8"},
        {48, 38, 12, "Ondine 16 on Tern VegaE-50 in PCI Slot 12"},
        {38, 38, 0, "Ondine 16 on Unknown! at Bus 2, Device 9"},
    };
    // Cards are added in table order, so connection i describes cases[i]. The expected texts show
    // that slot 0 gives a bus and device form, and that card model 38 gives "Unknown!".
    for (const Case& c : cases)
    {
        sim::PciCardConfig config = CardModel(c.cardModel, c.converter);
        config.pciSlot = c.slot;
        AddCard(config);
    }
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    m_mixer->GetNumConnections(&count);
    ASSERT_EQ(count, std::size(cases));
    for (WORD i = 0; i < count; ++i)
    {
        WORD result = 0xFFFF;
        EXPECT_EQ(Describe(*m_mixer, i, &result), cases[i].text);
        EXPECT_EQ(result, RESULT_OK);
    }
    // Every card device opened for a description is closed again.
    for (std::size_t i = 0; i < m_system.CardCount(); ++i)
    {
        // Each card device opened to read a description is closed again after the text is built.
        EXPECT_EQ(m_system.Card(i)->OpenCardFiles(), 0);
    }
}

TEST_F(CardPath, DescriptionCarriesTheEditionOfTheSelectedConverter)
{
    sim::PciCardConfig xr;
    xr.converter.editionXR = true;
    AddCard(xr);
    sim::PciCardConfig qs;
    qs.converter.editionQS = true;
    // Slot 0 makes this card's description use the bus and device form.
    qs.pciSlot = 0;
    AddCard(qs);
    Connect(0);
    m_mixer->Service();
    EXPECT_EQ(Describe(*m_mixer, 0), "Ondine 16/XR on Tern VegaE in PCI Slot 3");
    // Connection 1's own converter is QS, yet its text carries /XR: the edition comes from the
    // selected converter's last slow block, while the card and place come from the described card.
    EXPECT_EQ(Describe(*m_mixer, 1), "Ondine 16/XR on Tern VegaE at Bus 2, Device 9");
    ASSERT_EQ(m_mixer->SelectConnection(1), RESULT_OK);
    // Selecting alone does not change the edition; only a slow block read from the newly selected
    // converter does.
    ReadSlowBlock();
    EXPECT_EQ(Describe(*m_mixer, 1), "Ondine 16/QS on Tern VegaE at Bus 2, Device 9");
}

// A card without a card device fails silently with empty text. A card that refuses the
// adapter-info request also fails with empty text, but it shows one warning box, and the card file
// it opened is closed.
TEST_F(CardPath, DescriptionFailures)
{
    sim::PciCardConfig noDevice;
    noDevice.cardDevicePresent = false;
    AddCard(noDevice);
    auto refusing = AddCard();
    refusing->FailRequests(IOCTL_CARD_GET_ADAPTER_INFO, ERROR_GEN_FAILURE);
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    m_mixer->GetNumConnections(&count);
    ASSERT_EQ(count, 2);

    WORD result = 0;
    EXPECT_EQ(Describe(*m_mixer, 0, &result), "");
    EXPECT_EQ(result, RESULT_FAILED);
    EXPECT_TRUE(m_boxes.boxes.empty());

    EXPECT_EQ(Describe(*m_mixer, 1, &result), "");
    EXPECT_EQ(result, RESULT_FAILED);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, "Unable to retrieve the Ondine information!");
    EXPECT_EQ(m_boxes.boxes[0].caption, "COndineMixer::GetConnectionDescription");
    EXPECT_EQ(m_boxes.boxes[0].type, card_test::WARNING_OK);
    EXPECT_EQ(refusing->OpenCardFiles(), 0);
}

TEST_F(CardPath, DescriptionStaysInsideTheGivenSize)
{
    AddCard();
    ASSERT_EQ(m_mixer->Open(), RESULT_OK);
    WORD count = 0;
    m_mixer->GetNumConnections(&count);
    char text[32];
    std::memset(text, '#', sizeof(text));
    // A size of 10 leaves room for the first nine characters plus the terminator; bytes 10 to 31
    // must keep their '#'.
    EXPECT_EQ(m_mixer->GetConnectionDescription(0, text, 10), RESULT_OK);
    EXPECT_STREQ(text, "Ondine 16");
    for (std::size_t i = 10; i < sizeof(text); ++i)
    {
        EXPECT_EQ(text[i], '#') << i;
    }
    // A size of zero, a negative size or a null buffer is refused with RESULT_OUT_OF_RANGE, and
    // nothing is written: text[10] stays '#'.
    EXPECT_EQ(m_mixer->GetConnectionDescription(0, text, 0), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->GetConnectionDescription(0, text, -5), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->GetConnectionDescription(0, nullptr, 255), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(text[10], '#');
}

// PrepareForProgramming leaves one card file open. Destroying the object without a Close call
// still closes the mixer handles, unloads the library modules and closes that card file.
TEST_F(CardPath, DestructionReleasesLibraryDevicesAndCardDevice)
{
    auto card = AddCard();
    Connect();
    m_mixer->PrepareForProgramming();
    EXPECT_EQ(card->OpenCardFiles(), 1);
    m_mixer.reset();
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
    EXPECT_EQ(LoadedModuleCount(), 0u);
    EXPECT_EQ(card->OpenCardFiles(), 0);
}

} // namespace
