/*
 * Tests the midiOut calls against one simulated output port whose peer records each byte with its
 * arrival time. Long messages go out at 320 us per byte, and their headers turn done only when the
 * last byte has arrived. Messages queue behind one another, and reset drops whatever is left.
 * Short messages go out with running status. The fixture opens device 0, the port it has just
 * added, and resets it before closing.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "platform/midi/tests/MidiTestSupport.h"

namespace win::testing
{
namespace
{

class MidiOutputTest : public MidiFixture
{
protected:
    MidiOutputTest()
    {
        m_peer = std::make_shared<ListeningPeer>();
        Ports().AddOutput("Out", m_peer);
        EXPECT_EQ(midiOutOpen(&m_out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    ~MidiOutputTest() override
    {
        // Reset hands back anything still queued, so the close that follows is not refused.
        midiOutReset(m_out);
        EXPECT_EQ(midiOutClose(m_out), MMSYSERR_NOERROR);
    }

    MIDIHDR Header(std::vector<char>& data)
    {
        MIDIHDR header{};
        header.lpData = data.data();
        header.dwBufferLength = static_cast<DWORD>(data.size());
        EXPECT_EQ(midiOutPrepareHeader(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
        return header;
    }

    static std::vector<char> Frame(std::size_t length)
    {
        std::vector<char> data(length, 0x11);
        // For a length of 1 the front and back are the same byte, so the frame is a lone F7.
        data.front() = static_cast<char>(0xF0);
        data.back() = static_cast<char>(0xF7);
        return data;
    }

    std::shared_ptr<ListeningPeer> m_peer;
    HMIDIOUT m_out = nullptr;
};

TEST_F(MidiOutputTest, LongMessageIsDoneOnlyAfterItsWireTime)
{
    // These lengths give 320, 2560 and 48640 us of wire time.
    for (std::size_t length : {1u, 8u, 152u})
    {
        SCOPED_TRACE(length);
        std::vector<char> data = Frame(length);
        MIDIHDR header = Header(data);
        Micros t0 = m_time.Now();
        // The peer keeps everything heard across iterations, so only what comes after this count
        // is checked.
        std::size_t heardBefore = m_peer->Heard().size();
        ASSERT_EQ(midiOutLongMsg(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
        EXPECT_TRUE(header.dwFlags & MHDR_INQUEUE);
        // Unprepare is refused while the header is still queued.
        EXPECT_EQ(midiOutUnprepareHeader(m_out, &header, sizeof(header)), MIDIERR_STILLPLAYING);

        Micros end = t0 + 320 * length;
        // One microsecond before the last byte arrives, the header is not yet done.
        RunTo(end - 1);
        EXPECT_FALSE(header.dwFlags & MHDR_DONE);
        RunTo(end);
        EXPECT_TRUE(header.dwFlags & MHDR_DONE);
        EXPECT_FALSE(header.dwFlags & MHDR_INQUEUE);

        auto heard = m_peer->Heard();
        ASSERT_EQ(heard.size() - heardBefore, length);
        for (std::size_t k = 0; k < length; ++k)
        {
            // Byte k arrives at t0 + 320 (k + 1): the first after one byte time, and no gap
            // between the others.
            EXPECT_EQ(heard[heardBefore + k].first, t0 + 320 * (k + 1));
            EXPECT_EQ(heard[heardBefore + k].second, static_cast<BYTE>(data[k]));
        }
        EXPECT_EQ(midiOutUnprepareHeader(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
        EXPECT_FALSE(header.dwFlags & MHDR_PREPARED);
    }
}

TEST_F(MidiOutputTest, ABusyWaitOnSleepZeroSeesTheFrameDoneAfterThreeSpins)
{
    std::vector<char> data = Frame(8);
    MIDIHDR header = Header(data);
    DWORD start = GetTickCount();
    ASSERT_EQ(midiOutLongMsg(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
    int spins = 0;
    // The loop ends on done, or once more than 5 ticks have passed, so a frame that never
    // completes cannot hang the test.
    while (!(header.dwFlags & MHDR_DONE) && GetTickCount() - start <= 5)
    {
        Sleep(0);
        ++spins;
    }
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
    EXPECT_EQ(spins, 3); // 2.56 ms of wire time
    EXPECT_EQ(midiOutUnprepareHeader(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
}

TEST_F(MidiOutputTest, LongMessagesQueueBehindEachOther)
{
    std::vector<char> a = Frame(8);
    std::vector<char> b = Frame(10);
    MIDIHDR ha = Header(a);
    MIDIHDR hb = Header(b);
    Micros t0 = m_time.Now();
    ASSERT_EQ(midiOutLongMsg(m_out, &ha, sizeof(ha)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(m_out, &hb, sizeof(hb)), MMSYSERR_NOERROR);
    // hb is already queued, so queuing it again is refused, and close is refused while anything is
    // queued.
    EXPECT_EQ(midiOutLongMsg(m_out, &hb, sizeof(hb)), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiOutClose(m_out), MIDIERR_STILLPLAYING);
    // a's 8 bytes end at 2560 us; b follows straight behind and ends at 18 x 320 = 5760 us.
    RunTo(t0 + 8 * 320);
    EXPECT_TRUE(ha.dwFlags & MHDR_DONE);
    EXPECT_FALSE(hb.dwFlags & MHDR_DONE);
    RunTo(t0 + 18 * 320);
    EXPECT_TRUE(hb.dwFlags & MHDR_DONE);
    // 8 + 10 bytes reach the peer.
    EXPECT_EQ(m_peer->Bytes().size(), 18u);
}

TEST_F(MidiOutputTest, LongMessageArgumentChecks)
{
    std::vector<char> data = Frame(8);
    MIDIHDR header{};
    header.lpData = data.data();
    header.dwBufferLength = 8;
    // Before prepare the long message is refused; prepare itself refuses a short size or a null
    // header.
    EXPECT_EQ(midiOutLongMsg(m_out, &header, sizeof(header)), MIDIERR_UNPREPARED);
    EXPECT_EQ(midiOutPrepareHeader(m_out, &header, sizeof(header) - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutPrepareHeader(m_out, nullptr, sizeof(header)), MMSYSERR_INVALPARAM);
    ASSERT_EQ(midiOutPrepareHeader(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutLongMsg(m_out, &header, sizeof(header) - 1), MMSYSERR_INVALPARAM);
    // No refused call puts a byte on the line.
    EXPECT_TRUE(m_peer->Bytes().empty());

    // An empty message has nothing to wait for.
    header.dwBufferLength = 0;
    ASSERT_EQ(midiOutLongMsg(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
    // Done on return, without the clock being run.
    EXPECT_TRUE(header.dwFlags & MHDR_DONE);
}

TEST_F(MidiOutputTest, ResetHandsBackQueuedMessagesAndCutsTheLine)
{
    std::vector<char> a = Frame(8);
    std::vector<char> b = Frame(8);
    MIDIHDR ha = Header(a);
    MIDIHDR hb = Header(b);
    Micros t0 = m_time.Now();
    ASSERT_EQ(midiOutLongMsg(m_out, &ha, sizeof(ha)), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(m_out, &hb, sizeof(hb)), MMSYSERR_NOERROR);
    // Three bytes of a have arrived when reset comes.
    RunTo(t0 + 3 * 320);
    ASSERT_EQ(midiOutReset(m_out), MMSYSERR_NOERROR);
    // Both headers come back done, although b never started.
    EXPECT_TRUE(ha.dwFlags & MHDR_DONE);
    EXPECT_TRUE(hb.dwFlags & MHDR_DONE);
    EXPECT_FALSE(hb.dwFlags & MHDR_INQUEUE);
    // The caller may release its buffers now; nothing more goes out.
    a.assign(a.size(), 0);
    m_time.Advance(10);
    // Only the three bytes heard before reset reach the peer, and zeroing a shows that nothing
    // reads the buffer later.
    EXPECT_EQ(m_peer->Bytes().size(), 3u);
    EXPECT_EQ(midiOutUnprepareHeader(m_out, &ha, sizeof(ha)), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(m_out), MMSYSERR_NOERROR);
    // Reopened so the fixture's destructor has an open handle to reset and close.
    EXPECT_EQ(midiOutOpen(&m_out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
}

TEST_F(MidiOutputTest, ShortMessagesWithRunningStatus)
{
    // Status is in the low byte with data bytes above it: 0x7F4090 sends 90 40 7F.
    ASSERT_EQ(midiOutShortMsg(m_out, 0x7F4090), MMSYSERR_NOERROR); // note on
    // A first byte below 0x80 reuses the last status, so 41 40 goes out with no 90 before it.
    ASSERT_EQ(midiOutShortMsg(m_out, 0x004041), MMSYSERR_NOERROR); // running status
    ASSERT_EQ(midiOutShortMsg(m_out, 0x0005C0), MMSYSERR_NOERROR); // program change: one data byte
    // F8 goes out alone and leaves running status on C0, so the 0x06 after it sends just 06.
    ASSERT_EQ(midiOutShortMsg(m_out, 0x0000F8), MMSYSERR_NOERROR); // clock: status alone
    ASSERT_EQ(midiOutShortMsg(m_out, 0x000006), MMSYSERR_NOERROR); // still under C0
    // F0 is refused here; frames that start with F0 go out through midiOutLongMsg.
    EXPECT_EQ(midiOutShortMsg(m_out, 0x0000F0), MMSYSERR_INVALPARAM);
    ASSERT_EQ(midiOutShortMsg(m_out, 0x0000F6), MMSYSERR_NOERROR); // tune request ends running status
    // F6 has cleared running status, so a lone data byte has nothing to run under.
    EXPECT_EQ(midiOutShortMsg(m_out, 0x000007), MMSYSERR_INVALPARAM);
    m_time.Advance(10);
    // Refused messages send nothing: ten bytes in all.
    EXPECT_EQ(m_peer->Bytes(),
              (std::vector<BYTE>{0x90, 0x40, 0x7F, 0x41, 0x40, 0xC0, 0x05, 0xF8, 0x06, 0xF6}));
}

TEST_F(MidiOutputTest, ShortMessageIsRefusedWhileALongMessageIsOnTheLine)
{
    std::vector<char> data = Frame(8);
    MIDIHDR header = Header(data);
    ASSERT_EQ(midiOutLongMsg(m_out, &header, sizeof(header)), MMSYSERR_NOERROR);
    // While the frame is queued, a short message is refused rather than waiting behind it.
    EXPECT_EQ(midiOutShortMsg(m_out, 0x7F4090), MIDIERR_NOTREADY);
    m_time.Advance(3);
    ASSERT_TRUE(header.dwFlags & MHDR_DONE);
    EXPECT_EQ(midiOutShortMsg(m_out, 0x7F4090), MMSYSERR_NOERROR);
    m_time.Advance(2);
    // Eight bytes of the frame and three of the note on.
    EXPECT_EQ(m_peer->Bytes().size(), 11u);
}

} // namespace
} // namespace win::testing
