// Programming the converter behind a PCI card: the card device's requests, the waits on the
// response counter and the input lock, the preparation sequence with its messages, and the
// serial-number write.

#include <cstring>
#include <numeric>

#include "converter_link/tests/OndineMixerTestSupport.h"
#include "platform/base/LastError.h"
#include "sim/pci_card/CardProtocol.h"

using namespace win;
using card_test::CardPath;

namespace
{

// Fixture with one simulated card whose converter starts on the AES A clock at 48000 with
// dual-wire input. Preparation must change each of these, so the settled state shows which writes
// arrived. The mixer, request log, message boxes and virtual time (m_mixer, m_system, m_boxes,
// m_time) come from CardPath.
class CardProgramming : public CardPath
{
protected:
    // AddCard must come before Connect so the mixer finds this card. The revision bits 0x2A are
    // the value later expected back through GetRevisionBits once preparation has read the adapter
    // record.
    void SetUp() override
    {
        sim::PciCardConfig config;
        config.revisionBits = 0x2A;
        config.converter.clockSource = CARD_CLOCK_AES_A;
        config.converter.sampleRate = 48000;
        config.converter.dualWireIn = 1;
        m_card = AddCard(config);
        Connect();
    }

    sim::CardConverter& Converter() { return m_card->Converter(); }
    // Simulator calls that schedule by time (SetResponsePeriod, LimitResponses, Settled) take this
    // virtual time, not the wall clock.
    Micros Now() const { return GetClock().Now(); }

