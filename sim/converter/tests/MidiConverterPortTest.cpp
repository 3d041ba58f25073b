#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/midi/Midi.h"
#include "sim/converter/MidiConverterPort.h"
#include "sim/converter/tests/ConverterTestSupport.h"

namespace sim::testing
{
namespace
{

// The converter on a simulated MIDI port pair, driven through the MIDI functions as the host's
// transport drives them.
class MidiConverterPortTest : public ::testing::Test
{
protected:
    MidiConverterPortTest()
    {
        win::SimMidiPorts::Instance().Clear();
        ConverterConfig config = ConverterConfig::Ondine16();
        config.metersMoving = false;
        m_converter = std::make_shared<SimConverter>(config);
        m_pair = PlugConverterIntoMidi(win::SimMidiPorts::Instance(), m_converter, "Ondine In", "Ondine Out");
        EXPECT_EQ(win::midiOutOpen(&m_out, m_pair.output, 0, 0, win::CALLBACK_NULL), win::MMSYSERR_NOERROR);
        EXPECT_EQ(win::midiInOpen(&m_in, m_pair.input, 0, 0, win::CALLBACK_NULL), win::MMSYSERR_NOERROR);
        m_inHeader.lpData = m_inData.data();
        m_inHeader.dwBufferLength = static_cast<win::DWORD>(m_inData.size());
        EXPECT_EQ(win::midiInPrepareHeader(m_in, &m_inHeader, sizeof m_inHeader), win::MMSYSERR_NOERROR);
        EXPECT_EQ(win::midiInAddBuffer(m_in, &m_inHeader, sizeof m_inHeader), win::MMSYSERR_NOERROR);
        EXPECT_EQ(win::midiInStart(m_in), win::MMSYSERR_NOERROR);
    }
    ~MidiConverterPortTest() override
    {
        win::midiInReset(m_in);
        win::midiInUnprepareHeader(m_in, &m_inHeader, sizeof m_inHeader);
        win::midiInClose(m_in);
        win::midiOutReset(m_out);
        win::midiOutClose(m_out);
        win::SimMidiPorts::Instance().Clear();
    }

    // Hands a frame to the output port; returns when it was handed over.
    win::Micros SendLong(const Bytes& frame)
    {
        m_outData.assign(frame.begin(), frame.end());
        m_outHeader = win::MIDIHDR{};
        m_outHeader.lpData = reinterpret_cast<char*>(m_outData.data());
        m_outHeader.dwBufferLength = static_cast<win::DWORD>(m_outData.size());
        EXPECT_EQ(win::midiOutPrepareHeader(m_out, &m_outHeader, sizeof m_outHeader), win::MMSYSERR_NOERROR);
        const win::Micros t0 = m_time.Now();
        EXPECT_EQ(win::midiOutLongMsg(m_out, &m_outHeader, sizeof m_outHeader), win::MMSYSERR_NOERROR);
        return t0;
    }

    // Moves the clock to t through every action due on the way, so each runs at its own time.
    void RunTo(win::Micros t)
    {
        win::Clock& clock = win::GetClock();
        for (auto next = clock.NextDue(); next && *next <= t; next = clock.NextDue())
        {
            clock.AdvanceTo(*next);
            clock.RunDue();
        }
        clock.AdvanceTo(t);
        clock.RunDue();
    }

    // Takes the input buffer back and queues it again, empty, for the next reply.
    void RequeueInput()
    {
        EXPECT_EQ(win::midiInReset(m_in), win::MMSYSERR_NOERROR);
        EXPECT_EQ(win::midiInAddBuffer(m_in, &m_inHeader, sizeof m_inHeader), win::MMSYSERR_NOERROR);
        EXPECT_EQ(win::midiInStart(m_in), win::MMSYSERR_NOERROR);
    }

    bool InDone() const { return m_inHeader.dwFlags & win::MHDR_DONE; }

    // The port probe of the pair's output, answered on its wire time: the request's last byte
    // lands after 8 byte times, and the answer starts a latency later and takes 10 byte times.
    // sent is when the request went out; the answer's bytes (none when it came late or early).
    Bytes Probe(win::Micros& sent)
    {
        constexpr win::Micros BYTE_TIME = 320;
        sent = SendLong(Request(64 + m_pair.output, 64 + m_pair.output));
        const win::Micros done = sent + 8 * BYTE_TIME + m_converter->Config().replyLatency + 10 * BYTE_TIME;
        RunTo(done - 1);
        EXPECT_FALSE(InDone()) << "answered early";
        RunTo(done);
        EXPECT_TRUE(InDone()) << "not answered on its wire time";
        return InDone() ? Received() : Bytes{};
    }
    Bytes Received() const
    {
        auto* p = reinterpret_cast<const win::BYTE*>(m_inData.data());
        return Bytes(p, p + m_inHeader.dwBytesRecorded);
    }

