// The register-protocol converter with a VX-FW card in its slot, in a simulated world: the
// converter on a MIDI port pair and the card on the FireWire driver. What the clock and rate
// operations ask of the driver, in order, and what they do to the MIDI link.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"
#include "sim/world/TestWorldWith.h"

namespace
{

sim::ConverterConfig VxfwConverter()
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    config.vslotDeviceId = VSLOT_ID_VX_FW;
    config.metersMoving = false;
    return config;
}

class OndineRemoteCard : public ::testing::Test
{
protected:
    OndineRemoteCard() : world(sim::WorldBuilder().Converter("Ondine", VxfwConverter()).FireWire())
    {
        COndineRemote::SetTransportFactory(nullptr);
        m_boxes.chooser = [this](const win::MessageBoxInfo& info)
        {
            boxes.push_back(info.text);
            return info.defaultButton;
        };
    }

    void Connect()
    {
        ASSERT_EQ(remote.Open(), RESULT_OK);
        ASSERT_EQ(remote.SelectConnection(0), RESULT_OK);
        ASSERT_NE(remote.GetVXFWDriver(), nullptr);
        Driver().ClearRequests();
        Converter().ClearLog();
    }

    sim::FireWireDriver& Driver() { return *world.World().FireWire(); }
    sim::SimConverter& Converter() { return *world.World().Converter("Ondine"); }

    // The driver's requests since the last ClearRequests, by code.
    std::vector<win::DWORD> RequestCodes()
    {
        std::vector<win::DWORD> codes;
        for (const sim::FireWireRequest& request : world.World().FireWire()->Requests())
        {
            codes.push_back(request.code);
        }
        return codes;
    }

    // Register writes the converter heard since its log was cleared.
    std::vector<std::pair<win::WORD, win::BYTE>> RegisterWrites()
    {
        std::vector<std::pair<win::WORD, win::BYTE>> writes;
        for (const SysExHeader& header :
             world.World().Converter("Ondine")->ReceivedCommands(CMD_REGISTER_WRITE))
        {
            writes.emplace_back(header.reg, header.value);
        }
        return writes;
    }

    win::BYTE CardSynchType()
    {
        // The driver hands out a copy of its configuration.
        const sim::FireWireConfig config = Driver().Config();
        const sim::FireWireDevice& device = config.devices.at(0);
        return static_cast<win::BYTE>(device.synchModes.at(device.currentSynchMode).type);
    }

    sim::TestWorldWith world;
    COndineRemote remote;
    std::vector<std::string> boxes;

private:
    win::testing::MessageBoxAnswerer m_boxes;
};

TEST_F(OndineRemoteCard, SelectionMakesTheCardControlOnce)
{
    ASSERT_EQ(remote.Open(), RESULT_OK);
    win::WORD type = 0;
    remote.GetConnectionType(&type);
    EXPECT_EQ(type, CONNECTION_TYPE_MIDI);
    ASSERT_EQ(remote.SelectConnection(0), RESULT_OK);
    CKiv1394Driver* driver = remote.GetVXFWDriver();
    ASSERT_NE(driver, nullptr);
    // The card's device was named by the card control.
    EXPECT_GT(Driver().RequestCount(IOCTL_KIV_SET_DEVICE_PROPERTIES), 0u);

    // A re-selection reuses it.
    remote.Close();
    ASSERT_EQ(remote.Open(), RESULT_OK);
    ASSERT_EQ(remote.SelectConnection(0), RESULT_OK);
    EXPECT_EQ(remote.GetVXFWDriver(), driver);
}

using Codes = std::vector<win::DWORD>;

// The card changes its synchronisation: it is made the clock master (the domain is internal
// at first), then its mode is set, each change bracketed as a configuration change.
const Codes RECLOCK_FROM_INTERNAL_DOMAIN = {
    IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, // the current type, asked by the converter object
    IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS,   IOCTL_KIV_GET_DOMAIN_SYNCH_MODE,
    IOCTL_KIV_BEGIN_CONFIG_CHANGE,        IOCTL_KIV_SET_DOMAIN_SYNCH_MODE,
    IOCTL_KIV_END_CONFIG_CHANGE,          IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
    IOCTL_KIV_BEGIN_CONFIG_CHANGE,        IOCTL_KIV_SET_DEVICE_SYNCH_MODE,
    IOCTL_KIV_END_CONFIG_CHANGE,
};
// Once the domain is external it is left alone.
const Codes RECLOCK_IN_EXTERNAL_DOMAIN = {
    IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS, IOCTL_KIV_GET_DOMAIN_SYNCH_MODE,
    IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, IOCTL_KIV_BEGIN_CONFIG_CHANGE,      IOCTL_KIV_SET_DEVICE_SYNCH_MODE,
    IOCTL_KIV_END_CONFIG_CHANGE,
};

