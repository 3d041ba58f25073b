/*
 * Tests programming of the simulated converter's configuration banks: erase, block programming,
 * read-back, activating the other bank, refusals, abort and storing the serial number. Each test
 * drives the unit only with frames sent through the fixture and uses RunMs to let scheduled work
 * finish, such as the end of an erase or a reply. It then checks registers, bank contents, status
 * replies, or the note logged on the newest received frame. Write enable is used up by the command
 * after it, so it is sent again before every erase, program or store.
 */
#include <numeric>
#include <string>

#include "sim/converter/tests/ConverterTestSupport.h"

namespace sim::testing
{
namespace
{

class ConverterProgrammingTest : public ConverterFixture
{
protected:
    // Arms one block: write enable, program, then the data frame. A new block needs both commands
    // again because program uses up the write enable.
    void SendBlock(const Bytes& data)
    {
        Send(Coded(CMD_WRITE_ENABLE));
        Send(Coded(CMD_CFG_PROGRAM));
        // The frame starts at the largest size and is cut down to the length the encoder returns.
        Bytes frame(FIRMWARE_FRAME_MAX_SIZE);
        frame.resize(EncodeFirmwareDataFrame(frame.data(), frame.size(), data.data(), data.size()));
        Send(frame);
    }

    // Refusals show up only as this note, so tests read the newest received frame's note; with no
    // received frame it is empty.
    std::string LastReceivedNote() const
    {
        const auto log = m_converter->Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
        {
            if (it->direction == LogDirection::Received)
            {
                return it->note;
            }
        }
        return {};
    }
};

TEST_F(ConverterProgrammingTest, EraseProgramReadBackAndActivateTheOtherBank)
{
    const ConverterConfig& config = m_converter->Config();
    // Bank 1 starts active, so only bank 2 may be erased here.
    ASSERT_EQ(m_converter->ActiveBank(), 1);
    Send(Coded(CMD_CFG_BANK2_SELECT));
    Send(Coded(CMD_WRITE_ENABLE));
    Send(Coded(CMD_CFG_ERASE));
    // The busy bit is set as soon as the erase command is handled, before any time passes.
    EXPECT_EQ(m_converter->Register(REG_PROGRAM_STATUS) & PROGRAM_STATUS_BUSY, PROGRAM_STATUS_BUSY);
    // eraseTime is divided by 1000 because RunMs takes milliseconds.
    RunMs(static_cast<win::DWORD>(config.eraseTime / 1000));
    EXPECT_EQ(m_converter->Register(REG_PROGRAM_STATUS), 0);
    // The unit reports the end of the erase by itself.
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].first, REG_PROGRAM_STATUS);
    // An erased bank reads 0xFF in every byte.
    EXPECT_EQ(m_converter->Bank(2), Bytes(config.bankSize, 0xFF));

    Bytes block(FIRMWARE_BLOCK_MAX);
    // The block holds 0x40, 0x41 and so on, so a misplaced byte shows up.
    std::iota(block.begin(), block.end(), static_cast<win::BYTE>(0x40));
    SendBlock(block);
    SendBlock(Bytes{0x01, 0x02, 0x03});
    RunMs(20);
    const Bytes bank2 = m_converter->Bank(2);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), bank2.begin()));
    // The second block lands right after the first, at offset 128. Byte 131 still reads 0xFF from
    // the erase.
    EXPECT_EQ(Bytes(bank2.begin() + 128, bank2.begin() + 132), (Bytes{0x01, 0x02, 0x03, 0xFF}));

    // Read-back comes in status replies of the mixer range, 128 bytes a time.
    m_sent.clear();
    Send(Coded(CMD_CFG_BANK2_SELECT));
    Send(Coded(CMD_CFG_READBACK));
    RunMs(5);
    // Each read-back command returns the next 128 bytes. The second reply starts at bank byte 128,
    // so values[2] is 0x03.
    Send(Coded(CMD_CFG_READBACK));
    RunMs(5);
    auto replies = Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].first, REG_MIXER);
    EXPECT_EQ(replies[0].count, 128);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), replies[0].values.begin()));
    EXPECT_EQ(replies[1].values[2], 0x03);
    EXPECT_EQ(m_converter->Register(REG_PROGRAM_STATUS) & PROGRAM_STATUS_READBACK_READY, PROGRAM_STATUS_READBACK_READY);
    // The read-back data travels in mixer-range replies, yet the mixer registers keep their own
    // values.
    EXPECT_EQ(m_converter->Register(REG_MIXER + 1), 0) << "read-back leaves the mixer alone";

    m_sent.clear();
    Send(Coded(CMD_SET_CFG_BANK2_ACTIVE));
    RunMs(5);
    EXPECT_EQ(m_converter->ActiveBank(), 2);
    replies = Replies();
    ASSERT_EQ(replies.size(), 1u);
    // Activating answers with a single program-status reply that carries the bank-2-active bit.
    EXPECT_EQ(replies[0].values[0] & PROGRAM_STATUS_BANK2_ACTIVE, PROGRAM_STATUS_BANK2_ACTIVE);
}