    win::testing::VirtualTime m_time;
    std::shared_ptr<SimConverter> m_converter;
    win::SimMidiPorts::Pair m_pair{};
    win::HMIDIOUT m_out = nullptr;
    win::HMIDIIN m_in = nullptr;
    std::vector<win::BYTE> m_outData;
    win::MIDIHDR m_outHeader{};
    std::array<char, 512> m_inData{};
    win::MIDIHDR m_inHeader{};
};

TEST_F(MidiConverterPortTest, ProbeIsAnsweredOnTheWireTime)
{
    constexpr win::Micros BYTE_TIME = 320;
    win::Micros t0 = 0;
    const Bytes reply = Probe(t0);
    ASSERT_EQ(reply.size(), 10u);
    ReceivedFrame frame;
    ASSERT_EQ(DecodeReceivedFrame(reply.data(), reply.size(), frame), ReplyVerdict::Accepted);
    EXPECT_EQ(frame.header.command, CMD_STATUS_REPLY);
    EXPECT_EQ(frame.first - 64, static_cast<int>(m_pair.output));

    const auto log = m_converter->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].time, t0 + 8 * BYTE_TIME) << "logged at the arrival of its end byte";
    EXPECT_EQ(log[1].time, t0 + 8 * BYTE_TIME + m_converter->Config().replyLatency);
}

TEST_F(MidiConverterPortTest, MeterReplyTakesItsBytesOnTheWire)
{
    const win::Micros t0 = SendLong(Request(REG_METER, REG_METER + 63));
    const win::Micros done = t0 + 8 * 320 + m_converter->Config().replyLatency + StatusReplySize(64) * 320;
    RunTo(done - 1);
    EXPECT_FALSE(InDone());
    RunTo(done);
    ASSERT_TRUE(InDone());
    EXPECT_EQ(Received().size(), 82u);
}

// A host that asks far faster than the line carries the answers, as one does whose requests
// piled up while the unit could not answer, gets only what the unit's transmit buffer holds: the
// line out of the unit never holds more, it is clear one buffer's wire time after the last
// request, and the next request is answered on its wire time alone.
TEST_F(MidiConverterPortTest, RequestsBeyondTheTransmitBufferAreNotAnsweredAndTheLineClearsAtOnce)
{
    constexpr win::Micros BYTE_TIME = 320;
    constexpr int BURST = 40;
    const std::shared_ptr<win::MidiSender> line = win::SimMidiPorts::Instance().InputSender(m_pair.input);
    ASSERT_NE(line, nullptr);
    const struct
    {
        const char* what;
        win::WORD first;
        win::WORD last;
    } cases[] = {
        {"meter replies, three to a buffer", REG_METER, REG_METER + 63},
        {"longest replies, one to a buffer", 0, 255},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_converter->ClearLog();
        Bytes burst;
        for (int k = 0; k < BURST; ++k)
        {
            const Bytes request = Request(c.first, c.last);
            burst.insert(burst.end(), request.begin(), request.end());
        }
        const win::Micros lastRequest = SendLong(burst) + static_cast<win::Micros>(burst.size()) * BYTE_TIME;
        const win::Micros clear =
            lastRequest + m_converter->Config().replyLatency + CONVERTER_MIDI_TRANSMIT_BUFFER * BYTE_TIME;
        win::Clock& clock = win::GetClock();
        std::size_t mostQueued = 0;
        for (auto next = clock.NextDue(); next && *next <= clear; next = clock.NextDue())
        {
            clock.AdvanceTo(*next);
            clock.RunDue();
            mostQueued = std::max(mostQueued, line->Queued());
        }
        RunTo(clear);
        EXPECT_LE(mostQueued, CONVERTER_MIDI_TRANSMIT_BUFFER);
        EXPECT_EQ(line->Queued(), 0u) << "the line is clear a buffer's wire time after the last request";

        // Each request was either answered in whole or not at all; the answers are what the
        // buffer held at once and what the line carried meanwhile, not one per request.
        const std::size_t replySize = StatusReplySize(c.last - c.first + 1u);
        // While the burst comes in, the line out carries as many bytes as the burst has.
        const std::size_t carried = burst.size();
        int answered = 0;
        int notAnswered = 0;
        for (const FrameLogEntry& entry : m_converter->Log())
        {
            if (entry.direction == LogDirection::Sent)
            {
                EXPECT_EQ(entry.bytes.size(), replySize);
                ++answered;
            }
            else if (entry.note.find("not sent: transmit buffer full") != std::string::npos)
            {
                ++notAnswered;
            }
        }
        EXPECT_EQ(answered + notAnswered, BURST);
        EXPECT_GE(answered, static_cast<int>(CONVERTER_MIDI_TRANSMIT_BUFFER / replySize));
        EXPECT_LE(answered, static_cast<int>((CONVERTER_MIDI_TRANSMIT_BUFFER + carried) / replySize));

        // The unit answers the next request as soon as the wire allows.
        RequeueInput();
        win::Micros t0 = 0;
        EXPECT_EQ(Probe(t0).size(), 10u);
        RequeueInput();
    }
}

TEST_F(MidiConverterPortTest, WritesArriveThroughTheOutputPort)
{
    SendLong(Write(REG_ROUTING, 0x0F));
    m_time.Advance(5);
    EXPECT_EQ(m_converter->Register(REG_ROUTING), 0x0F);
    EXPECT_FALSE(InDone()) << "nothing answers a write";
}

} // namespace
} // namespace sim::testing
