// The ASIO extension's build of the MIDI transport: no dialog, trace lines, objects from the
// extension's own pages.

#include <algorithm>
#include <memory>
#include <string>

#include "converter_link/OndineMixerInterface.h"
#include "converter_link/tests/OndineMIDITestSupport.h"
#include "platform/testing/Capture.h"

namespace transport_testing
{
namespace
{

using OndineMIDIAsioTest = MidiTransportFixture;

// Matches by substring, so a trace line passes if it contains the expected text anywhere.
bool HasLine(const win::testing::DebugCapture& capture, const std::string& line)
{
    auto lines = capture.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(line) != std::string::npos; });
}

// Output ports are checked before input ports: with none at all, the output message is traced, and
// adding just an output moves the failure to the input check.
TEST_F(OndineMIDIAsioTest, MissingPortsAreTracedAndFailTheOpen)
{
    win::testing::DebugCapture capture;
    std::unique_ptr<COndineMIDI> midi(new COndineMIDI);
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->Open(), RESULT_FAILED);
    EXPECT_TRUE(HasLine(capture, "COndineMIDI::Open: No Output Ports"));

    Ports().AddOutput("Out", nullptr);
    EXPECT_EQ(midi->Open(), RESULT_FAILED);
    EXPECT_TRUE(HasLine(capture, "COndineMIDI::Open: No Input Ports"));
    midi->Close();
}

// PlugPeer(nullptr) adds ports that never answer the probe; in this build Open fails without
// showing a dialog and leaves no connection, and the count preset to 5 shows that it is written.
TEST_F(OndineMIDIAsioTest, NoAnswerFailsWithoutADialogAndAConverterIsFound)
{
    PlugPeer(nullptr);
    COndineMIDI silent;
    EXPECT_EQ(silent.Open(), RESULT_FAILED);
    WORD count = 5;
    silent.GetNumConnections(&count);
    EXPECT_EQ(count, 0);

    // The silent ports are removed so that only the converter's ports are probed.
    Ports().Clear();
    PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(1, 19, request));
    EXPECT_EQ(midi.Write(request.data(), 8), RESULT_OK);
    // A status request for registers 1 to 19 is answered by exactly one frame.
    EXPECT_EQ(ReadFrames(midi, 1).size(), 1u);
    midi.Close();
}

TEST_F(OndineMIDIAsioTest, SendTimeOutIsTraced)
{
    PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    // The stalled backend is swapped in after Open, so the connection opens normally and the Write
    // then fails on the timeout that is traced.
    SetMidiBackend(std::make_shared<StalledOutputBackend>());
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    win::testing::DebugCapture capture;
    ShortFrame request = MakeRegisterWrite(REG_TRIM, 0);
    EXPECT_EQ(midi.Write(request.data(), 8), RESULT_FAILED);
    EXPECT_TRUE(HasLine(capture, "COndineMIDI::Write WaitForDone Timeout!"));
    midi.Close();
}

} // namespace
} // namespace transport_testing
