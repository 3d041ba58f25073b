/*
 * Checks that adding and removing device interfaces in DeviceNamespace sends WM_DEVICECHANGE to
 * the windows registered for that interface class. NoticeWindow wraps a RecordingWindow, registers
 * it with a device-interface filter and copies each notice out of lParam during the send. The
 * tests look at notices only after AddInterface or RemoveInterface has returned. They cover
 * per-class filtering, the all-classes flag, unregistering (including from inside a broadcast) and
 * registrations that are refused with a set last error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/devices/DeviceNotification.h"
#include "platform/devices/tests/FakeDriver.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Window.h"

namespace win
{
namespace
{

using testing::FakeDriver;
using testing::RecordingWindow;

// Two distinct classes, so delivery to the wrong class's window can be seen.
const GUID CLASS_A = {0x006902CB, 0xE626, 0x45B4, {0x8A, 0x62, 0x2E, 0xAA, 0xD6, 0x3F, 0x8D, 0x12}};
const GUID CLASS_B = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// What a window saw of one WM_DEVICECHANGE, copied while the notice was valid.
struct Notice
{
    WPARAM event;
    DWORD size;
    DWORD deviceType;
    GUID interfaceClass;
    std::string name;
};

// A window that keeps a copy of every device-change notice it is sent.
class NoticeWindow
{
public:
    NoticeWindow()
    {
        // Only device-change messages that carry a broadcast block are recorded; every message,
        // recorded or not, is answered TRUE.
        m_window.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT
        {
            if (message == WM_DEVICECHANGE && lParam != 0)
            {
                const auto* notice = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(lParam);
                // The name starts after the fixed header: dbcc_size, dbcc_devicetype and
                // dbcc_reserved of 4 bytes each plus the 16-byte class GUID give 28. It is read as
                // a NUL-terminated string and copied while lParam is still valid.
                const char* name = reinterpret_cast<const char*>(lParam) + 28;
                notices.push_back(
                    {wParam, notice->dbcc_size, notice->dbcc_devicetype, notice->dbcc_classguid, name});
            }
            return TRUE;
        };
    }

    HDEVNOTIFY Register(const GUID& interfaceClass, DWORD flags = DEVICE_NOTIFY_WINDOW_HANDLE)
    {
        // The filter's size is that of the whole structure; BadRegistrationsAreRefused shows a
        // 28-byte size is refused.
        DEV_BROADCAST_DEVICEINTERFACE_A filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interfaceClass;
        return RegisterDeviceNotification(Recipient(), &filter, flags);
    }
    // The window handle is passed as the recipient HANDLE, which is how RegisterDeviceNotification
    // takes a window.
    HANDLE Recipient() const { return reinterpret_cast<HANDLE>(m_window.Handle()); }

    std::vector<Notice> notices;

private:
    RecordingWindow m_window;
};

class DeviceNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override { DeviceNamespace::Instance().Clear(); }
    void TearDown() override { DeviceNamespace::Instance().Clear(); }

    testing::VirtualTime m_time;
    std::shared_ptr<FakeDriver> m_driver = std::make_shared<FakeDriver>();
};

TEST_F(DeviceNotificationTest, ArrivalAndRemovalReachOnlyWindowsOfTheClass)
{
    NoticeWindow panel;
    NoticeWindow other;
    ASSERT_NE(panel.Register(CLASS_A), nullptr);
    ASSERT_NE(other.Register(CLASS_B), nullptr);

    std::string path = DeviceNamespace::Instance().AddInterface(CLASS_A, "1394\\Tern&VXFW\\0001", m_driver);
    // Sent, not posted: the notice has arrived before AddInterface returns.
    ASSERT_EQ(panel.notices.size(), 1u);
    const Notice& arrival = panel.notices[0];
    EXPECT_EQ(arrival.event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(arrival.deviceType, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(arrival.interfaceClass, CLASS_A);
    EXPECT_EQ(arrival.name, path);
    // The reported size is the header plus the name with its terminator: 28 + path length + 1.
    EXPECT_EQ(arrival.size, 28 + path.size() + 1);

    DeviceNamespace::Instance().RemoveInterface(path);
    ASSERT_EQ(panel.notices.size(), 2u);
    EXPECT_EQ(panel.notices[1].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(panel.notices[1].name, path);
    // Removing what is already gone tells nobody anything.
    DeviceNamespace::Instance().RemoveInterface(path);
    EXPECT_EQ(panel.notices.size(), 2u);

    // The class B window saw neither the arrival nor the removal of a class A interface.
    EXPECT_TRUE(other.notices.empty());
}

TEST_F(DeviceNotificationTest, AllClassesAndUnregistering)
{
    NoticeWindow all;
    // The filter names CLASS_B, but the all-classes flag makes it receive every class.
    HDEVNOTIFY registration =
        all.Register(CLASS_B, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    ASSERT_NE(registration, nullptr);
    DeviceNamespace::Instance().AddInterface(CLASS_A, "ROOT\\A\\0000", m_driver);
    DeviceNamespace::Instance().AddInterface(CLASS_B, "ROOT\\B\\0000", m_driver);
    EXPECT_EQ(all.notices.size(), 2u);

    EXPECT_TRUE(UnregisterDeviceNotification(registration));
    DeviceNamespace::Instance().AddInterface(CLASS_A, "ROOT\\A\\0001", m_driver);
    // After unregistering, a third arrival adds nothing.
    EXPECT_EQ(all.notices.size(), 2u);
    EXPECT_FALSE(UnregisterDeviceNotification(registration));
    // A registration that has already been unregistered is a stale handle.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
}

TEST_F(DeviceNotificationTest, ARecipientUnregisteredDuringABroadcastIsSkipped)
{
    NoticeWindow first;
    NoticeWindow second;
    HDEVNOTIFY secondRegistration = nullptr;
    RecordingWindow killer;
    // Its handler unregisters the second window while the broadcast is still going on.
    killer.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT
    {
        if (message == WM_DEVICECHANGE)
        {
            UnregisterDeviceNotification(secondRegistration);
        }
        return TRUE;
    };
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = CLASS_A;
    // Registration order is delivery order: the killer's handler runs before the second window's.
    ASSERT_NE(first.Register(CLASS_A), nullptr);
    ASSERT_NE(RegisterDeviceNotification(reinterpret_cast<HANDLE>(killer.Handle()), &filter, 0), nullptr);
    secondRegistration = second.Register(CLASS_A);
    ASSERT_NE(secondRegistration, nullptr);

    DeviceNamespace::Instance().AddInterface(CLASS_A, "ROOT\\A\\0000", m_driver);
    EXPECT_EQ(first.notices.size(), 1u);
    // The killer itself got the notice; only the recipient removed mid-broadcast missed it.
    EXPECT_EQ(killer.Count(WM_DEVICECHANGE), 1u);
    EXPECT_TRUE(second.notices.empty());
}

TEST_F(DeviceNotificationTest, BadRegistrationsAreRefused)
{
    NoticeWindow window;
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = CLASS_A;

    struct Case
    {
        const char* what;
        HANDLE recipient;
        DWORD size;
        DWORD deviceType;
        DWORD flags;
        DWORD error;
    };
    // Each case spoils one thing: no recipient, a handle that is no window, a size below the full
    // filter, a device type other than device interface, or a service recipient. Each expects its
    // own error.
    const Case cases[] = {
        {"no recipient", nullptr, 32, DBT_DEVTYP_DEVICEINTERFACE, 0, ERROR_INVALID_PARAMETER},
        {"not a window", reinterpret_cast<HANDLE>(std::uintptr_t{0x7FFF0000}), 32, DBT_DEVTYP_DEVICEINTERFACE,
         0, ERROR_INVALID_WINDOW_HANDLE},
        {"short filter", window.Recipient(), 28, DBT_DEVTYP_DEVICEINTERFACE, 0, ERROR_INVALID_DATA},
        {"volume filter", window.Recipient(), 32, 2, 0, ERROR_NOT_SUPPORTED},
        {"service recipient", window.Recipient(), 32, DBT_DEVTYP_DEVICEINTERFACE,
         DEVICE_NOTIFY_SERVICE_HANDLE, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One filter is reused, so every case sets both fields it varies.
        filter.dbcc_size = c.size;
        filter.dbcc_devicetype = c.deviceType;
        SetLastError(0);
        EXPECT_EQ(RegisterDeviceNotification(c.recipient, &filter, c.flags), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(RegisterDeviceNotification(window.Recipient(), nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // No refused registration left a recipient behind, so this arrival reaches no one.
    DeviceNamespace::Instance().AddInterface(CLASS_A, "ROOT\\A\\0000", m_driver);
    EXPECT_TRUE(window.notices.empty());
}

} // namespace
} // namespace win
