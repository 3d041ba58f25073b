#include <string>
#include <vector>

#include "converter_link/OndineMixerInterface.h"
#include "converter_link/RegisterMap.h"
#include "converter_link/tests/OndineMIDITestSupport.h"

namespace transport_testing
{
namespace
{

// The probe's dialog step answered by the test instead of a user.
class AskingMIDI final : public COndineMIDI
{
public:
    int asked = 0;
    bool confirm = false;
    DWORD chosenIn = 0;
    DWORD chosenOut = 0;

protected:
    bool AskForPorts() override
    {
        ++asked;
        if (confirm)
        {
            SetChosenPorts(chosenIn, chosenOut);
        }
        return confirm;
    }
};

using OndineMIDIProbeTest = MidiTransportFixture;

TEST_F(OndineMIDIProbeTest, FindsTheConverterPairBehindOtherPortsAndClosesEveryPort)
{
    PlugPeer(nullptr, "Keyboard In", "Keyboard Out");
    SimMidiPorts::Pair pair{};
    auto converter = PlugConverter("Ondine In", "Ondine Out", &pair);

    AskingMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(midi.asked, 0);
    EXPECT_FALSE(midi.IsOpen());
    EXPECT_EQ(MidiOpenHandleCount(), 0u);
    WORD selected = 0;
    midi.GetSelectedConnection(&selected);
    EXPECT_EQ(selected, COndineMIDI::NO_CONNECTION);

    // The converter heard one request for register 64 + the id of the port it sits on.
    auto requests = converter->ReceivedCommands(CMD_REQUEST_STATUS);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].reg, REG_METER + pair.output);
    EXPECT_EQ(requests[0].value, 0);

    // The pair is the converter's: selecting it reaches the converter.
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_TRUE(Ports().IsInputOpen(pair.input));
    EXPECT_TRUE(Ports().IsOutputOpen(pair.output));
    midi.Close();
}

TEST_F(OndineMIDIProbeTest, TwoConvertersAreListedInTheOrderOfTheirInputPorts)
{
    // Inputs A then B, outputs B then A.
    UINT inA = Ports().AddInput("A In");
    UINT inB = Ports().AddInput("B In");
    auto a = std::make_shared<sim::MidiConverterPort>(std::make_shared<sim::SimConverter>());
    auto b = std::make_shared<sim::MidiConverterPort>(std::make_shared<sim::SimConverter>());
    UINT outB = Ports().AddOutput("B Out", b);
    UINT outA = Ports().AddOutput("A Out", a);
    a->Attach(Ports().InputSender(inA));
    b->Attach(Ports().InputSender(inB));

    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    ASSERT_EQ(count, 2);
    char name[80];
    ASSERT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
    EXPECT_STREQ(name, "A Out");
    ASSERT_EQ(midi.GetConnectionName(1, name, sizeof(name)), RESULT_OK);
    EXPECT_STREQ(name, "B Out");
    (void)outA;
    (void)outB;
}

TEST_F(OndineMIDIProbeTest, SilenceFailsOneDeadlineAfterTheLastProbeWithoutAskingTwiceAfterClose)
{
    std::vector<std::shared_ptr<AnsweringPeer>> silent;
    for (int k = 0; k < 3; ++k)
    {
        silent.push_back(PlugPeer(nullptr, "In " + std::to_string(k), "Out " + std::to_string(k)));
    }
    AskingMIDI midi;
    const DWORD start = GetTickCount();
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    const DWORD elapsed = GetTickCount() - start;
    // Three 8-byte probes of about 3 ms each, then one 350-ms deadline for all three inputs.
    EXPECT_GE(elapsed, 350u);
    EXPECT_LE(elapsed, 350u + 3 * 6);
    EXPECT_EQ(midi.asked, 1);
    for (const auto& peer : silent)
    {
        EXPECT_EQ(peer->Heard().size(), SHORT_FRAME_SIZE);
    }
    EXPECT_EQ(MidiOpenHandleCount(), 0u);

    // Cancel leaves the dialog on offer; a Close takes it away for good.
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    EXPECT_EQ(midi.asked, 2);
    midi.Close();
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    EXPECT_EQ(midi.asked, 2);
}

