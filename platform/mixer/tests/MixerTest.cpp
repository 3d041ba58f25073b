// The mixer functions' own work: device numbering, handles, object kinds, flags and record
// sizes, in front of a backend that records what reaches it.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mixer/MixerApi.h"
#include "platform/mixer/MixerBackend.h"
#include "platform/mixer/MixerExports.h"

namespace win
{
namespace
{

// Stands in for the mixer driver: it reports two devices, fills caps with wMid set to 100 plus the
// device number, and records every call except DeviceCount and GetDevCaps as text, with the device
// and query it received. Open returns refuseOpen, so a test can make opens fail.
class RecordingBackend final : public MixerBackend
{
public:
    UINT DeviceCount() override { return 2; }
    MMRESULT GetDevCaps(UINT device, MIXERCAPSA& caps) override
    {
        std::memset(&caps, 0, sizeof(caps));
        caps.wMid = static_cast<WORD>(100 + device);
        caps.cDestinations = 0x01020304;
        return MMSYSERR_NOERROR;
    }
    MMRESULT Open(UINT device) override
    {
        calls.push_back("Open " + std::to_string(device));
        return refuseOpen;
    }
    void Close(UINT device) override { calls.push_back("Close " + std::to_string(device)); }
    MMRESULT GetLineInfo(UINT device, MIXERLINEA& line, DWORD query) override
    {
        calls.push_back("GetLineInfo " + std::to_string(device) + " " + std::to_string(query));
        line.dwLineID = 77;
        return MMSYSERR_NOERROR;
    }
    MMRESULT GetLineControls(UINT device, MIXERLINECONTROLSA&, DWORD query) override
    {
        calls.push_back("GetLineControls " + std::to_string(device) + " " + std::to_string(query));
        return MMSYSERR_NOERROR;
    }
    MMRESULT GetControlDetails(UINT device, MIXERCONTROLDETAILS&, DWORD query) override
    {
        calls.push_back("GetControlDetails " + std::to_string(device) + " " + std::to_string(query));
        return MMSYSERR_NOERROR;
    }
    MMRESULT SetControlDetails(UINT device, const MIXERCONTROLDETAILS&, DWORD query) override
    {
        calls.push_back("SetControlDetails " + std::to_string(device) + " " + std::to_string(query));
        return MMSYSERR_NOERROR;
    }

    std::vector<std::string> calls;
    MMRESULT refuseOpen = MMSYSERR_NOERROR;
};

class MixerTest : public ::testing::Test
{
protected:
    // Each test gets a fresh backend with an empty call log; the destructor removes it so later
    // tests start with no backend.
    MixerTest() : m_backend(std::make_shared<RecordingBackend>()) { SetMixerBackend(m_backend); }
    ~MixerTest() override { SetMixerBackend(nullptr); }

