/*
 * Tests CKiv1394Driver against the simulated driver that the DriverWorld fixture exposes as
 * m_driver. Each test sets the simulated driver's state or injects a fault before calling the
 * client: a failed request, a shortened or patched reply, a refused open or an uninstall. It then
 * checks the result code, the caller's record, and the simulated driver's logs of requests and
 * open handles. EveryRequest supplies one call per KIV_REQUESTS entry and is reused for an open
 * object and a closed one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "driver_client/Kiv1394Driver.h"
#include "driver_client/KivRecordReaders.h"
#include "driver_client/tests/DriverWorld.h"
#include "platform/base/LastError.h"
#include "platform/base/Handles.h"
#include "platform/sync/Event.h"

namespace
{

using win::BYTE;
using win::DWORD;

// Copies a value's bytes for comparison with a logged input buffer. The records have no padding,
// so every byte copied is defined.
template <class Record> std::vector<BYTE> Bytes(const Record& record)
{
    std::vector<BYTE> bytes(sizeof(Record));
    std::memcpy(bytes.data(), &record, sizeof(Record));
    return bytes;
}

class DriverClientTest : public DriverWorld
{
};

struct VersionCase
{
    win::BYTE major;
    win::BYTE minor;
    bool accepted;
};

TEST_F(DriverClientTest, OpenAcceptsOnlyInterfaceTwoFromThisBuildsMinimumMinor)
{
    // The 2.13 case follows KIV_DRIVER_MIN_MINOR_VERSION, a build setting of 13 or 14, so the
    // table holds for every build. The 2.200 case shows the minor has no upper bound.
    const VersionCase cases[] = {
        {2, 14, true},
        {2, 13, KIV_DRIVER_MIN_MINOR_VERSION <= 13},
        {2, 12, false},
        {2, 200, true},
        {3, 0, false},
        {1, 20, false},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        // The version is set before each new client, so every Open sees it afresh. A refused
        // version must also leave no handle open.
        m_driver->SetInterfaceVersion(c.major, c.minor);
        CKiv1394Driver driver;
        DWORD result = driver.Open(KIV_DRIVER_GUID_TEXT);
        EXPECT_EQ(c.accepted ? 0u : KIV_ERR_VERSION_MISMATCH, result);
        EXPECT_EQ(c.accepted, driver.IsOpen());
        EXPECT_EQ(c.accepted ? 1u : 0u, m_driver->OpenHandleCount());
    }
}

TEST_F(DriverClientTest, OpenOnAnOpenObjectSendsNothingAndTheDefaultNameIsTheGuidText)
{
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());
    // A second Open on an open object returns 0 without another version request, as the count of 1
    // confirms.
    EXPECT_EQ(0u, driver.Open());
    EXPECT_EQ(1u, m_driver->RequestCount(IOCTL_KIV_GET_DRIVER_VERSION));
    EXPECT_EQ(1u, m_driver->OpenHandleCount());

    // Reusable after Close; Close twice does nothing.
    driver.Close();
    driver.Close();
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(0u, m_driver->OpenHandleCount());
    // The simulated driver accepts the GUID text in another letter case, and the object opens
    // again after Close.
    EXPECT_EQ(0u, driver.Open("{006902cb-e626-45B4-8a62-2eaad63f8d12}"));
}

TEST_F(DriverClientTest, OpenFailuresLeaveTheObjectClosedWithTheReason)
{
    {
        SCOPED_TRACE("version request fails");
        // The trailing 1 limits the fault to one call; a later test retries after such a fault and
        // succeeds.
        m_driver->FailRequest(IOCTL_KIV_GET_DRIVER_VERSION, win::ERROR_GEN_FAILURE, 1);
        CKiv1394Driver driver;
        EXPECT_EQ(win::ERROR_GEN_FAILURE, driver.Open());
        EXPECT_FALSE(driver.IsOpen());
        EXPECT_EQ(0u, m_driver->OpenHandleCount());
    }
    {
        SCOPED_TRACE("version reply of one byte");
        // One byte could hold major 2 but no minor. So the client reports a version mismatch, not
        // the request's own result.
        m_driver->ShortenReply(IOCTL_KIV_GET_DRIVER_VERSION, 1);
        CKiv1394Driver driver;
        EXPECT_EQ(KIV_ERR_VERSION_MISMATCH, driver.Open());
        EXPECT_FALSE(driver.IsOpen());
        // Faults set in one block are cleared so they cannot reach the next block.
        m_driver->ClearFaults();
    }
    {
        SCOPED_TRACE("driver refuses the open");
        m_driver->RefuseOpens(win::ERROR_ACCESS_DENIED);
        CKiv1394Driver driver;
        EXPECT_EQ(win::ERROR_ACCESS_DENIED, driver.Open());
        EXPECT_FALSE(driver.IsOpen());
        m_driver->ClearFaults();
    }
    {
        SCOPED_TRACE("no driver loaded");
        // With no driver loaded, the open fails with the system code. A later request then reports
        // KIV_ERR_NOT_OPEN without reaching any driver.
        m_driver->Uninstall();
        CKiv1394Driver driver;
        EXPECT_EQ(win::ERROR_FILE_NOT_FOUND, driver.Open());
        EXPECT_FALSE(driver.IsOpen());
        _KIV_SAMPLE_RATE_INFO info{};
        EXPECT_EQ(KIV_ERR_NOT_OPEN, driver.GetSampleRateInfo(&info));
    }
}

TEST_F(DriverClientTest, ANameWhosePathDoesNotFitOpensNothing)
{
    // "\\.\" and the name must fit 300 characters with the terminator.
    m_driver->Uninstall();
    CKiv1394Driver driver;
    // "\\.\" is 4 characters. With 295 characters, 4 + 295 + 1 = 300 fits, so the open goes ahead
    // and finds no driver. With 296 the path needs 301 and is refused before any open, and a null
    // name is an invalid parameter.
    EXPECT_EQ(win::ERROR_FILE_NOT_FOUND, driver.Open(std::string(295, 'n').c_str()));
    EXPECT_EQ(win::ERROR_FILENAME_EXCED_RANGE, driver.Open(std::string(296, 'n').c_str()));
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, driver.Open(nullptr));
    EXPECT_FALSE(driver.IsOpen());
}

// One call of every request method, with the code and input bytes it must send.
struct RequestCase
{
    // An empty input means only the input's size is checked against the table, not its bytes.
    const char* name;
    DWORD code;
    std::function<DWORD(CKiv1394Driver&)> call;
    std::vector<BYTE> input;
};

// The records are static, so the lambdas reach them without captures and the pointers they pass
// stay valid; only the event is captured. Several calls share a record, so each set whose bytes
// are compared first rewrites what an earlier get may have overwritten.
std::vector<RequestCase> EveryRequest(win::HANDLE event)
{
    static _KIV_DRIVER_VERSION version;
    static _KIV_ACTIVE_DEVICE_COUNTS counts;
    static DWORD flag = 1;
    static _KIV_DRIVER_EVENT driverEvent;
    static _KIV_DEVICE_ID_LIST list;
    static _KIV_CHANNEL_ID_LISTS channels;
    static _KIV_DOMAIN_SYNCH_MODE_INFO domain{5, DomainSynch_External, 1};
    static DWORD mode;
    static _KIV_SAMPLE_RATE_INFO rates;
    static DWORD deviceId = 1;
    static DWORD channelId = 0x101;
    static _KIV_DEVICE_SYNCH_MODE_INFO synch;
    static _KIV_DEVICE_SYNCH_MODE setSynch{1, SynchModeType_CSP, 1};
    // GetDeviceProperties runs before SetDeviceProperties and may overwrite this record, so the
    // set's input bytes are not compared.
    static _KIV_DEVICE_PROPERTIES properties{1, 0, "Ondine", "SN"};
    static _KIV_STREAM_STATUS stream;
    static _KIV_CHANNEL_PROPERTIES channel{0x101, 1, 0, "Analog In 2", "Snare"};
    static _KIV_STREAM_BUFFER_DEPTH streamDepth{250, 10000, 50, 3000};
    static _KIV_BUFFER_DEPTH asioDepth{5000, 1000, 250, 0};
    static _KIV_BUFFER_DEPTH wdmDepth{12000, 2000, 500, 0};
    static _KIV_ASIO_STATISTICS statistics;
    // Register runs before GetNextEvent, and both run before Unregister, so the event call runs
    // while a handle is registered. SetSampleRateMode(1) and SetSampleRate(48000) are expected to
    // send 0 in Reserved.
    return {
        {"GetDriverVersion", IOCTL_KIV_GET_DRIVER_VERSION, [](auto& d) { return d.GetDriverVersion(&version); }, {}},
        {"GetActiveDeviceCounts", IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS,
         [](auto& d) { return d.GetActiveDeviceCounts(&counts); }, {}},
        {"GetIncludeDeviceNameFlag", IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG,
         [](auto& d) { return d.GetIncludeDeviceNameFlag(&flag); }, {}},
        {"SetIncludeDeviceNameFlag", IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG,
         [](auto& d) {
             flag = 1;
             return d.SetIncludeDeviceNameFlag(&flag);
         },
         Bytes(DWORD{1})},
        {"RegisterNotificationEvent", IOCTL_KIV_REGISTER_NOTIFICATION_EVENT,
         [event](auto& d) { return d.RegisterNotificationEvent(event); }, Bytes(win::HandleValue(event))},
        {"GetNextEvent", IOCTL_KIV_GET_NEXT_EVENT, [](auto& d) { return d.GetNextEvent(&driverEvent); }, {}},
        {"UnregisterNotificationEvent", IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT,
         [](auto& d) { return d.UnregisterNotificationEvent(); }, {}},
        {"GetDeviceList", IOCTL_KIV_GET_DEVICE_LIST, [](auto& d) { return d.GetDeviceList(&list); }, {}},
        {"GetChannelLists", IOCTL_KIV_GET_CHANNEL_LISTS, [](auto& d) { return d.GetChannelLists(&channels); }, {}},
        {"GetDomainSynchMode", IOCTL_KIV_GET_DOMAIN_SYNCH_MODE,
         [](auto& d) { return d.GetDomainSynchMode(&domain); }, {}},
        {"SetDomainSynchMode", IOCTL_KIV_SET_DOMAIN_SYNCH_MODE,
         [](auto& d) {
             // GetDomainSynchMode has just filled this record, so it is reset to the values the
             // expected bytes hold.
             domain = {5, DomainSynch_External, 1};
             return d.SetDomainSynchMode(&domain);
         },
         Bytes(_KIV_DOMAIN_SYNCH_MODE_INFO{5, DomainSynch_External, 1})},
        {"GetSampleRateMode", IOCTL_KIV_GET_SAMPLE_RATE_MODE, [](auto& d) { return d.GetSampleRateMode(&mode); }, {}},
        {"SetSampleRateMode", IOCTL_KIV_SET_SAMPLE_RATE_MODE, [](auto& d) { return d.SetSampleRateMode(1); },
         Bytes(_KIV_SAMPLE_RATE_MODE{0, 1})},
        {"GetSampleRateInfo", IOCTL_KIV_GET_SAMPLE_RATE_INFO, [](auto& d) { return d.GetSampleRateInfo(&rates); }, {}},
        {"SetSampleRate", IOCTL_KIV_SET_SAMPLE_RATE, [](auto& d) { return d.SetSampleRate(48000); },
         Bytes(_KIV_SAMPLE_RATE{0, 48000})},
        {"GetDeviceSynchModeInfo", IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
         [](auto& d) { return d.GetDeviceSynchModeInfo(&deviceId, &synch); }, Bytes(DWORD{1})},
        {"SetDeviceSynchMode", IOCTL_KIV_SET_DEVICE_SYNCH_MODE, [](auto& d) { return d.SetDeviceSynchMode(&setSynch); },
         Bytes(setSynch)},
        {"GetDeviceProperties", IOCTL_KIV_GET_DEVICE_PROPERTIES,
         [](auto& d) { return d.GetDeviceProperties(&deviceId, &properties); }, Bytes(DWORD{1})},
        {"SetDeviceProperties", IOCTL_KIV_SET_DEVICE_PROPERTIES,
         [](auto& d) { return d.SetDeviceProperties(&properties); }, {}},
        {"GetStreamStatus", IOCTL_KIV_GET_STREAM_STATUS, [](auto& d) { return d.GetStreamStatus(&deviceId, &stream); },
         Bytes(DWORD{1})},
        {"GetChannelProperties", IOCTL_KIV_GET_CHANNEL_PROPERTIES,
         [](auto& d) { return d.GetChannelProperties(&channelId, &channel); }, Bytes(DWORD{0x101})},
        {"SetChannelProperties", IOCTL_KIV_SET_CHANNEL_PROPERTIES,
         [](auto& d) { return d.SetChannelProperties(&channel); }, {}},
        {"BeginConfigChange", IOCTL_KIV_BEGIN_CONFIG_CHANGE, [](auto& d) { return d.BeginConfigChange(); }, {}},
        {"EndConfigChange", IOCTL_KIV_END_CONFIG_CHANGE, [](auto& d) { return d.EndConfigChange(); }, {}},
        {"GetStreamBufferDepth", IOCTL_KIV_GET_STREAM_BUFFER_DEPTH,
         [](auto& d) { return d.GetStreamBufferDepth(&streamDepth); }, {}},
        {"SetStreamBufferDepth", IOCTL_KIV_SET_STREAM_BUFFER_DEPTH,
         [](auto& d) {
             // The depth sets' bytes are not compared, so only their input sizes are checked.
             streamDepth.CurrentDepth = 3000;
             return d.SetStreamBufferDepth(&streamDepth);
         },
         {}},
        {"GetAsioBufferDepth", IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, [](auto& d) { return d.GetAsioBufferDepth(&asioDepth); },
         {}},
        {"SetAsioBufferDepth", IOCTL_KIV_SET_ASIO_BUFFER_DEPTH,
         [](auto& d) {
             asioDepth.CurrentDepth = 5000;
             return d.SetAsioBufferDepth(&asioDepth);
         },
         {}},
        {"GetWdmBufferDepth", IOCTL_KIV_GET_WDM_BUFFER_DEPTH, [](auto& d) { return d.GetWdmBufferDepth(&wdmDepth); },
         {}},
        {"SetWdmBufferDepth", IOCTL_KIV_SET_WDM_BUFFER_DEPTH,
         [](auto& d) {
             wdmDepth.CurrentDepth = 12000;
             return d.SetWdmBufferDepth(&wdmDepth);
         },
         {}},
        {"GetAsioStatistics", IOCTL_KIV_GET_ASIO_STATISTICS, [](auto& d) { return d.GetAsioStatistics(&statistics); },
         {}},
    };
}

TEST_F(DriverClientTest, EveryRequestSendsItsCodeAndFixedInput)
{
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());
    m_driver->QueueEvent(EvtType_BusReset); // nothing registered yet: lost
    auto cases = EveryRequest(event);
    // A request added to KIV_REQUESTS without a case here fails this count.
    ASSERT_EQ(KIV_REQUEST_COUNT, cases.size());
    for (const RequestCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case so it holds that call's request alone.
        m_driver->ClearRequests();
        // An event is queued just before GetNextEvent so that the call has one to return; the bus
        // reset queued earlier cannot supply it.
        if (c.code == IOCTL_KIV_GET_NEXT_EVENT)
        {
            m_driver->QueueEvent(EvtType_StreamingRestarted);
        }
        EXPECT_EQ(0u, c.call(driver));
        auto log = m_driver->Requests();
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.code, log[0].code);
        const KivRequestInfo* info = FindKivRequest(c.code);
        ASSERT_NE(nullptr, info);
        // Every request must send exactly the table's InSize bytes, whether or not its expected
        // bytes are listed.
        EXPECT_EQ(info->InSize, log[0].input.size());
        if (!c.input.empty())
        {
            EXPECT_EQ(c.input, log[0].input);
        }
    }
    win::CloseHandle(event);
}

TEST_F(DriverClientTest, EveryRequestOnAClosedObjectFailsWithoutContactingTheDriver)
{
    win::HANDLE event = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    CKiv1394Driver driver;
    for (const RequestCase& c : EveryRequest(event))
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KIV_ERR_NOT_OPEN, c.call(driver));
    }
    // The 77 must survive: a closed object writes no byte count and sends nothing, as the empty
    // log confirms.
    DWORD bytes = 77;
    EXPECT_EQ(KIV_ERR_NOT_OPEN, driver.SendRequest(IOCTL_KIV_GET_DEVICE_LIST, nullptr, 0, nullptr, 0, &bytes));
    EXPECT_EQ(77u, bytes);
    EXPECT_TRUE(m_driver->Requests().empty());
    win::CloseHandle(event);
}

TEST_F(DriverClientTest, AFailedGetLeavesTheRecordAndReportsTheCallsByteCount)
{
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());

    _KIV_DEVICE_ID_LIST list;
    // Filling with 0xAB exposes any write, so a failed get must leave Count at 0xABABABAB.
    std::memset(&list, 0xAB, sizeof(list));
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(win::ERROR_GEN_FAILURE, driver.GetDeviceList(&list));
    EXPECT_EQ(0xABABABABu, list.Count);

    DWORD mode = 42;
    m_driver->FailRequest(IOCTL_KIV_GET_SAMPLE_RATE_MODE, win::ERROR_BUSY, 1);
    EXPECT_EQ(win::ERROR_BUSY, driver.GetSampleRateMode(&mode));
    EXPECT_EQ(42u, mode);
    // The next call succeeds, so the fault covered one call, and the record then takes the
    // simulated driver's mode, Manual.
    EXPECT_EQ(0u, driver.GetSampleRateMode(&mode));
    EXPECT_EQ(SampleRateMode_Manual, mode);

    DWORD bytes = 99;
    // The extra 4 makes the failure report 4 bytes returned. The client passes that count through
    // for ERROR_MORE_DATA, while a plain failure reports 0.
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_MORE_DATA, 1, 4);
    EXPECT_EQ(win::ERROR_MORE_DATA,
              driver.SendRequest(IOCTL_KIV_GET_DEVICE_LIST, nullptr, 0, &list, sizeof(list), &bytes));
    EXPECT_EQ(4u, bytes);
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(win::ERROR_GEN_FAILURE,
              driver.SendRequest(IOCTL_KIV_GET_DEVICE_LIST, nullptr, 0, &list, sizeof(list), &bytes));
    EXPECT_EQ(0u, bytes);

    // The driver's own codes come back unchanged.
    m_driver->SetActiveDeviceCounts(1, 0);
    // One active device makes the simulated driver refuse a rate change with its in-use code.
    // GetNextEvent with no event queued returns ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(KIV_ERR_DEVICE_IN_USE, driver.SetSampleRate(96000));
    _KIV_DRIVER_EVENT event{};
    EXPECT_EQ(win::ERROR_NO_MORE_ITEMS, driver.GetNextEvent(&event));
}

TEST_F(DriverClientTest, AShortReplyLeavesTheRestOfTheRecordZeroNeverStale)
{
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());
    // Only DeviceID and Rank arrive. The client must zero the other 424 bytes over the 'Z' fill,
    // so both texts read empty rather than as stale 'Z's.
    m_driver->ShortenReply(IOCTL_KIV_GET_DEVICE_PROPERTIES, 8);
    _KIV_DEVICE_PROPERTIES properties;
    std::memset(&properties, 'Z', sizeof(properties));
    DWORD id = 1;
    ASSERT_EQ(0u, driver.GetDeviceProperties(&id, &properties));
    EXPECT_EQ(1u, properties.DeviceID);
    EXPECT_EQ("", FieldText(properties.Name));
    EXPECT_EQ("", FieldText(properties.SerialNumber));
}

TEST_F(DriverClientTest, CountsAboveCapacityAndUnterminatedTextsReadWithinTheRecord)
{
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());
    // Each count is patched above its capacity and read back clamped: 1000 becomes 64, 257 and
    // 0xFFFFFFFF become 256, 17 becomes 16, and 9 and 100 become 8.
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_LIST, offsetof(_KIV_DEVICE_ID_LIST, Count), 1000);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_CHANNEL_LISTS, offsetof(_KIV_CHANNEL_ID_LISTS, InputCount), 257);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_CHANNEL_LISTS, offsetof(_KIV_CHANNEL_ID_LISTS, OutputCount), 0xFFFFFFFF);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, ModeCount), 17);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_SAMPLE_RATE_INFO, offsetof(_KIV_SAMPLE_RATE_INFO, SampleRateCount), 9);
    // Plug 0's rate count sits 4 + 16 = 20 bytes into the reply.
    m_driver->PatchReplyDword(IOCTL_KIV_GET_STREAM_STATUS,
                              offsetof(_KIV_STREAM_STATUS, Plugs) + offsetof(_KIV_PLUG_STATUS, SampleRateCount), 100);
    // A 45-character name cannot fit in 40 bytes, so the reply carries 40 'D's with no terminator
    // and FieldText stops at the width.
    m_driver->SetDeviceName(1, std::string(45, 'D'));
    // All 384 serial bytes are '7', so there is no terminator and FieldText returns the whole
    // field.
    m_driver->PatchReply(IOCTL_KIV_GET_DEVICE_PROPERTIES, offsetof(_KIV_DEVICE_PROPERTIES, SerialNumber),
                         std::vector<BYTE>(KIV_SERIAL_NUMBER_SIZE, '7'));

    _KIV_DEVICE_ID_LIST list{};
    ASSERT_EQ(0u, driver.GetDeviceList(&list));
    EXPECT_EQ(64u, DeviceIdCount(list));
    _KIV_CHANNEL_ID_LISTS channels{};
    ASSERT_EQ(0u, driver.GetChannelLists(&channels));
    EXPECT_EQ(256u, ChannelIdCount(channels, false));
    EXPECT_EQ(256u, ChannelIdCount(channels, true));
    DWORD id = 1;
    _KIV_DEVICE_SYNCH_MODE_INFO synch{};
    ASSERT_EQ(0u, driver.GetDeviceSynchModeInfo(&id, &synch));
    EXPECT_EQ(16u, SynchModeCount(synch));
    _KIV_SAMPLE_RATE_INFO rates{};
    ASSERT_EQ(0u, driver.GetSampleRateInfo(&rates));
    EXPECT_EQ(8u, SampleRateCount(rates));
    _KIV_STREAM_STATUS stream{};
    ASSERT_EQ(0u, driver.GetStreamStatus(&id, &stream));
    EXPECT_EQ(8u, SampleRateCount(stream.Plugs[0]));

    _KIV_DEVICE_PROPERTIES properties{};
    ASSERT_EQ(0u, driver.GetDeviceProperties(&id, &properties));
    EXPECT_EQ(std::string(40, 'D'), FieldText(properties.Name));
    EXPECT_EQ(std::string(KIV_SERIAL_NUMBER_SIZE, '7'), FieldText(properties.SerialNumber));
}

TEST_F(DriverClientTest, ARecordReadAndSentBackKeepsTheFieldsNotChanged)
{
    CKiv1394Driver driver;
    ASSERT_EQ(0u, driver.Open());
    // Reads, changes one field and writes back. The test expects the reserved fields and
    // HardwareName to reach the driver exactly as read: 0x181 in Reserved0 and 1 in Reserved8.
    DWORD channelId = 0x181;
    _KIV_CHANNEL_PROPERTIES channel{};
    ASSERT_EQ(0u, driver.GetChannelProperties(&channelId, &channel));
    std::strcpy(channel.Name, "Main L");
    ASSERT_EQ(0u, driver.SetChannelProperties(&channel));
    auto sent = m_driver->Requests(IOCTL_KIV_SET_CHANNEL_PROPERTIES);
    ASSERT_EQ(1u, sent.size());
    _KIV_CHANNEL_PROPERTIES onWire{};
    std::memcpy(&onWire, sent[0].input.data(), sizeof(onWire));
    EXPECT_EQ(0x181u, onWire.Reserved0);
    EXPECT_EQ(1u, onWire.Reserved8);
    EXPECT_EQ("Analog Out 2", FieldText(onWire.HardwareName));

    _KIV_CHANNEL_PROPERTIES back{};
    // Reading again shows the simulated driver kept the new name.
    ASSERT_EQ(0u, driver.GetChannelProperties(&channelId, &back));
    EXPECT_EQ("Main L", FieldText(back.Name));
}

} // namespace