TEST_F(OndineMIDIProbeTest, ConfirmedDialogMakesTheChosenPortsTheOnlyPair)
{
    SimMidiPorts::Pair pair{};
    PlugPeer(nullptr, "Silent In", "Silent Out", &pair);
    AskingMIDI midi;
    midi.confirm = true;
    midi.chosenIn = pair.input;
    midi.chosenOut = pair.output;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_TRUE(Ports().IsOutputOpen(pair.output));
    midi.Close();
}

TEST_F(OndineMIDIProbeTest, LoopbackAndSynthPortsAreNeverProbed)
{
    auto virtualPeer = PlugPeer([](const std::vector<BYTE>& f) { return ReplyFor(RequestedRegister(f)); },
                                "Loop Virtual MIDI", "Loop Virtual MIDI");
    auto synth = std::make_shared<AnsweringPeer>();
    Ports().AddOutput("Synth", synth, MOD_SYNTH);
    AskingMIDI midi;
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    EXPECT_TRUE(virtualPeer->Heard().empty());
    EXPECT_TRUE(synth->Heard().empty());
    // Only loopback and synthesizer outputs: nothing to probe, and no dialog.
    EXPECT_EQ(midi.asked, 0);
}

TEST_F(OndineMIDIProbeTest, RepliesThatAreNotTheProbeAnswerPairNothing)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<BYTE>(const std::vector<BYTE>&)> answer;
    };
    const std::vector<Case> cases = {
        {"eleven bytes",
         [](const std::vector<BYTE>& f)
         {
             auto r = ReplyFor(RequestedRegister(f));
             r.insert(r.end() - 1, 0x00);
             return r;
         }},
        {"two registers",
         [](const std::vector<BYTE>& f)
         {
             BYTE v[2] = {0, 0};
             std::vector<BYTE> r(StatusReplySize(2));
             r.resize(EncodeStatusReply(r.data(), r.size(), RequestedRegister(f), v, 2));
             return r;
         }},
        {"foreign maker",
         [](const std::vector<BYTE>& f)
         {
             auto r = ReplyFor(RequestedRegister(f));
             r[2] = 0x20;
             return r;
         }},
        {"not a status reply",
         [](const std::vector<BYTE>& f)
         {
             ShortFrame w = MakeRegisterWrite(RequestedRegister(f), 0);
             std::vector<BYTE> r(w.begin(), w.end());
             r.insert(r.end() - 1, {0x00, 0x00});
             return r;
         }},
        {"names a port that was not probed",
         [](const std::vector<BYTE>&) { return ReplyFor(REG_METER + 40); }},
        {"names a register below the meters",
         [](const std::vector<BYTE>&) { return ReplyFor(REG_DEVICE_ID); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ports().Clear();
        PlugPeer(c.answer);
        AskingMIDI midi;
        EXPECT_EQ(midi.Open(), RESULT_FAILED);
        WORD count = 9;
        midi.GetNumConnections(&count);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(midi.asked, 1);
        EXPECT_EQ(MidiOpenHandleCount(), 0u);
    }
}

// A status reply of `registers` meters, as the converter sends to a program that polls them.
std::vector<BYTE> MeterReply(std::size_t registers)
{
    const std::vector<BYTE> values(registers, 0x10);
    std::vector<BYTE> reply(StatusReplySize(registers));
    reply.resize(EncodeStatusReply(reply.data(), reply.size(), REG_METER, values.data(), values.size()));
    return reply;
}

// A converter still answering the program that held its ports before: that last reply reaches
// the probe's input first, either right after the input opened (sent as the converter is wired
// up) or as the probe comes (still on its way). The probe's answer follows 2 ms after whichever
// ended last, the probe or the stale reply.
class StaleReplyPeer final : public MidiPeer
{
public:
    enum class When
    {
        BeforeTheProbe,
        AsTheProbeComes,
    };
    StaleReplyPeer(std::vector<BYTE> stale, When when) : m_stale(std::move(stale)), m_when(when) {}
    void Attach(std::shared_ptr<MidiSender> toHost) override
    {
        m_toHost = std::move(toHost);
        if (m_when == When::BeforeTheProbe)
        {
            m_toHost->Send(m_stale.data(), m_stale.size());
        }
    }
    void OnByte(BYTE byte, Micros) override
    {
        m_frame.push_back(byte);
        if (byte != SYSEX_END)
        {
            return;
        }
        const WORD probed = RequestedRegister(m_frame);
        m_frame.clear();
        const Micros busyUntil =
            m_when == When::AsTheProbeComes ? m_toHost->Send(m_stale.data(), m_stale.size()) : GetClock().Now();
        std::weak_ptr<MidiSender> toHost = m_toHost;
        GetClock().ScheduleAt(busyUntil + 2000,
                              [toHost, probed]
                              {
                                  if (auto sender = toHost.lock())
                                  {
                                      const std::vector<BYTE> answer = ReplyFor(probed);
                                      sender->Send(answer.data(), answer.size());
                                  }
                              });
    }

private:
    std::vector<BYTE> m_stale;
    When m_when;
    std::shared_ptr<MidiSender> m_toHost;
    std::vector<BYTE> m_frame;
};

class SilentPeer final : public MidiPeer
{
public:
    void OnByte(BYTE, Micros) override {}
};

// The probe found one converter, on pair, without asking the user.
void ExpectTheConverterFoundOn(SimMidiPorts& ports, const SimMidiPorts::Pair& pair)
{
    AskingMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(midi.asked, 0);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_TRUE(ports.IsOutputOpen(pair.output));
    midi.Close();
}

TEST_F(OndineMIDIProbeTest, AReplyToAnEarlierRequestBeforeTheAnswerDoesNotHideTheConverter)
{
    // A reply that fits the probe's 32-byte buffer, and a meter reply that overfills it.
    for (std::size_t staleRegisters : {19, 64})
    {
        SCOPED_TRACE(staleRegisters);
        Ports().Clear();
        auto peer = std::make_shared<StaleReplyPeer>(MeterReply(staleRegisters), StaleReplyPeer::When::AsTheProbeComes);
        ExpectTheConverterFoundOn(Ports(), Ports().AddPair("Ondine In", "Ondine Out", peer));
    }
}

TEST_F(OndineMIDIProbeTest, AReplyThatCameBeforeTheProbeDoesNotHideTheConverter)
{
    // Two ports are probed before the converter's and one after it, so its answer arrives while
    // the last probe is being sent: the stale reply's buffers must be back in the port by then.
    // A one-register reply, and a meter reply longer than a buffer.
    for (const std::vector<BYTE>& stale : {ReplyFor(REG_DEVICE_ID), MeterReply(METER_COUNT)})
    {
        SCOPED_TRACE(stale.size());
        Ports().Clear();
        Ports().AddOutput("First Out", std::make_shared<SilentPeer>());
        Ports().AddOutput("Second Out", std::make_shared<SilentPeer>());
        SimMidiPorts::Pair pair = Ports().AddPair(
            "Ondine In", "Ondine Out", std::make_shared<StaleReplyPeer>(stale, StaleReplyPeer::When::BeforeTheProbe));
        Ports().AddOutput("Last Out", std::make_shared<SilentPeer>());
        ExpectTheConverterFoundOn(Ports(), pair);
    }
}

TEST_F(OndineMIDIProbeTest, OnlyTheFirstSixtyFourPortsOfEachDirectionAreProbed)
{
    for (int k = 0; k < 70; ++k)
    {
        if (k == 10 || k == 66)
        {
            PlugConverter("Ondine In " + std::to_string(k), "Ondine Out " + std::to_string(k));
        }
        else
        {
            PlugPeer(nullptr, "In " + std::to_string(k), "Out " + std::to_string(k));
        }
    }
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    ASSERT_EQ(count, 1);
    char name[80];
    ASSERT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
    EXPECT_STREQ(name, "Ondine Out 10");
    EXPECT_EQ(MidiOpenHandleCount(), 0u);
}

TEST_F(OndineMIDIProbeTest, PortsTakenElsewhereAreSkipped)
{
    SimMidiPorts::Pair busy{};
    PlugConverter("Busy In", "Busy Out", &busy);
    PlugConverter("Free In", "Free Out");
    HMIDIIN taken = nullptr;
    ASSERT_EQ(midiInOpen(&taken, busy.input, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    WORD count = 0;
    midi.GetNumConnections(&count);
    ASSERT_EQ(count, 1);
    char name[80];
    midi.GetConnectionName(0, name, sizeof(name));
    EXPECT_STREQ(name, "Free Out");
    midiInClose(taken);
}

using OndineMIDILinkTest = MidiTransportFixture;

TEST_F(OndineMIDILinkTest, ConnectionNamesAreBoundedAndFailClearly)
{
    PlugConverter("In", "A port name that is far longer than thirty-one");
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    char name[80];
    ASSERT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
    EXPECT_EQ(std::string(name), std::string("A port name that is far longer than thirty-one").substr(0, 31));
    char small[5];
    ASSERT_EQ(midi.GetConnectionName(0, small, sizeof(small)), RESULT_OK);
    EXPECT_STREQ(small, "A po");
    char one[2] = {'x', 'y'};
    ASSERT_EQ(midi.GetConnectionName(0, one, 1), RESULT_OK);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], 'y');
    EXPECT_EQ(midi.GetConnectionName(0, one, 0), RESULT_FAILED);
    EXPECT_EQ(one[1], 'y');
    EXPECT_EQ(midi.GetConnectionName(1, name, sizeof(name)), RESULT_FAILED);

    Ports().Clear(); // the port went away
    EXPECT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_FAILED);
    EXPECT_STREQ(name, "midiOutGetDevCaps Error");
}

