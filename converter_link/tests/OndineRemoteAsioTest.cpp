// The ASIO extension's build of the register-protocol converter: MIDI only, trace lines to the
// debugger output, the object from the extension's pages, and no VI-RIR card checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/tests/OndineRemoteTestSupport.h"
#include "platform/testing/Capture.h"
#include "platform/time/Clock.h"

namespace
{

using remote_test::RemoteTest;
using remote_test::ServiceFor;
using remote_test::SimLink;

// Builds a status reply whose first register is first, followed by values: the frame is sized to
// STATUS_REPLY_MAX_SIZE, then cut to the length EncodeStatusReply returns.
std::vector<win::BYTE> Reply(win::WORD first, const std::vector<win::BYTE>& values)
{
    std::vector<win::BYTE> frame(STATUS_REPLY_MAX_SIZE);
    frame.resize(EncodeStatusReply(frame.data(), frame.size(), first, values.data(), values.size()));
    return frame;
}

// Compares whole captured lines exactly, so each expected line must include its trailing newline.
bool HasLine(const win::testing::DebugCapture& capture, const std::string& line)
{
    for (const std::string& l : capture.Lines())
    {
        if (l == line)
        {
            return true;
        }
    }
    return false;
}

// The infrared link is offered but never created, so this build opens MIDI only; an address that
// is a multiple of 4096 shows the object starts on a page boundary.
TEST(OndineRemoteAsio, OpensMidiOnlyFromTheExtensionsPages)
{
    RemoteTest t;
    auto infrared = std::make_shared<SimLink>(remote_test::QuietConfig());
    remote_test::SetLinks(infrared, t.midi);
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    win::WORD type = 0;
    t.remote->GetConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_TYPE_MIDI);
    EXPECT_EQ(infrared->created, 0);
    // Whole pages of its own.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t.remote.get()) % 4096, 0u);
}

// A converter whose slot reports VSLOT_ID_VX_FW makes the selection trace the mode-register
// request, the creation of the CVXFWAVC object and its Open.
TEST(OndineRemoteAsio, TracesTheSelectionOfAVxfwConverter)
{
    RemoteTest t(remote_test::QuietConfig(20, VSLOT_ID_VX_FW));
    win::testing::DebugCapture capture;
    t.Connect();
    EXPECT_TRUE(HasLine(capture, "RequestRegisterStatus: REG_OSTAT_VXFW_MODE\n"));
    EXPECT_TRUE(HasLine(capture, "new CVXFWAVC\n"));
    EXPECT_TRUE(HasLine(capture, "m_pVXFW->Open\n"));
}

// Writes fail until the link is closed, giving up after 1000 tries of about 1 ms each. With opens
// failing as well, Service returns RESULT_FAILED and traces the closed link, the reopen attempt
// and its failure.
TEST(OndineRemoteAsio, TracesLinkLossAndReopening)
{
    RemoteTest t;
    t.Connect();
    win::testing::DebugCapture capture;
    t.midi->failWrite = true;
    for (int k = 0; k < 1000 && t.midi->closes == 0; ++k)
    {
        t.remote->Service();
        win::Sleep(1);
    }
    EXPECT_TRUE(HasLine(capture, "COndineRemote::Service: m_pOndineIF->Close\n"));
    t.midi->failOpen = true;
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);
    EXPECT_TRUE(HasLine(capture, "COndineRemote::Service: Interface Not Open\n"));
    EXPECT_TRUE(HasLine(capture, "m_pOndineIF->Open\n"));
    EXPECT_TRUE(HasLine(capture, "m_pOndineIF->Open FAILED!\n"));
}

TEST(OndineRemoteAsio, TracesFramesItCannotUse)
{
    RemoteTest t;
    t.Connect();
    // Silencing the converter keeps its own replies out of the bytes injected below.
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = -1; });
    ServiceFor(*t.remote, 300);

    win::testing::DebugCapture capture;
    auto late = Reply(REG_TEMPERATURE, {98});
    // The inserted zero moves the end byte one place past where the header says the field ends, so
    // the frame is dropped and traced.
    late.insert(late.end() - 1, 0x00);
    std::string err;
    {
        win::testing::StderrCapture stderrCapture;
        t.midi->Inject(late);
        t.remote->Service();
        err = stderrCapture.Text();
    }
    EXPECT_TRUE(HasLine(capture,
                        "COndineRemote::DecodeMessage: F7 not found at end of message, ignoring message! "
                        "usSize [11] nBytesInMessage [1] usBytesUsed [9]\n"));
    std::string bytes = "Message: [";
    char hex[4];
    for (win::BYTE b : late)
    {
        // Each byte prints as two lowercase hex digits and a space; hex[4] holds those three
        // characters and the terminator.
        std::snprintf(hex, sizeof hex, "%02x ", b);
        bytes += hex;
    }
    bytes += "]\n";
    EXPECT_EQ(err, bytes);

    const ShortFrame write = MakeRegisterWrite(3, 1);
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(1, 19, request));
    // These host-direction commands, arriving from the converter, are not used; each is only
    // traced as an error.
    t.midi->Inject({write.begin(), write.end()});
    t.midi->Inject({request.begin(), request.end()});
    t.remote->Service();
    t.remote->Service();
    EXPECT_TRUE(HasLine(capture, "Error! Received CMD_REGISTER_WRITE!\n"));
    EXPECT_TRUE(HasLine(capture, "Error! Received CMD_REQUEST_STATUS!\n"));
}

// The clock is written even though the slot reports VSLOT_ID_VX_USB. Rate 9 is refused with no
// write, so only two writes follow: the rate, read back with CLOCK_RATE_MASK and CLOCK_RATE_SHIFT,
// and the CLOCK_PHASEHOLD bit.
TEST(OndineRemoteAsio, WritesTheClockWhateverCardIsInTheSlot)
{
    RemoteTest t(remote_test::QuietConfig(20, VSLOT_ID_VX_USB));
    t.Connect();
    const std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->SetSampleRate(9), RESULT_OUT_OF_RANGE);
    EXPECT_EQ(t.remote->SetSampleRate(SAMPLE_RATE_48000), RESULT_OK);
    EXPECT_EQ(t.remote->SetPhaseHold(1), RESULT_OK);
    const auto writes = t.midi->Writes(mark);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, REG_CLOCK);
    EXPECT_EQ((writes[0].second & CLOCK_RATE_MASK) >> CLOCK_RATE_SHIFT, SAMPLE_RATE_48000);
    EXPECT_NE(writes[1].second & CLOCK_PHASEHOLD, 0);
}

} // namespace
