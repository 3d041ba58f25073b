/*
 * Tests the simulated FireWire driver through its control and device-interface files. The fixture
 * builds a driver and one control open per test, sends requests whose output size comes from the
 * protocol's request table, and reads replies back as records. Events are drained by repeating
 * GET_NEXT_EVENT until it fails. Virtual time drives the log's timestamps and the delayed
 * completions of device-interface requests. The last test installs into the process-wide device
 * namespace and clears it before and after.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "driver_client/KivRecordReaders.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"
#include "platform/testing/VirtualTime.h"
#include "sim/firewire/FireWireDriver.h"

namespace
{

using win::BYTE;
using win::DWORD;

// One request's outcome: the driver's result code, the byte count it reported, and the whole
// output buffer, including bytes past that count that still hold the 0xCC fill.
struct Reply
{
    DWORD result = 0;
    DWORD bytes = 0;
    std::vector<BYTE> out;

    // Copies at most sizeof(Record) bytes into a value-initialized record, so a shorter buffer
    // leaves the remaining fields zero; for example, a 4-byte buffer read as a 12-byte record
    // fills only its first 4 bytes.
    template <class Record> Record As() const
    {
        Record record{};
        std::memcpy(&record, out.data(), std::min(out.size(), sizeof(Record)));
        return record;
    }
};

// Stands in for the caller of a pending request; it counts calls so a test can check that a
// completion came once, and not before its time.
class FakeCompletion final : public win::IoCompletion
{
public:
    void Complete(DWORD status, const void* output, DWORD bytes) override
    {
        ++calls;
        this->status = status;
        const auto* b = static_cast<const BYTE*>(output);
        // Keeps a copy of exactly the bytes the driver reported, so the tests can check the
        // reply's length as well as its content.
        data.assign(b, b + bytes);
    }
    int calls = 0;
    DWORD status = 0;
    std::vector<BYTE> data;
};

class FireWireDriverTest : public ::testing::Test
{
protected:
    // The output is prefilled with 0xCC so a test can tell the bytes the driver wrote from those
    // it left alone. Empty input and zero output go as null pointers, and without a completion the
    // control device answers at once.
    Reply Send(const std::shared_ptr<win::DeviceFile>& file, DWORD code, const std::vector<BYTE>& in,
               DWORD outSize)
    {
        Reply reply;
        reply.out.assign(outSize, 0xCC);
        reply.result = file->IoControl(code, in.empty() ? nullptr : in.data(), static_cast<DWORD>(in.size()),
                                       outSize ? reply.out.data() : nullptr, outSize, reply.bytes, nullptr);
        return reply;
    }
    // A request with the output size the protocol gives it.
    Reply Send(const std::shared_ptr<win::DeviceFile>& file, DWORD code, const std::vector<BYTE>& in = {})
    {
        const KivRequestInfo* info = FindKivRequest(code);
        return Send(file, code, in, info ? info->OutSize : 0);
    }
    Reply Send(DWORD code, const std::vector<BYTE>& in = {}) { return Send(m_file, code, in); }
    // The types of the events waiting for this test's handle, taken one by one.
    std::vector<DWORD> DrainEvents()
    {
        std::vector<DWORD> types;
        // The loop stops at the first nonzero result: normally ERROR_NO_MORE_ITEMS on an empty
        // queue, but any other failure also ends it silently.
        for (Reply r = Send(IOCTL_KIV_GET_NEXT_EVENT); r.result == 0; r = Send(IOCTL_KIV_GET_NEXT_EVENT))
        {
            types.push_back(r.As<_KIV_DRIVER_EVENT>().EventType);
        }
        return types;
    }
    template <class Record> static std::vector<BYTE> Bytes(const Record& record)
    {
        // A raw byte copy of the record, padding included, exactly as a client would pass it to
        // the driver.
        std::vector<BYTE> bytes(sizeof(Record));
        std::memcpy(bytes.data(), &record, sizeof(Record));
        return bytes;
    }
    std::shared_ptr<win::DeviceFile> Open()
    {
        DWORD error = 0;
        return m_driver->OpenControl(error);
    }

    // Members initialize in declaration order, so virtual time is set up before the driver is
    // created and the first handle is opened.
    win::testing::VirtualTime m_time;
    std::shared_ptr<sim::FireWireDriver> m_driver = sim::FireWireDriver::Create();
    std::shared_ptr<win::DeviceFile> m_file = Open();
};

TEST_F(FireWireDriverTest, EveryRequestChecksItsSizes)
{
    for (const KivRequestInfo& request : KIV_REQUESTS)
    {
        SCOPED_TRACE(request.MethodName);
        if (request.InSize > 0)
        {
            // Input one byte short, with a full-size output buffer: rejected as an invalid
            // parameter.
            std::vector<BYTE> shortIn(request.InSize - 1, 0);
            EXPECT_EQ(win::ERROR_INVALID_PARAMETER, Send(m_file, request.Code, shortIn, request.OutSize).result);
        }
        if (request.OutSize > 0)
        {
            std::vector<BYTE> in(request.InSize, 0);
            // Full input but output one byte short: the driver refuses the request and reports
            // zero bytes rather than a partial record.
            Reply reply = Send(m_file, request.Code, in, request.OutSize - 1);
            EXPECT_EQ(win::ERROR_INSUFFICIENT_BUFFER, reply.result);
            EXPECT_EQ(0u, reply.bytes);
        }
    }
    EXPECT_EQ(win::ERROR_INVALID_FUNCTION, Send(KivRequestCode(0xA03)).result);
    // Interface flags is a device-interface request; the control device rejects it even with a
    // 4-byte buffer.
    EXPECT_EQ(win::ERROR_INVALID_FUNCTION, Send(m_file, IOCTL_KIV_GET_INTERFACE_FLAGS, {}, 4).result);
}

TEST_F(FireWireDriverTest, DefaultWorldHasOneVxFwCardWithSixteenChannelsEachWay)
{
    Reply version = Send(IOCTL_KIV_GET_DRIVER_VERSION);
    ASSERT_EQ(0u, version.result);
    EXPECT_EQ(12u, version.bytes);
    EXPECT_EQ(2, version.As<_KIV_DRIVER_VERSION>().Major);
    EXPECT_EQ(14, version.As<_KIV_DRIVER_VERSION>().Minor);

    auto list = Send(IOCTL_KIV_GET_DEVICE_LIST).As<_KIV_DEVICE_ID_LIST>();
    ASSERT_EQ(1u, list.Count);
    DWORD id = list.DeviceIDs[0];
    auto properties = Send(IOCTL_KIV_GET_DEVICE_PROPERTIES, Bytes(id)).As<_KIV_DEVICE_PROPERTIES>();
    EXPECT_EQ(id, properties.DeviceID);
    EXPECT_EQ("Ondine 16", FieldText(properties.Name));
    EXPECT_FALSE(FieldText(properties.SerialNumber).empty());

    auto channels = Send(IOCTL_KIV_GET_CHANNEL_LISTS).As<_KIV_CHANNEL_ID_LISTS>();
    EXPECT_EQ(16u, channels.InputCount);
    EXPECT_EQ(16u, channels.OutputCount);
    auto channel =
        Send(IOCTL_KIV_GET_CHANNEL_PROPERTIES, Bytes(channels.OutputChannelIDs[2])).As<_KIV_CHANNEL_PROPERTIES>();
    EXPECT_EQ(id, channel.DeviceID);
    EXPECT_EQ("Analog Out 3", FieldText(channel.HardwareName));

    auto synch = Send(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, Bytes(id)).As<_KIV_DEVICE_SYNCH_MODE_INFO>();
    EXPECT_EQ(id, synch.DeviceID);
    EXPECT_GE(synch.ModeCount, 2u);
    EXPECT_EQ(SynchModeType_DigitalInput, synch.CurrentMode.Type);

    auto rates = Send(IOCTL_KIV_GET_SAMPLE_RATE_INFO).As<_KIV_SAMPLE_RATE_INFO>();
    EXPECT_EQ(48000u, rates.CurrentSampleRate);
    EXPECT_EQ(6u, rates.SampleRateCount);

    auto asio = Send(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH).As<_KIV_BUFFER_DEPTH>();
    EXPECT_EQ(4000u, asio.CurrentDepth);
    // Samples come from the depth in microseconds and the rate: 4000 µs × 48000 / 1,000,000 = 192.
    EXPECT_EQ(192u, asio.Samples);
}

TEST_F(FireWireDriverTest, RateChangeIsRefusedWhileASoundDeviceIsInUseAndRecomputesSamples)
{
    // With the second active count at one, a rate change is refused and the configured rate stays
    // at 48000.
    m_driver->SetActiveDeviceCounts(0, 1);
    EXPECT_EQ(KIV_ERR_DEVICE_IN_USE, Send(IOCTL_KIV_SET_SAMPLE_RATE, Bytes(_KIV_SAMPLE_RATE{0, 96000})).result);
    EXPECT_EQ(48000u, m_driver->Config().sampleRate);

    m_driver->SetActiveDeviceCounts(0, 0);
    // 12345 is not among the supported rates, so it is refused before any change.
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, Send(IOCTL_KIV_SET_SAMPLE_RATE, Bytes(_KIV_SAMPLE_RATE{0, 12345})).result);
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_SAMPLE_RATE, Bytes(_KIV_SAMPLE_RATE{0, 96000})).result);

    // At 96000 the same 4000 µs gives 384 samples, and 960 WDM samples means a 10000 µs depth.
    EXPECT_EQ(384u, Send(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH).As<_KIV_BUFFER_DEPTH>().Samples);
    EXPECT_EQ(960u, Send(IOCTL_KIV_GET_WDM_BUFFER_DEPTH).As<_KIV_BUFFER_DEPTH>().Samples);
    // The 999 the request carries does not come back; the driver recomputes 2000 µs × 96000 /
    // 1,000,000 = 192.
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(_KIV_BUFFER_DEPTH{2000, 0, 0, 999})).result);
    EXPECT_EQ(192u, Send(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH).As<_KIV_BUFFER_DEPTH>().Samples);
    // Below the minimum, above the maximum, off the step.
    for (DWORD depth : {750u, 40250u, 2100u})
    {
        // 2000, 3000 and 4000 are accepted elsewhere in these tests, while 2100 lies between
        // steps.
        SCOPED_TRACE(depth);
        EXPECT_EQ(win::ERROR_INVALID_PARAMETER,
                  Send(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(_KIV_BUFFER_DEPTH{depth, 0, 0, 0})).result);
    }
}

TEST_F(FireWireDriverTest, EventsQueuePerRegisteredHandleAndSignalItsEvent)
{
    auto other = Open();
    auto unregistered = Open();
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    win::HANDLE otherEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    ASSERT_EQ(0u, Send(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Bytes(win::HandleValue(event))).result);
    ASSERT_EQ(0u, Send(other, IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Bytes(win::HandleValue(otherEvent)), 0).result);
    // Registering a zero handle fails, so this open stays unregistered and the count stays at 2.
    EXPECT_EQ(win::ERROR_INVALID_HANDLE, Send(unregistered, IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Bytes(DWORD{0}), 0).result);
    EXPECT_EQ(2u, m_driver->RegisteredHandleCount());

    m_driver->QueueEvent(EvtType_StreamingRestarted);
    m_driver->QueueEvent(EvtType_BusReset);
    // A zero timeout only succeeds if the driver has already signalled the event.
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(event, 0));
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(otherEvent, 0));

    EXPECT_EQ(EvtType_StreamingRestarted, Send(IOCTL_KIV_GET_NEXT_EVENT).As<_KIV_DRIVER_EVENT>().EventType);
    EXPECT_EQ(EvtType_BusReset, Send(IOCTL_KIV_GET_NEXT_EVENT).As<_KIV_DRIVER_EVENT>().EventType);
    Reply empty = Send(IOCTL_KIV_GET_NEXT_EVENT);
    EXPECT_EQ(win::ERROR_NO_MORE_ITEMS, empty.result);
    // A failed get leaves the caller's buffer untouched.
    EXPECT_EQ(0xCC, empty.out[0]);
    // The other handle's queue is its own.
    EXPECT_EQ(EvtType_StreamingRestarted,
              Send(other, IOCTL_KIV_GET_NEXT_EVENT, {}, 12).As<_KIV_DRIVER_EVENT>().EventType);
    // A handle that never registered received none of the events queued above.
    EXPECT_EQ(win::ERROR_NO_MORE_ITEMS, Send(unregistered, IOCTL_KIV_GET_NEXT_EVENT, {}, 12).result);

    // The registration ends with its handle.
    other->Close();
    EXPECT_EQ(1u, m_driver->RegisteredHandleCount());
    win::CloseHandle(event);
    win::CloseHandle(otherEvent);
}

TEST_F(FireWireDriverTest, ChangesAnnounceEventsAndABracketMergesThemUntilItCloses)
{
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    ASSERT_EQ(0u, Send(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Bytes(win::HandleValue(event))).result);

    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(_KIV_BUFFER_DEPTH{3000, 0, 0, 0})).result);
    // An ASIO depth change outside a bracket is announced at once, as its own event type.
    EXPECT_EQ(std::vector<DWORD>{EvtType_AsioBufferSizeChanged}, DrainEvents());

    Send(IOCTL_KIV_BEGIN_CONFIG_CHANGE);
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE, Bytes(_KIV_DOMAIN_SYNCH_MODE_INFO{0, DomainSynch_External, 1})).result);
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_DEVICE_SYNCH_MODE, Bytes(_KIV_DEVICE_SYNCH_MODE{1, SynchModeType_CSP, 1})).result);
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_STREAM_BUFFER_DEPTH, Bytes(_KIV_STREAM_BUFFER_DEPTH{0, 0, 0, 3000})).result);
    // The three changes inside the open bracket queue nothing yet.
    EXPECT_TRUE(DrainEvents().empty());
    Send(IOCTL_KIV_END_CONFIG_CHANGE);
    // Domain and device synch changes merge into one DomainConfigurationChanged; the stream depth
    // change adds one StreamingRestarted.
    EXPECT_EQ((std::vector<DWORD>{EvtType_DomainConfigurationChanged, EvtType_StreamingRestarted}), DrainEvents());

    // A set that changes nothing announces nothing; an unknown clock master is refused.
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE, Bytes(_KIV_DOMAIN_SYNCH_MODE_INFO{7, DomainSynch_External, 1})).result);
    // 99 names no known clock master.
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER,
              Send(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE, Bytes(_KIV_DOMAIN_SYNCH_MODE_INFO{0, DomainSynch_External, 99})).result);
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER,
              Send(IOCTL_KIV_SET_DEVICE_SYNCH_MODE, Bytes(_KIV_DEVICE_SYNCH_MODE{1, SynchModeType_CSP, 7})).result);
    EXPECT_TRUE(DrainEvents().empty());
    win::CloseHandle(event);
}

// A program that ends between Begin and End (killed, or crashed while it applied) closes its
// handle: what its bracket held back reaches the other clients, and later changes are announced.
TEST_F(FireWireDriverTest, ABracketLeftOpenEndsWithTheHandleThatOpenedIt)
{
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    ASSERT_EQ(0u, Send(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, Bytes(win::HandleValue(event))).result);

    // Another client's bracket, and this one's own closed bracket inside it, do not end early.
    std::shared_ptr<win::DeviceFile> other = Open();
    // The other handle opens a bracket and makes a change that is then held back.
    ASSERT_EQ(0u, Send(other, IOCTL_KIV_BEGIN_CONFIG_CHANGE).result);
    ASSERT_EQ(0u, Send(other, IOCTL_KIV_SET_STREAM_BUFFER_DEPTH, Bytes(_KIV_STREAM_BUFFER_DEPTH{0, 0, 0, 3000})).result);
    Send(IOCTL_KIV_BEGIN_CONFIG_CHANGE);
    Send(IOCTL_KIV_END_CONFIG_CHANGE);
    // This handle's balanced Begin/End nested inside the other's bracket does not release the held
    // event.
    EXPECT_TRUE(DrainEvents().empty());
    other->Close();
    // Closing a handle that still has a bracket open releases what that bracket held.
    EXPECT_EQ(std::vector<DWORD>{EvtType_StreamingRestarted}, DrainEvents());
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(_KIV_BUFFER_DEPTH{3000, 0, 0, 0})).result);
    // With no bracket left open, changes are announced at once again.
    EXPECT_EQ(std::vector<DWORD>{EvtType_AsioBufferSizeChanged}, DrainEvents());

    // A handle that closed its bracket leaves the others' open bracket alone when it goes.
    other = Open();
    ASSERT_EQ(0u, Send(other, IOCTL_KIV_BEGIN_CONFIG_CHANGE).result);
    ASSERT_EQ(0u, Send(other, IOCTL_KIV_END_CONFIG_CHANGE).result);
    Send(IOCTL_KIV_BEGIN_CONFIG_CHANGE);
    // This handle's bracket stays open: the closed handle had balanced its own Begin/End, so its
    // close leaves the depth alone.
    other->Close();
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, Bytes(_KIV_BUFFER_DEPTH{4000, 0, 0, 0})).result);
    EXPECT_TRUE(DrainEvents().empty());
    Send(IOCTL_KIV_END_CONFIG_CHANGE);
    EXPECT_EQ(std::vector<DWORD>{EvtType_AsioBufferSizeChanged}, DrainEvents());
    win::CloseHandle(event);
}

TEST_F(FireWireDriverTest, SetRecordsKeepNamesWithinTheirFieldAndRankOrdersTheLists)
{
    sim::FireWireDevice second = sim::DefaultVxFwDevice(2, "0001F2000A3C5B72");
    second.rank = 1;
    m_driver->AddDevice(second);
    auto list = Send(IOCTL_KIV_GET_DEVICE_LIST).As<_KIV_DEVICE_ID_LIST>();
    ASSERT_EQ(2u, list.Count);
    // With the second device at rank 1, device 1 is still listed first.
    EXPECT_EQ(1u, list.DeviceIDs[0]);

    auto properties = Send(IOCTL_KIV_GET_DEVICE_PROPERTIES, Bytes(DWORD{1})).As<_KIV_DEVICE_PROPERTIES>();
    // Raising device 1's rank to 5 moves it behind device 2 in the lists.
    properties.Rank = 5;
    std::memset(properties.Name, 'N', sizeof(properties.Name)); // no terminator
    std::memset(properties.SerialNumber, 'X', 10);
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_DEVICE_PROPERTIES, Bytes(properties)).result);

    list = Send(IOCTL_KIV_GET_DEVICE_LIST).As<_KIV_DEVICE_ID_LIST>();
    EXPECT_EQ(2u, list.DeviceIDs[0]);
    EXPECT_EQ(1u, list.DeviceIDs[1]);
    auto channels = Send(IOCTL_KIV_GET_CHANNEL_LISTS).As<_KIV_CHANNEL_ID_LISTS>();
    // Sixteen inputs from each of the two devices.
    EXPECT_EQ(32u, channels.InputCount);
    // Channel lists follow rank order too: device 2 now leads, and its first input id is 0x200.
    EXPECT_EQ(0x200u, channels.InputChannelIDs[0]);

    auto back = Send(IOCTL_KIV_GET_DEVICE_PROPERTIES, Bytes(DWORD{1})).As<_KIV_DEVICE_PROPERTIES>();
    // A name that fills its whole field is stored one character short, leaving room for the
    // terminator.
    EXPECT_EQ(std::string(39, 'N'), FieldText(back.Name));
    EXPECT_EQ("0001F2000A3C5B71", FieldText(back.SerialNumber));

    auto channel = Send(IOCTL_KIV_GET_CHANNEL_PROPERTIES, Bytes(DWORD{0x101})).As<_KIV_CHANNEL_PROPERTIES>();
    std::strcpy(channel.Name, "Kick");
    ASSERT_EQ(0u, Send(IOCTL_KIV_SET_CHANNEL_PROPERTIES, Bytes(channel)).result);
    EXPECT_EQ("Kick", FieldText(Send(IOCTL_KIV_GET_CHANNEL_PROPERTIES, Bytes(DWORD{0x101}))
                                    .As<_KIV_CHANNEL_PROPERTIES>()
                                    .Name));
    // An id that names no device is answered as not connected.
    EXPECT_EQ(win::ERROR_DEVICE_NOT_CONNECTED, Send(IOCTL_KIV_GET_DEVICE_PROPERTIES, Bytes(DWORD{77})).result);
}

TEST_F(FireWireDriverTest, LogRecordsEveryRequestAndFaultsShapeTheReplies)
{
    // Advancing first gives the logged request a timestamp that must match the virtual clock.
    m_time.Advance(5);
    Send(IOCTL_KIV_SET_SAMPLE_RATE, Bytes(_KIV_SAMPLE_RATE{0, 44100}));
    auto log = m_driver->Requests(IOCTL_KIV_SET_SAMPLE_RATE);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(m_time.Now(), log[0].time);
    EXPECT_EQ(1u, log[0].handleId);
    EXPECT_EQ(Bytes(_KIV_SAMPLE_RATE{0, 44100}), log[0].input);

    // Only the next device-list request fails, reporting 3 bytes; the one after it succeeds.
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE, 1, 3);
    Reply failed = Send(IOCTL_KIV_GET_DEVICE_LIST);
    EXPECT_EQ(win::ERROR_GEN_FAILURE, failed.result);
    EXPECT_EQ(3u, failed.bytes);
    EXPECT_EQ(0u, Send(IOCTL_KIV_GET_DEVICE_LIST).result);

    m_driver->ShortenReply(IOCTL_KIV_GET_DRIVER_VERSION, 1);
    // The version reply is cut to 1 byte of its usual 12.
    EXPECT_EQ(1u, Send(IOCTL_KIV_GET_DRIVER_VERSION).bytes);

    // The patched count is far more than the list's capacity, which lets clients test how they
    // handle a bad count.
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_LIST, offsetof(_KIV_DEVICE_ID_LIST, Count), 1000);
    EXPECT_EQ(1000u, Send(IOCTL_KIV_GET_DEVICE_LIST).As<_KIV_DEVICE_ID_LIST>().Count);

    m_driver->RefuseOpens(win::ERROR_ACCESS_DENIED);
    DWORD error = 0;
    EXPECT_EQ(nullptr, m_driver->OpenControl(error));
    EXPECT_EQ(win::ERROR_ACCESS_DENIED, error);
    m_driver->ClearFaults();
    // ClearFaults also lifts the shortened reply, so the full 12 bytes come back.
    EXPECT_EQ(12u, Send(IOCTL_KIV_GET_DRIVER_VERSION).bytes);
}

TEST_F(FireWireDriverTest, DeviceInterfaceAnswersPendingAfterItsDelay)
{
    // Device-interface requests now complete 7 ms of virtual time after they are sent.
    m_driver->SetInterfaceCompletionDelay(7);
    DWORD error = 0;
    auto file = m_driver->OpenDeviceInterface(1, error);
    ASSERT_TRUE(file);
    auto completion = std::make_shared<FakeCompletion>();
    std::vector<BYTE> out(12);
    DWORD bytes = 0;
    EXPECT_EQ(win::ERROR_IO_PENDING,
              file->IoControl(IOCTL_KIV_GET_DRIVER_VERSION, nullptr, 0, out.data(), 12, bytes, completion));
    m_time.Advance(6);
    // At 6 ms the request is still pending.
    EXPECT_EQ(0, completion->calls);
    m_time.Advance(1);
    ASSERT_EQ(1, completion->calls);
    ASSERT_EQ(12u, completion->data.size());
    // With no version set for this device, its interface reports the driver's version, 2.14.
    EXPECT_EQ(2, completion->data[0]);
    EXPECT_EQ(14, completion->data[1]);

    m_driver->SetInterfaceNeverCompletes(true);
    auto held = std::make_shared<FakeCompletion>();
    EXPECT_EQ(win::ERROR_IO_PENDING,
              file->IoControl(IOCTL_KIV_GET_INTERFACE_FLAGS, nullptr, 0, out.data(), 4, bytes, held));
    // While held, even a long wait completes nothing.
    m_time.Advance(1000);
    EXPECT_EQ(0, held->calls);
    m_driver->CompleteHeldInterfaceRequests();
    EXPECT_EQ(1, held->calls);
    // The held flags request completes with its 4-byte reply.
    EXPECT_EQ(4u, held->data.size());

    // A control-device request sent to a device interface is rejected at once, not left pending.
    EXPECT_EQ(win::ERROR_INVALID_FUNCTION,
              file->IoControl(IOCTL_KIV_GET_DEVICE_LIST, nullptr, 0, out.data(), 12, bytes, completion));
}

} // namespace

namespace
{

TEST_F(FireWireDriverTest, HandlesOpenedWhileInstalledFailOnceTheDriverIsTakenOut)
{
    // Install registers with the process-wide namespace, so leftovers from earlier tests are
    // cleared first.
    win::DeviceNamespace::Instance().Clear();
    m_driver->Install();
    // Opened after Install, so this handle fails once the driver is uninstalled.
    auto installed = Open();
    EXPECT_EQ(Send(installed, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).result, 0u);
    m_driver->Uninstall();
    EXPECT_EQ(Send(installed, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).result,
              win::ERROR_DEVICE_NOT_CONNECTED);
    // Reinstalling brings the same handle back, without a new open.
    m_driver->Install();
    EXPECT_EQ(Send(installed, IOCTL_KIV_GET_DRIVER_VERSION, {}, sizeof(_KIV_DRIVER_VERSION)).result, 0u);
    m_driver->Uninstall();
    // Leaves the shared namespace empty for later tests.
    win::DeviceNamespace::Instance().Clear();
}

} // namespace