TEST_F(OndineMIDILinkTest, WriteWaitsForTheWireAndReadHandsOverQueuedRepliesInOrder)
{
    auto converter = PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    EXPECT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_EQ(midi.SelectConnection(0), RESULT_OK); // already selected: nothing happens
    ASSERT_TRUE(midi.IsOpen());

    // Three requests go out before anything is read: the replies wait in the receive buffers.
    const WORD firsts[] = {REG_DEVICE_ID, REG_FIRMWARE_REV, REG_VSLOT_DEVICE_ID};
    for (WORD reg : firsts)
    {
        ShortFrame request{};
        ASSERT_TRUE(MakeStatusRequest(reg, reg, request));
        const DWORD start = GetTickCount();
        ASSERT_EQ(midi.Write(request.data(), static_cast<int>(request.size())), RESULT_OK);
        // 8 bytes take 2.56 ms on the wire; the wait gives up after 5.
        EXPECT_GE(GetTickCount() - start, 3u);
        EXPECT_LE(GetTickCount() - start, 5u);
    }
    // A lone byte has a time-out of 0 ms: it goes out within the first yield.
    const BYTE end = SYSEX_END;
    EXPECT_EQ(midi.Write(&end, 1), RESULT_OK);
    Sleep(50);
    auto frames = ReadFrames(midi, 3);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
    {
        ReceivedFrame frame;
        ASSERT_EQ(DecodeReceivedFrame(frames[k].data(), frames[k].size(), frame), ReplyVerdict::Accepted);
        EXPECT_EQ(frame.first, firsts[k]);
    }
    // The buffers went back into rotation: more than four replies keep arriving.
    for (int round = 0; round < 6; ++round)
    {
        ShortFrame request{};
        ASSERT_TRUE(MakeStatusRequest(REG_METER, REG_METER + 63, request));
        ASSERT_EQ(midi.Write(request.data(), 8), RESULT_OK);
        auto reply = ReadFrames(midi, 1);
        ASSERT_EQ(reply.size(), 1u) << "round " << round;
        EXPECT_EQ(reply[0].size(), StatusReplySize(64));
    }
    int received = 7;
    BYTE buffer[310];
    EXPECT_EQ(midi.Read(buffer, sizeof(buffer), &received), RESULT_OK);
    EXPECT_EQ(received, 0);
    midi.Close();
}

