// Link, register shadow and polling of the register-protocol converter, driven the way the
// remote-control program drives it: Open, SelectConnection, then Service from a timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/tests/OndineRemoteTestSupport.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"

namespace
{

using remote_test::RemoteTest;
using remote_test::ServiceFor;
using remote_test::SimLink;
using Range = std::pair<win::WORD, win::WORD>;

std::vector<win::BYTE> Reply(win::WORD first, const std::vector<win::BYTE>& values)
{
    std::vector<win::BYTE> frame(STATUS_REPLY_MAX_SIZE);
    frame.resize(EncodeStatusReply(frame.data(), frame.size(), first, values.data(), values.size()));
    return frame;
}

void Silence(SimLink& link)
{
    link.converter->Faults([](sim::ConverterFaults& faults) { faults.silent = -1; });
}

win::BYTE Temperature(COndineRemote& remote)
{
    win::BYTE value = 0xEE;
    remote.GetTemperature(&value);
    return value;
}

TEST(OndineRemoteLink, NewObjectIsDisconnectedWithNothingKnown)
{
    RemoteTest t;
    win::BYTE status = 0xEE;
    win::BYTE mode = 0;
    win::WORD index = 0;
    win::WORD count = 0;
    EXPECT_EQ(t.remote->GetConnectionStatus(&status), RESULT_OK);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    EXPECT_FALSE(t.remote->HasExtendedMixer());
    EXPECT_EQ(t.remote->GetVXFWMode(&mode), 0);
    EXPECT_EQ(mode, VXFW_MODE_UNKNOWN);
    // No transport yet: what the transport would answer is not available.
    EXPECT_EQ(t.remote->GetSelectedConnection(&index), RESULT_FAILED);
    EXPECT_EQ(t.remote->GetNumConnections(&count), RESULT_FAILED);
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_FAILED);
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);
    // Every table reads as zero, not as whatever the memory held.
    win::BYTE value = 0xEE;
    EXPECT_EQ(t.remote->IsQS(&value), RESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(t.remote->GetVolume(17, 31, &value), RESULT_OK);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(t.midi->written.empty());
}

TEST(OndineRemoteLink, OpenTriesInfraredFirstThenMidi)
{
    RemoteTest t;
    auto infrared = std::make_shared<SimLink>(remote_test::QuietConfig());
    remote_test::SetLinks(infrared, t.midi);

    win::WORD type = 0xEEEE;
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    t.remote->GetConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_TYPE_IRDA);
    EXPECT_EQ(t.midi->created, 0);

    infrared->failOpen = true;
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    t.remote->GetConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_TYPE_MIDI);

    t.midi->failOpen = true;
    EXPECT_EQ(t.remote->Open(), RESULT_FAILED);
    win::WORD count = 0;
    EXPECT_EQ(t.remote->GetNumConnections(&count), RESULT_FAILED);
    win::BYTE status = 0;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
}

TEST(OndineRemoteLink, SelectionReadsTheConverterAndStartsARemoteSession)
{
    RemoteTest t;
    t.Connect();

    win::BYTE status = 0xEE;
    win::BYTE id = 0;
    win::WORD index = 0xEEEE;
    t.remote->GetConnectionStatus(&status);
    t.remote->GetDeviceID(&id);
    t.remote->GetSelectedConnection(&index);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    EXPECT_EQ(id, DEVICE_ID_ONDINE_16);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(t.remote->HasExtendedMixer());

    const auto requests = t.midi->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), Range(1, 19));
    // Bit 7 of register 5 rises and falls once, the other bits as the converter reported them.
    const win::BYTE options = t.midi->converter->Register(REG_OPTIONS);
    std::vector<std::pair<win::WORD, win::BYTE>> expected = {
        {REG_OPTIONS, static_cast<win::BYTE>((options & 0x7F) | 0x80)},
        {REG_OPTIONS, static_cast<win::BYTE>(options & 0x7F)}};
    EXPECT_EQ(t.midi->Writes(), expected);

    // The selected index again: nothing on the wire.
    const std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    EXPECT_EQ(t.Mark(), mark);
}

TEST(OndineRemoteLink, OldFirmwareHasNoExtendedMixer)
{
    RemoteTest t(remote_test::QuietConfig(16));
    t.Connect();
    EXPECT_FALSE(t.remote->HasExtendedMixer());
}