TEST_F(ConverterProgrammingTest, RefusalsLeaveTheBanksAlone)
{
    const Bytes bank1 = m_converter->Bank(1);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        const char* note;
    };
    // The cases run one after another on the same unit. After each one, the note must name the
    // expected reason and bank 1 must be unchanged.
    const Case cases[] = {
        {"erase without a bank", [&] { Send(Coded(CMD_WRITE_ENABLE)); Send(Coded(CMD_CFG_ERASE)); }, "no bank selected"},
        {"erase of the active bank",
         [&] { Send(Coded(CMD_CFG_BANK1_SELECT)); Send(Coded(CMD_WRITE_ENABLE)); Send(Coded(CMD_CFG_ERASE)); },
         "bank 1 is active"},
        {"erase without write enable", [&] { Send(Coded(CMD_CFG_BANK2_SELECT)); Send(Coded(CMD_CFG_ERASE)); },
         "not write-enabled"},
        {"data without program",
         [&]
         {
             Bytes frame(16);
             const Bytes data = {1, 2};
             frame.resize(EncodeFirmwareDataFrame(frame.data(), frame.size(), data.data(), data.size()));
             Send(frame);
         },
         "not armed"},
        {"write enable is used up", [&] { Send(Coded(CMD_WRITE_ENABLE)); Send(Coded(CMD_CFG_PROGRAM)); Send(Coded(CMD_CFG_ERASE)); },
         "not write-enabled"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.act();
        RunMs(100);
        EXPECT_NE(LastReceivedNote().find(c.note), std::string::npos) << LastReceivedNote();
        EXPECT_EQ(m_converter->Bank(1), bank1);
    }

    // A bank fills up: a block past its end is refused.
    ConverterConfig small = QuietConfig();
    // With 130 bytes, the 128-byte block fits, but a 3-byte block at offset 128 would need bytes
    // up to 130.
    small.bankSize = 130;
    // Make rebuilds the unit with the smaller configuration before the bank is selected.
    Make(small);
    Send(Coded(CMD_CFG_BANK2_SELECT));
    SendBlock(Bytes(128, 0x11));
    SendBlock(Bytes(3, 0x22));
    EXPECT_NE(LastReceivedNote().find("past the end"), std::string::npos) << LastReceivedNote();
}

TEST_F(ConverterProgrammingTest, AbortStopsAnEraseUnderWay)
{
    Send(Coded(CMD_CFG_BANK2_SELECT));
    Send(Coded(CMD_WRITE_ENABLE));
    Send(Coded(CMD_CFG_ERASE));
    // Ten milliseconds in, the erase is still running when the abort arrives.
    RunMs(10);
    Send(Coded(CMD_CFG_ABORT));
    RunMs(100);
    EXPECT_EQ(m_converter->Register(REG_PROGRAM_STATUS) & PROGRAM_STATUS_BUSY, 0);
    EXPECT_TRUE(m_sent.empty()) << "no end-of-erase report";
    // Abort also forgets the selection.
    Send(Coded(CMD_WRITE_ENABLE));
    Send(Coded(CMD_CFG_ERASE));
    EXPECT_NE(LastReceivedNote().find("no bank selected"), std::string::npos);
}

TEST_F(ConverterProgrammingTest, SerialNumberIsWrittenThenStored)
{
    const win::DWORD oldSerial = m_converter->StoredSerialNumber();
    const win::DWORD serial = 0x26ABCDEF;
    // The serial is spread over registers 12 to 15. Reading it back also takes the device id
    // register.
    const SerialNumberRegisters regs = SerialNumberToRegisters(serial);
    Send(Write(12, regs.reg12));
    Send(Write(13, regs.reg13));
    Send(Write(14, regs.reg14));
    Send(Write(15, regs.reg15));
    EXPECT_EQ(SerialNumberFromRegisters(Ask(REG_DEVICE_ID), SerialNumberRegisters{Ask(12), Ask(13), Ask(14), Ask(15)}),
              serial);
    Send(Coded(CMD_STORE_SERIAL_NUMBER));
    RunMs(100);
    // Without write enable, the store command leaves the old stored serial in place.
    EXPECT_EQ(m_converter->StoredSerialNumber(), oldSerial) << "not write-enabled";
    Send(Coded(CMD_WRITE_ENABLE));
    Send(Coded(CMD_STORE_SERIAL_NUMBER));
    RunMs(100);
    EXPECT_EQ(m_converter->StoredSerialNumber(), serial);
}

} // namespace
} // namespace sim::testing
