/*
 * Checks the streams page. It has one list row per device, holding the name and the states of the
 * audio out, audio in, synch out and synch in plugs, a details text for the selected row, and a
 * summary in status pane 3. Device builds a device whose four plugs all offer 44100 and 48000 Hz,
 * with the audio plugs connected on streams 2 and 3 and the synch plugs in state 0. WithDevices
 * runs the world at 48000 Hz, which is the rate the details bracket. Tests that need a patched or
 * failing reply call StartWorld and set it up before CreatePage, because the page reads the driver
 * as it is created.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "control_panel/DlgPgStreams.h"
#include "control_panel/res/Resource.h"
#include "control_panel/tests/synchronisation/PageFixture.h"

namespace
{

using win::DWORD;
using Texts = std::vector<std::string>;

const std::vector<DWORD> TWO_RATES = {44100, 48000};

sim::FireWireDevice Device(DWORD id, const std::string& name)
{
    sim::FireWireDevice device = sim::DefaultVxFwDevice(id, "SN-" + std::to_string(id));
    device.name = name;
    device.rank = id;
    // The plug fields, in order, are state, error code, isochronous stream number and offered
    // rates; the row shows the stream number as "connected (2)".
    device.plugs[KIV_PLUG_AUDIO_OUT] = {PlugState_Connected, 0, 2, TWO_RATES};
    device.plugs[KIV_PLUG_AUDIO_IN] = {PlugState_Connected, 0, 3, TWO_RATES};
    device.plugs[KIV_PLUG_SYNCH_OUT] = {0, 0, 0, TWO_RATES};
    device.plugs[KIV_PLUG_SYNCH_IN] = {0, 0, 0, TWO_RATES};
    return device;
}

sim::FireWireConfig WithDevices(std::vector<sim::FireWireDevice> devices)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices = std::move(devices);
    config.sampleRate = 48000;
    return config;
}

class StreamsPageTest : public PageFixture
{
protected:
    void Start(sim::FireWireConfig config)
    {
        StartWorld(std::move(config));
        // The page is registered before creation so that TearDown finds it and destroys it.
        m_pages = {&m_page};
        CreatePage(m_page);
    }
    CListCtrlEx& List() { return m_page.m_wndStreamList; }
    // Joins the five columns with '|'. Device A with the default plugs gives "A|connected
    // (2)|connected (3)||", with the two synch cells empty.
    std::string Row(int row)
    {
        std::string text;
        for (int column = 0; column < 5; ++column)
        {
            text += (column > 0 ? "|" : "") + List().GetItemText(row, column).Str();
        }
        return text;
    }
    std::string Details()
    {
        CString text;
        m_page.GetDlgItemText(IDC_STREAM_DETAILS, text);
        return text.Str();
    }

    CDlgPgStreams m_page;
};

const char CONNECTED_OUT[] = "AudioOutPlug: successfully connected\n"
                             "   Isochronous stream number: 2\n"
                             "   Supported sampling rates (Hz): 44100  [48000]  ";
const char CONNECTED_IN[] = "AudioInPlug: successfully connected\n"
                            "   Isochronous stream number: 3\n"
                            "   Supported sampling rates (Hz): 44100  [48000]  ";

TEST_F(StreamsPageTest, ShowsEachPlugAndTheSelectedDevicesDetails)
{
    Start(WithDevices({Device(1, "Ondine 16")}));

    // 0x31 is the union of the three flags expected, so other extended styles do not affect the
    // check.
    EXPECT_EQ(win::LVS_EX_GRIDLINES | win::LVS_EX_HEADERDRAGDROP | win::LVS_EX_FULLROWSELECT,
              List().GetExtendedStyle() & 0x31u);
    ASSERT_EQ(1, List().GetItemCount());
    EXPECT_EQ("Ondine 16|connected (2)|connected (3)||", Row(0));
    // The first row is already selected after creation, which is why the details are filled
    // without a click.
    EXPECT_EQ(0, List().GetFirstSelectedIndex());
    // The synch plugs in state 0 leave bare line breaks in their places.
    EXPECT_EQ(std::string(CONNECTED_OUT) + "\n" + CONNECTED_IN + "\n\n", Details());
    // With every audio plug connected, the summary in pane 3 reads "streaming".
    EXPECT_EQ("streaming", Pane(3));
}

TEST_F(StreamsPageTest, TheSummaryCountsOnlyTheAudioPlugs)
{
    struct Case
    {
        const char* name;
        std::vector<sim::FireWireDevice> devices;
        Texts rows;
        std::string summary;
    };
    // failedIn and failedSynch share id 1 and name A, and each one is used in a case of its own.
    sim::FireWireDevice failedIn = Device(1, "A");
    failedIn.plugs[KIV_PLUG_AUDIO_IN] = {PlugState_ConnectFailed, KIV_ERR_BANDWIDTH_ALLOCATION, 0, TWO_RATES};
    sim::FireWireDevice failedSynch = Device(1, "A");
    failedSynch.plugs[KIV_PLUG_SYNCH_OUT] = {PlugState_ConnectFailed, KIV_ERR_START_STREAMING, 0, TWO_RATES};
    sim::FireWireDevice failedOut = Device(2, "B");
    failedOut.plugs[KIV_PLUG_AUDIO_OUT] = {PlugState_ConnectFailed, KIV_ERR_CHANNEL_ALLOCATION, 0, TWO_RATES};
    sim::FireWireDevice idleOut = Device(1, "A");
    idleOut.plugs[KIV_PLUG_AUDIO_OUT] = {1, 0, 0, TWO_RATES};
    // A failed synch plug leaves the summary at "streaming". An audio plug in state 1, shown as an
    // empty cell, already gives "connect failed".
    const Case cases[] = {
        {"no device", {}, {}, "no streams available"},
        {"audio in failed", {failedIn}, {"A|connected (2)|connect failed||"}, "connect failed"},
        {"synch plug failed", {failedSynch}, {"A|connected (2)|connected (3)|connect failed|"}, "streaming"},
        {"one of two failed",
         {Device(1, "A"), failedOut},
         {"A|connected (2)|connected (3)||", "B|connect failed|connected (3)||"},
         "connect failed"},
        {"audio out not connected", {idleOut}, {"A||connected (3)||"}, "connect failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(WithDevices(c.devices));
        Texts rows;
        for (int i = 0; i < List().GetItemCount(); ++i)
        {
            rows.push_back(Row(i));
        }
        EXPECT_EQ(c.rows, rows);
        EXPECT_EQ(c.summary, Pane(3));
        // With no device there is no row to select, so the details stay empty.
        if (c.devices.empty())
        {
            EXPECT_EQ("", Details());
        }
        // Ends the case by hand, so the next Start builds a new world and recreates m_page, which
        // is reused across cases.
        TearDown();
    }
}

TEST_F(StreamsPageTest, AFailedPlugsDetailsNameItsError)
{
    struct Case
    {
        DWORD code;
        std::string errorText;
    };
    // The text is "Error code 0x" with the code in hex, a colon, and then the panel's text for
    // that code. A code with no text leaves only the prefix and the colon.
    const Case cases[] = {
        {KIV_ERR_BANDWIDTH_ALLOCATION, "Error code 0xE0000073: Bandwidth allocation failed."},
        {KIV_ERR_CHANNEL_CHANGED_BY_BUS_RESET,
         "Error code 0xE0000077: Channel number has changed because of bus reset."},
        // A code the panel has no text for.
        {KIV_ERR_DEVICE_IN_USE, "Error code 0xE0000047: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.errorText);
        sim::FireWireDevice device = Device(1, "A");
        device.plugs[KIV_PLUG_AUDIO_IN] = {PlugState_ConnectFailed, c.code, 0, TWO_RATES};
        Start(WithDevices({device}));
        // A failed plug runs at no rate: none is bracketed.
        EXPECT_EQ(std::string(CONNECTED_OUT) + "\nAudioInPlug: connect failed (" + c.errorText +
                      ")\n   Supported sampling rates (Hz): 44100  48000  \n\n",
                  Details());
        TearDown();
    }
}

TEST_F(StreamsPageTest, RatesWithoutANameAndCountsAboveCapacity)
{
    sim::FireWireDevice device = Device(1, "A");
    // 22050 here, and 384000 below, have no text in the panel and show as "unknown"; 48000 is
    // still bracketed as the running rate.
    device.plugs[KIV_PLUG_AUDIO_OUT] = {PlugState_Connected, 0, 2, {22050, 48000}};
    device.plugs[KIV_PLUG_AUDIO_IN] = {
        PlugState_Connected, 0, 3, {32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000}};
    StartWorld(WithDevices({device}));
    // The synch-out plug claims far more rates than its record holds.
    const DWORD synchOutCount = offsetof(_KIV_STREAM_STATUS, Plugs) + 2 * sizeof(_KIV_PLUG_STATUS) +
                                offsetof(_KIV_PLUG_STATUS, SampleRateCount);
    Driver().PatchReplyDword(IOCTL_KIV_GET_STREAM_STATUS, synchOutCount, 5000);
    // The dword 16 bytes before that count is set to PlugState_Connected, and the plug is then
    // reported as successfully connected. Both patches come before CreatePage reads the status.
    Driver().PatchReplyDword(IOCTL_KIV_GET_STREAM_STATUS, synchOutCount - 16, PlugState_Connected);
    m_pages = {&m_page};
    CreatePage(m_page);

    const std::string details = Details();
    EXPECT_NE(std::string::npos,
              details.find("AudioOutPlug: successfully connected\n   Isochronous stream number: 2\n"
                           "   Supported sampling rates (Hz): unknown    [48000]  \n"));
    EXPECT_NE(std::string::npos,
              details.find("Supported sampling rates (Hz): 32000  44100  [48000]  88200  96000  "
                           "176400  192000  unknown    \n"));
    // Eight places, the two rates the driver filled and six empty ones.
    EXPECT_NE(
        std::string::npos,
        details.find("SynchOutPlug: successfully connected\n   Isochronous stream number: 0\n"
                     "   Supported sampling rates (Hz): 44100  [48000]  unknown    unknown    unknown    "
                     "unknown    unknown    unknown    \n"));
}

TEST_F(StreamsPageTest, TheSelectionPicksTheDetailsAndSurvivesARefresh)
{
    sim::FireWireDevice second = Device(2, "B");
    second.plugs[KIV_PLUG_AUDIO_OUT].isochronousStreamNumber = 7;
    Start(WithDevices({Device(1, "A"), second}));
    // Row 1 is device B, whose audio out runs on stream 7.
    ClickRow(List(), 1);
    EXPECT_EQ(0u, Details().find("AudioOutPlug: successfully connected\n   Isochronous stream number: 7\n"));

    // Refresh keeps row 1 selected and keeps its details.
    m_page.Refresh();
    EXPECT_EQ(1, List().GetFirstSelectedIndex());
    EXPECT_EQ(0u, Details().find("AudioOutPlug: successfully connected\n   Isochronous stream number: 7\n"));
    // The page only reads.
    EXPECT_TRUE(Sent().empty());

    // Another page re-read the device cache after a device left: the row's record is gone.
    Driver().RemoveDevice(2);
    // Only g_Drv's device cache is re-read, so the list keeps both rows. Row 0 is clicked first so
    // that the click on row 1 changes the selection again and reloads the details.
    g_Drv.RefreshDevices();
    ClickRow(List(), 0);
    ClickRow(List(), 1);
    EXPECT_EQ("", Details());
}

TEST_F(StreamsPageTest, ADeviceWhoseStatusCannotBeReadShowsOnlyItsName)
{
    StartWorld(WithDevices({Device(1, "A"), Device(2, "B")}));
    // The first status read of each fill is the first device's.
    Driver().FailRequest(IOCTL_KIV_GET_STREAM_STATUS, win::ERROR_GEN_FAILURE, 1);
    m_pages = {&m_page};
    CreatePage(m_page);
    EXPECT_EQ("A||||", Row(0));
    EXPECT_EQ("B|connected (2)|connected (3)||", Row(1));
    // An unknown state does not count as a failure.
    EXPECT_EQ("streaming", Pane(3));

    // Without a count, the status read keeps failing until ClearFaults, so selecting row 1 leaves
    // the details empty.
    Driver().FailRequest(IOCTL_KIV_GET_STREAM_STATUS, win::ERROR_GEN_FAILURE);
    ClickRow(List(), 1);
    EXPECT_EQ("", Details());
    Driver().ClearFaults();

    Driver().FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE);
    m_page.Refresh();
    // A failed device-list read empties the list, resets the summary and clears the details.
    EXPECT_EQ(0, List().GetItemCount());
    EXPECT_EQ("no streams available", Pane(3));
    EXPECT_EQ("", Details());
}

} // namespace
