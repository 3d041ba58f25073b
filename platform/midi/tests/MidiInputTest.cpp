/*
 * Tests the midiIn calls against one simulated input port. Bytes are sent down the port's line at
 * 320 us each, the test clock is run until they arrive, and the returned headers are then checked
 * for which bytes each buffer recorded and when it came back done. The fixture installs a backend
 * that also remembers the receiver of the last input opened. That lets the same byte streams be
 * fed in a single call and compared with the byte-by-byte path. Only system exclusive frames are
 * expected in buffers; every other byte is dropped.
 */
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/tests/MidiTestSupport.h"
#include "platform/testing/SimPortsBackend.h"

namespace win::testing
{
namespace
{

// Headers and data buffers the fixture keeps; no test queues more than this many.
constexpr int BUFFERS = 4;

// The simulated ports, which also keep the receiver of the last input opened: a backend that
// hands over a run of bytes at once (as simhw's notices do) is played through it.
class RunBackend final : public SimPortsBackend
{
public:
    MMRESULT OpenInput(UINT id, MidiReceive receive,
                       std::unique_ptr<MidiInputConnection>& connection) override
    {
        // Copied before the move so Deliver can play a whole run straight into the receiver,
        // skipping the wire; each open replaces it.
        m_receive = receive;
        return SimPortsBackend::OpenInput(id, std::move(receive), connection);
    }
    // Calls the receiver of the last open directly, so it needs an input opened first; the
    // fixture's constructor opens one.
    void Deliver(const std::vector<BYTE>& bytes) const { m_receive(bytes.data(), bytes.size()); }

private:
    MidiReceive m_receive;
};

class MidiInputTest : public MidiFixture
{
protected:
    MidiInputTest()
    {
        // The backend goes in before the open, so midiInOpen reaches RunBackend and the receiver
        // gets caught.
        SetMidiBackend(m_backend);
        m_port = Ports().AddInput("In");
        // The line into the port, for playing bytes as a device would, at wire speed.
        m_line = Ports().InputSender(m_port);
        EXPECT_EQ(midiInOpen(&m_in, m_port, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    ~MidiInputTest() override
    {
        // Reset comes first: close is refused with MIDIERR_STILLPLAYING while buffers are queued.
        EXPECT_EQ(midiInReset(m_in), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInClose(m_in), MMSYSERR_NOERROR);
        SetMidiBackend(nullptr);
    }

    // Queues n buffers of size bytes and starts the port.
    void Queue(int n, DWORD size, bool start = true)
    {
        for (int k = 0; k < n; ++k)
        {
            // Buffers are zeroed and headers rebuilt from scratch, so flags and counts left by an
            // earlier case do not carry over.
            m_data[k].assign(size, 0);
            m_headers[k] = MIDIHDR{};
            m_headers[k].lpData = m_data[k].data();
            m_headers[k].dwBufferLength = size;
            // A failing ASSERT here returns only from Queue, not from the test.
            ASSERT_EQ(midiInPrepareHeader(m_in, &m_headers[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
            ASSERT_EQ(midiInAddBuffer(m_in, &m_headers[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
        }
        if (start)
        {
            ASSERT_EQ(midiInStart(m_in), MMSYSERR_NOERROR);
        }
    }

    void Play(const std::vector<BYTE>& bytes)
    {
        m_line->Send(bytes.data(), bytes.size());
        // Runs the test clock on far enough that every byte has arrived, so callers can check the
        // buffers straight after.
        m_time.Advance(static_cast<DWORD>(bytes.size()) + 1);
    }

    bool Done(int k) const { return m_headers[k].dwFlags & MHDR_DONE; }
    std::vector<BYTE> Recorded(int k) const
    {
        // The buffer is char; only the first dwBytesRecorded bytes count, and the rest stay as
        // Queue's zeros.
        auto* p = reinterpret_cast<const BYTE*>(m_data[k].data());
        return std::vector<BYTE>(p, p + m_headers[k].dwBytesRecorded);
    }

    std::shared_ptr<RunBackend> m_backend = std::make_shared<RunBackend>();
    UINT m_port = 0;
    std::shared_ptr<MidiSender> m_line;
    HMIDIIN m_in = nullptr;
    std::array<std::vector<char>, BUFFERS> m_data;
    std::array<MIDIHDR, BUFFERS> m_headers{};
};

TEST_F(MidiInputTest, BufferIsReturnedAtF7AfterTheLastByteArrived)
{
    Queue(2, 32);
    const std::vector<BYTE> reply = {0xF0, 0x00, 0x01, 0x54, 0x70, 0x00, 0x00, 0x00, 0x00, 0xF7};
    Micros t0 = m_time.Now();
    m_line->Send(reply.data(), reply.size());
    // The ten-byte reply's last byte arrives at t0 + 3200 us. One microsecond earlier nine bytes
    // are in and the buffer is still held; at 3200 the F7 returns it whole.
    RunTo(t0 + 320 * reply.size() - 1);
    EXPECT_FALSE(Done(0));
    EXPECT_EQ(m_headers[0].dwBytesRecorded, 9u);
    RunTo(t0 + 320 * reply.size());
    ASSERT_TRUE(Done(0));
    EXPECT_FALSE(m_headers[0].dwFlags & MHDR_INQUEUE);
    EXPECT_EQ(Recorded(0), reply);
    EXPECT_FALSE(Done(1));
}

// What a device still holds in its transmitter: every byte not yet arrived, the one on the line
// included, a message sent behind others counted with them.
TEST_F(MidiInputTest, TheLineCountsTheBytesStillToArrive)
{
    Queue(2, 32);
    const std::vector<BYTE> reply = {0xF0, 0x00, 0x01, 0x54, 0x70, 0x00, 0x00, 0x00, 0x00, 0xF7};
    const Micros t0 = m_time.Now();
    EXPECT_EQ(m_line->Queued(), 0u);
    m_line->Send(reply.data(), reply.size());
    // Ten bytes ending at t0 + 3200 us: (3200 + 319) / 320 = 10.
    EXPECT_EQ(m_line->Queued(), 10u);
    RunTo(t0 + 320 * 3);
    // Three bytes have arrived by 960 us; the remaining 2240 us make 7.
    EXPECT_EQ(m_line->Queued(), 7u);
    // At 961 us, (2239 + 319) / 320 rounds down to 7, so the byte still on the line is counted.
    RunTo(t0 + 320 * 3 + 1);
    EXPECT_EQ(m_line->Queued(), 7u) << "the fourth byte is on the line";
    m_line->Send(reply.data(), reply.size());
    // The second reply queues behind the first, ending at t0 + 6400: the 7 left of the first plus
    // 10 gives 17.
    EXPECT_EQ(m_line->Queued(), 17u);
    RunTo(t0 + 320 * 20);
    EXPECT_EQ(m_line->Queued(), 0u);
    // By t0 + 6400 both replies are in, and the second has filled buffer 1.
    EXPECT_TRUE(Done(1));
}

TEST_F(MidiInputTest, OnlySystemExclusiveBytesAreRecorded)
{
    Queue(2, 32);
    // A note on, then a frame with a clock byte inside, a program change, loose data and a
    // stray end byte.
    Play({0x90, 0x40, 0x7F, 0xF0, 0x01, 0xF8, 0x02, 0xF7, 0xC0, 0x05, 0x33, 0xF7, 0xFE});
    ASSERT_TRUE(Done(0));
    // Only the frame's bytes stay. The note on before F0, the F8 clock inside the frame, the
    // program change, the loose 0x33 and the stray F7 and FE are all dropped. The clock byte does
    // not end the frame.
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 0x01, 0x02, 0xF7}));
    EXPECT_FALSE(Done(1));
    // Nothing after the first frame starts another, so buffer 1 stays queued and empty.
    EXPECT_EQ(m_headers[1].dwBytesRecorded, 0u);
}

TEST_F(MidiInputTest, FramesAreSplitAcrossBuffers)
{
    struct Case
    {
        const char* name;
        DWORD size;
        std::vector<BYTE> played;
        std::vector<std::vector<BYTE>> buffers; // what each returned buffer holds
    };
    // With size 4, the ten-byte frame comes back as four, four and then the last two with F7. An
    // F7 that lands as a buffer's fourth byte returns it at once. An F0 or a status byte before
    // the F7 returns the frame so far, and the status message itself is not recorded.
    const std::vector<Case> cases = {
        {"two frames back to back",
         32,
         {0xF0, 0x01, 0xF7, 0xF0, 0x02, 0x03, 0xF7},
         {{0xF0, 0x01, 0xF7}, {0xF0, 0x02, 0x03, 0xF7}}},
        {"a frame longer than a buffer goes on in the next",
         4,
         {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7},
         {{0xF0, 1, 2, 3}, {4, 5, 6, 7}, {8, 0xF7}}},
        {"an end byte that fills the buffer",
         4,
         {0xF0, 1, 2, 0xF7, 0xF0, 9, 0xF7},
         {{0xF0, 1, 2, 0xF7}, {0xF0, 9, 0xF7}}},
        {"a lost end byte: the next start byte begins a new buffer",
         32,
         {0xF0, 1, 2, 0xF0, 3, 0xF7},
         {{0xF0, 1, 2}, {0xF0, 3, 0xF7}}},
        {"a status byte ends a frame",
         32,
         {0xF0, 1, 0x90, 0x40, 0x7F, 0xF0, 2, 0xF7},
         {{0xF0, 1}, {0xF0, 2, 0xF7}}},
    };
    // Each case runs twice, byte by byte through the wire and as one run through the receiver, and
    // both runs must fill the buffers the same way.
    for (const bool atOnce : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (atOnce ? ", all bytes in one run" : ", byte by byte"));
            Queue(BUFFERS, c.size);
            if (atOnce)
            {
                m_backend->Deliver(c.played);
            }
            else
            {
                Play(c.played);
            }
            // Buffers past the expected ones must stay queued, showing that no extra fragment was
            // returned.
            for (int k = 0; k < BUFFERS; ++k)
            {
                if (k < static_cast<int>(c.buffers.size()))
                {
                    ASSERT_TRUE(Done(k)) << k;
                    EXPECT_EQ(Recorded(k), c.buffers[k]) << k;
                }
                else
                {
                    EXPECT_FALSE(Done(k)) << k;
                }
            }
            // Reset hands every buffer back, and unprepare frees the headers so the next case's
            // Queue can prepare them again.
            ASSERT_EQ(midiInReset(m_in), MMSYSERR_NOERROR);
            for (int k = 0; k < BUFFERS; ++k)
            {
                ASSERT_EQ(midiInUnprepareHeader(m_in, &m_headers[k], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
            }
        }
    }
}

TEST_F(MidiInputTest, WithoutABufferTheMessageIsLostButTheNextOneIsWhole)
{
    Queue(1, 4);
    Play({0xF0, 1, 2, 3, 4, 5, 0xF7}); // fills the only buffer, the rest is lost
    ASSERT_TRUE(Done(0));
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 1, 2, 3}));
    // The header goes back in while still prepared, and it is not done until a frame reaches it.
    ASSERT_EQ(midiInAddBuffer(m_in, &m_headers[0], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    EXPECT_FALSE(Done(0));
    // 6 and F7 are the tail of the lost message and are not recorded; the frame after them fills
    // the buffer from its start.
    Play({6, 0xF7, 0xF0, 7, 0xF7});
    ASSERT_TRUE(Done(0));
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 7, 0xF7}));
}

TEST_F(MidiInputTest, NothingIsRecordedBeforeStartOrAfterStop)
{
    Queue(2, 32, false);
    // Before midiInStart the queued buffers get nothing.
    Play({0xF0, 1, 0xF7});
    EXPECT_FALSE(Done(0));
    ASSERT_EQ(midiInStart(m_in), MMSYSERR_NOERROR);
    Play({0xF0, 2});
    // Stop hands back the partly filled buffer and keeps the empty one queued.
    ASSERT_EQ(midiInStop(m_in), MMSYSERR_NOERROR);
    ASSERT_TRUE(Done(0));
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 2}));
    EXPECT_FALSE(Done(1));
    EXPECT_TRUE(m_headers[1].dwFlags & MHDR_INQUEUE);
    // The port is stopped again, so this frame is lost too.
    Play({0xF0, 3, 0xF7});
    EXPECT_FALSE(Done(1));
    ASSERT_EQ(midiInStart(m_in), MMSYSERR_NOERROR);
    // After the restart, only a frame that begins now is recorded.
    Play({0xF0, 4, 0xF7});
    ASSERT_TRUE(Done(1));
    EXPECT_EQ(Recorded(1), (std::vector<BYTE>{0xF0, 4, 0xF7}));
}

TEST_F(MidiInputTest, ResetReturnsEveryBufferAndCloseNeedsIt)
{
    Queue(3, 32);
    Play({0xF0, 1, 2});
    // Close and unprepare are both refused while buffers are queued.
    EXPECT_EQ(midiInClose(m_in), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiInUnprepareHeader(m_in, &m_headers[0], sizeof(MIDIHDR)), MIDIERR_STILLPLAYING);
    ASSERT_EQ(midiInReset(m_in), MMSYSERR_NOERROR);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(Done(k)) << k;
        EXPECT_FALSE(m_headers[k].dwFlags & MHDR_INQUEUE) << k;
    }
    // The partial frame stays in buffer 0; the other two come back done and empty.
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 1, 2}));
    EXPECT_EQ(m_headers[1].dwBytesRecorded, 0u);
    // Reset also stops the port.
    ASSERT_EQ(midiInAddBuffer(m_in, &m_headers[1], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    Play({0xF0, 5, 0xF7});
    // The port is stopped, so the frame is dropped even though a buffer is queued.
    EXPECT_FALSE(Done(1));
    ASSERT_EQ(midiInReset(m_in), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInClose(m_in), MMSYSERR_NOERROR);

    // Bytes played into a closed port are lost; a new open starts clean.
    Play({0xF0, 6, 0xF7});
    // Reopening the same id gives a new handle; Queue rebuilds header 0 from zero before preparing
    // it for that handle.
    ASSERT_EQ(midiInOpen(&m_in, m_port, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Queue(1, 32);
    Play({0xF0, 7, 0xF7});
    // Frame 6, played while the port was closed, never reaches the new open.
    EXPECT_EQ(Recorded(0), (std::vector<BYTE>{0xF0, 7, 0xF7}));
}

TEST_F(MidiInputTest, AddBufferChecks)
{
    char data[8];
    MIDIHDR header{};
    header.lpData = data;
    header.dwBufferLength = sizeof(data);
    // An unprepared header is refused with MIDIERR_UNPREPARED.
    EXPECT_EQ(midiInAddBuffer(m_in, &header, sizeof(header)), MIDIERR_UNPREPARED);
    ASSERT_EQ(midiInPrepareHeader(m_in, &header, sizeof(header)), MMSYSERR_NOERROR);
    // A size one byte short of MIDIHDR is refused, even for a prepared header.
    EXPECT_EQ(midiInAddBuffer(m_in, &header, sizeof(header) - 1), MMSYSERR_INVALPARAM);
    ASSERT_EQ(midiInAddBuffer(m_in, &header, sizeof(header)), MMSYSERR_NOERROR);
    // A header already queued cannot be queued again.
    EXPECT_EQ(midiInAddBuffer(m_in, &header, sizeof(header)), MIDIERR_STILLPLAYING);
    ASSERT_EQ(midiInReset(m_in), MMSYSERR_NOERROR);
    MIDIHDR empty{};
    empty.lpData = data;
    ASSERT_EQ(midiInPrepareHeader(m_in, &empty, sizeof(empty)), MMSYSERR_NOERROR);
    // A zero-length buffer can be prepared but not queued; a null lpData is already refused at
    // prepare.
    EXPECT_EQ(midiInAddBuffer(m_in, &empty, sizeof(empty)), MMSYSERR_INVALPARAM);
    MIDIHDR noData{};
    noData.dwBufferLength = 8;
    EXPECT_EQ(midiInPrepareHeader(m_in, &noData, sizeof(noData)), MMSYSERR_INVALPARAM);
}

} // namespace
} // namespace win::testing