TEST(OndineRemoteLink, PollScheduleFollowsTheRepliesInItsFixedOrder)
{
    struct Case
    {
        win::BYTE firmwareRev;
        std::vector<Range> polls;
    };
    const Case cases[] = {
        {16,
         {{1, 24},
          {64, 127},
          {128, 191},
          {64, 127},
          {192, 255},
          {64, 127},
          {128, 191},
          {64, 127},
          {1, 24},
          {64, 127},
          {192, 255},
          {64, 127}}},
        {20,
         {{1, 24},
          {64, 127},
          {128, 191},
          {64, 127},
          {192, 255},
          {64, 127},
          {256, 319},
          {64, 127},
          {1, 24},
          {64, 127},
          {320, 383},
          {64, 127}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.firmwareRev));
        RemoteTest t(remote_test::QuietConfig(c.firmwareRev));
        ASSERT_EQ(t.remote->Open(), RESULT_OK);
        ASSERT_EQ(t.remote->SelectConnection(0), RESULT_OK);
        ServiceFor(*t.remote, 300);
        auto requests = t.midi->Requests();
        ASSERT_GT(requests.size(), c.polls.size() + 1);
        EXPECT_EQ(requests[0], Range(1, 19));
        if (c.firmwareRev == 16)
        {
            EXPECT_EQ(std::vector<Range>(requests.begin() + 1, requests.begin() + 1 + c.polls.size()),
                      c.polls);
            continue;
        }
        // The selection learns of the extended mixer only after its own polls, so the extended
        // ranges show from the next round of the schedule on.
        ServiceFor(*t.remote, 2000);
        requests = t.midi->Requests();
        bool found = false;
        for (std::size_t k = 0; !found && k + c.polls.size() <= requests.size(); ++k)
        {
            found = std::equal(c.polls.begin(), c.polls.end(), requests.begin() + k);
        }
        EXPECT_TRUE(found);
    }
}

TEST(OndineRemoteLink, UnknownChannelModeIsAskedForAfterEveryFortiethRequest)
{
    RemoteTest t(remote_test::QuietConfig(16));
    t.Connect();
    // A converter that never reports the mode keeps register 32 at 255.
    t.midi->converter->SetRegister(REG_OSTAT_VXFW_MODE, VXFW_MODE_UNKNOWN);
    const std::size_t mark = t.Mark();
    ServiceFor(*t.remote, 3000);
    const auto requests = t.midi->Requests(mark);
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < requests.size(); ++k)
    {
        if (requests[k] == Range(32, 32))
        {
            at.push_back(k);
        }
    }
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(at[1] - at[0], 41u); // forty schedule steps, then the mode request
    EXPECT_EQ(requests[at[0] - 1], Range(64, 127));
    EXPECT_EQ(requests[at[0] + 1], Range(1, 24));

    // Once the converter has reported a mode, the request stops.
    t.midi->converter->SetRegister(REG_OSTAT_VXFW_MODE, VXFW_MODE_3M);
    ServiceFor(*t.remote, 3000);
    const std::size_t later = t.Mark();
    ServiceFor(*t.remote, 3000);
    for (const Range& r : t.midi->Requests(later))
    {
        EXPECT_NE(r, Range(32, 32));
    }
}

TEST(OndineRemoteLink, PollTimingNormalFastAndSilent)
{
    RemoteTest t(remote_test::QuietConfig(16));
    t.Connect();

    // Replies arriving: each request goes out in the Service call that decoded the last reply,
    // a few milliseconds after it was sent.
    std::size_t mark = t.Mark();
    ServiceFor(*t.remote, 200);
    auto frames =
        std::vector<remote_test::HostFrameRecord>(t.midi->written.begin() + mark, t.midi->written.end());
    ASSERT_GT(frames.size(), 10u);
    for (std::size_t k = 1; k < frames.size(); ++k)
    {
        EXPECT_LT(frames[k].tick - frames[k - 1].tick, 60u);
    }

    // No replies: one request after more than 250 ms.
    Silence(*t.midi);
    ServiceFor(*t.remote, 300);
    mark = t.Mark();
    ServiceFor(*t.remote, 1100);
    frames.assign(t.midi->written.begin() + mark, t.midi->written.end());
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t k = 1; k < frames.size(); ++k)
    {
        EXPECT_EQ(frames[k].tick - frames[k - 1].tick, 251u);
    }

    // Fast status: registers 1-19 only, after more than 50 ms, replies or not.
    t.midi->converter->Faults([](sim::ConverterFaults& faults) { faults.silent = 0; });
    t.remote->PrepareForProgramming();
    ServiceFor(*t.remote, 100);
    mark = t.Mark();
    ServiceFor(*t.remote, 520);
    frames.assign(t.midi->written.begin() + mark, t.midi->written.end());
    ASSERT_GE(frames.size(), 9u);
    for (std::size_t k = 1; k < frames.size(); ++k)
    {
        EXPECT_EQ(frames[k].tick - frames[k - 1].tick, 51u);
    }
    for (const Range& r : t.midi->Requests(mark))
    {
        EXPECT_EQ(r, Range(1, 19));
    }
}