    // Always the first card added; tests that add more cards still check requests against this
    // one.
    std::shared_ptr<sim::PciCard> m_card;
};

// Before preparation the mixer has no card device. Failing calls must leave their output
// untouched, which the 0xEE sentinel shows, while GetRevisionBits succeeds and reports zero.
TEST_F(CardProgramming, WithoutPreparationEveryCardRequestFails)
{
    BYTE value = 0xEE;
    EXPECT_EQ(m_mixer->GetRevisionBits(&value), RESULT_OK);
    EXPECT_EQ(value, 0);
    value = 0xEE;
    EXPECT_EQ(m_mixer->GetProgrammingStatus(&value), RESULT_FAILED);
    EXPECT_EQ(value, 0xEE);
    EXPECT_EQ(m_mixer->SelectAlternateBank(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->EraseFirmware(), RESULT_FAILED);
    BYTE data[16] = {};
    EXPECT_EQ(m_mixer->WriteFirmwareBlock(data, sizeof(data)), RESULT_FAILED);
    EXPECT_EQ(m_mixer->RequestReadBack(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->ReadBackBlock(data, sizeof(data)), RESULT_FAILED);
    EXPECT_EQ(m_mixer->ActivateAlternateBank(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->AbortFirmwareUpdate(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->SetRegister5Bit4(1), RESULT_FAILED);
    // Clearing the bit is reported done whatever the card says.
    EXPECT_EQ(m_mixer->SetRegister5Bit4(0), RESULT_OK);
    // No card request was logged at all, so every failure above came from the mixer itself.
    EXPECT_EQ(
        m_system.Log()
            ->Matching([](const sim::CardLogEntry& e) { return e.kind == sim::CardRequestKind::CardRequest; })
            .size(),
        0u);
    // Only the two bank requests tell the user, with the driver's one shared text.
    const std::vector<std::string> expected = {"Unable to retrieve erase the Ondine firmware!",
                                               "Unable to retrieve erase the Ondine firmware!"};
    EXPECT_EQ(m_boxes.Texts(), expected);
    // Every box, not just the first, must carry the mixer's caption and a warning with an OK
    // button.
    for (const auto& box : m_boxes.boxes)
    {
        EXPECT_EQ(box.caption, "COndineMixer");
        EXPECT_EQ(box.type, card_test::WARNING_OK);
    }

    // Without the card device the wait gives up after its limit; the virtual clock moves on.
    const DWORD start = GetTickCount();
    EXPECT_EQ(m_mixer->WaitForResponse(), RESULT_FAILED);
    // These two bounds place the wait's limit just over three seconds of tick count.
    EXPECT_GT(GetTickCount() - start, 3000u);
    EXPECT_LT(GetTickCount() - start, 3100u);
}

TEST_F(CardProgramming, PreparationPutsConverterAndCardIntoTheProgrammingState)
{
    Converter().SetApplyDelay(100000); // longer than a response wait: the first reads miss it
    EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    EXPECT_TRUE(m_boxes.boxes.empty());

    // The last writes are still on their way; the converter has them a moment later.
    m_time.Advance(200);
    // Settled applies every pending write due by the given time, so this is the state the
    // converter ends up in.
    sim::CardConverterState s = Converter().Settled(Now());
    EXPECT_EQ(s.clockSource, CARD_CLOCK_INTERNAL);
    EXPECT_EQ(s.sampleRate, 192000u);
    EXPECT_EQ(s.phaseHold, 1u);
    EXPECT_EQ(s.dualWireIn, 0u);
    EXPECT_EQ(s.dualWireOut, 0u);
    sim::CardAdapterSettings adapter = m_card->Adapter();
    // Preparation also switches the card's preferred source to the converter link and turns off
    // its own wide-wire and phase-hold settings.
    EXPECT_EQ(adapter.preferredSource, CARD_PREFERRED_CONVERTER_LINK);
    EXPECT_EQ(adapter.wideWireIn, 0u);
    EXPECT_EQ(adapter.wideWireOut, 0u);
    EXPECT_EQ(adapter.phaseHold, 0u);

    BYTE bits = 0;
    EXPECT_EQ(m_mixer->GetRevisionBits(&bits), RESULT_OK);
    EXPECT_EQ(bits, 0x2A);
    // The clock source went out again on every pass until the slow block reported it.
    auto clockWrites = m_system.Log()->WritesTo("Current Source");
    EXPECT_GT(clockWrites.size(), 1u);
    // Every repeated write carried the same internal-clock value; nothing else was tried in
    // between.
    for (DWORD value : clockWrites)
    {
        EXPECT_EQ(value, CARD_CLOCK_INTERNAL);
    }
    // One preparation leaves exactly one card device file open.
    EXPECT_EQ(m_card->OpenCardFiles(), 1);

    // Preparing again reopens the card device rather than opening a second.
    EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    EXPECT_EQ(m_card->OpenCardFiles(), 1);
}

TEST_F(CardProgramming, PreparationWithoutTheCardDevice)
{
    // A second card whose driver has no card device, the only one with a converter.
    sim::PciCardConfig config;
    config.cardDevicePresent = false;
    AddCard(config);
    m_card->Converter().Modify([](sim::CardConverterState& s) { s.model = 0; });
    // A fresh mixer is needed because the one from SetUp is already connected to the first card.
    m_mixer = std::make_unique<COndineMixer>();
    Connect(0);
    EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"Unable to locate the Tern driver!"}));
    EXPECT_EQ(m_boxes.boxes[0].caption, "COndineMixer");
}

TEST_F(CardProgramming, PreparationGoesOnWithoutTheAdapterRecord)
{
    // With the adapter-info request failing, preparation still succeeds silently. The revision
    // bits then read 0 instead of 0x2A, so they come only from that record.
    m_card->FailRequests(IOCTL_CARD_GET_ADAPTER_INFO, ERROR_GEN_FAILURE);
    EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    EXPECT_TRUE(m_boxes.boxes.empty());
    BYTE bits = 0xEE;
    m_mixer->GetRevisionBits(&bits);
    EXPECT_EQ(bits, 0);
}

// name labels the case in SCOPED_TRACE, fault is applied to the card at the current time, and
// messages lists the expected box texts in order.
struct PreparationFault
{
    const char* name;
    std::function<void(sim::PciCard&, Micros)> fault;
    std::vector<std::string> messages;
};

TEST_F(CardProgramming, PreparationFaultsNameTheStepThatFailed)
{
    // A silent card fails the very first response wait and shows two messages. Each other fault
    // shows exactly one message, naming the step that stopped.
    const PreparationFault cases[] = {
        {"silent card",
         [](sim::PciCard& card, Micros now) { card.Converter().SetResponsePeriod(0, now); },
         {"PrepareForProgramming WaitForResponse (Set SyncSource) Failed!",
          "Unable to set Ondine Clock Source to Internal!"}},
        {"clock source never taken",
         [](sim::PciCard& card, Micros) { card.Converter().IgnoreWrites("Current Source"); },
         {"TIMEOUT: Unable to set Ondine Clock Source to Internal!"}},
        {"input never locks",
         [](sim::PciCard& card, Micros) { card.Converter().NeverLock(true); },
         {"PrepareForProgramming WaitForLock1 Failed!"}},
        {"rate never taken",
         [](sim::PciCard& card, Micros) { card.Converter().IgnoreWrites("Rate Select"); },
         {"TIMEOUT: Unable to set Ondine Samplerate!"}},
    };
    for (const PreparationFault& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each pass first undoes every fault an earlier case may have set. It also puts the clock
        // source and rate back to the SetUp values, so preparation again has both changes to make
        // and each case starts from the same state.
        m_boxes.boxes.clear();
        m_card->Converter().IgnoreWrites("Current Source", false);
        m_card->Converter().IgnoreWrites("Rate Select", false);
        m_card->Converter().NeverLock(false);
        // A non-zero period makes the converter answer again after the silent-card case set it to
        // 0.
        m_card->Converter().SetResponsePeriod(5000, Now());
        m_card->Converter().Modify(
            [](sim::CardConverterState& s)
            {
                s.clockSource = CARD_CLOCK_AES_A;
                s.sampleRate = 48000;
            });
        c.fault(*m_card, Now());
        EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_FAILED);
        EXPECT_EQ(m_boxes.Texts(), c.messages);
        for (const auto& box : m_boxes.boxes)
        {
            EXPECT_EQ(box.caption, "COndineMixer");
            EXPECT_EQ(box.type, card_test::WARNING_OK);
        }
    }
}

TEST_F(CardProgramming, ALateLockAfterTheRateChangeFailsTheSecondLockWait)
{
    // Already on the internal clock, so only the rate change unlocks the card's input, and for
    // longer than the wait allows.
    Converter().Modify([](sim::CardConverterState& s) { s.clockSource = CARD_CLOCK_INTERNAL; });
    Converter().SetLockTime(3500000);
    EXPECT_EQ(m_mixer->PrepareForProgramming(), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"PrepareForProgramming WaitForLock2 Failed!"}));
    // What was already changed stays changed.
    EXPECT_EQ(Converter().Settled(Now()).sampleRate, 192000u);
    EXPECT_EQ(m_card->Adapter().preferredSource, CARD_PREFERRED_CONVERTER_LINK);
}

