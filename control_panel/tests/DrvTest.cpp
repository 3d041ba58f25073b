/*
 * Tests CDrv against a simulated FireWire driver installed into the device namespace. The fixture
 * installs the simulator with three ranked devices, and most tests open CDrv and clear the request
 * log before calling it. The tests then check both CDrv's cached arrays and the requests the
 * simulator logged: their codes, the ids they carried, their byte contents and their results.
 * Faults and reply patches are injected into the simulator to test failure handling, count
 * clamping and unterminated texts. Teardown closes CDrv before uninstalling the simulator and then
 * clears the namespace.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control_panel/Drv.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/testing/VirtualTime.h"
#include "sim/firewire/FireWireDriver.h"

namespace
{

using win::BYTE;
using win::DWORD;

// The size check is only an expectation, so the test goes on. The copy takes at most
// sizeof(Record) bytes; a short buffer leaves the rest of the record zero and extra bytes are
// dropped.
template <class Record> Record FromBytes(const std::vector<BYTE>& bytes)
{
    Record record{};
    EXPECT_EQ(sizeof(Record), bytes.size());
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof(Record)));
    return record;
}

// Returns 0 when fewer than four bytes follow the offset; for example, a 3-byte input at offset 0
// gives 0.
DWORD DwordAt(const std::vector<BYTE>& bytes, std::size_t offset = 0)
{
    DWORD value = 0;
    if (bytes.size() >= offset + sizeof(value))
    {
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
    }
    return value;
}

// The ids the logged requests of one code carried, in order.
std::vector<DWORD> SentIds(const sim::FireWireDriver& driver, DWORD code)
{
    // Takes the first dword of each request's input, which for the codes checked here is the
    // device or channel id.
    std::vector<DWORD> ids;
    for (const sim::FireWireRequest& request : driver.Requests(code))
    {
        ids.push_back(DwordAt(request.input));
    }
    return ids;
}

// Three devices whose list order (by rank) differs from their ids and from the order they were
// added in, each with two inputs and one output.
sim::FireWireConfig ThreeDevices()
{
    // Keeps every other default setting of the simulator and replaces only its device list.
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices.clear();
    // Sorted by rank, the devices come out as 5 (rank 0), 2 (rank 1), 9 (rank 2). That order, 5,
    // 2, 9, is the list order the tests expect, and it differs from both the ids and the order
    // added.
    const DWORD ids[] = {9, 5, 2};
    const DWORD ranks[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        sim::FireWireDevice device = sim::DefaultVxFwDevice(ids[i], "SN-" + std::to_string(ids[i]));
        device.rank = ranks[i];
        device.name = "Device " + std::to_string(ids[i]);
        device.inputs.resize(2);
        device.outputs.resize(1);
        // The current mode index is the order the device was added in: device 9 uses mode 0,
        // device 5 uses mode 1 and device 2 uses mode 2.
        device.currentSynchMode = static_cast<std::size_t>(i);
        config.devices.push_back(device);
    }
    return config;
}

class DrvTest : public ::testing::Test
{
protected:
    // The namespace is cleared before Install, so an entry left by an earlier test cannot shadow
    // this one. The default argument lets a derived fixture supply another configuration.
    explicit DrvTest(sim::FireWireConfig config = ThreeDevices())
        : m_driver(sim::FireWireDriver::Create(config))
    {
        win::DeviceNamespace::Instance().Clear();
        m_driver->Install();
    }
    // Closes CDrv's handle before the simulated driver is removed, then clears the namespace for
    // the next test.
    ~DrvTest() override
    {
        m_drv.Close();
        m_driver->Uninstall();
        win::DeviceNamespace::Instance().Clear();
    }
    // The ASSERT only returns from this helper, so a failed open does not stop the calling test.
    // Clearing the log keeps the open's own requests out of later counts.
    void OpenAndClearLog()
    {
        ASSERT_EQ(0u, m_drv.Open());
        m_driver->ClearRequests();
    }
    std::vector<DWORD> CachedDeviceIds() const
    {
        std::vector<DWORD> ids;
        for (int i = 0; i < m_drv.m_Devices.GetSize(); ++i)
        {
            ids.push_back(m_drv.m_Devices.GetAt(i)->DeviceID);
        }
        return ids;
    }

    win::testing::VirtualTime m_time;
    std::shared_ptr<sim::FireWireDriver> m_driver;
    CDrv m_drv;
};

// A fresh CDrv holds zeros and empty arrays, and it reports no sample rate before any read.
TEST_F(DrvTest, StartsEmptyAndClosed)
{
    EXPECT_FALSE(m_drv.IsOpen());
    EXPECT_EQ(0u, m_drv.m_uIncludeDeviceNameFlag);
    EXPECT_EQ(0u, m_drv.m_uSampleRateMode);
    EXPECT_EQ(0u, m_drv.m_DomainSynchModeInfo.DomainSynchMode);
    EXPECT_EQ(0u, m_drv.GetCurrentSampleRate());
    EXPECT_TRUE(m_drv.m_Devices.IsEmpty());
    EXPECT_TRUE(m_drv.m_SynchModes.IsEmpty());
    EXPECT_TRUE(m_drv.m_InputChannels.IsEmpty());
    EXPECT_TRUE(m_drv.m_OutputChannels.IsEmpty());
}

// Expects one device-list request followed by one properties request per id, in list order.
TEST_F(DrvTest, RefreshesLoadEveryRecordInTheDriversOrder)
{
    OpenAndClearLog();
    const std::vector<DWORD> listOrder = {5, 2, 9};

    ASSERT_EQ(0u, m_drv.RefreshDevices());
    EXPECT_EQ(listOrder, CachedDeviceIds());
    EXPECT_EQ("Device 5", FieldString(m_drv.m_Devices.GetAt(0)->Name));
    EXPECT_EQ("SN-9", FieldString(m_drv.m_Devices.GetAt(2)->SerialNumber));
    EXPECT_EQ(1u, m_driver->RequestCount(IOCTL_KIV_GET_DEVICE_LIST));
    EXPECT_EQ(listOrder, SentIds(*m_driver, IOCTL_KIV_GET_DEVICE_PROPERTIES));

    // The synch-mode refresh asks for the device list itself.
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    // The list count goes to 2 because RefreshSynchModes sends its own list request instead of
    // reusing the device cache.
    EXPECT_EQ(2u, m_driver->RequestCount(IOCTL_KIV_GET_DEVICE_LIST));
    EXPECT_EQ(listOrder, SentIds(*m_driver, IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO));
    ASSERT_EQ(3, m_drv.m_SynchModes.GetSize());
    EXPECT_TRUE(m_drv.SynchModesMatchDevices());
    // Device 5 was added second, with its second mode current.
    const _KIV_DEVICE_SYNCH_MODE_INFO& modes5 = *m_drv.m_SynchModes.GetAt(0);
    EXPECT_EQ(5u, modes5.DeviceID);
    EXPECT_EQ(4u, modes5.ModeCount);
    EXPECT_EQ(1u, modes5.CurrentMode.ID);
    EXPECT_EQ("VSlot (CSP)", FieldString(modes5.CurrentMode.Name));

    // Output channels come from the output half only; the input array stays as it was.
    ASSERT_EQ(0u, m_drv.RefreshChannels(m_drv.GetChannelArray(1), 1));
    EXPECT_EQ(&m_drv.m_OutputChannels, &m_drv.GetChannelArray(1));
    EXPECT_EQ(&m_drv.m_InputChannels, &m_drv.GetChannelArray(0));
    EXPECT_TRUE(m_drv.m_InputChannels.IsEmpty());
    ASSERT_EQ(3, m_drv.m_OutputChannels.GetSize());
    // Channel ids are the device id shifted left by 8, with 0x80 set for outputs plus the channel
    // index. For example, output 0 of device 5 is 0x580.
    const std::vector<DWORD> outputIds = {(5u << 8) | 0x80, (2u << 8) | 0x80, (9u << 8) | 0x80};
    EXPECT_EQ(outputIds, SentIds(*m_driver, IOCTL_KIV_GET_CHANNEL_PROPERTIES));
    EXPECT_EQ(2u, m_drv.m_OutputChannels.GetAt(1)->DeviceID);
    EXPECT_EQ("Out 1", FieldString(m_drv.m_OutputChannels.GetAt(1)->Name));
    EXPECT_EQ("Analog Out 1", FieldString(m_drv.m_OutputChannels.GetAt(1)->HardwareName));

    m_driver->ClearRequests();
    ASSERT_EQ(0u, m_drv.RefreshChannels(m_drv.m_InputChannels, 0));
    EXPECT_EQ(6, m_drv.m_InputChannels.GetSize());
    EXPECT_EQ(3, m_drv.m_OutputChannels.GetSize());
    // Six input channels, two per device, in device list order.
    const std::vector<DWORD> inputIds = {5u << 8,       (5u << 8) | 1, 2u << 8,
                                         (2u << 8) | 1, 9u << 8,       (9u << 8) | 1};
    EXPECT_EQ(inputIds, SentIds(*m_driver, IOCTL_KIV_GET_CHANNEL_PROPERTIES));
}

TEST_F(DrvTest, RefreshShowsTheDriversChangesAndReplacesTheRecords)
{
    OpenAndClearLog();
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());

    m_driver->SetDeviceName(2, "Renamed");
    m_driver->RemoveDevice(9);
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    // Device 9 is gone and device 2 carries the new name, so each refresh replaces the records and
    // does not merge them.
    EXPECT_EQ((std::vector<DWORD>{5, 2}), CachedDeviceIds());
    EXPECT_EQ("Renamed", FieldString(m_drv.m_Devices.GetAt(1)->Name));
    // A stale index names nothing.
    EXPECT_EQ(nullptr, m_drv.m_Devices.GetAt(2));
    EXPECT_EQ(nullptr, m_drv.m_Devices.GetAt(-1));

    // The synch modes still describe the three devices of the earlier read: the two caches
    // may not be paired row by row until that one is refreshed too.
    EXPECT_FALSE(m_drv.SynchModesMatchDevices());
    // The stale synch cache still finds device 9 at index 2, while the fresh device cache no
    // longer holds it.
    EXPECT_EQ(2, m_drv.FindSynchModes(9));
    EXPECT_EQ(-1, m_drv.FindDevice(9));
    EXPECT_EQ(1, m_drv.FindDevice(2));
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    EXPECT_TRUE(m_drv.SynchModesMatchDevices());

    // Same length, different order: no pairing either.
    m_driver->ClearRequests();
    sim::FireWireDevice added = sim::DefaultVxFwDevice(7, "SN-7");
    added.rank = 0;
    m_driver->AddDevice(added);
    // Device 7 with rank 0 joins, so the device cache reads 7, 5, 2.
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    m_driver->RemoveDevice(5);
    // Device 5 is removed before this refresh, so the synch cache holds two records against three
    // device records.
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    EXPECT_EQ(3, m_drv.m_Devices.GetSize());
    EXPECT_EQ(2, m_drv.m_SynchModes.GetSize());
    EXPECT_FALSE(m_drv.SynchModesMatchDevices());
}

TEST_F(DrvTest, AFailedRecordIsLeftOutAndItsCodeReturned)
{
    OpenAndClearLog();
    // Each queued failure hits one request in turn. Device 5, first in list order, is the one left
    // out.
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_PROPERTIES, win::ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.RefreshDevices());
    EXPECT_EQ((std::vector<DWORD>{2, 9}), CachedDeviceIds());
    // All three property requests are still sent, so one failure does not stop the loop.
    EXPECT_EQ(3u, m_driver->RequestCount(IOCTL_KIV_GET_DEVICE_PROPERTIES));

    // Two failures: the first one's code is the result.
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, win::ERROR_INVALID_PARAMETER, 1);
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, win::ERROR_GEN_FAILURE, 1);
    // The first failure's code, ERROR_INVALID_PARAMETER, is returned, and only device 9's record
    // survives the two failures.
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, m_drv.RefreshSynchModes());
    ASSERT_EQ(1, m_drv.m_SynchModes.GetSize());
    EXPECT_EQ(9u, m_drv.m_SynchModes.GetAt(0)->DeviceID);

    m_driver->FailRequest(IOCTL_KIV_GET_CHANNEL_PROPERTIES, win::ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.RefreshChannels(m_drv.m_InputChannels, 0));
    // One of the six input channels fails, leaving five records.
    EXPECT_EQ(5, m_drv.m_InputChannels.GetSize());
}

TEST_F(DrvTest, AFailedListLeavesTheArrayEmpty)
{
    OpenAndClearLog();
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    ASSERT_EQ(0u, m_drv.RefreshChannels(m_drv.m_OutputChannels, 1));

    // These faults have no count and persist for the rest of the test.
    m_driver->FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE);
    m_driver->FailRequest(IOCTL_KIV_GET_CHANNEL_LISTS, win::ERROR_BUSY);
    m_driver->ClearRequests();
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.RefreshDevices());
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.RefreshSynchModes());
    EXPECT_EQ(win::ERROR_BUSY, m_drv.RefreshChannels(m_drv.m_OutputChannels, 1));
    EXPECT_TRUE(m_drv.m_Devices.IsEmpty());
    EXPECT_TRUE(m_drv.m_SynchModes.IsEmpty());
    EXPECT_TRUE(m_drv.m_OutputChannels.IsEmpty());
    // With the list failing, no per-item request is sent.
    EXPECT_EQ(0u, m_driver->RequestCount(IOCTL_KIV_GET_DEVICE_PROPERTIES));
    EXPECT_EQ(0u, m_driver->RequestCount(IOCTL_KIV_GET_CHANNEL_PROPERTIES));

    // Nothing to write back: nothing is sent.
    EXPECT_EQ(0u, m_drv.WriteAllDeviceProperties());
    EXPECT_EQ(0u, m_drv.WriteAllSynchModes());
    EXPECT_EQ(0u, m_driver->RequestCount(IOCTL_KIV_SET_DEVICE_PROPERTIES));
    EXPECT_EQ(0u, m_driver->RequestCount(IOCTL_KIV_SET_DEVICE_SYNCH_MODE));
}

TEST_F(DrvTest, WithTheDeviceClosedEveryRequestReportsNotOpen)
{
    // Every call fails with KIV_ERR_NOT_OPEN and logs no request. The refreshes still leave their
    // arrays empty.
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.RefreshDevices());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.RefreshSynchModes());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.RefreshChannels(m_drv.m_InputChannels, 0));
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.GetIncludeDeviceNameFlag());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.GetDomainSynchMode());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.GetSampleRateMode());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.GetSampleRateInfo());
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.SetSampleRate());
    EXPECT_TRUE(m_drv.m_Devices.IsEmpty());
    EXPECT_TRUE(m_drv.m_InputChannels.IsEmpty());
    EXPECT_TRUE(m_driver->Requests().empty());
}

TEST_F(DrvTest, CountsAboveCapacityAreClampedToTheList)
{
    OpenAndClearLog();
    // The driver claims far more ids than the list holds; the ids past the real ones are 0 and
    // name no device.
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_LIST, 0, 1000);
    // The ids past the three real ones are 0. The simulator answers those with
    // ERROR_DEVICE_NOT_CONNECTED, while the three real devices are still cached.
    EXPECT_EQ(win::ERROR_DEVICE_NOT_CONNECTED, m_drv.RefreshDevices());
    EXPECT_EQ(KIV_MAX_DEVICES, m_driver->RequestCount(IOCTL_KIV_GET_DEVICE_PROPERTIES));
    EXPECT_EQ((std::vector<DWORD>{5, 2, 9}), CachedDeviceIds());

    m_driver->PatchReplyDword(IOCTL_KIV_GET_CHANNEL_LISTS, offsetof(_KIV_CHANNEL_ID_LISTS, InputCount),
                              0xFFFFFFFF);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_CHANNEL_LISTS, offsetof(_KIV_CHANNEL_ID_LISTS, OutputCount), 257);
    m_driver->ClearRequests();
    // The return value is ignored here; only the number of requests sent and the records kept are
    // checked.
    m_drv.RefreshChannels(m_drv.m_InputChannels, 0);
    EXPECT_EQ(KIV_MAX_CHANNELS, m_driver->RequestCount(IOCTL_KIV_GET_CHANNEL_PROPERTIES));
    EXPECT_EQ(6, m_drv.m_InputChannels.GetSize());
    m_driver->ClearRequests();
    m_drv.RefreshChannels(m_drv.m_OutputChannels, 1);
    EXPECT_EQ(KIV_MAX_CHANNELS, m_driver->RequestCount(IOCTL_KIV_GET_CHANNEL_PROPERTIES));
    EXPECT_EQ(3, m_drv.m_OutputChannels.GetSize());
}

TEST_F(DrvTest, ModeAndRateCountsAboveCapacityAreReadBoundedAndKeptAsSent)
{
    OpenAndClearLog();
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
                              offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, ModeCount), 40);
    m_driver->PatchReplyDword(IOCTL_KIV_GET_SAMPLE_RATE_INFO,
                              offsetof(_KIV_SAMPLE_RATE_INFO, SampleRateCount), 9);
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    ASSERT_EQ(0u, m_drv.GetSampleRateInfo());

    const _KIV_DEVICE_SYNCH_MODE_INFO& info = *m_drv.m_SynchModes.GetAt(0);
    // The cached ModeCount keeps the driver's 40, while Modes() bounds the view to
    // KIV_MAX_SYNCH_MODES over the record's own array.
    EXPECT_EQ(40u, info.ModeCount);
    EXPECT_EQ(KIV_MAX_SYNCH_MODES, CDrv::Modes(info).size());
    EXPECT_EQ(info.Modes, CDrv::Modes(info).data());
    EXPECT_EQ(9u, m_drv.m_SampleRateInfo.SampleRateCount);
    ASSERT_EQ(KIV_MAX_SAMPLE_RATES, CDrv::Rates(m_drv.m_SampleRateInfo).size());
    EXPECT_EQ(44100u, CDrv::Rates(m_drv.m_SampleRateInfo)[0]);

    // Within capacity the driver's count holds.
    m_driver->ClearFaults();
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    ASSERT_EQ(0u, m_drv.GetSampleRateInfo());
    EXPECT_EQ(4u, CDrv::Modes(*m_drv.m_SynchModes.GetAt(0)).size());
    EXPECT_EQ(6u, CDrv::Rates(m_drv.m_SampleRateInfo).size());
}

TEST_F(DrvTest, UnterminatedTextsAreReadWithinTheirFields)
{
    const std::string longName(45, 'N');
    const std::string longSerial(500, 'S');
    // The 45-character name is stored cut to KIV_NAME_SIZE, as the expectation below shows.
    m_driver->SetDeviceName(5, longName);
    OpenAndClearLog();
    // The serial number and a mode name without terminators, written over the replies.
    m_driver->PatchReply(IOCTL_KIV_GET_DEVICE_PROPERTIES, offsetof(_KIV_DEVICE_PROPERTIES, SerialNumber),
                         std::vector<BYTE>(KIV_SERIAL_NUMBER_SIZE, 'S'));
    m_driver->PatchReply(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
                         offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, CurrentMode) + offsetof(_KIV_SYNCH_MODE, Name),
                         std::vector<BYTE>(KIV_NAME_SIZE, 'M'));
    // The patch is twice a name field long and runs on into Name, so Name also reads back as
    // KIV_NAME_SIZE 'H' characters.
    m_driver->PatchReply(IOCTL_KIV_GET_CHANNEL_PROPERTIES, offsetof(_KIV_CHANNEL_PROPERTIES, HardwareName),
                         std::vector<BYTE>(2 * KIV_NAME_SIZE, 'H'));
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    ASSERT_EQ(0u, m_drv.RefreshChannels(m_drv.m_InputChannels, 0));

    const _KIV_DEVICE_PROPERTIES& device = *m_drv.m_Devices.GetAt(0);
    EXPECT_EQ(longName.substr(0, KIV_NAME_SIZE), FieldString(device.Name));
    // longSerial is only a source of 'S' characters; the field holds KIV_SERIAL_NUMBER_SIZE of
    // them with no terminator.
    EXPECT_EQ(longSerial.substr(0, KIV_SERIAL_NUMBER_SIZE), FieldString(device.SerialNumber));
    EXPECT_EQ(std::string(KIV_NAME_SIZE, 'M'), FieldString(m_drv.m_SynchModes.GetAt(0)->CurrentMode.Name));
    const _KIV_CHANNEL_PROPERTIES& channel = *m_drv.m_InputChannels.GetAt(0);
    EXPECT_EQ(std::string(KIV_NAME_SIZE, 'H'), FieldString(channel.HardwareName));
    EXPECT_EQ(std::string(KIV_NAME_SIZE, 'H'), FieldString(channel.Name));
}

TEST_F(DrvTest, DeviceRecordsGoBackWholeWithTheFieldsThePanelDoesNotChange)
{
    OpenAndClearLog();
    // Bytes after the serial number's terminator are the driver's own; they must come back.
    m_driver->PatchReply(IOCTL_KIV_GET_DEVICE_PROPERTIES, 400, {0xAA, 0xBB, 0xCC});
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    for (int i = 0; i < m_drv.m_Devices.GetSize(); ++i)
    {
        // Reverses the ranks: device 5 gets 2, device 2 gets 1 and device 9 gets 0.
        m_drv.m_Devices.GetAt(i)->Rank = static_cast<DWORD>(2 - i);
    }
    m_driver->ClearRequests();
    ASSERT_EQ(0u, m_drv.WriteAllDeviceProperties());

    std::vector<sim::FireWireRequest> sent = m_driver->Requests(IOCTL_KIV_SET_DEVICE_PROPERTIES);
    ASSERT_EQ(3u, sent.size());
    for (int i = 0; i < 3; ++i)
    {
        const _KIV_DEVICE_PROPERTIES* cached = m_drv.m_Devices.GetAt(i);
        ASSERT_EQ(sizeof(*cached), sent[static_cast<std::size_t>(i)].input.size());
        // Each record goes back byte for byte as cached, including the patched bytes at offset
        // 400.
        EXPECT_EQ(0, std::memcmp(cached, sent[static_cast<std::size_t>(i)].input.data(), sizeof(*cached)));
        EXPECT_EQ(0xBB, sent[static_cast<std::size_t>(i)].input[401]);
    }
    // The driver took the ranks: its list now runs the other way round.
    m_driver->ClearFaults();
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    EXPECT_EQ((std::vector<DWORD>{9, 2, 5}), CachedDeviceIds());
}

TEST_F(DrvTest, WriteBackGoesOnAfterAFailureAndReportsTheFirst)
{
    OpenAndClearLog();
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    ASSERT_EQ(0u, m_drv.RefreshSynchModes());
    // Makes device 2's current mode its fourth mode, which the expected values below check as Type
    // DigitalInput with ID 3.
    m_drv.m_SynchModes.GetAt(1)->CurrentMode = m_drv.m_SynchModes.GetAt(1)->Modes[3];
    m_driver->ClearRequests();

    m_driver->FailRequest(IOCTL_KIV_SET_DEVICE_PROPERTIES, win::ERROR_GEN_FAILURE, 1);
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.WriteAllDeviceProperties());
    EXPECT_EQ(3u, m_driver->RequestCount(IOCTL_KIV_SET_DEVICE_PROPERTIES));

    m_driver->FailRequest(IOCTL_KIV_SET_DEVICE_SYNCH_MODE, win::ERROR_INVALID_PARAMETER, 1);
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, m_drv.WriteAllSynchModes());
    std::vector<sim::FireWireRequest> sent = m_driver->Requests(IOCTL_KIV_SET_DEVICE_SYNCH_MODE);
    ASSERT_EQ(3u, sent.size());
    // Every record is sent, changed or not: {DeviceID, Type and ID of the current mode}.
    const _KIV_DEVICE_SYNCH_MODE expected[] = {
        {5, SynchModeType_CSP, 1}, {2, SynchModeType_DigitalInput, 3}, {9, SynchModeType_Internal, 0}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        _KIV_DEVICE_SYNCH_MODE mode = FromBytes<_KIV_DEVICE_SYNCH_MODE>(sent[i].input);
        EXPECT_EQ(expected[i].DeviceID, mode.DeviceID);
        EXPECT_EQ(expected[i].Type, mode.Type);
        EXPECT_EQ(expected[i].ID, mode.ID);
    }
    // The first request carries the injected failure and the second succeeds, so the loop kept
    // going after the failure.
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, sent[0].result);
    EXPECT_EQ(0u, sent[1].result);
}

TEST_F(DrvTest, CacheAccessorsSendOneRequestBetweenDriverAndMember)
{
    OpenAndClearLog();
    // The domain record's first word is the driver's and goes back as it was read.
    m_driver->PatchReplyDword(IOCTL_KIV_GET_DOMAIN_SYNCH_MODE, 0, 0x12345678);
    ASSERT_EQ(0u, m_drv.GetDomainSynchMode());
    m_drv.m_DomainSynchModeInfo.DomainSynchMode = DomainSynch_External;
    m_drv.m_DomainSynchModeInfo.ClockMasterDeviceID = 2;
    ASSERT_EQ(0u, m_drv.SetDomainSynchMode());
    _KIV_DOMAIN_SYNCH_MODE_INFO domain = FromBytes<_KIV_DOMAIN_SYNCH_MODE_INFO>(
        m_driver->Requests(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE).at(0).input);
    EXPECT_EQ(0x12345678u, domain.Reserved);
    EXPECT_EQ(DomainSynch_External, domain.DomainSynchMode);
    EXPECT_EQ(2u, domain.ClockMasterDeviceID);
    EXPECT_EQ(DomainSynch_External, m_driver->Config().domainSynchMode);

    ASSERT_EQ(0u, m_drv.GetIncludeDeviceNameFlag());
    EXPECT_EQ(0u, m_drv.m_uIncludeDeviceNameFlag);
    m_drv.m_uIncludeDeviceNameFlag = 1;
    ASSERT_EQ(0u, m_drv.SetIncludeDeviceNameFlag());
    EXPECT_EQ(1u, m_driver->Config().includeDeviceName);

    m_drv.m_uSampleRateMode = SampleRateMode_Automatic;
    ASSERT_EQ(0u, m_drv.SetSampleRateMode());
    // 7 is a marker that the successful read must overwrite.
    m_drv.m_uSampleRateMode = 7;
    ASSERT_EQ(0u, m_drv.GetSampleRateMode());
    EXPECT_EQ(SampleRateMode_Automatic, m_drv.m_uSampleRateMode);
    // A failed read keeps the cached value.
    m_driver->FailRequest(IOCTL_KIV_GET_SAMPLE_RATE_MODE, win::ERROR_GEN_FAILURE, 1);
    m_drv.m_uSampleRateMode = 7;
    EXPECT_EQ(win::ERROR_GEN_FAILURE, m_drv.GetSampleRateMode());
    EXPECT_EQ(7u, m_drv.m_uSampleRateMode);

    ASSERT_EQ(0u, m_drv.GetSampleRateInfo());
    EXPECT_EQ(48000u, m_drv.GetCurrentSampleRate());
    m_drv.m_SampleRateInfo.CurrentSampleRate = 96000;
    m_driver->ClearRequests();
    ASSERT_EQ(0u, m_drv.SetSampleRate());
    std::vector<sim::FireWireRequest> sent = m_driver->Requests();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(IOCTL_KIV_SET_SAMPLE_RATE, sent[0].code);
    EXPECT_EQ(96000u, FromBytes<_KIV_SAMPLE_RATE>(sent[0].input).SampleRate);
    EXPECT_EQ(96000u, m_driver->Config().sampleRate);

    // A refused rate change leaves the cache with the requested rate; the page re-reads.
    m_driver->FailRequest(IOCTL_KIV_SET_SAMPLE_RATE, KIV_ERR_DEVICE_IN_USE, 1);
    m_drv.m_SampleRateInfo.CurrentSampleRate = 44100;
    EXPECT_EQ(KIV_ERR_DEVICE_IN_USE, m_drv.SetSampleRate());
    ASSERT_EQ(0u, m_drv.GetSampleRateInfo());
    EXPECT_EQ(96000u, m_drv.GetCurrentSampleRate());
}

TEST_F(DrvTest, ClosingAndReopeningKeepsTheCacheUntilTheNextRefresh)
{
    OpenAndClearLog();
    ASSERT_EQ(0u, m_drv.RefreshDevices());
    // Close leaves the cached records in place.
    m_drv.Close();
    EXPECT_EQ(3, m_drv.m_Devices.GetSize());
    // A refresh while closed fails and empties the cache, and a refresh after reopening fills it
    // again.
    EXPECT_EQ(KIV_ERR_NOT_OPEN, m_drv.RefreshDevices());
    EXPECT_TRUE(m_drv.m_Devices.IsEmpty());
    ASSERT_EQ(0u, m_drv.Open());
    EXPECT_EQ(0u, m_drv.RefreshDevices());
    EXPECT_EQ(3, m_drv.m_Devices.GetSize());
}

} // namespace