TEST_F(OndineRemoteCard, ClockChangeReclocksTheCardThenReconnectsAndWritesTheClock)
{
    Connect();
    const win::BYTE clockBefore = Converter().Register(REG_CLOCK);
    const win::DWORD start = win::GetTickCount();
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_VSLOT), RESULT_OK);
    const win::DWORD took = win::GetTickCount() - start;

    EXPECT_EQ(RequestCodes(), RECLOCK_FROM_INTERNAL_DOMAIN);
    const auto sets = Driver().Requests(IOCTL_KIV_SET_DEVICE_SYNCH_MODE);
    ASSERT_EQ(sets.size(), 1u);
    _KIV_DEVICE_SYNCH_MODE request{};
    std::memcpy(&request, sets[0].input.data(), sizeof request);
    EXPECT_EQ(request.DeviceID, Driver().Config().devices.at(0).id);
    EXPECT_EQ(request.Type, static_cast<win::DWORD>(SynchModeType_CSP));
    EXPECT_EQ(CardSynchType(), SynchModeType_CSP);
    // The settling second, then a new probe and selection on the MIDI link.
    EXPECT_GE(took, 1000u);
    EXPECT_LT(took, 1000u + 3000u);
    win::BYTE status = 0xEE;
    remote.GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
    // The selection starts a remote session (register 5 pulsed), then the clock is written.
    const auto writes = RegisterWrites();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].first, REG_OPTIONS);
    EXPECT_EQ(writes[1].first, REG_OPTIONS);
    EXPECT_EQ(writes[2], (std::pair<win::WORD, win::BYTE>(
                             REG_CLOCK, static_cast<win::BYTE>((clockBefore & ~CLOCK_SOURCE_MASK) |
                                                               CLOCK_REGISTER_CODE[SYNC_SOURCE_VSLOT]))));

    // The card already follows the slot: only its type is asked for, and the link stays.
    Driver().ClearRequests();
    Converter().ClearLog();
    const win::DWORD again = win::GetTickCount();
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_VSLOT), RESULT_OK);
    EXPECT_LT(win::GetTickCount() - again, 10u);
    EXPECT_EQ(RequestCodes(), (Codes{IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO}));
    EXPECT_EQ(RegisterWrites().size(), 1u);

    // Any other source has the card follow the converter's digital clock again.
    Driver().ClearRequests();
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_AES_A), RESULT_OK);
    EXPECT_EQ(RequestCodes(), RECLOCK_IN_EXTERNAL_DOMAIN);
    EXPECT_EQ(CardSynchType(), SynchModeType_DigitalInput);

    // Out of range: nothing asked of the card, nothing written.
    Driver().ClearRequests();
    Converter().ClearLog();
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_COUNT), RESULT_OUT_OF_RANGE);
    EXPECT_TRUE(RequestCodes().empty());
    EXPECT_TRUE(RegisterWrites().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OndineRemoteCard, ClockChangeWithActiveStreamsIsRefusedWithAMessageAndTheLinkComesBack)
{
    Connect();
    Driver().SetActiveDeviceCounts(1, 0);
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_VSLOT), RESULT_FAILED);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot change Sync Source with Active Devices!"}));
    EXPECT_EQ(RequestCodes(),
              (Codes{IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO, IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS}));
    EXPECT_EQ(CardSynchType(), SynchModeType_DigitalInput);
    EXPECT_TRUE(RegisterWrites().empty());

    // The link was already closed for the change; polling re-opens it.
    win::BYTE status = 0xEE;
    remote.GetConnectionStatus(&status);
    EXPECT_EQ(status, CONNECTION_STATUS_DISCONNECTED);
    const win::DWORD start = win::GetTickCount();
    while (status != CONNECTION_STATUS_CONNECTED && win::GetTickCount() - start < 2000)
    {
        remote.Service();
        win::Sleep(16);
        remote.GetConnectionStatus(&status);
    }
    EXPECT_EQ(status, CONNECTION_STATUS_CONNECTED);
}

