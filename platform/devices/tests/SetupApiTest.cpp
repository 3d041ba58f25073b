/*
 * Tests the SetupDi enumeration calls against interfaces added to DeviceNamespace. SetUp adds two
 * CLASS_A interfaces with one CLASS_B interface between them. Each test takes a list with
 * SetupDiGetClassDevs, walks it by index with SetupDiEnumDeviceInterfaces, and turns an entry into
 * a path with the two-call SetupDiGetDeviceInterfaceDetail in PathOf. The tests check the size
 * fields of caller blocks, that a list keeps the interfaces present when it was made, and that
 * interface data belongs to the list that filled it. The last test opens a detail path with
 * CreateFile and completes an overlapped request through it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceIo.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/devices/SetupApi.h"
#include "platform/devices/tests/FakeDriver.h"
#include "platform/sync/Event.h"
#include "platform/testing/VirtualTime.h"

namespace win
{
namespace
{

using testing::FakeDriver;

const GUID CLASS_A = {0x006902CB, 0xE626, 0x45B4, {0x8A, 0x62, 0x2E, 0xAA, 0xD6, 0x3F, 0x8D, 0x12}};
const GUID CLASS_B = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// Only present interfaces, listed by interface class rather than by device setup class.
constexpr DWORD LIST_FLAGS = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;

class SetupApiTest : public ::testing::Test
{
protected:
    // The order interleaves the classes, so a CLASS_A list must skip the CLASS_B entry, and
    // arrival order decides its indices.
    void SetUp() override
    {
        DeviceNamespace::Instance().Clear();
        m_first = DeviceNamespace::Instance().AddInterface(CLASS_A, "1394\\Tern&VXFW\\0001", m_driver);
        m_other = DeviceNamespace::Instance().AddInterface(CLASS_B, "ROOT\\Other\\0000", m_driver);
        m_second = DeviceNamespace::Instance().AddInterface(CLASS_A, "1394\\Tern&VXFW\\0002", m_driver);
    }
    void TearDown() override { DeviceNamespace::Instance().Clear(); }

    static HANDLE Open(const std::string& path, DWORD flags = 0)
    {
        return CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, flags, nullptr);
    }

    static SP_DEVICE_INTERFACE_DATA InterfaceData()
    {
        SP_DEVICE_INTERFACE_DATA data{};
        // cbSize must be exactly the structure's size, or the enumeration call refuses the block.
        data.cbSize = sizeof data;
        return data;
    }

    // The two-call detail query the way its callers make it.
    static std::string PathOf(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& data, SP_DEVINFO_DATA* info = nullptr)
    {
        DWORD required = 0;
        // The first call only learns the size and must fail with ERROR_INSUFFICIENT_BUFFER.
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &data, nullptr, 0, &required, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // Whole DWORDs keep the block aligned for its cbSize field. Example: required 100 gives 26
        // DWORDs, 104 bytes, never fewer than required.
        std::vector<DWORD> storage(required / sizeof(DWORD) + 1);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA*>(storage.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA);
        if (!SetupDiGetDeviceInterfaceDetail(list, &data, detail, required, nullptr, info))
        {
            return "<failed>";
        }
        // The path is read as the NUL-terminated text starting at DevicePath.
        return reinterpret_cast<const char*>(storage.data()) +
               offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA, DevicePath);
    }

    testing::VirtualTime m_time;
    std::shared_ptr<FakeDriver> m_driver = std::make_shared<FakeDriver>();
    std::string m_first;
    std::string m_other;
    std::string m_second;
};

TEST_F(SetupApiTest, EnumeratesTheClassInOrderOfArrivalUntilNoMoreItems)
{
    HDEVINFO list = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, LIST_FLAGS);
    ASSERT_NE(list, INVALID_HANDLE_VALUE);
    std::vector<std::string> paths;
    for (DWORD index = 0;; ++index)
    {
        SP_DEVICE_INTERFACE_DATA data = InterfaceData();
        if (!SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, index, &data))
        {
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
            // Exactly two CLASS_A interfaces, so index 2 is the first one past the end.
            EXPECT_EQ(index, 2u);
            break;
        }
        EXPECT_EQ(data.InterfaceClassGuid, CLASS_A);
        EXPECT_EQ(data.Flags, SPINT_ACTIVE);
        paths.push_back(PathOf(list, data));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{m_first, m_second}));

    // The other class is in no list of this one.
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    // Asking this list for CLASS_B finds nothing, even at index 0.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_B, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    // An enumerator keeps only the devices it names.
    HDEVINFO rooted = SetupDiGetClassDevs(nullptr, "root", nullptr, LIST_FLAGS | DIGCF_ALLCLASSES);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(rooted, nullptr, &CLASS_B, 0, &data));
    EXPECT_EQ(PathOf(rooted, data), m_other);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(rooted, nullptr, &CLASS_A, 0, &data));

    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(rooted));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
}

TEST_F(SetupApiTest, BlocksWithTheWrongSizeAreRefused)
{
    HDEVINFO list = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, LIST_FLAGS);
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    // Even one byte short of the structure's size is refused.
    data.cbSize = sizeof data - 1;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // A missing block fails with the same error as a wrong-sized one.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

    data = InterfaceData();
    // Index 1 of the CLASS_A list is m_second.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, 1, &data));
    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &data, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Required is the fixed part up to DevicePath plus the path and its terminator.
    EXPECT_EQ(required, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA, DevicePath) + m_second.size() + 1);

    std::vector<DWORD> storage(required / sizeof(DWORD) + 1, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA*>(storage.data());
    // cbSize is the fixed part only; the whole block's size is a classic mistake.
    detail->cbSize = required;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &data, detail, required, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA);
    // One byte short of required is still too small.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &data, detail, required - 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SP_DEVINFO_DATA info{};
    // An oversized device block is refused as well, not only an undersized one.
    info.cbSize = sizeof info + 4;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &data, detail, required, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

    info.cbSize = sizeof info;
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetail(list, &data, detail, required, nullptr, &info));
    EXPECT_NE(info.DevInst, 0u);

    // The device block names the device: enumerating through it finds only its interface.
    SP_DEVICE_INTERFACE_DATA ofDevice = InterfaceData();
    // Enumerating through a device block limits the list to that one device's interfaces.
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, &info, &CLASS_A, 0, &ofDevice));
    EXPECT_EQ(PathOf(list, ofDevice), m_second);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, &info, &CLASS_A, 1, &ofDevice));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    // Interface data never filled in by this list is refused, not read.
    SP_DEVICE_INTERFACE_DATA blank = InterfaceData();
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(list, &blank, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetupDiDestroyDeviceInfoList(list);
}

TEST_F(SetupApiTest, AListIsASnapshotAndDestroyedListsAreStale)
{
    // Taken before the removal and the new arrival, so it shows what a snapshot keeps.
    HDEVINFO before = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, LIST_FLAGS);
    DeviceNamespace::Instance().RemoveInterface(m_first);
    std::string third = DeviceNamespace::Instance().AddInterface(CLASS_A, "1394\\Tern&VXFW\\0003", m_driver);

    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(before, nullptr, &CLASS_A, 0, &data));
    EXPECT_EQ(PathOf(before, data), m_first); // still listed, though no longer there
    // The third interface arrived after this list was made and is not in it.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(before, nullptr, &CLASS_A, 2, &data));
    // Still listed, but no longer openable.
    EXPECT_EQ(Open(m_first), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A fresh list has m_second at index 0 and the third interface at index 1.
    HDEVINFO after = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, LIST_FLAGS);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(after, nullptr, &CLASS_A, 0, &data));
    EXPECT_EQ(PathOf(after, data), m_second);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(after, nullptr, &CLASS_A, 1, &data));
    EXPECT_EQ(PathOf(after, data), third);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(after, nullptr, &CLASS_A, 2, &data));

    // Without DIGCF_PRESENT the removed interface is listed as removed.
    HDEVINFO all = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(all, nullptr, &CLASS_A, 0, &data));
    // The removed interface keeps its place in arrival order, at index 0, flagged as removed.
    EXPECT_EQ(data.Flags, SPINT_REMOVED);
    EXPECT_EQ(PathOf(all, data), m_first);

    // Interface data from one list means nothing to another.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetail(after, &data, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Destroying a list twice fails the second time, and a destroyed list can no longer be
    // enumerated.
    for (HDEVINFO list : {before, after, all})
    {
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(list));
        EXPECT_FALSE(SetupDiDestroyDeviceInfoList(list));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, 0, &data));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    // A class is required unless every class is asked for.
    EXPECT_EQ(SetupDiGetClassDevs(nullptr, nullptr, nullptr, LIST_FLAGS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SetupApiTest, DetailPathOpensForOverlappedRequests)
{
    // The handler expects a 12-byte output, zeroes it, and completes 5000 virtual microseconds
    // later with three DWORD values.
    m_driver->onRequest = [](DWORD, const BYTE*, DWORD, BYTE* out, DWORD outSize, DWORD&,
                             const std::shared_ptr<IoCompletion>& completion) -> DWORD
    {
        EXPECT_EQ(outSize, 12u);
        std::memset(out, 0, outSize);
        GetClock().Schedule(5'000,
                            [completion]
                            {
                                const DWORD version[3] = {2, 14, 0};
                                completion->Complete(ERROR_SUCCESS, version, sizeof version);
                            });
        return ERROR_IO_PENDING;
    };
    HDEVINFO list = SetupDiGetClassDevs(&CLASS_A, nullptr, nullptr, LIST_FLAGS);
    SP_DEVICE_INTERFACE_DATA data = InterfaceData();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(list, nullptr, &CLASS_A, 1, &data));
    std::string path = PathOf(list, data);
    // The path string is a copy, so the list can be destroyed before the device is opened.
    SetupDiDestroyDeviceInfoList(list);

    HANDLE device = Open(path, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped;
    overlapped.hEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    DWORD version[3] = {};
    DWORD bytes = 0;
    ASSERT_FALSE(
        DeviceIoControl(device, 0x80882804, nullptr, 0, version, sizeof version, &bytes, &overlapped));
    ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
    // Waiting lets the virtual clock reach the scheduled completion.
    ASSERT_TRUE(GetOverlappedResult(device, &overlapped, &bytes, TRUE));
    // 12 bytes are the three DWORDs passed to Complete.
    EXPECT_EQ(bytes, 12u);
    EXPECT_EQ(version[0], 2u);
    EXPECT_EQ(version[1], 14u);
    CloseHandle(device);
    CloseHandle(overlapped.hEvent);
}

} // namespace
} // namespace win