TEST(OndineRemoteLink, StatusRepliesOverwriteTheShadow)
{
    RemoteTest t;
    t.Connect();
    t.midi->converter->SetRegister(REG_TEMPERATURE, 57);
    t.midi->converter->SetRegister(REG_METER + 5, 0xC8); // level 12, overload
    t.midi->converter->SetRegister(131, 0xE5);           // source B of output 0, bits 6-7 set
    t.midi->converter->SetRegister(REG_EXT_MIXER + 32 * 3 + 2 * (17 - 2), 99);
    ServiceFor(*t.remote, 500);

    win::BYTE value = 0;
    EXPECT_EQ(Temperature(*t.remote), 57);
    t.remote->GetMeter(METER_ANALOG_IN + 5, &value);
    EXPECT_EQ(value, 12);
    t.remote->GetOverload(METER_ANALOG_IN + 5, &value);
    EXPECT_EQ(value, 1);
    t.remote->GetSource(MIXER_INPUT_B, 0, &value);
    EXPECT_EQ(value, 0x25);
    t.remote->GetVolume(17, 3, &value);
    EXPECT_EQ(value, 99);

    // 255 in an attenuation register is a mute: the volume stays as it was.
    t.midi->converter->SetRegister(130, 40);
    ServiceFor(*t.remote, 500);
    t.midi->converter->SetRegister(130, 255);
    ServiceFor(*t.remote, 500);
    t.remote->GetMute(MIXER_INPUT_B, 0, &value);
    EXPECT_EQ(value, 1);
    t.remote->GetVolume(MIXER_INPUT_B, 0, &value);
    EXPECT_EQ(value, 40);
}

TEST(OndineRemoteLink, FramingTakesOneMessagePerServiceCall)
{
    RemoteTest t;
    t.Connect();
    Silence(*t.midi);
    ServiceFor(*t.remote, 300);

    // Junk, then two complete replies in one read.
    std::vector<win::BYTE> bytes = {0x12, 0x7F, 0xF7, 0x40};
    const auto first = Reply(REG_TEMPERATURE, {61});
    const auto second = Reply(REG_DIGITAL_LOCK, {0x0F});
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    t.midi->Inject(bytes);

    win::BYTE lock = 0;
    t.remote->Service();
    t.remote->GetDigitalInputLock(&lock);
    EXPECT_EQ(Temperature(*t.remote), 61);
    EXPECT_NE(lock, 0x0F);
    t.remote->Service();
    t.remote->GetDigitalInputLock(&lock);
    EXPECT_EQ(lock, 0x0F);

    // A frame split over reads is decoded once its end byte is there.
    const auto split = Reply(REG_TEMPERATURE, {33});
    t.midi->Inject(std::vector<win::BYTE>(split.begin(), split.begin() + 5));
    t.remote->Service();
    EXPECT_EQ(Temperature(*t.remote), 61);
    t.midi->Inject(std::vector<win::BYTE>(split.begin() + 5, split.end()));
    t.remote->Service();
    EXPECT_EQ(Temperature(*t.remote), 33);
}

