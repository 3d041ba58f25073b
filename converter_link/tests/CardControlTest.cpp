/*
 * Tests CVXFWAVC and CKivCtrl against a simulated FireWire driver that is installed fresh for each
 * test. By default the driver has three devices with ids 10, 20 and 30 and serials SERIAL1 to
 * SERIAL3. The fixture reads back the driver's configuration and the requests it logged, so each
 * test can check names, ids and request counts. Message boxes are recorded and answered through
 * BoxRecorder, and time runs on VirtualTime.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "converter_link/KivCtrl.h"
#include "converter_link/VXFWAVC.h"
#include "converter_link/tests/BoxRecorder.h"
#include "platform/base/Handles.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/MessageBox.h"
#include "sim/firewire/FireWireDriver.h"

namespace
{

sim::FireWireDevice Device(win::DWORD id, const char* serial)
{
    // rank is set to id - 1, so id 10 gets rank 9.
    sim::FireWireDevice device = sim::DefaultVxFwDevice(id, serial);
    device.rank = id - 1;
    return device;
}

class CardControl : public ::testing::Test
{
protected:
    explicit CardControl(int devices = 3)
    {
        // Clearing the namespace first keeps devices from an earlier test out of this driver's
        // list.
        win::DeviceNamespace::Instance().Clear();
        sim::FireWireConfig config = sim::DefaultFireWireConfig();
        config.devices.clear();
        for (int i = 1; i <= devices; ++i)
        {
            // With i from 1 to devices, the ids are 10, 20, 30 and the serials SERIAL1, SERIAL2,
            // SERIAL3.
            config.devices.push_back(Device(static_cast<win::DWORD>(i * 10), ("SERIAL" + std::to_string(i)).c_str()));
        }
        m_driver = sim::FireWireDriver::Create(config);
        m_driver->Install();
    }
    ~CardControl() override
    {
        m_driver->Uninstall();
        win::DeviceNamespace::Instance().Clear();
    }

    std::vector<std::string> DeviceNames() const
    {
        std::vector<std::string> names;
        // The names come from the driver's configuration, so they show what SetDeviceProperties
        // wrote.
        for (const auto& device : m_driver->Config().devices)
        {
            names.push_back(device.name);
        }
        return names;
    }

    // The device id carried by the last synch-mode request: the id the card object keeps.
    win::DWORD LastSynchModeInfoId() const
    {
        // The first 4 bytes of the last request's input are read as a DWORD; the result is 0 when
        // no such request was logged.
        auto requests = m_driver->Requests(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO);
        win::DWORD id = 0;
        if (!requests.empty() && requests.back().input.size() >= 4)
        {
            std::memcpy(&id, requests.back().input.data(), 4);
        }
        return id;
    }

    win::testing::VirtualTime m_time;
    // The recorder answers every box with its default button, so refusals do not block a test.
    BoxRecorder m_boxes;
    std::shared_ptr<sim::FireWireDriver> m_driver;
};

TEST_F(CardControl, OpenNamesEveryDeviceAndKeepsTheIdAtItsIndex)
{
    CVXFWAVC card;
    // Index 1 is the second of ids 10, 20 and 30, so the kept id must be 20.
    ASSERT_TRUE(card.Open(1));
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"Ondine", "Ondine", "Ondine"}));
    win::BYTE type = 0;
    ASSERT_TRUE(card.GetSyncSource(&type));
    EXPECT_EQ(LastSynchModeInfoId(), 20u);
    EXPECT_TRUE(card.Close());
}

TEST_F(CardControl, OpenPastTheDeviceListFailsAndDeletingClosesEverything)
{
    std::size_t handlesBefore = win::OpenHandleCount();
    {
        // Three interfaces but the driver lists only two devices: index 2 opens the interface and
        // the control device, then finds no id.
        m_driver->PatchReplyDword(IOCTL_KIV_GET_DEVICE_LIST, 0, 2);
        CVXFWAVC card;
        EXPECT_FALSE(card.Open(2));
        // The failure leaves the driver's handles open; leaving the block destroys the card and
        // must close all of them.
        EXPECT_GT(m_driver->OpenHandleCount(), 0u);
    }
    EXPECT_EQ(m_driver->OpenHandleCount(), 0u);
    EXPECT_EQ(win::OpenHandleCount(), handlesBefore);
}

TEST_F(CardControl, ARenamingThatFailsIsSkipped)
{
    // Only one SetDeviceProperties request fails, the first, so only the first device keeps its
    // old name.
    m_driver->FailRequest(IOCTL_KIV_SET_DEVICE_PROPERTIES, win::ERROR_GEN_FAILURE, 1);
    CVXFWAVC card;
    ASSERT_TRUE(card.Open(0));
    auto names = DeviceNames();
    EXPECT_NE(names[0], "Ondine");
    EXPECT_EQ(names[1], "Ondine");
    EXPECT_EQ(names[2], "Ondine");
}

TEST_F(CardControl, RateRefusedWhileInUseWarnsOnceOtherRefusalsAreSilent)
{
    CVXFWAVC card;
    ASSERT_TRUE(card.Open(0));
    EXPECT_TRUE(card.SetSampleRate(44100));
    win::DWORD rate = 0;
    ASSERT_TRUE(card.GetSampleRate(&rate));
    EXPECT_EQ(rate, 44100u);

    // With an active device the simulated driver refuses the rate with the in-use code, which
    // shows one warning.
    m_driver->SetActiveDeviceCounts(1, 0);
    EXPECT_FALSE(card.SetSampleRate(96000));
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, "Cannot change Sample Rate with Active Devices!");
    EXPECT_EQ(m_boxes.boxes[0].caption, "Ondine VX-FW");
    EXPECT_EQ(m_boxes.boxes[0].type, win::MB_ICONWARNING | win::MB_OK);

    m_driver->SetActiveDeviceCounts(0, 0);
    // A refusal with a different code must add no box, so the count stays at 1.
    m_driver->FailRequest(IOCTL_KIV_SET_SAMPLE_RATE, win::ERROR_INVALID_PARAMETER, 1);
    EXPECT_FALSE(card.SetSampleRate(96000));
    EXPECT_EQ(m_boxes.boxes.size(), 1u);
}

TEST_F(CardControl, SyncSourceWithActiveDevicesIsRefusedWithAnError)
{
    CVXFWAVC card;
    ASSERT_TRUE(card.Open(0));
    // Only the second count is nonzero, and that alone refuses the change, with an error icon and
    // no configuration bracket.
    m_driver->SetActiveDeviceCounts(0, 2);
    EXPECT_FALSE(card.SetSyncSource(SynchModeType_CSP));
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, "Cannot change Sync Source with Active Devices!");
    EXPECT_EQ(m_boxes.boxes[0].type, win::MB_ICONERROR | win::MB_OK);
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE), 0u);
}

TEST_F(CardControl, SyncSourceMakesTheCardClockMasterThenSetsTheMode)
{
    CVXFWAVC card;
    ASSERT_TRUE(card.Open(1));
    // Clearing the log leaves only SetSyncSource's own requests to be counted.
    m_driver->ClearRequests();
    ASSERT_TRUE(card.SetSyncSource(SynchModeType_CSP));

    auto domain = m_driver->Requests(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE);
    ASSERT_EQ(domain.size(), 1u);
    _KIV_DOMAIN_SYNCH_MODE_INFO sent{};
    std::memcpy(&sent, domain[0].input.data(), sizeof sent);
    // Reserved is checked to be 0 because the request is value-initialised before its two fields
    // are set.
    EXPECT_EQ(sent.Reserved, 0u);
    EXPECT_EQ(sent.DomainSynchMode, DomainSynch_External);
    EXPECT_EQ(sent.ClockMasterDeviceID, 20u);
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_SET_DEVICE_SYNCH_MODE), 1u);
    win::BYTE type = 0;
    ASSERT_TRUE(card.GetSyncSource(&type));
    EXPECT_EQ(type, SynchModeType_CSP);

    // Already external, already CSP: nothing is bracketed or sent.
    m_driver->ClearRequests();
    EXPECT_TRUE(card.SetSyncSource(SynchModeType_CSP));
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE), 0u);
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE), 0u);
}

TEST_F(CardControl, SyncSourceEndsOnTheSecondModeOfATypeWhenTheFirstIsRefused)
{
    // The driver is reinstalled with one device and three modes, two of them CSP (IDs 7 and 8).
    // The current mode is Internal at index 0.
    m_driver->Uninstall();
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices = {Device(10, "SERIAL1")};
    config.devices[0].synchModes = {{SynchModeType_Internal, 1, "Internal"},
                                    {SynchModeType_CSP, 7, "CSP A"},
                                    {SynchModeType_CSP, 8, "CSP B"}};
    config.devices[0].currentSynchMode = 0;
    m_driver = sim::FireWireDriver::Create(config);
    m_driver->Install();

    CVXFWAVC card;
    ASSERT_TRUE(card.Open(0));
    // The first set, for CSP ID 7, fails, so the loop goes on to ID 8 and succeeds.
    m_driver->FailRequest(IOCTL_KIV_SET_DEVICE_SYNCH_MODE, win::ERROR_GEN_FAILURE, 1);
    EXPECT_TRUE(card.SetSyncSource(SynchModeType_CSP));
    auto sets = m_driver->Requests(IOCTL_KIV_SET_DEVICE_SYNCH_MODE);
    ASSERT_EQ(sets.size(), 2u);
    _KIV_DEVICE_SYNCH_MODE second{};
    std::memcpy(&second, sets[1].input.data(), sizeof second);
    EXPECT_EQ(second.DeviceID, 10u);
    EXPECT_EQ(second.Type, static_cast<win::DWORD>(SynchModeType_CSP));
    EXPECT_EQ(second.ID, 8u);
    // Each attempt is bracketed as a configuration change.
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE), 3u);
    EXPECT_EQ(m_driver->RequestCount(IOCTL_KIV_END_CONFIG_CHANGE), 3u);

    // No mode of the type at all.
    EXPECT_FALSE(card.SetSyncSource(SynchModeType_ExternalClock));
}

class KivCtrlTest : public CardControl
{
};

TEST_F(KivCtrlTest, OpenChecksIndexStateAndVersion)
{
    win::HDEVINFO list = CKivCtrl::CreateDeviceList(&KIV_DRIVER_GUID);
    ASSERT_NE(list, nullptr);
    CKivCtrl ctrl;
    // There are only three interfaces, so index 3 is past the end; a null list is refused as an
    // argument error.
    EXPECT_EQ(ctrl.Open(3, list, &KIV_DRIVER_GUID), KIV_ERR_NO_MORE_INTERFACES);
    EXPECT_EQ(ctrl.Open(0, nullptr, &KIV_DRIVER_GUID), KIV_ERR_INVALID_ARGUMENT);
    win::DWORD flags = 0;
    EXPECT_EQ(ctrl.GetInterfaceFlags(&flags), KIV_ERR_CTRL_NOT_OPEN);

    ASSERT_EQ(ctrl.Open(0, list, &KIV_DRIVER_GUID), 0u);
    // A second Open on an open object is refused and does not disturb the first.
    EXPECT_EQ(ctrl.Open(0, list, &KIV_DRIVER_GUID), KIV_ERR_ALREADY_OPEN);
    EXPECT_TRUE(ctrl.IsOpen());
    // Requests complete asynchronously; the call still returns the reply and its count.
    win::DWORD bytes = 0;
    _KIV_DRIVER_VERSION version{};
    EXPECT_EQ(ctrl.GetDriverVersion(&version, &bytes), 0u);
    EXPECT_EQ(bytes, sizeof version);
    EXPECT_EQ(version.Minor, 14);
    ctrl.Close();

    // After the simulated interface reports another version, Open refuses it and must close the
    // handle it had opened.
    m_driver->SetDeviceInterfaceVersion(10, 2, 12);
    std::size_t handlesBefore = win::OpenHandleCount();
    EXPECT_EQ(ctrl.Open(0, list, &KIV_DRIVER_GUID), KIV_ERR_VERSION_MISMATCH);
    EXPECT_FALSE(ctrl.IsOpen());
    EXPECT_EQ(win::OpenHandleCount(), handlesBefore);
    win::SetupDiDestroyDeviceInfoList(list);
}

TEST_F(KivCtrlTest, AnInterfaceWithoutFlagsIsRefused)
{
    win::HDEVINFO list = CKivCtrl::CreateDeviceList(&KIV_DRIVER_GUID);
    m_driver->FailRequest(IOCTL_KIV_GET_INTERFACE_FLAGS, win::ERROR_GEN_FAILURE, 1);
    CKivCtrl ctrl;
    // Open returns the code of the failing flags request itself and leaves the object closed.
    EXPECT_EQ(ctrl.Open(0, list, &KIV_DRIVER_GUID), win::ERROR_GEN_FAILURE);
    EXPECT_FALSE(ctrl.IsOpen());
    win::SetupDiDestroyDeviceInfoList(list);
}

} // namespace