TEST_F(CardProgramming, WaitForResponseNeedsEightChanges)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // LimitResponses lets the response counter change only the given number of times. Seven
    // changes fail and eight succeed, so 0 fails and 20 succeeds; each failure still takes the
    // full limit of over three seconds.
    for (int allowed : {7, 8, 0, 20})
    {
        SCOPED_TRACE(allowed);
        Converter().LimitResponses(allowed, Now());
        const DWORD start = GetTickCount();
        const WORD expected = allowed >= 8 ? RESULT_OK : RESULT_FAILED;
        EXPECT_EQ(m_mixer->WaitForResponse(), expected);
        if (expected == RESULT_FAILED)
        {
            EXPECT_GT(GetTickCount() - start, 3000u);
        }
    }
    // -1 lifts the limit so the counter changes freely again.
    Converter().LimitResponses(-1, Now());
    // Slow and fast block reads are counted together, since the wait may end on either kind.
    const std::size_t blocks = Reads("Slow Controls") + Reads("Fast Controls");
    EXPECT_EQ(m_mixer->WaitForResponse(), RESULT_OK);
    // The wait ends with one block read.
    EXPECT_EQ(Reads("Slow Controls") + Reads("Fast Controls"), blocks + 1);
}

TEST_F(CardProgramming, FirmwareGoesIntoTheAlternateBank)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    std::vector<BYTE> image(300);
    // Byte values start at 1 and wrap past 255, so no two adjacent bytes match and a shifted
    // read-back would show.
    std::iota(image.begin(), image.end(), BYTE{1});

    EXPECT_EQ(m_mixer->SelectAlternateBank(), RESULT_OK);
    EXPECT_EQ(m_mixer->EraseFirmware(), RESULT_OK);
    BYTE status = 0;
    // Polls the programming status up to 1000 times, advancing virtual time one step between
    // tries. It returns false if the masked bit never reaches the wanted state.
    auto waitReady = [&](BYTE mask, bool set)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (m_mixer->GetProgrammingStatus(&status) == RESULT_OK && ((status & mask) != 0) == set)
            {
                return true;
            }
            m_time.Advance(1);
        }
        return false;
    };
    // The 300-byte image goes out as blocks at offsets 0, 128 and 256, with lengths 128, 128 and
    // 44.
    for (std::size_t offset = 0; offset < image.size(); offset += 128)
    {
        ASSERT_TRUE(waitReady(CARD_PROGRAMMING_BUSY, false));
        const int length = static_cast<int>(std::min<std::size_t>(128, image.size() - offset));
        EXPECT_EQ(m_mixer->WriteFirmwareBlock(image.data() + offset, length), RESULT_OK);
    }
    ASSERT_TRUE(waitReady(CARD_PROGRAMMING_BUSY, false));
    EXPECT_EQ(m_mixer->RequestReadBack(), RESULT_OK);
    // Read-back may start only once the card reports the read-back data ready, not merely idle.
    ASSERT_TRUE(waitReady(CARD_PROGRAMMING_READ_BACK_READY, true));
    std::vector<BYTE> back(image.size());
    for (std::size_t offset = 0; offset < back.size(); offset += 128)
    {
        const int length = static_cast<int>(std::min<std::size_t>(128, back.size() - offset));
        EXPECT_EQ(m_mixer->ReadBackBlock(back.data() + offset, length), RESULT_OK);
    }
    EXPECT_EQ(back, image);
    EXPECT_EQ(m_mixer->ActivateAlternateBank(), RESULT_OK);
    // Activation switches the converter to bank 2, and the status byte reports it too.
    EXPECT_EQ(Converter().ActiveBank(), 2);
    ASSERT_TRUE(m_mixer->GetProgrammingStatus(&status) == RESULT_OK);
    EXPECT_NE(status & CARD_PROGRAMMING_BANK2_ACTIVE, 0);
    EXPECT_EQ(m_mixer->AbortFirmwareUpdate(), RESULT_OK);
    EXPECT_TRUE(m_boxes.boxes.empty());

    // Each request went out on the prepared card with the caller's bytes.
    auto writes = m_system.Log()->Matching([](const sim::CardLogEntry& e)
                                           { return e.code == IOCTL_CARD_WRITE_FIRMWARE_BLOCK; });
    ASSERT_EQ(writes.size(), 3u);
    // The third write carries only the 44 remaining bytes, not a padded 128-byte block.
    EXPECT_EQ(writes[2].input.size(), 300u - 256u);
    // Requests go through the card device opened by preparation.
    EXPECT_EQ(writes[0].source, m_card->CardDeviceName());
}