TEST_F(OndineMIDILinkTest, ReadKeepsOnlyWhatFitsTheCallersBuffer)
{
    PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(REG_MIXER, REG_MIXER + 127, request));
    ASSERT_EQ(midi.Write(request.data(), 8), RESULT_OK);
    auto frames = ReadFrames(midi, 1, 200, 20);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 20u);
    // The rest of that reply is gone, not handed over later.
    Sleep(100);
    EXPECT_TRUE(ReadFrames(midi, 1, 20).empty());
    midi.Close();
}

TEST_F(OndineMIDILinkTest, WriteTimesOutOnAStalledPortAndLeavesItClosable)
{
    PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    SetMidiBackend(std::make_shared<StalledOutputBackend>());
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);

    std::vector<BYTE> block(FirmwareFrameSize(128), 0);
    block.front() = SYSEX_START;
    block.back() = SYSEX_END;
    const DWORD start = GetTickCount();
    EXPECT_EQ(midi.Write(block.data(), static_cast<int>(block.size())), RESULT_FAILED);
    // 152 bytes: 97 ms.
    EXPECT_EQ(GetTickCount() - start, 98u);
    // The message was taken back, so the port can be used and closed again.
    EXPECT_EQ(midi.Write(block.data(), 1), RESULT_FAILED);
    midi.Close();
    EXPECT_FALSE(midi.IsOpen());
}