    std::shared_ptr<RecordingBackend> m_backend;
};

TEST(MixerWithoutBackend, HasNoDevices)
{
    SetMixerBackend(nullptr);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    // The handle starts non-null to show that a failed open writes null to it.
    HMIXER mixer = reinterpret_cast<HMIXER>(1);
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixer, nullptr);
    MIXERCAPSA caps{};
    EXPECT_EQ(mixerGetDevCapsA(0, &caps, sizeof(caps)), MMSYSERR_NODRIVER);
}

TEST_F(MixerTest, OpenHandlesNameTheirDeviceWithOrWithoutTheHandleFlag)
{
    ASSERT_EQ(mixerGetNumDevs(), 2u);
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(OpenMixerHandleCount(), 1u);

    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    // An open handle is accepted without any object flag as well as with MIXER_OBJECTF_HMIXER; the
    // backend then gets device 1 and only the query part of the flags: 3, then 1.
    ASSERT_EQ(mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_NOERROR);
    ASSERT_EQ(mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
              MMSYSERR_NOERROR);
    // An id object with MIXER_OBJECTF_MIXER reaches device 0 directly, without any open handle.
    ASSERT_EQ(mixerGetLineInfoA(MixerObjectFromId(0), &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_LINEID),
              MMSYSERR_NOERROR);
    // The id starts at 9 so that writing the handle's device number, 1, is visible.
    UINT id = 9;
    ASSERT_EQ(mixerGetID(MixerObject(mixer), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(id, 1u);
    MIXERCAPSA caps{};
    // mixerGetDevCapsA also takes an open handle in place of a device number; wMid 101 shows it
    // resolved to device 1.
    ASSERT_EQ(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wMid, 101);

    // GetID and GetDevCaps leave nothing in the log, so the log holds only the open and the three
    // line queries.
    EXPECT_EQ(m_backend->calls,
              (std::vector<std::string>{"Open 1", "GetLineInfo 1 3", "GetLineInfo 1 1", "GetLineInfo 0 2"}));
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    EXPECT_EQ(m_backend->calls.back(), "Close 1");
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    // After the close, the handle flag reports an invalid handle, while the same value without the
    // flag is taken as a device number that is out of range.
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(mixer), &line, 0), MMSYSERR_BADDEVICEID);
}

TEST_F(MixerTest, BadArgumentsNeverReachTheBackend)
{
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    // The log is cleared after the open so that only the calls below are checked against it.
    m_backend->calls.clear();
    HMIXEROBJ object = MixerObject(mixer);

    EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
    HMIXER other = nullptr;
    // Device 2 is out of range because the backend has devices 0 and 1; a window callback is
    // refused as not supported.
    EXPECT_EQ(mixerOpen(&other, 2, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixerOpen(&other, 0, 1234, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);

    MIXERLINEA line{};
    // A line record one byte short of its size is refused.
    line.cbStruct = sizeof(line) - 1;
    EXPECT_EQ(mixerGetLineInfoA(object, &line, 0), MMSYSERR_INVALPARAM);
    line.cbStruct = sizeof(line);
    // Query 5 is not a line query; a wave-out object finds no driver.
    EXPECT_EQ(mixerGetLineInfoA(object, &line, 5), MMSYSERR_INVALFLAG);
    EXPECT_EQ(mixerGetLineInfoA(object, &line, MIXER_OBJECTF_WAVEOUT), MMSYSERR_NODRIVER);
    EXPECT_EQ(mixerGetLineInfoA(object, nullptr, 0), MMSYSERR_INVALPARAM);

    MIXERCONTROLA control{};
    MIXERLINECONTROLSA request{};
    // A 23-byte request is refused while 24 passes; for each control, 147 bytes is refused and 148
    // passes; MIXER_GETLINECONTROLSF_ALL with no controls is refused; query 3 is unknown.
    request.cbStruct = 23;
    request.cControls = 1;
    request.cbmxctrl = sizeof(control);
    request.pamxctrl = &control;
    EXPECT_EQ(mixerGetLineControlsA(object, &request, 0), MMSYSERR_INVALPARAM);
    request.cbStruct = 24;
    request.cbmxctrl = 147;
    EXPECT_EQ(mixerGetLineControlsA(object, &request, 0), MMSYSERR_INVALPARAM);
    request.cbmxctrl = 148;
    request.cControls = 0;
    EXPECT_EQ(mixerGetLineControlsA(object, &request, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mixerGetLineControlsA(object, &request, 3), MMSYSERR_INVALFLAG);

    DWORD value = 0;
    MIXERCONTROLDETAILS details{};
    // The details need a buffer and a non-zero item size; query 2 is unknown to both the get and
    // the set.
    details.cbStruct = 24;
    details.cChannels = 1;
    details.cbDetails = 4;
    details.paDetails = nullptr;
    EXPECT_EQ(mixerGetControlDetailsA(object, &details, 0), MMSYSERR_INVALPARAM);
    details.paDetails = &value;
    details.cbDetails = 0;
    EXPECT_EQ(mixerSetControlDetails(object, &details, 0), MMSYSERR_INVALPARAM);
    details.cbDetails = 4;
    EXPECT_EQ(mixerGetControlDetailsA(object, &details, 2), MMSYSERR_INVALFLAG);
    EXPECT_EQ(mixerSetControlDetails(object, &details, 2), MMSYSERR_INVALFLAG);
    // Every refusal above happened before the backend, so its log stays empty.
    EXPECT_TRUE(m_backend->calls.empty());

    // The 24-byte records of the system's code and this build's own sizes both pass.
    request.cControls = 1;
    // The same 24-byte request passes once it asks for one control, and the details pass at this
    // build's own size; the set's handle flag reaches the backend as query 0.
    EXPECT_EQ(mixerGetLineControlsA(object, &request, MIXER_GETLINECONTROLSF_ONEBYID), MMSYSERR_NOERROR);
    details.cbStruct = sizeof(details);
    EXPECT_EQ(mixerGetControlDetailsA(object, &details, MIXER_GETCONTROLDETAILSF_LISTTEXT), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(m_backend->calls, (std::vector<std::string>{"GetLineControls 0 1", "GetControlDetails 0 1",
                                                          "SetControlDetails 0 0"}));
    mixerClose(mixer);
}

TEST_F(MixerTest, ShortCapsRecordsGetWhatFitsAndRefusedOpensLeaveNoHandle)
{
    BYTE raw[8];
    // Eight bytes are filled with 0xEE and only four are offered, so only those four are written:
    // byte 0 holds 101 from wMid, and byte 4 keeps 0xEE.
    std::memset(raw, 0xEE, sizeof(raw));
    ASSERT_EQ(mixerGetDevCapsA(1, reinterpret_cast<MIXERCAPSA*>(raw), 4), MMSYSERR_NOERROR);
    EXPECT_EQ(raw[0], 101);
    EXPECT_EQ(raw[4], 0xEE);

    // The backend's refusal is returned as it is, the out handle stays null, and no handle is
    // counted as open.
    m_backend->refuseOpen = MMSYSERR_ALLOCATED;
    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_ALLOCATED);
    EXPECT_EQ(mixer, nullptr);
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
}

TEST_F(MixerTest, ANewBackendClosesTheOldHandles)
{
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    auto next = std::make_shared<RecordingBackend>();
    // Replacing the backend closes device 0 on the old one, drops its handle so a later mixerClose
    // reports it invalid, and sends nothing to the new backend.
    SetMixerBackend(next);
    EXPECT_EQ(m_backend->calls.back(), "Close 0");
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    EXPECT_TRUE(next->calls.empty());
}

TEST(SystemMixerExports, NameEveryFunction)
{
    // The table has exactly nine entries; the caps function appears only under its A-suffixed
    // name.
    LibraryExports exports = SystemMixerExports();
    EXPECT_EQ(exports.size(), 9u);
    EXPECT_EQ(exports.at("mixerOpen"), ToFarProc(&mixerOpen));
    EXPECT_EQ(exports.at("mixerGetControlDetailsA"), ToFarProc(&mixerGetControlDetailsA));
    EXPECT_EQ(exports.count("mixerGetDevCaps"), 0u);
}

} // namespace
} // namespace win