TEST_F(OndineRemoteCard, RateGoesToTheCardAndIsReadFromIt)
{
    Connect();
    const win::DWORD start = win::GetTickCount();
    EXPECT_EQ(remote.SetSampleRate(SAMPLE_RATE_96000), RESULT_OK);
    EXPECT_GE(win::GetTickCount() - start, 250u);
    EXPECT_EQ(RequestCodes(), (Codes{IOCTL_KIV_SET_SAMPLE_RATE}));
    const auto sets = Driver().Requests(IOCTL_KIV_SET_SAMPLE_RATE);
    ASSERT_EQ(sets.size(), 1u);
    _KIV_SAMPLE_RATE sent{};
    ASSERT_EQ(sets[0].input.size(), sizeof sent);
    std::memcpy(&sent, sets[0].input.data(), sizeof sent);
    EXPECT_EQ(sent.Reserved, 0u);
    EXPECT_EQ(sent.SampleRate, 96000u);
    // The card clocks the converter: its clock register is not written.
    EXPECT_TRUE(RegisterWrites().empty());

    Driver().ClearRequests();
    win::BYTE rate = 0xEE;
    EXPECT_EQ(remote.GetSampleRate(&rate), RESULT_OK);
    EXPECT_EQ(rate, SAMPLE_RATE_96000);
    EXPECT_EQ(RequestCodes(), (Codes{IOCTL_KIV_GET_SAMPLE_RATE_INFO}));

    Driver().ClearRequests();
    EXPECT_EQ(remote.SetSampleRate(SAMPLE_RATE_192000 + 1), RESULT_OUT_OF_RANGE);
    EXPECT_TRUE(RequestCodes().empty());

    // A refused rate warns, and the operation still reports success.
    Driver().SetActiveDeviceCounts(0, 2);
    EXPECT_EQ(remote.SetSampleRate(SAMPLE_RATE_44100), RESULT_OK);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Cannot change Sample Rate with Active Devices!"}));
    rate = 0xEE;
    EXPECT_EQ(remote.GetSampleRate(&rate), RESULT_OK);
    EXPECT_EQ(rate, SAMPLE_RATE_96000);
    EXPECT_TRUE(RegisterWrites().empty());
}

// A handler of the owner's timer that asks for another clock while the first change waits.
COndineRemote* g_pClockRemote = nullptr;
std::vector<win::WORD> g_ClockResults;
void ClockTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    g_ClockResults.push_back(g_pClockRemote->SetSyncSource(SYNC_SOURCE_INTERNAL));
    g_ClockResults.push_back(g_pClockRemote->SetVXFWMode(VXFW_MODE_1S));
}

TEST_F(OndineRemoteCard, ClockChangeCannotBeStartedAgainFromItsOwnWaits)
{
    Connect();
    g_pClockRemote = &remote;
    g_ClockResults.clear();
    const win::UINT_PTR timer = win::SetTimer(nullptr, 0, 100, &ClockTimerProc);
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_VSLOT), RESULT_OK);
    win::KillTimer(nullptr, timer);

    ASSERT_GE(g_ClockResults.size(), 10u);
    for (win::WORD result : g_ClockResults)
    {
        EXPECT_EQ(result, RESULT_FAILED);
    }
    EXPECT_EQ(Driver().RequestCount(IOCTL_KIV_SET_DEVICE_SYNCH_MODE), 1u);
    EXPECT_EQ(CardSynchType(), SynchModeType_CSP);
    // Nothing but the clock write after the selection's session start.
    const auto writes = RegisterWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().first, REG_CLOCK);
    for (const auto& write : writes)
    {
        EXPECT_NE(write.first, REG_OSTAT_VXFW_MODE);
    }
    // Afterwards a change runs again.
    EXPECT_EQ(remote.SetSyncSource(SYNC_SOURCE_INTERNAL), RESULT_OK);
    EXPECT_EQ(CardSynchType(), SynchModeType_DigitalInput);
}

} // namespace