// A transport whose input port the test can reset, as a driver does when it hands every queued
// buffer back empty.
class ResettableMIDI : public COndineMIDI
{
public:
    void ResetInputPort()
    {
        midiInReset(InputHandle());
        midiInStart(InputHandle());
    }
};

TEST_F(OndineMIDILinkTest, BuffersHandedBackEmptyGoBackIntoTheRotation)
{
    PlugConverter();
    ResettableMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(REG_DEVICE_ID, REG_DEVICE_ID, request));
    // Once with one buffer already used, so that the empty ones are not at the front.
    ASSERT_EQ(midi.Write(request.data(), 8), RESULT_OK);
    ASSERT_EQ(ReadFrames(midi, 1).size(), 1u);
    for (int round = 0; round < 2; ++round)
    {
        midi.ResetInputPort();
        int received = 7;
        BYTE buffer[310];
        EXPECT_EQ(midi.Read(buffer, sizeof(buffer), &received), RESULT_OK);
        EXPECT_EQ(received, 0);
        // Replies keep arriving in every buffer of the rotation.
        for (int k = 0; k < COndineMIDI::INPUT_BUFFERS + 1; ++k)
        {
            ASSERT_EQ(midi.Write(request.data(), 8), RESULT_OK);
            auto frames = ReadFrames(midi, 1);
            ASSERT_EQ(frames.size(), 1u) << "round " << round << ", reply " << k;
            EXPECT_EQ(frames[0].size(), StatusReplySize(1));
        }
    }
    midi.Close();
}

TEST_F(OndineMIDILinkTest, WriteAndReadWithoutAPortFail)
{
    COndineMIDI midi;
    BYTE frame[8] = {};
    EXPECT_EQ(midi.Write(frame, 8), RESULT_FAILED);
    int received = 5;
    EXPECT_EQ(midi.Read(frame, 8, &received), RESULT_FAILED);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(midi.SelectConnection(0), RESULT_FAILED);
    EXPECT_FALSE(midi.IsOpen());
}

TEST_F(OndineMIDILinkTest, ReopenAfterCloseFindsTheConverterAgain)
{
    auto converter = PlugConverter();
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    midi.Close();
    EXPECT_FALSE(midi.IsOpen());
    EXPECT_EQ(MidiOpenHandleCount(), 0u);
    ASSERT_EQ(midi.Open(), RESULT_OK);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    ShortFrame request{};
    ASSERT_TRUE(MakeStatusRequest(REG_DEVICE_ID, REG_DEVICE_ID, request));
    ASSERT_EQ(midi.Write(request.data(), 8), RESULT_OK);
    EXPECT_EQ(ReadFrames(midi, 1).size(), 1u);
    midi.Close();
}

TEST_F(OndineMIDILinkTest, SelectThatCannotOpenTheInputLeavesNoPortBehind)
{
    SimMidiPorts::Pair pair{};
    PlugConverter("In", "Out", &pair);
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    HMIDIIN taken = nullptr;
    ASSERT_EQ(midiInOpen(&taken, pair.input, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(midi.SelectConnection(0), RESULT_FAILED);
    EXPECT_FALSE(midi.IsOpen());
    EXPECT_FALSE(Ports().IsOutputOpen(pair.output));
    // The pair that did not open is not the selected one.
    WORD selected = 0;
    midi.GetSelectedConnection(&selected);
    EXPECT_EQ(selected, COndineMIDI::NO_CONNECTION);
    midiInClose(taken);
    // With the port free again, the same pair opens at the next attempt.
    EXPECT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_TRUE(midi.IsOpen());
    midi.GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 0);
    midi.Close();
    // And a new probe finds the converter.
    ASSERT_EQ(midi.Open(), RESULT_OK);
    EXPECT_EQ(midi.SelectConnection(0), RESULT_OK);
    midi.Close();
}

} // namespace
} // namespace transport_testing
