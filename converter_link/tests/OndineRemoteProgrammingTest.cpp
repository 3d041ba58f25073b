// Bank, firmware and serial-number commands of the register-protocol converter, against the
// simulated converter, which accepts a coded command only with the host's check byte.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/tests/OndineRemoteTestSupport.h"
#include "platform/testing/Capture.h"
#include "platform/time/Clock.h"
#include "platform/ui/MessageBox.h"

namespace
{

using remote_test::RemoteTest;
using remote_test::ServiceFor;

// Copies a fixed-size short frame into a vector, so it compares directly with the byte records the
// link keeps.
std::vector<win::BYTE> Frame(const ShortFrame& frame)
{
    return {frame.begin(), frame.end()};
}

// Collects the bytes of every frame the host wrote from record index mark on; with mark taken from
// Mark() just before a call, the result is exactly what that call sent.
std::vector<std::vector<win::BYTE>> FramesSince(const RemoteTest& t, std::size_t mark)
{
    std::vector<std::vector<win::BYTE>> frames;
    for (std::size_t k = mark; k < t.midi->written.size(); ++k)
    {
        frames.push_back(t.midi->written[k].bytes);
    }
    return frames;
}

// Scans the converter's log for an entry whose note contains "refused", which is how the simulated
// converter reports a coded command without the right check byte.
bool AnyRefused(const RemoteTest& t)
{
    for (const sim::FrameLogEntry& entry : t.midi->converter->Log())
    {
        if (entry.note.find("refused") != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

class OndineRemoteProgramming : public ::testing::Test
{
protected:
    // Each test starts open with connection 0 selected; Connect throws if either step fails, which
    // fails the test before its body runs.
    OndineRemoteProgramming() { t.Connect(); }

    // Starts from 0, so a call that leaves the out-value untouched reads as no bits set.
    win::BYTE ProgramStatus()
    {
        win::BYTE status = 0;
        t.remote->GetProgrammingStatus(&status);
        return status;
    }

    RemoteTest t;
};

TEST_F(OndineRemoteProgramming, BankSelectionNamesBothBanksOnStandardError)
{
    struct Case
    {
        bool bank2Active;
        const char* line;
        win::BYTE command;
    };
    const Case cases[] = {
        {false, "COndineRemote::SelectAlternateBank: Active Bank is 1, Selecting Bank 2\n",
         CMD_CFG_BANK2_SELECT},
        {true, "COndineRemote::SelectAlternateBank: Active Bank is 2, Selecting Bank 1\n",
         CMD_CFG_BANK1_SELECT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The bank bit in the status register decides which bank SelectAlternateBank picks, and
        // the 600 ms of servicing give the remote time to poll the new status before the call.
        t.midi->converter->SetRegister(REG_PROGRAM_STATUS, c.bank2Active ? PROGRAM_STATUS_BANK2_ACTIVE : 0);
        ServiceFor(*t.remote, 600);
        const std::size_t mark = t.Mark();
        std::string text;
        {
            win::testing::StderrCapture capture;
            // The message goes to standard error, so it is captured only inside this scope; the
            // capture ends before the text is compared.
            EXPECT_EQ(t.remote->SelectAlternateBank(), RESULT_OK);
            text = capture.Text();
        }
        EXPECT_EQ(text, c.line);
        EXPECT_EQ(FramesSince(t, mark),
                  (std::vector<std::vector<win::BYTE>>{Frame(MakeCodedCommand(c.command))}));
    }
    // Lets the last command cross the simulated wire before the log is checked for refusals.
    ServiceFor(*t.remote, 50);
    EXPECT_FALSE(AnyRefused(t));
}

TEST_F(OndineRemoteProgramming, ProgramsAndReadsBackTheAlternateBank)
{
    t.remote->PrepareForProgramming();
    t.remote->SelectAlternateBank();
    std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->EraseFirmware(), RESULT_OK);
    EXPECT_EQ(FramesSince(t, mark),
              (std::vector<std::vector<win::BYTE>>{Frame(MakeCodedCommand(CMD_WRITE_ENABLE)),
                                                   Frame(MakeCodedCommand(CMD_CFG_ERASE))}));
    // Programming: no polling, and the status copy says busy until the converter reports.
    mark = t.Mark();
    // After the erase the remote sends nothing on its own, so the record count must not move.
    ServiceFor(*t.remote, 200);
    EXPECT_EQ(t.Mark(), mark);

    std::vector<win::BYTE> block(128);
    // Fills the block with 0, 1, ..., 127 so each byte's value equals its offset.
    std::iota(block.begin(), block.end(), 0);
    mark = t.Mark();
    EXPECT_EQ(t.remote->WriteFirmwareBlock(block.data(), 128), RESULT_OK);
    auto frames = FramesSince(t, mark);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], Frame(MakeCodedCommand(CMD_WRITE_ENABLE)));
    EXPECT_EQ(frames[1], Frame(MakeCodedCommand(CMD_CFG_PROGRAM)));
    // The data frame is 152 bytes for the 128-byte block, 24 bytes more than the payload.
    EXPECT_EQ(frames[2].size(), 152u);
    ServiceFor(*t.remote, 100);

    mark = t.Mark();
    EXPECT_EQ(t.remote->RequestReadBack(), RESULT_OK);
    EXPECT_EQ(FramesSince(t, mark),
              (std::vector<std::vector<win::BYTE>>{Frame(MakeCodedCommand(CMD_CFG_READBACK))}));
    std::vector<win::BYTE> back(128, 0xEE);
    // Before the converter reports the read-back ready, the call gives zeros, overwriting the 0xEE
    // fill.
    t.remote->ReadBackBlock(back.data(), 128);
    EXPECT_EQ(back, std::vector<win::BYTE>(128, 0));
    EXPECT_EQ(ProgramStatus() & PROGRAM_STATUS_READBACK_READY, 0);

    // Polls the status for up to 200 one-millisecond sleeps until the ready bit appears.
    for (int k = 0; k < 200 && (ProgramStatus() & PROGRAM_STATUS_READBACK_READY) == 0; ++k)
    {
        win::Sleep(1);
    }
    EXPECT_NE(ProgramStatus() & PROGRAM_STATUS_READBACK_READY, 0);
    t.remote->ReadBackBlock(back.data(), 128);
    EXPECT_EQ(back, block);
    // Lengths the buffer cannot have copy nothing.
    std::vector<win::BYTE> more(200, 0xEE);
    // 129 exceeds the 128-byte block and -1 is negative; both fail, and the check below shows the
    // 0xEE fill is untouched.
    EXPECT_EQ(t.remote->ReadBackBlock(more.data(), 129), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(t.remote->ReadBackBlock(more.data(), -1), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(more, std::vector<win::BYTE>(200, 0xEE));
    // A zero length copies nothing and still succeeds.
    EXPECT_EQ(t.remote->ReadBackBlock(more.data(), 0), RESULT_OK);
    EXPECT_EQ(t.remote->WriteFirmwareBlock(block.data(), -1), RESULT_OUT_OF_RANGE);

    // A block bigger than one frame is refused whole.
    mark = t.Mark();
    std::vector<win::BYTE> big(129, 1);
    EXPECT_EQ(t.remote->WriteFirmwareBlock(big.data(), 129), RESULT_OUT_OF_RANGE);
    // No frame at all is written for the oversized block, not even the write-enable command.
    EXPECT_EQ(t.Mark(), mark);

    // Activation returns to normal polling.
    mark = t.Mark();
    EXPECT_EQ(t.remote->ActivateAlternateBank(), RESULT_OK);
    EXPECT_EQ(t.midi->written[mark].bytes, Frame(MakeCodedCommand(CMD_SET_CFG_BANK2_ACTIVE)));
    ServiceFor(*t.remote, 300);
    // After activation, status requests appear again among the frames written since the mark.
    EXPECT_FALSE(t.midi->Requests(mark).empty());
    EXPECT_EQ(t.midi->converter->ActiveBank(), 2);
    // Byte 5 of bank 2 holds 5 because the block written earlier was 0 through 127.
    EXPECT_EQ(t.midi->converter->Bank(2).at(5), 5);
    EXPECT_FALSE(AnyRefused(t));
}

TEST_F(OndineRemoteProgramming, EmptyBlockAndAbort)
{
    const std::size_t mark = t.Mark();
    // A null pointer with zero length is accepted and still produces write-enable, program and a
    // data frame.
    EXPECT_EQ(t.remote->WriteFirmwareBlock(nullptr, 0), RESULT_OK);
    auto frames = FramesSince(t, mark);
    ASSERT_EQ(frames.size(), 3u);
    // The empty block's data frame is six bytes long, compared byte for byte.
    EXPECT_EQ(frames[2], (std::vector<win::BYTE>{0xF0, 0x00, 0x01, 0x54, 0x78, 0xF7}));

    const std::size_t abort = t.Mark();
    t.remote->AbortFirmwareUpdate();
    EXPECT_EQ(t.midi->written[abort].bytes, Frame(MakeCodedCommand(CMD_CFG_ABORT)));
    // Fast status polling again.
    ServiceFor(*t.remote, 200);
    for (const auto& r : t.midi->Requests(abort))
    {
        // Every status request sent after the abort covers the same register range, start 1 and
        // end 19.
        EXPECT_EQ(r, (std::pair<win::WORD, win::WORD>(1, 19)));
    }
    // Without this check the loop above would pass on no requests at all.
    EXPECT_FALSE(t.midi->Requests(abort).empty());
}

TEST_F(OndineRemoteProgramming, SerialNumberIsWrittenVerifiedAndStored)
{
    const win::DWORD serial = (static_cast<win::DWORD>(DEVICE_ID_ONDINE_16) << 24) | 0x5ABCDE;
    const std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->WriteSerialNumber(serial), RESULT_OK);
    EXPECT_TRUE(remote_test::MessageBoxes().empty());
    const auto writes = t.midi->Writes(mark);
    ASSERT_GE(writes.size(), 4u);
    using Writes = std::vector<std::pair<win::WORD, win::BYTE>>;
    // The first four register writes must match this fixed encoding of the serial number, in this
    // order.
    const Writes expected = {{12, 0xAB}, {13, 0x05}, {14, 0xDE}, {15, 0x0C}};
    EXPECT_EQ(Writes(writes.begin(), writes.begin() + 4), expected);
    win::DWORD read = 0;
    t.remote->GetSerialNumber(&read);
    EXPECT_EQ(read, serial);
    // The last frame written is the store command, sent after the write and read-back.
    const auto& last = t.midi->written.back().bytes;
    EXPECT_EQ(last, Frame(MakeCodedCommand(CMD_STORE_SERIAL_NUMBER)));

    // Programming mode: nothing is polled any more.
    const std::size_t after = t.Mark();
    ServiceFor(*t.remote, 500);
    // No frame is written during the 500 ms once the serial number is stored.
    EXPECT_EQ(t.Mark(), after);
    EXPECT_EQ(t.midi->converter->StoredSerialNumber(), serial);
    EXPECT_FALSE(AnyRefused(t));
}

TEST_F(OndineRemoteProgramming, SerialNumberFailures)
{
    // Another model's code in the top byte: a warning, no register written, fast polling.
    std::size_t mark = t.Mark();
    // The top byte does not match the connected model, so the call fails before any register
    // write.
    EXPECT_EQ(t.remote->WriteSerialNumber(0x27000001), RESULT_FAILED);
    EXPECT_TRUE(t.midi->Writes(mark).empty());
    ASSERT_EQ(remote_test::MessageBoxes().size(), 1u);
    EXPECT_EQ(remote_test::MessageBoxes()[0].text,
              "WriteSerialNumber: SerialNumber Model does not match PID!");
    EXPECT_EQ(remote_test::MessageBoxes()[0].caption, "COndineRemote");
    EXPECT_EQ(remote_test::MessageBoxes()[0].type, win::MB_OK | win::MB_ICONWARNING);
    // Polling still runs after the refusal, and each status request covers the same range as after
    // an abort.
    ServiceFor(*t.remote, 200);
    for (const auto& r : t.midi->Requests(mark))
    {
        EXPECT_EQ(r, (std::pair<win::WORD, win::WORD>(1, 19)));
    }

    // A converter that stops answering.
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = -1; });
    remote_test::MessageBoxes().clear();
    mark = t.Mark();
    const win::DWORD start = win::GetTickCount();
    EXPECT_EQ(t.remote->WriteSerialNumber((static_cast<win::DWORD>(DEVICE_ID_ONDINE_16) << 24) | 0x012345),
              RESULT_FAILED);
    // The call blocks while waiting for an answer and fails only after more than 3000 ticks.
    EXPECT_GT(win::GetTickCount() - start, 3000u);
    ASSERT_EQ(remote_test::MessageBoxes().size(), 1u);
    EXPECT_EQ(remote_test::MessageBoxes()[0].text, "WriteSerialNumber WaitForResponse Failed!");
    // All four register writes are sent before the wait for a response fails.
    EXPECT_EQ(t.midi->Writes(mark).size(), 4u);
}

} // namespace
