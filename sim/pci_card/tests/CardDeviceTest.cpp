// The card device "\\.\Q2Mixer%u": its requests with their sizes and errors, the response
// counter, programming and the serial number, directly and through the device layer.

#include <cstring>

#include <gtest/gtest.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/testing/VirtualTime.h"
#include "sim/pci_card/CardDevice.h"
#include "sim/pci_card/PciCardSystem.h"
#include "sim/pci_card/tests/CardTestHelpers.h"

namespace sim
{
namespace
{

using namespace win;
using namespace sim::testing;

class CardDeviceTest : public ::testing::Test
{
protected:
    // An extra mixer device is added first, so the card becomes mixer device 1. The card file is
    // opened straight from the driver, without CreateFile.
    CardDeviceTest()
    {
        m_system.AddOtherMixerDevice();
        m_card = m_system.AddCard();
        DWORD error = 0;
        m_file = m_card->CardDeviceDriver()->Open(error);
    }

    // Output goes to a scratch buffer of outSize and is copied to out only on success, `bytes`
    // bytes of it. A failed request therefore leaves the caller's buffer as it was.
    DWORD Request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& bytes)
    {
        std::vector<BYTE> scratch(outSize);
        DWORD error = m_file->IoControl(code, static_cast<const BYTE*>(in), inSize, scratch.data(), outSize,
                                        bytes, nullptr);
        if (error == 0 && out)
        {
            std::memcpy(out, scratch.data(), bytes);
        }
        return error;
    }
    DWORD Request(DWORD code, const void* in = nullptr, DWORD inSize = 0)
    {
        DWORD bytes = 0;
        return Request(code, in, inSize, nullptr, 0, bytes);
    }
    // Only the counter's low byte is kept. Callers take differences cast to BYTE, so a wrap from
    // 250 to 5 still counts 11.
    BYTE Counter()
    {
        DWORD value = 0;
        DWORD bytes = 0;
        EXPECT_EQ(Request(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &value, 4, bytes), 0u);
        return static_cast<BYTE>(value);
    }
    BYTE Status()
    {
        DWORD value = 0;
        DWORD bytes = 0;
        EXPECT_EQ(Request(IOCTL_CARD_GET_PROGRAMMING_STATUS, nullptr, 0, &value, 4, bytes), 0u);
        return static_cast<BYTE>(value);
    }

