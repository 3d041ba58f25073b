/*
 * Exercises the simulated MIDI port layer through its Windows-shaped calls: device counts and
 * caps, exclusive opening, refusal of bad ids, callbacks and handles, and the timing of long
 * messages on the wire. Each test fills the empty registry the fixture provides with ports, then
 * opens, uses and closes them. The fixture's destructor expects no handle left open, so every test
 * closes what it opened, even after checking failures. Timing checks drive the virtual clock with
 * RunTo, stepping to one unit before the moment a header should be done and then onto it, counting
 * 320 per byte on the wire.
 */
#include <cstring>
#include <string>

#include "platform/midi/MidiLoopbackPeer.h"
#include "platform/midi/tests/MidiTestSupport.h"

namespace win::testing
{
namespace
{

using MidiPortsTest = MidiFixture;

TEST_F(MidiPortsTest, CapsReportNamesOfAtMost31CharactersAndTheTechnology)
{
    // Longer than 31 characters, so every caps record that holds it must cut it; it is registered
    // as both an input and an output so both truncations are checked.
    const std::string longName = "A port name far longer than thirty-one characters";
    Ports().AddInput("In 1");
    Ports().AddInput(longName);
    Ports().AddOutput(longName, nullptr);
    // Ports added without a technology report MOD_MIDIPORT, as the check on output 0 below shows;
    // this one names MOD_SWSYNTH.
    Ports().AddOutput("Soft Synth", nullptr, MOD_SWSYNTH);
    ASSERT_EQ(midiInGetNumDevs(), 2u);
    ASSERT_EQ(midiOutGetNumDevs(), 2u);

    MIDIINCAPS in{};
    ASSERT_EQ(midiInGetDevCaps(0, &in, sizeof(in)), MMSYSERR_NOERROR);
    EXPECT_STREQ(in.szPname, "In 1");
    // With the record filled with 0x55, the compare below passes only if the call writes a
    // terminator after the 31 kept characters, rather than relying on zeros left by the previous
    // call.
    std::memset(&in, 0x55, sizeof(in));
    ASSERT_EQ(midiInGetDevCaps(1, &in, sizeof(in)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(in.szPname), longName.substr(0, 31));

    MIDIOUTCAPS out{};
    ASSERT_EQ(midiOutGetDevCaps(0, &out, sizeof(out)), MMSYSERR_NOERROR);
    EXPECT_EQ(std::string(out.szPname), longName.substr(0, 31));
    EXPECT_EQ(out.wTechnology, MOD_MIDIPORT);
    ASSERT_EQ(midiOutGetDevCaps(1, &out, sizeof(out)), MMSYSERR_NOERROR);
    EXPECT_EQ(out.wTechnology, MOD_SWSYNTH);

    EXPECT_EQ(midiInGetDevCaps(2, &in, sizeof(in)), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutGetDevCaps(2, &out, sizeof(out)), MMSYSERR_BADDEVICEID);
    // MIDI_MAPPER gets no caps of its own here; it is refused like an out-of-range id.
    EXPECT_EQ(midiOutGetDevCaps(MIDI_MAPPER, &out, sizeof(out)), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiInGetDevCaps(0, nullptr, sizeof(in)), MMSYSERR_INVALPARAM);

    // A short caps buffer receives only what fits.
    char small[4];
    std::memset(small, 0x55, sizeof(small));
    // Only 2 of the 4 bytes may be written, so byte 2 keeps its 0x55 fill.
    ASSERT_EQ(midiOutGetDevCaps(0, reinterpret_cast<MIDIOUTCAPS*>(small), 2), MMSYSERR_NOERROR);
    EXPECT_EQ(small[2], 0x55);
}

TEST_F(MidiPortsTest, PortsAreExclusive)
{
    Ports().AddPair("In", "Out", nullptr);

    HMIDIIN in1 = nullptr;
    // Non-null so that the failing open below is seen to reset it to nullptr.
    HMIDIIN in2 = reinterpret_cast<HMIDIIN>(1);
    ASSERT_EQ(midiInOpen(&in1, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_TRUE(Ports().IsInputOpen(0));
    EXPECT_EQ(midiInOpen(&in2, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(in2, nullptr);

    HMIDIOUT out1 = nullptr;
    HMIDIOUT out2 = nullptr;
    ASSERT_EQ(midiOutOpen(&out1, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Outputs are exclusive in the same way; only the error is checked here.
    EXPECT_EQ(midiOutOpen(&out2, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);

    ASSERT_EQ(midiInClose(in1), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutClose(out1), MMSYSERR_NOERROR);
    EXPECT_FALSE(Ports().IsInputOpen(0));
    ASSERT_EQ(midiInOpen(&in2, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&out2, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // A new open is a new handle; the closed one stays dead.
    EXPECT_NE(in2, in1);
    // in1 still holds its old value, and the layer rejects it even though port 0 is open again
    // under in2.
    EXPECT_EQ(midiInStart(in1), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(midiInClose(in2), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out2), MMSYSERR_NOERROR);
}

TEST_F(MidiPortsTest, OpenRefusesUnknownPortsCallbacksAndMissingHandle)
{
    Ports().AddPair("In", "Out", nullptr);
    HMIDIIN in = reinterpret_cast<HMIDIIN>(1);
    HMIDIOUT out = reinterpret_cast<HMIDIOUT>(1);
    // Only one pair was added, so id 1 is past the end; the failed open still clears the caller's
    // handle.
    EXPECT_EQ(midiInOpen(&in, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(midiOutOpen(&out, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(midiOutOpen(&out, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    // Only CALLBACK_NULL is accepted; function and window callbacks are refused outright rather
    // than ignored.
    EXPECT_EQ(midiInOpen(&in, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);
    // A missing handle pointer is a parameter error; the checks that follow confirm that no failed
    // open left a port marked open.
    EXPECT_EQ(midiInOpen(nullptr, 0, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_FALSE(Ports().IsInputOpen(0));
    EXPECT_FALSE(Ports().IsOutputOpen(0));
}

TEST_F(MidiPortsTest, EveryCallOnAnInvalidHandleFails)
{
    char data[8] = {};
    MIDIHDR header{};
    header.lpData = data;
    header.dwBufferLength = sizeof(data);
    // Both nullptr and a value this test never opened must be refused by every input call.
    for (HMIDIIN in : {HMIDIIN(nullptr), reinterpret_cast<HMIDIIN>(0x7777)})
    {
        EXPECT_EQ(midiInClose(in), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInStart(in), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInStop(in), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInReset(in), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInPrepareHeader(in, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInUnprepareHeader(in, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiInAddBuffer(in, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
    }
    for (HMIDIOUT out : {HMIDIOUT(nullptr), reinterpret_cast<HMIDIOUT>(0x7777)})
    {
        EXPECT_EQ(midiOutClose(out), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiOutShortMsg(out, 0x90), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiOutLongMsg(out, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiOutPrepareHeader(out, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiOutUnprepareHeader(out, &header, sizeof(header)), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(midiOutReset(out), MMSYSERR_INVALHANDLE);
    }
    // None of the failing calls may mark the header prepared, queued or done, so its flags stay
    // zero.
    EXPECT_EQ(header.dwFlags, 0u);
}

TEST_F(MidiPortsTest, LoopbackEchoesEveryByteOneWireTimeLater)
{
    auto loop = std::make_shared<MidiLoopbackPeer>();
    Ports().AddPair("Loop In", "Loop Out", loop);
    HMIDIIN in = nullptr;
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiInOpen(&in, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);

    char inData[32] = {};
    MIDIHDR inHeader{};
    inHeader.lpData = inData;
    inHeader.dwBufferLength = sizeof(inData);
    ASSERT_EQ(midiInPrepareHeader(in, &inHeader, sizeof(inHeader)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in, &inHeader, sizeof(inHeader)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

    // A complete 8-byte system-exclusive frame, F0 through F7, sent as one long message.
    char frame[] = {'\xF0', 0x00, 0x01, 0x54, 0x68, 0x00, 0x00, '\xF7'};
    MIDIHDR outHeader{};
    outHeader.lpData = frame;
    outHeader.dwBufferLength = sizeof(frame);
    ASSERT_EQ(midiOutPrepareHeader(out, &outHeader, sizeof(outHeader)), MMSYSERR_NOERROR);
    Micros t0 = m_time.Now();
    ASSERT_EQ(midiOutLongMsg(out, &outHeader, sizeof(outHeader)), MMSYSERR_NOERROR);

    // The 8 bytes take 8 * 320 = 2560 on the wire, so the output header is done by now. The echo
    // of the last byte arrives 320 later, at 2880, so one unit before that the input buffer is
    // still waiting.
    RunTo(t0 + 9 * 320 - 1);
    EXPECT_TRUE(outHeader.dwFlags & MHDR_DONE);
    EXPECT_FALSE(inHeader.dwFlags & MHDR_DONE);
    RunTo(t0 + 9 * 320);
    ASSERT_TRUE(inHeader.dwFlags & MHDR_DONE);
    // The input buffer completes when the frame's closing byte arrives, holding exactly the 8
    // echoed bytes.
    ASSERT_EQ(inHeader.dwBytesRecorded, sizeof(frame));
    EXPECT_EQ(std::memcmp(inData, frame, sizeof(frame)), 0);
    // The peer heard each byte once.
    EXPECT_EQ(loop->HeardBytes().size(), sizeof(frame));

    EXPECT_EQ(midiOutUnprepareHeader(out, &outHeader, sizeof(outHeader)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInUnprepareHeader(in, &inHeader, sizeof(inHeader)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
}

TEST_F(MidiPortsTest, APortPluggedIntoNothingStillTakesTheWireTime)
{
    // With a nullptr peer nothing is connected, yet the output must still wait out the transfer
    // time.
    Ports().AddPair("In", "Out", nullptr);
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    char frame[8] = {'\xF0', 0, 1, 0x54, 0x68, 0, 0, '\xF7'};
    MIDIHDR header{};
    header.lpData = frame;
    header.dwBufferLength = sizeof(frame);
    ASSERT_EQ(midiOutPrepareHeader(out, &header, sizeof(header)), MMSYSERR_NOERROR);
    Micros t0 = m_time.Now();
    ASSERT_EQ(midiOutLongMsg(out, &header, sizeof(header)), MMSYSERR_NOERROR);
    // 8 bytes at 320 each finish at t0 + 2560; one unit earlier the header is not done yet.
    RunTo(t0 + 8 * 320 - 1);
    EXPECT_FALSE(header.dwFlags & MHDR_DONE);
    RunTo(t0 + 8 * 320);
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
}

} // namespace
} // namespace win::testing