TEST(OndineRemoteLink, JunkAndBrokenRepliesChangeNothingAndDoNotJamTheQueue)
{
    RemoteTest t;
    t.Connect();
    Silence(*t.midi);
    ServiceFor(*t.remote, 300);
    const win::BYTE before = Temperature(*t.remote);

    struct Case
    {
        const char* what;
        std::vector<win::BYTE> bytes;
    };
    auto truncated = Reply(REG_SERIAL_NUMBER, std::vector<win::BYTE>(13, 0x11));
    // The header promises 64 registers; the field and its end byte are not in the frame.
    truncated[5] = static_cast<win::BYTE>((truncated[5] & ~0x03) | (63 >> 6));
    truncated[6] = static_cast<win::BYTE>(((63 & 0x3F) << 1) | (truncated[6] & 1));
    auto foreign = Reply(REG_TEMPERATURE, {99});
    foreign[2] = 0x20;
    auto late = Reply(REG_TEMPERATURE, {98});
    late.insert(late.end() - 1, 0x00); // the end byte one place after the field
    const Case cases[] = {
        {"truncated", truncated},
        {"foreign maker", foreign},
        {"end byte not after the field", late},
        {"shorter than a header", {0xF0, 0x00, 0x01, 0xF7}},
        {"no start byte at all", std::vector<win::BYTE>(5000, 0x42)},
        {"longer than any reply",
         []
         {
             std::vector<win::BYTE> v(400, 0x01);
             v.front() = 0xF0;
             v.back() = 0xF7;
             return v;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        t.midi->readChunk = 310;
        t.midi->Inject(c.bytes);
        for (int k = 0; k < 40; ++k)
        {
            t.remote->Service();
        }
        EXPECT_EQ(Temperature(*t.remote), before);
        // A good reply after the broken bytes still gets through.
        const auto good = Reply(REG_DIGITAL_LOCK, {static_cast<win::BYTE>(c.bytes.size() & 0x3F)});
        t.midi->Inject(good);
        for (int k = 0; k < 40; ++k)
        {
            t.remote->Service();
        }
        win::BYTE lock = 0xEE;
        t.remote->GetDigitalInputLock(&lock);
        EXPECT_EQ(lock, c.bytes.size() & 0x3F);
    }

    // A reply that lost its end byte, joined to the next one: the complete one is kept.
    auto cut = Reply(REG_TEMPERATURE, {97});
    cut.pop_back();
    t.midi->Inject(cut);
    t.midi->Inject(Reply(REG_DIGITAL_LOCK, {0x2A}));
    for (int k = 0; k < 5; ++k)
    {
        t.remote->Service();
    }
    win::BYTE lock = 0;
    t.remote->GetDigitalInputLock(&lock);
    EXPECT_EQ(lock, 0x2A);
    EXPECT_EQ(Temperature(*t.remote), before);
}

TEST(OndineRemoteLink, LostLinkIsClosedAndReopenedOnTheSameConnection)
{
    RemoteTest t;
    t.midi->connections = 2;
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    ASSERT_EQ(t.remote->SelectConnection(1), RESULT_OK);

    t.midi->failWrite = true;
    for (int k = 0; k < 1000 && t.midi->closes == 0; ++k)
    {
        t.remote->Service();
        win::Sleep(1);
    }
    win::BYTE status = 0;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    EXPECT_FALSE(t.midi->open);

    // While the converter stays away, every Service call tries to open and fails.
    t.midi->failWrite = false;
    t.midi->failOpen = true;
    const int opens = t.midi->opens;
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);
    EXPECT_EQ(t.midi->opens, opens + 2);

    // A re-open whose selection fails still remembers which converter to come back to.
    t.midi->failOpen = false;
    t.midi->failWrite = true;
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);
    EXPECT_FALSE(t.midi->open);
    t.midi->failWrite = false;
    EXPECT_EQ(t.remote->Service(), RESULT_OK);
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    win::WORD index = 0;
    t.remote->GetSelectedConnection(&index);
    EXPECT_EQ(index, 1);
}

TEST(OndineRemoteLink, SelectionThatSwitchedAndFailedLeavesItDisconnectedAndIsTheOneReopened)
{
    RemoteTest t;
    t.midi->connections = 2;
    t.Connect();

    // The transport moves to connection 1, then the first request cannot be sent.
    t.midi->failWrite = true;
    EXPECT_EQ(t.remote->SelectConnection(1), RESULT_FAILED);
    win::BYTE status = 0xEE;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    t.midi->failWrite = false;

    // Connection 0 is no longer taken as selected: asking for it selects it again.
    std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    EXPECT_FALSE(t.midi->Requests(mark).empty());
    EXPECT_EQ(t.midi->selected, 0);

    // A connection asked for but never reached is the one a lost link comes back to; an index
    // the transport does not have is not.
    t.midi->failWrite = true;
    EXPECT_EQ(t.remote->SelectConnection(1), RESULT_FAILED);
    t.midi->failWrite = false;
    EXPECT_EQ(t.remote->SelectConnection(5), RESULT_FAILED);
    t.midi->open = false;
    mark = t.Mark();
    EXPECT_EQ(t.remote->Service(), RESULT_OK);
    EXPECT_EQ(t.midi->selected, 1);
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
}

TEST(OndineRemoteLink, CloseThenOpenConnectsAgain)
{
    RemoteTest t;
    t.Connect();
    EXPECT_EQ(t.remote->Close(), RESULT_OK);
    win::BYTE status = 0;
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    EXPECT_EQ(t.remote->Service(), RESULT_FAILED);

    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    const std::size_t mark = t.Mark();
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    EXPECT_GT(t.Mark(), mark);
    t.remote->GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
}