TEST_F(CardProgramming, NegativeLengthsNeverReachTheCard)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // Clearing after preparation means any entry left afterwards came from the calls below.
    m_system.Log()->Clear();
    BYTE data[8] = {};
    // Negative lengths and null buffers are each refused before any request is made, with an
    // out-of-range result rather than a failure.
    EXPECT_EQ(m_mixer->WriteFirmwareBlock(data, -1), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->ReadBackBlock(data, -128), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->WriteFirmwareBlock(nullptr, 8), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(m_mixer->ReadBackBlock(nullptr, 8), RESULT_OUT_OF_RANGE);
    EXPECT_TRUE(m_system.Log()->Entries().empty());
}

TEST_F(CardProgramming, FailedRequestsReportFailure)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // The test relies on this setting to make every request kind below fail.
    m_card->FailRequests(0, ERROR_GEN_FAILURE);
    BYTE data[4] = {};
    BYTE status = 0xEE;
    EXPECT_EQ(m_mixer->GetProgrammingStatus(&status), RESULT_FAILED);
    EXPECT_EQ(status, 0xEE);
    EXPECT_EQ(m_mixer->WriteFirmwareBlock(data, 4), RESULT_FAILED);
    EXPECT_EQ(m_mixer->RequestReadBack(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->ReadBackBlock(data, 4), RESULT_FAILED);
    EXPECT_EQ(m_mixer->ActivateAlternateBank(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->AbortFirmwareUpdate(), RESULT_FAILED);
    EXPECT_EQ(m_mixer->SetRegister5Bit4(1), RESULT_FAILED);
    // Clearing register 5 bit 4 again reports success whatever the card says.
    EXPECT_EQ(m_mixer->SetRegister5Bit4(0), RESULT_OK);
    EXPECT_TRUE(m_boxes.boxes.empty());
    // Erase is checked last because it is the only call here that shows a box. The earlier calls
    // fail silently, as the empty box list above shows.
    EXPECT_EQ(m_mixer->EraseFirmware(), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"Unable to retrieve erase the Ondine firmware!"}));
}