    win::testing::VirtualTime m_time;
    PciCardSystem m_system;
    std::shared_ptr<PciCard> m_card;
    std::shared_ptr<DeviceFile> m_file;
};

TEST_F(CardDeviceTest, AdapterInfoDescribesTheCardAndItsConverter)
{
    CARD_ADAPTER_INFO info{};
    // Bad-size and bad-index cases follow.
    info.dwDeviceIndex = 1; // the card is mixer device 1, after the onboard device
    CARD_ADAPTER_INFO out{};
    DWORD bytes = 0;
    ASSERT_EQ(Request(IOCTL_CARD_GET_ADAPTER_INFO, &info, sizeof(info), &out, sizeof(out), bytes), 0u);
    EXPECT_EQ(bytes, 28u);
    EXPECT_EQ(out.dwDeviceIndex, 1u);
    EXPECT_EQ(out.wCardModel, CARD_MODEL_VEGAE);
    EXPECT_EQ(out.wPciBus, 2);
    EXPECT_EQ(out.wPciDevice, 9);
    EXPECT_EQ(out.dwPciSlot, 3u);
    EXPECT_EQ(out.dwConverterIdentity >> 24, CARD_DEVICE_ID_ONDINE_16);
    EXPECT_EQ(out.ucRevisionBits, 0x05);

    struct Bad
    {
        DWORD inSize;
        DWORD outSize;
        DWORD index;
        DWORD error;
    };
    // The cases are: an input one byte short of 28 (invalid parameter), an output one byte short
    // (insufficient buffer), and index 0, the onboard device (invalid parameter). Each must report
    // 0 bytes.
    for (const Bad& bad : {Bad{27, 28, 1, ERROR_INVALID_PARAMETER}, Bad{28, 27, 1, ERROR_INSUFFICIENT_BUFFER},
                           Bad{28, 28, 0, ERROR_INVALID_PARAMETER}})
    {
        info.dwDeviceIndex = bad.index;
        EXPECT_EQ(Request(IOCTL_CARD_GET_ADAPTER_INFO, &info, bad.inSize, &out, bad.outSize, bytes),
                  bad.error);
        EXPECT_EQ(bytes, 0u);
    }
}

TEST_F(CardDeviceTest, ResponseCounterMovesWithTheConvertersAnswers)
{
    // One answer arrives every 5000 µs. So 5 ms adds 1, and 50 ms more adds 10, for 11 in total.
    m_card->Converter().SetResponsePeriod(5000, m_time.Now());
    BYTE first = Counter();
    m_time.Advance(5);
    EXPECT_EQ(static_cast<BYTE>(Counter() - first), 1);
    m_time.Advance(50);
    EXPECT_EQ(static_cast<BYTE>(Counter() - first), 11);

    // Seven more answers, then silence.
    m_card->Converter().LimitResponses(7, m_time.Now());
    // After the limit, 1000 ms would give 200 answers, but only 7 are counted. Lifting it with -1
    // lets one more arrive after 5 ms, for 8.
    BYTE base = Counter();
    m_time.Advance(1000);
    EXPECT_EQ(static_cast<BYTE>(Counter() - base), 7);
    m_card->Converter().LimitResponses(-1, m_time.Now());
    m_time.Advance(5);
    EXPECT_EQ(static_cast<BYTE>(Counter() - base), 8);

    DWORD bytes = 0;
    BYTE small[3];
    EXPECT_EQ(Request(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, small, 3, bytes),
              ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(CardDeviceTest, BusyPollingSeesTimePass)
{
    // A program that polls the counter in a tight loop, as the response wait does, must see it
    // move: every request takes the card's call time.
    m_card->SetCallTime(100);
    // At 100 µs per call and 5000 µs per answer, the counter moves about every 50 polls. Eight
    // changes take roughly 400 polls, under the 1000 limit. The 100000 cap ends the loop if the
    // clock never moves.
    m_card->Converter().SetResponsePeriod(5000, m_time.Now());
    BYTE previous = Counter();
    int changes = 0;
    int polls = 0;
    while (changes < 8 && polls < 100000)
    {
        BYTE now = Counter();
        changes += now != previous;
        previous = now;
        ++polls;
    }
    EXPECT_EQ(changes, 8);
    EXPECT_LT(polls, 1000);
}

TEST_F(CardDeviceTest, ProgrammingSelectsErasesWritesReadsBackAndActivates)
{
    // The waits below (50, 2 and 10 ms) match these three microsecond times for erase, block write
    // and read-back.
    m_card->Converter().SetProgrammingTimes(50000, 2000, 10000);
    // Nothing selected yet: nothing to erase, write or read.
    EXPECT_EQ(Request(IOCTL_CARD_ERASE_FIRMWARE), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(Request(IOCTL_CARD_ACTIVATE_ALTERNATE_BANK), ERROR_INVALID_FUNCTION);

    ASSERT_EQ(Request(IOCTL_CARD_SELECT_ALTERNATE_BANK), 0u);
    BYTE data[128];
    // The i * 3 pattern makes every byte distinct, so a misplaced block shows in the compares.
    for (int i = 0; i < 128; ++i)
    {
        data[i] = static_cast<BYTE>(i * 3);
    }
    EXPECT_EQ(Request(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, data, 16), ERROR_INVALID_FUNCTION); // not erased
    ASSERT_EQ(Request(IOCTL_CARD_ERASE_FIRMWARE), 0u);
    EXPECT_EQ(Status() & CARD_PROGRAMMING_BUSY, CARD_PROGRAMMING_BUSY);
    // A write while the erase is still busy is refused with ERROR_BUSY, not queued.
    EXPECT_EQ(Request(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, data, 128), ERROR_BUSY);
    m_time.Advance(50);
    EXPECT_EQ(Status() & CARD_PROGRAMMING_BUSY, 0);
    ASSERT_EQ(Request(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, data, 128), 0u);
    m_time.Advance(2);
    // The second block follows the first in the bank, at offset 128, as the bank compare further
    // down checks.
    ASSERT_EQ(Request(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, data, 64), 0u);
    m_time.Advance(2);
    BYTE tooLong[129] = {};
    // Blocks are at most 128 bytes, so 129 is rejected.
    EXPECT_EQ(Request(IOCTL_CARD_WRITE_FIRMWARE_BLOCK, tooLong, 129), ERROR_INVALID_PARAMETER);

    ASSERT_EQ(Request(IOCTL_CARD_REQUEST_READ_BACK), 0u);
    BYTE back[128] = {};
    DWORD bytes = 0;
    // The read-back is busy until its 10 ms pass. After that, reads return the bank in order.
    EXPECT_EQ(Request(IOCTL_CARD_READ_BACK_BLOCK, back, 128, back, 128, bytes), ERROR_BUSY);
    m_time.Advance(10);
    EXPECT_EQ(Status() & CARD_PROGRAMMING_READ_BACK_READY, CARD_PROGRAMMING_READ_BACK_READY);
    // The input size sets the read length. The first 128 bytes match the first block, and the next
    // 64 match the first 64 of the second. Beyond that the bank still holds the 0xFF left by the
    // erase.
    ASSERT_EQ(Request(IOCTL_CARD_READ_BACK_BLOCK, back, 128, back, 128, bytes), 0u);
    EXPECT_EQ(bytes, 128u);
    EXPECT_EQ(std::memcmp(back, data, 128), 0);
    ASSERT_EQ(Request(IOCTL_CARD_READ_BACK_BLOCK, back, 64, back, 64, bytes), 0u);
    EXPECT_EQ(std::memcmp(back, data, 64), 0);
    ASSERT_EQ(Request(IOCTL_CARD_READ_BACK_BLOCK, back, 4, back, 4, bytes), 0u);
    EXPECT_EQ(back[0], 0xFF); // erased and not written
    // A read asking for 8 bytes into a 4-byte output fails with insufficient buffer.
    EXPECT_EQ(Request(IOCTL_CARD_READ_BACK_BLOCK, back, 8, back, 4, bytes), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_EQ(Status() & CARD_PROGRAMMING_BANK2_ACTIVE, 0);
    ASSERT_EQ(Request(IOCTL_CARD_ACTIVATE_ALTERNATE_BANK), 0u);
    EXPECT_EQ(m_card->Converter().ActiveBank(), 2);
    EXPECT_EQ(Status() & CARD_PROGRAMMING_BANK2_ACTIVE, CARD_PROGRAMMING_BANK2_ACTIVE);
    std::vector<BYTE> bank = m_card->Converter().BankContents(2);
    EXPECT_EQ(std::memcmp(bank.data() + 128, data, 64), 0);

    // Abandoning a procedure leaves the active bank alone.
    ASSERT_EQ(Request(IOCTL_CARD_SELECT_ALTERNATE_BANK), 0u);
    ASSERT_EQ(Request(IOCTL_CARD_ABORT_FIRMWARE_UPDATE), 0u);
    EXPECT_EQ(Request(IOCTL_CARD_ERASE_FIRMWARE), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(m_card->Converter().ActiveBank(), 2);
}

TEST_F(CardDeviceTest, SerialNumberIsStoredOnlyOnceTheConverterReportsIt)
{
    // An apply delay of 4000 µs means the written serial is reported only after the Advance(4)
    // below.
    m_card->Converter().SetApplyDelay(4000);
    DWORD serial = (38u << 24) | 0x000777;
    // The serial must be exactly 4 bytes; a 3-byte input is rejected.
    EXPECT_EQ(Request(IOCTL_CARD_WRITE_SERIAL_NUMBER, &serial, 3), ERROR_INVALID_PARAMETER);
    {
        OpenCard card(1);
        ASSERT_EQ(card.Write("Serial Number", serial), MMSYSERR_NOERROR);
        // Storing is refused while the converter has not yet reported the new serial.
        EXPECT_EQ(Request(IOCTL_CARD_WRITE_SERIAL_NUMBER, &serial, 4), ERROR_INVALID_PARAMETER);
        m_time.Advance(4);
        EXPECT_EQ(card.Read("Serial Number"), serial);
    }
    EXPECT_EQ(Request(IOCTL_CARD_WRITE_SERIAL_NUMBER, &serial, 4), 0u);
    EXPECT_EQ(m_card->Converter().StoredSerialNumber(), serial);
    // Exactly one store succeeds. Its input is the serial in little-endian order: 0x000777 gives
    // 77 07 00, then 38 from the top byte.
    auto stores = m_system.Log()->Matching(
        [](const CardLogEntry& e) { return e.code == IOCTL_CARD_WRITE_SERIAL_NUMBER && e.result == 0; });
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0].input, (std::vector<BYTE>{0x77, 0x07, 0x00, 38}));
    EXPECT_EQ(stores[0].source, "Q2Mixer1");
}

TEST_F(CardDeviceTest, Register5Bit4AndUnknownRequests)
{
    DWORD on = 1;
    // Request 1 sets bit 4 (mask 0x10) of register 5, and 0 clears it. With no input the request
    // is invalid, and an unknown code is an invalid function.
    ASSERT_EQ(Request(IOCTL_CARD_SET_REGISTER5_BIT4, &on, 4), 0u);
    EXPECT_EQ(m_card->Converter().State().register5 & 0x10, 0x10);
    DWORD off = 0;
    ASSERT_EQ(Request(IOCTL_CARD_SET_REGISTER5_BIT4, &off, 4), 0u);
    EXPECT_EQ(m_card->Converter().State().register5 & 0x10, 0);
    EXPECT_EQ(Request(IOCTL_CARD_SET_REGISTER5_BIT4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Request(CardIoctl(0x3EC)), ERROR_INVALID_FUNCTION);
}

TEST_F(CardDeviceTest, InjectedFaultsAndAMissingConverter)
{
    // Two counter requests fail, then the third succeeds. A failure resets bytes to 0 even though
    // it started at 7.
    m_card->FailRequests(IOCTL_CARD_GET_RESPONSE_COUNTER, ERROR_GEN_FAILURE, 2);
    DWORD value = 0;
    DWORD bytes = 7;
    EXPECT_EQ(Request(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &value, 4, bytes), ERROR_GEN_FAILURE);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(Request(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &value, 4, bytes), ERROR_GEN_FAILURE);
    EXPECT_EQ(Request(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &value, 4, bytes), 0u);
    // Code 0 matches any request, here for one failure.
    m_card->FailRequests(0, ERROR_BUSY, 1); // any request
    EXPECT_EQ(Request(IOCTL_CARD_ABORT_FIRMWARE_UPDATE), ERROR_BUSY);
    EXPECT_EQ(Request(IOCTL_CARD_ABORT_FIRMWARE_UPDATE), 0u);

    m_card->RefuseOpen(ERROR_ACCESS_DENIED);
    DWORD error = 0;
    EXPECT_EQ(m_card->CardDeviceDriver()->Open(error), nullptr);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);

    // A card without a converter still answers adapter info, with identity 0. The counter fails as
    // not connected. Its own file is used because Request goes to the fixture's card.
    PciCardConfig lonely;
    lonely.converterPresent = false;
    auto card = m_system.AddCard(lonely);
    auto file = card->CardDeviceDriver()->Open(error);
    ASSERT_NE(file, nullptr);
    BYTE out[28];
    CARD_ADAPTER_INFO info{};
    info.dwDeviceIndex = card->DeviceIndex();
    EXPECT_EQ(file->IoControl(IOCTL_CARD_GET_ADAPTER_INFO, reinterpret_cast<BYTE*>(&info), 28, out, 28, bytes,
                              nullptr),
              0u);
    std::memcpy(&info, out, 28);
    EXPECT_EQ(info.dwConverterIdentity, 0u);
    EXPECT_EQ(file->IoControl(IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, out, 4, bytes, nullptr),
              ERROR_DEVICE_NOT_CONNECTED);
}

TEST_F(CardDeviceTest, ReachedThroughCreateFileAndDeviceIoControl)
{
    HANDLE device = CreateFile("\\\\.\\Q2Mixer1", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    CARD_ADAPTER_INFO info{};
    info.dwDeviceIndex = 1;
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(device, IOCTL_CARD_GET_ADAPTER_INFO, &info, sizeof(info), &info, sizeof(info),
                                &bytes, nullptr));
    EXPECT_EQ(bytes, 28u);
    EXPECT_EQ(info.wCardModel, CARD_MODEL_VEGAE);

    DWORD counter = 0xFFFFFFFF;
    m_card->FailRequests(IOCTL_CARD_GET_RESPONSE_COUNTER, ERROR_GEN_FAILURE, 1);
    // A failed DeviceIoControl sets the last error and leaves the counter buffer untouched.
    EXPECT_FALSE(
        DeviceIoControl(device, IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &counter, 4, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(counter, 0xFFFFFFFFu); // untouched on failure
    EXPECT_TRUE(
        DeviceIoControl(device, IOCTL_CARD_GET_RESPONSE_COUNTER, nullptr, 0, &counter, 4, &bytes, nullptr));
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(m_card->OpenCardFiles(), 2); // the fixture's and this one
    CloseHandle(device);
    EXPECT_EQ(m_card->OpenCardFiles(), 1);

    // No card device 0 (the onboard device), and none for a card that has it left out.
    EXPECT_EQ(
        CreateFile("\\\\.\\Q2Mixer0", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The card added here becomes device 2 but has no card device, so opening Q2Mixer2 fails.
    PciCardConfig hidden;
    hidden.cardDevicePresent = false;
    m_system.AddCard(hidden);
    EXPECT_EQ(
        CreateFile("\\\\.\\Q2Mixer2", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
}

TEST_F(CardDeviceTest, DigitalInputRelocksAfterClockChanges)
{
    m_card->Converter().SetApplyDelay(0);
    // A lock time of 20000 µs matches the Advance(20) below. Bit 0 of DigIn1Status reads 1 while
    // the input is unlocked.
    m_card->Converter().SetLockTime(20000);
    OpenCard card(1);
    MIXERCONTROLA status = Find(card.adapter, "DigIn1Status");
    DWORD value = 0;
    ASSERT_EQ(ReadValue(card.mixer, status, value), MMSYSERR_NOERROR);
    EXPECT_EQ(value & 1, 0u);
    ASSERT_EQ(card.Write("Rate Select", 192000), MMSYSERR_NOERROR);
    ASSERT_EQ(ReadValue(card.mixer, status, value), MMSYSERR_NOERROR);
    EXPECT_EQ(value & 1, 1u);
    m_time.Advance(20);
    ASSERT_EQ(ReadValue(card.mixer, status, value), MMSYSERR_NOERROR);
    EXPECT_EQ(value & 1, 0u);
    // The card's own clock choice unlocks it too.
    ASSERT_EQ(WriteValue(card.mixer, Find(card.adapter, "PreferredSource"), CARD_PREFERRED_INTERNAL),
              MMSYSERR_NOERROR);
    ASSERT_EQ(ReadValue(card.mixer, status, value), MMSYSERR_NOERROR);
    EXPECT_EQ(value & 1, 1u);
    EXPECT_EQ(m_card->Adapter().preferredSource, CARD_PREFERRED_INTERNAL);

    // With NeverLock set the input stays unlocked even after 5 seconds.
    m_card->Converter().NeverLock(true);
    m_time.Advance(5000);
    ASSERT_EQ(ReadValue(card.mixer, status, value), MMSYSERR_NOERROR);
    EXPECT_EQ(value & 1, 1u);
}

} // namespace
} // namespace sim