TEST(OndineRemoteLink, ConnectionDescriptionNamesModelEditionAndLink)
{
    struct Case
    {
        sim::ConverterConfig config;
        const char* text;
    };
    auto quiet = [](sim::ConverterConfig config)
    {
        config.vslotDeviceId = VSLOT_ID_VX_HD;
        config.metersMoving = false;
        return config;
    };
    const Case cases[] = {
        {quiet(sim::ConverterConfig::Ondine16()), "Ondine 16 connected via Sim MIDI Out 1"},
        {quiet(sim::ConverterConfig::Ondine8(sim::ConverterEdition::XR)),
         "Ondine 8/XR connected via Sim MIDI Out 1"},
        {quiet(sim::ConverterConfig::Ondine16(sim::ConverterEdition::QS)),
         "Ondine 16/QS connected via Sim MIDI Out 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        RemoteTest t(c.config);
        ASSERT_EQ(t.remote->Open(), RESULT_OK);
        char text[256] = {};
        // The description selects the connection first.
        EXPECT_EQ(t.remote->GetConnectionDescription(0, text, 255), RESULT_OK);
        EXPECT_STREQ(text, c.text);
        win::BYTE status = 0xEE;
        t.remote->GetConnectionStatus(&status);
        EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    }
}

// The owner's timer runs inside the waits; its handler calls back into the object.
COndineRemote* g_pTimerRemote = nullptr;
int g_nTimerTicks = 0;
void CALLBACK_TimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    ++g_nTimerTicks;
    g_pTimerRemote->Service();
    win::BYTE level = 0;
    g_pTimerRemote->GetMeter(METER_ANALOG_IN, &level);
}

TEST(OndineRemoteLink, TimerHandlerRunsInsideTheSelectionWait)
{
    RemoteTest t(remote_test::QuietConfig());
    g_pTimerRemote = t.remote.get();
    g_nTimerTicks = 0;
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 16, &CALLBACK_TimerProc);
    ASSERT_NE(timer, 0u);
    // Replies come late, so the selection waits for a while.
    t.midi->converter->Faults(
        [](sim::ConverterFaults& faults)
        {
            faults.late = 4;
            faults.lateBy = 60'000;
        });
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    win::KillTimer(nullptr, timer);
    EXPECT_GT(g_nTimerTicks, 0);
    win::BYTE id = 0;
    t.remote->GetDeviceID(&id);
    EXPECT_EQ(id, DEVICE_ID_ONDINE_16);
}

TEST(OndineRemoteLink, SelectionOfASilentConverterGivesUpWaitingAfterThreeSeconds)
{
    RemoteTest t;
    Silence(*t.midi);
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    const win::DWORD start = win::GetTickCount();
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    const win::DWORD took = win::GetTickCount() - start;
    EXPECT_GT(took, 3000u);
    EXPECT_LT(took, 3100u);
}

// Takes what is queued for this thread off the queue; the exit code of a WM_QUIT among it, or
// -1 when there was none.
int TakeQuit()
{
    int code = -1;
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE))
    {
        if (msg.message == win::WM_QUIT)
        {
            code = static_cast<int>(msg.wParam);
            break;
        }
        win::DispatchMessage(&msg);
    }
    return code;
}

TEST(OndineRemoteLink, QuitTakenInAWaitIsPostedAgainAndEndsTheWait)
{
    RemoteTest t;
    t.Connect();

    win::PostQuitMessage(7);
    win::DWORD start = win::GetTickCount();
    EXPECT_EQ(t.remote->WaitForMilliseconds(1000), 0);
    EXPECT_LT(win::GetTickCount() - start, 5u);
    // Still there for the owner's message loop, however often it is taken.
    EXPECT_FALSE(t.remote->PumpMessage());
    EXPECT_EQ(TakeQuit(), 7);
    EXPECT_TRUE(t.remote->PumpMessage());

    // The reply waits of a selection from a silent converter end too: not 3 s of waiting.
    Silence(*t.midi);
    t.remote->Close();
    ASSERT_EQ(t.remote->Open(), RESULT_OK);
    win::PostQuitMessage(3);
    start = win::GetTickCount();
    EXPECT_EQ(t.remote->WaitForResponse(), RESULT_FAILED);
    EXPECT_EQ(t.remote->SelectConnection(0), RESULT_OK);
    EXPECT_LT(win::GetTickCount() - start, 50u);
    EXPECT_EQ(TakeQuit(), 3);
    EXPECT_EQ(TakeQuit(), -1);
}

} // namespace