TEST_F(CardProgramming, Register5Bit4CarriesTheFlagAsFourBytes)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // Any non-zero value sets bit 0x10 of register 5; the value itself goes out as four bytes, low
    // byte first.
    EXPECT_EQ(m_mixer->SetRegister5Bit4(0x80), RESULT_OK);
    EXPECT_EQ(Converter().State().register5 & 0x10, 0x10);
    EXPECT_EQ(m_mixer->SetRegister5Bit4(0), RESULT_OK);
    auto requests = m_system.Log()->Matching([](const sim::CardLogEntry& e)
                                             { return e.code == IOCTL_CARD_SET_REGISTER5_BIT4; });
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].input, (std::vector<BYTE>{0x80, 0, 0, 0}));
    EXPECT_EQ(requests[1].input, (std::vector<BYTE>{0, 0, 0, 0}));
    EXPECT_EQ(Converter().State().register5 & 0x10, 0);
}

TEST_F(CardProgramming, ProgrammingStaysWithThePreparedCard)
{
    // The second card gives the mixer another connection to switch to after preparing the first.
    auto second = AddCard();
    m_mixer = std::make_unique<COndineMixer>();
    Connect(0);
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // Switching connections after preparation does not move programming requests: the status
    // request below still goes to the first card's device.
    ASSERT_EQ(m_mixer->SelectConnection(1), RESULT_OK);
    m_system.Log()->Clear();
    BYTE status = 0;
    EXPECT_EQ(m_mixer->GetProgrammingStatus(&status), RESULT_OK);
    auto requests = m_system.Log()->Matching([](const sim::CardLogEntry& e)
                                             { return e.kind == sim::CardRequestKind::CardRequest; });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].source, m_card->CardDeviceName());
}

TEST_F(CardProgramming, SerialNumberIsStoredOnceTheConverterReportsIt)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    // The device ID fills the top byte and the low three bytes carry 0x00AB12.
    const DWORD serial = (DWORD{DEVICE_ID_ONDINE_16} << 24) | 0x00AB12;
    m_system.Log()->Clear();
    EXPECT_EQ(m_mixer->WriteSerialNumber(serial), RESULT_OK);
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(Converter().StoredSerialNumber(), serial);
    // The serial number is first written once to the converter's control. The card request to
    // store it follows only after the converter reports the value back.
    EXPECT_EQ(m_system.Log()->WritesTo("Serial Number"), (std::vector<DWORD>{serial}));
    auto requests = m_system.Log()->Matching([](const sim::CardLogEntry& e)
                                             { return e.code == IOCTL_CARD_WRITE_SERIAL_NUMBER; });
    ASSERT_EQ(requests.size(), 1u);
    // The card request carries the serial number low byte first: 0x12, 0xAB, 0x00, then the device
    // ID.
    EXPECT_EQ(requests[0].input, (std::vector<BYTE>{0x12, 0xAB, 0x00, DEVICE_ID_ONDINE_16}));
}

TEST_F(CardProgramming, SerialNumberFaults)
{
    ASSERT_EQ(m_mixer->PrepareForProgramming(), RESULT_OK);
    const DWORD serial = (DWORD{DEVICE_ID_ONDINE_16} << 24) | 0x000777;

    // Never reported back: 64 waits, then the time-out, and no card request.
    Converter().IgnoreWrites("Serial Number");
    m_system.Log()->Clear();
    EXPECT_EQ(m_mixer->WriteSerialNumber(serial), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"COndineMixer::WriteSerialNumber Timeout!"}));
    EXPECT_EQ(Requests(IOCTL_CARD_WRITE_SERIAL_NUMBER), 0u);
    // The converter never echoes the value, so the mixer reads it back 64 times and then gives up
    // without ever asking the card to store it.
    EXPECT_EQ(Reads("Serial Number"), 64u);
    Converter().IgnoreWrites("Serial Number", false);

    // The card refuses to store it.
    m_boxes.boxes.clear();
    m_card->FailRequests(IOCTL_CARD_WRITE_SERIAL_NUMBER, ERROR_GEN_FAILURE, 1);
    // Here the converter reports the value, but the card refuses the store request, which gives a
    // different message.
    EXPECT_EQ(m_mixer->WriteSerialNumber(serial), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(),
              (std::vector<std::string>{"WriteSerialNumber Unable to write Serial Number!"}));

    // The converter stops answering.
    m_boxes.boxes.clear();
    // A zero response period stops the converter answering, so this attempt fails at its response
    // wait and shows a third, distinct message.
    Converter().SetResponsePeriod(0, Now());
    EXPECT_EQ(m_mixer->WriteSerialNumber(serial + 1), RESULT_FAILED);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"WriteSerialNumber WaitForResponse Failed!"}));
    for (const auto& box : m_boxes.boxes)
    {
        EXPECT_EQ(box.caption, "COndineMixer");
    }
}

} // namespace
