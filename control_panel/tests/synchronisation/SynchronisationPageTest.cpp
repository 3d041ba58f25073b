/*
 * Checks the synchronisation page and the dialog that picks one device's mode. The page lists a PC
 * Driver row followed by one row per device. The check box in column 0 marks the clock master,
 * column 1 names the row, and column 2 shows its mode, or the domain mode on the PC Driver row.
 * Clicks on boxes, radios, the rate combo and the mode dialog change only g_Drv's cache and the
 * controls. Only the two apply buttons write to the driver, and tests read those writes back
 * through Sent and SentRecords. Status pane 2 shows the current sampling rate.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "control_panel/DlgPgSynchronisation.h"
#include "control_panel/res/Resource.h"
#include "control_panel/tests/synchronisation/PageFixture.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"

namespace
{

using win::DWORD;
using Texts = std::vector<std::string>;
using Boxes = std::vector<bool>;

// Two devices listed in the order 5, 2 (by rank): device 5 synchronised to its digital input,
// device 2 to the VSlot.
sim::FireWireConfig TwoDevices()
{
    // Device 5 has rank 0 and device 2 has rank 1. So list rows 1 and 2, and g_Drv.m_SynchModes
    // records 0 and 1, are devices 5 and 2 in that order.
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices.clear();
    sim::FireWireDevice a = sim::DefaultVxFwDevice(5, "SN-5");
    a.name = "Ondine A";
    a.rank = 0;
    // For these devices a mode id equals the row of that mode in the dialog's list: 1 is CSP, 2 is
    // SYT, 3 is Digital Input.
    a.currentSynchMode = 3;
    sim::FireWireDevice b = sim::DefaultVxFwDevice(2, "SN-2");
    b.name = "Ondine B";
    b.rank = 1;
    b.currentSynchMode = 1;
    config.devices = {a, b};
    return config;
}

class SynchronisationPageTest : public PageFixture
{
protected:
    void Start(sim::FireWireConfig config = TwoDevices())
    {
        StartWorld(std::move(config));
        // The page is registered before creation so that TearDown also destroys it.
        m_pages = {&m_page};
        CreatePage(m_page);
    }

    CListCtrlEx& List() { return m_page.m_wndSynchList; }
    // Returns the combo texts in list order, for example "44.1 kHz" for 44100.
    Texts Entries()
    {
        Texts texts;
        for (int i = 0; i < m_page.m_cbSampleRate.GetCount(); ++i)
        {
            CString text;
            m_page.m_cbSampleRate.GetLBText(i, text);
            texts.push_back(text.Str());
        }
        return texts;
    }
    std::string SelectedEntry()
    {
        CString text;
        m_page.m_cbSampleRate.GetLBText(m_page.m_cbSampleRate.GetCurSel(), text);
        return text.Str();
    }
    // Moves the combo's selection with the keyboard, as a user does.
    void ChooseEntry(int key)
    {
        // Focus comes first so the key reaches the combo and its selection change arrives at the
        // page as a user's would.
        win::SetFocus(m_page.m_cbSampleRate);
        win::testing::PressKey(key);
    }
    void Press(CButton& button)
    {
        // Fails when the button is disabled, so no test presses a button a user could not; the
        // ASSERT returns only from Press.
        ASSERT_TRUE(button.IsWindowEnabled());
        win::testing::ClickWindow(button);
    }
    // True only for BST_CHECKED, so an indeterminate button reads as false.
    bool Radio(CButton& button) { return button.GetCheck() == win::BST_CHECKED; }

    CDlgPgSynchronisation m_page;
};

// Each case builds its own world and ends with TearDown, so the cases share nothing but m_page.
TEST_F(SynchronisationPageTest, ShowsTheClockMasterAndEveryDevicesMode)
{
    struct Case
    {
        const char* name;
        DWORD domainMode;
        DWORD master;
        DWORD rateMode;
        Boxes boxes;
        bool radiosEnabled;
    };
    // The boxes are, in order, PC Driver, device 5 and device 2, so master 2 ticks the third box.
    // The rate radios are enabled only with an external domain.
    const Case cases[] = {
        {"pc driver", DomainSynch_Internal, 0, SampleRateMode_Manual, {true, false, false}, false},
        {"device 2", DomainSynch_External, 2, SampleRateMode_Automatic, {false, false, true}, true},
        // A master the list does not hold: no box at all.
        {"absent device", DomainSynch_External, 77, SampleRateMode_Manual, {false, false, false}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sim::FireWireConfig config = TwoDevices();
        config.domainSynchMode = c.domainMode;
        config.clockMasterDeviceId = c.master;
        config.sampleRateMode = c.rateMode;
        Start(config);

        // 0x25 is the union of the three flags expected.
        EXPECT_EQ(win::LVS_EX_GRIDLINES | win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT,
                  List().GetExtendedStyle() & 0x25u);
        // Column 0 carries only the check boxes, with no text.
        EXPECT_EQ((Texts{"", "", ""}), Column(List(), 0));
        EXPECT_EQ((Texts{"PC Driver", "Ondine A", "Ondine B"}), Column(List(), 1));
        const char* domainText = c.domainMode == DomainSynch_Internal ? "Internal" : "External";
        // A mode's text is its type followed by its name in brackets.
        EXPECT_EQ((Texts{domainText, "Digital Input (Ondine Digital Input)", "CSP (VSlot (CSP))"}),
                  Column(List(), 2));
        EXPECT_EQ(c.boxes, Checks(List()));
        EXPECT_EQ(c.rateMode == SampleRateMode_Automatic, Radio(m_page.m_btnRateAutomatic));
        EXPECT_EQ(c.rateMode == SampleRateMode_Manual, Radio(m_page.m_btnRateManual));
        EXPECT_EQ(c.radiosEnabled, m_page.m_btnRateManual.IsWindowEnabled());
        EXPECT_EQ(c.radiosEnabled, m_page.m_btnRateAutomatic.IsWindowEnabled());
        // The rate follows the master in automatic mode: nothing to choose then.
        EXPECT_EQ(c.rateMode == SampleRateMode_Manual, m_page.m_cbSampleRate.IsWindowEnabled());
        // Right after creation, with nothing edited, all three action buttons are disabled.
        EXPECT_FALSE(m_page.m_btnChangeSynchMode.IsWindowEnabled());
        EXPECT_FALSE(m_page.m_btnApplySynch.IsWindowEnabled());
        EXPECT_FALSE(m_page.m_btnApplySampleRate.IsWindowEnabled());
        TearDown();
    }
}

TEST_F(SynchronisationPageTest, NoUsableDeviceListLeavesThePageEmpty)
{
    struct Case
    {
        const char* name;
        bool noDevices;
        DWORD failingCode;
    };
    // In every case the page ends up with nothing usable to show.
    const Case cases[] = {
        {"no device", true, 0},
        {"device list unreadable", false, IOCTL_KIV_GET_DEVICE_LIST},
        // One device's modes missing would pair the rows wrongly.
        {"modes unreadable", false, IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sim::FireWireConfig config = TwoDevices();
        config.domainSynchMode = DomainSynch_External;
        config.clockMasterDeviceId = 2;
        if (c.noDevices)
        {
            config.devices.clear();
        }
        StartWorld(config);
        if (c.failingCode != 0)
        {
            // The device-list read is failed with a count of -1; the modes read fails only once,
            // for the first device asked.
            Driver().FailRequest(c.failingCode, win::ERROR_GEN_FAILURE,
                                 c.failingCode == IOCTL_KIV_GET_DEVICE_LIST ? -1 : 1);
        }
        m_pages = {&m_page};
        CreatePage(m_page);

        // In every case the list has no rows at all, not even the PC Driver row.
        EXPECT_EQ(0, List().GetItemCount());
        EXPECT_FALSE(m_page.m_btnChangeSynchMode.IsWindowEnabled());
        EXPECT_FALSE(m_page.m_btnRateManual.IsWindowEnabled());
        EXPECT_FALSE(m_page.m_btnRateAutomatic.IsWindowEnabled());
        // The rate does not depend on the devices' modes.
        if (c.failingCode != IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO)
        {
            EXPECT_EQ(0, m_page.m_cbSampleRate.GetCount());
            EXPECT_FALSE(m_page.m_cbSampleRate.IsWindowEnabled());
            // Pane 2 reads "unknown" when no rate could be shown.
            EXPECT_EQ("Current sampling rate: unknown", Pane(2));
        }
        TearDown();
    }
}

TEST_F(SynchronisationPageTest, ARefreshWhoseReadsFailStillShowsWhatItHas)
{
    Start();
    ASSERT_EQ(3, List().GetItemCount());
    // The default world runs at 48000 Hz, shown with one decimal.
    EXPECT_EQ("Current sampling rate: 48.0 kHz", Pane(2));

    Driver().FailRequest(IOCTL_KIV_GET_DEVICE_LIST, win::ERROR_GEN_FAILURE);
    m_page.Refresh();

    EXPECT_EQ(0, List().GetItemCount());
    EXPECT_EQ(0, m_page.m_cbSampleRate.GetCount());
    EXPECT_EQ("Current sampling rate: unknown", Pane(2));
    // The cached rate mode is still pushed into the radio buttons.
    EXPECT_TRUE(Radio(m_page.m_btnRateManual));
}

TEST_F(SynchronisationPageTest, TheRateComboOffersTheDriversRates)
{
    struct Case
    {
        const char* name;
        DWORD current;
        std::vector<DWORD> rates;
        Texts entries;
        std::string selected;
    };
    // Texts are in kHz with one decimal, cut rather than rounded, so 44190 gives 44.1. A current
    // rate missing from the list is added last with "(unavailable)" and selected. Entries keep the
    // driver's order, so 176400 comes before 44190.
    const Case cases[] = {
        {"current among them",
         44100,
         {44100, 48000, 96000},
         {"44.1 kHz", "48.0 kHz", "96.0 kHz"},
         "44.1 kHz"},
        {"current not offered",
         32000,
         {44100, 48000},
         {"44.1 kHz", "48.0 kHz", "32.0 kHz (unavailable)"},
         "32.0 kHz (unavailable)"},
        {"truncated, not rounded", 44190, {176400, 44190}, {"176.4 kHz", "44.1 kHz"}, "44.1 kHz"},
    };
    // Each case starts a new world with its own rate and list, and tears it down at the end.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sim::FireWireConfig config = TwoDevices();
        config.sampleRate = c.current;
        config.sampleRates = c.rates;
        Start(config);
        EXPECT_EQ(c.entries, Entries());
        EXPECT_EQ(c.selected, SelectedEntry());
        // Pane 2 drops any suffix. For "32.0 kHz (unavailable)", find returns 4, so the first 8
        // characters, "32.0 kHz", remain.
        EXPECT_EQ("Current sampling rate: " + c.selected.substr(0, c.selected.find(" kHz") + 4), Pane(2));
        EXPECT_TRUE(m_page.m_cbSampleRate.IsWindowEnabled());
        TearDown();
    }
}

TEST_F(SynchronisationPageTest, ARateCountAboveTheRecordsCapacityIsCut)
{
    StartWorld(TwoDevices());
    // Patched before the page exists, because the page reads the rate information while it is
    // created.
    Driver().PatchReplyDword(IOCTL_KIV_GET_SAMPLE_RATE_INFO, offsetof(_KIV_SAMPLE_RATE_INFO, SampleRateCount),
                             1000);
    m_pages = {&m_page};
    CreatePage(m_page);
    // Six rates of the driver and two empty places of the record's eight.
    EXPECT_EQ((Texts{"44.1 kHz", "48.0 kHz", "88.2 kHz", "96.0 kHz", "176.4 kHz", "192.0 kHz", "0.0 kHz",
                     "0.0 kHz"}),
              Entries());
}

TEST_F(SynchronisationPageTest, ApplyingARateSendsOnlyThatRate)
{
    Start();
    ASSERT_EQ("48.0 kHz", SelectedEntry());
    // The default list runs 44.1, 48.0, 88.2, so one step down from 48.0 lands on 88.2.
    ChooseEntry(win::VK_DOWN);
    EXPECT_EQ("88.2 kHz", SelectedEntry());
    EXPECT_TRUE(m_page.m_btnApplySampleRate.IsWindowEnabled());
    // Choosing a rate sends nothing yet.
    EXPECT_TRUE(Sent().empty());

    Press(m_page.m_btnApplySampleRate);

    EXPECT_EQ((Texts{"SetSampleRate"}), Sent());
    // The single record carries the chosen rate in Hz.
    const auto rates = SentRecords<_KIV_SAMPLE_RATE>(IOCTL_KIV_SET_SAMPLE_RATE);
    ASSERT_EQ(1u, rates.size());
    EXPECT_EQ(88200u, rates[0].SampleRate);
    EXPECT_EQ("Current sampling rate: 88.2 kHz", Pane(2));
    // After the write, the combo and the pane show the new rate, and the apply button stays
    // disabled until another choice is made.
    EXPECT_EQ("88.2 kHz", SelectedEntry());
    EXPECT_FALSE(m_page.m_btnApplySampleRate.IsWindowEnabled());
    // The page re-read the list too.
    EXPECT_EQ(3, List().GetItemCount());
}

TEST_F(SynchronisationPageTest, TheUnavailableEntryIsNeverSent)
{
    sim::FireWireConfig config = TwoDevices();
    config.sampleRate = 32000;
    config.sampleRates = {44100, 48000};
    Start(config);
    // Home and End reach the first and the last entry, and the unavailable entry is the last.
    ChooseEntry(win::VK_HOME);
    ASSERT_EQ("44.1 kHz", SelectedEntry());
    ChooseEntry(win::VK_END);
    ASSERT_EQ("32.0 kHz (unavailable)", SelectedEntry());
    EXPECT_FALSE(m_page.m_btnApplySampleRate.IsWindowEnabled());

    // Even a button enabled by other means does not send its 0.
    m_page.m_btnApplySampleRate.EnableWindow(true);
    Press(m_page.m_btnApplySampleRate);
    EXPECT_TRUE(Sent().empty());
    // The press leaves the selection as it was and disables the button again.
    EXPECT_EQ("32.0 kHz (unavailable)", SelectedEntry());
    EXPECT_FALSE(m_page.m_btnApplySampleRate.IsWindowEnabled());
}

TEST_F(SynchronisationPageTest, ARateRefusedWhileASoundDeviceIsInUseIsExplained)
{
    Start();
    // With the first count at 1, the write is refused and the page explains it in a message box.
    Driver().SetActiveDeviceCounts(1, 0);
    ChooseEntry(win::VK_UP);
    ASSERT_EQ("44.1 kHz", SelectedEntry());

    // Records every message box shown while it exists.
    win::testing::MessageBoxAnswerer boxes;
    Press(m_page.m_btnApplySampleRate);

    ASSERT_EQ(1u, boxes.Count());
    EXPECT_EQ("A WDM sound device is currently in use.\nSampling rate cannot be changed.",
              boxes.Shown()[0].text);
    EXPECT_EQ("KIV_CPL", boxes.Shown()[0].caption);
    // Only the low byte of the type is compared, which holds the icon and button bits.
    EXPECT_EQ(win::MB_ICONEXCLAMATION | win::MB_OK, boxes.Shown()[0].type & 0xFFu);
    // The driver's rate is shown again.
    EXPECT_EQ("48.0 kHz", SelectedEntry());
    EXPECT_EQ("Current sampling rate: 48.0 kHz", Pane(2));

    // Other refusals are not shown.
    Driver().SetActiveDeviceCounts(0, 0);
    // A generic failure of the next write gets no box, so the count stays at 1.
    Driver().FailRequest(IOCTL_KIV_SET_SAMPLE_RATE, win::ERROR_GEN_FAILURE, 1);
    ChooseEntry(win::VK_UP);
    Press(m_page.m_btnApplySampleRate);
    EXPECT_EQ(1u, boxes.Count());
}

TEST_F(SynchronisationPageTest, TheClockMastersBoxesActAsRadioButtons)
{
    Start();
    // The rows are PC Driver, device 5 and device 2, and the PC Driver is master at first.
    ASSERT_EQ((Boxes{true, false, false}), Checks(List()));

    // The master's box cannot be cleared.
    ClickBox(List(), 0);
    EXPECT_EQ((Boxes{true, false, false}), Checks(List()));
    EXPECT_FALSE(m_page.m_btnApplySynch.IsWindowEnabled());
    EXPECT_EQ(DomainSynch_Internal, g_Drv.m_DomainSynchModeInfo.DomainSynchMode);

    // A device becomes master.
    ClickBox(List(), 2);
    EXPECT_EQ((Boxes{false, false, true}), Checks(List()));
    EXPECT_EQ("External", List().GetItemText(0, 2).Str());
    EXPECT_TRUE(m_page.m_btnRateManual.IsWindowEnabled());
    EXPECT_TRUE(m_page.m_btnRateAutomatic.IsWindowEnabled());
    EXPECT_TRUE(m_page.m_btnApplySynch.IsWindowEnabled());
    EXPECT_EQ(DomainSynch_External, g_Drv.m_DomainSynchModeInfo.DomainSynchMode);
    EXPECT_EQ(2u, g_Drv.m_DomainSynchModeInfo.ClockMasterDeviceID);

    // Following the master's rate, then back to the PC driver: the rate is manual again.
    Press(m_page.m_btnRateAutomatic);
    EXPECT_EQ(SampleRateMode_Automatic, g_Drv.m_uSampleRateMode);
    EXPECT_FALSE(m_page.m_cbSampleRate.IsWindowEnabled());
    // Going back to the PC Driver resets the master id to 0 and disables both radios.
    ClickBox(List(), 0);
    EXPECT_EQ((Boxes{true, false, false}), Checks(List()));
    EXPECT_EQ("Internal", List().GetItemText(0, 2).Str());
    EXPECT_TRUE(Radio(m_page.m_btnRateManual));
    EXPECT_FALSE(m_page.m_btnRateManual.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnRateAutomatic.IsWindowEnabled());
    EXPECT_TRUE(m_page.m_cbSampleRate.IsWindowEnabled());
    EXPECT_EQ(0u, g_Drv.m_DomainSynchModeInfo.ClockMasterDeviceID);

    // None of it reached the driver.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SynchronisationPageTest, ApplySendsTheWholeConfigurationInOneBracket)
{
    StartWorld(TwoDevices());
    // The word the panel does not know goes back as the driver gave it.
    Driver().PatchReplyDword(IOCTL_KIV_GET_DOMAIN_SYNCH_MODE, 0, 0xA5A5A5A5);
    m_pages = {&m_page};
    CreatePage(m_page);

    // Row 1 makes device 5 master, and the rate mode is then set to follow it.
    ClickBox(List(), 1);
    Press(m_page.m_btnRateAutomatic);
    // Drops the reads the clicks caused, so Sent holds only what Apply does.
    Driver().ClearRequests();
    Press(m_page.m_btnApplySynch);

    // BeginConfigChange and EndConfigChange bracket the writes: the domain, the rate mode, and
    // then one mode for each device.
    EXPECT_EQ((Texts{"BeginConfigChange", "SetDomainSynchMode", "SetSampleRateMode", "SetDeviceSynchMode",
                     "SetDeviceSynchMode", "EndConfigChange"}),
              Sent());
    const auto domain = SentRecords<_KIV_DOMAIN_SYNCH_MODE_INFO>(IOCTL_KIV_SET_DOMAIN_SYNCH_MODE);
    ASSERT_EQ(1u, domain.size());
    // The dword patched at offset 0 comes back unchanged in Reserved.
    EXPECT_EQ(0xA5A5A5A5u, domain[0].Reserved);
    EXPECT_EQ(DomainSynch_External, domain[0].DomainSynchMode);
    EXPECT_EQ(5u, domain[0].ClockMasterDeviceID);
    const auto rateMode = SentRecords<_KIV_SAMPLE_RATE_MODE>(IOCTL_KIV_SET_SAMPLE_RATE_MODE);
    ASSERT_EQ(1u, rateMode.size());
    EXPECT_EQ(SampleRateMode_Automatic, rateMode[0].SampleRateMode);
    // Every device's mode, changed or not, in list order.
    const auto modes = SentRecords<_KIV_DEVICE_SYNCH_MODE>(IOCTL_KIV_SET_DEVICE_SYNCH_MODE);
    ASSERT_EQ(2u, modes.size());
    EXPECT_EQ(5u, modes[0].DeviceID);
    EXPECT_EQ(SynchModeType_DigitalInput, modes[0].Type);
    EXPECT_EQ(3u, modes[0].ID);
    EXPECT_EQ(2u, modes[1].DeviceID);
    EXPECT_EQ(SynchModeType_CSP, modes[1].Type);
    EXPECT_EQ(1u, modes[1].ID);

    // The page shows what the driver holds afterwards.
    EXPECT_EQ(DomainSynch_External, Driver().Config().domainSynchMode);
    // After the bracket the page re-reads the driver: device 5's box is ticked and Apply is
    // disabled again.
    EXPECT_EQ((Boxes{false, true, false}), Checks(List()));
    EXPECT_TRUE(Radio(m_page.m_btnRateAutomatic));
    EXPECT_FALSE(m_page.m_btnApplySynch.IsWindowEnabled());
}

TEST_F(SynchronisationPageTest, AFailedBracketWritesAndReReadsNothing)
{
    Start();
    ClickBox(List(), 2);
    // Only the next BeginConfigChange fails. Sent(false) also keeps reads, so a single name there
    // shows that nothing else was written or read.
    Driver().FailRequest(IOCTL_KIV_BEGIN_CONFIG_CHANGE, win::ERROR_GEN_FAILURE, 1);
    Driver().ClearRequests();
    Press(m_page.m_btnApplySynch);

    EXPECT_EQ((Texts{"BeginConfigChange"}), Sent(false));
    EXPECT_FALSE(m_page.m_btnApplySynch.IsWindowEnabled());
    // The pending choice is still shown.
    EXPECT_EQ((Boxes{false, false, true}), Checks(List()));
}

// The mode dialog, answered by clicking a box and pressing a button.
class SynchModeDialogTest : public SynchronisationPageTest
{
protected:
    // Holds what the dialog showed when it opened and what it showed after the click;
    // selectedAfterClick stays -1 when no row is clicked.
    struct Seen
    {
        Texts modes;
        Boxes boxes;
        Boxes boxesAfterClick;
        int selectedAfterClick = -1;
    };
    enum class Open
    {
        DoubleClick,
        Button,
    };
    // Runs the dialog on row; choose is the row clicked (on its box, or on its label with
    // onBox false; -1: none), button the one pressed; before runs first inside the dialog.
    Seen RunDialog(int row, int choose, int button, const std::function<void()>& before = {},
                   bool onBox = true, Open open = Open::DoubleClick)
    {
        Seen seen;
        win::testing::DialogAnswerer answerer;
        // The handler runs once the dialog built from IDD_DEVICE_SYNCH_MODE is open, inside its
        // modal loop.
        answerer.OnTemplate(IDD_DEVICE_SYNCH_MODE,
                            [&](win::HWND dialog)
                            {
                                auto* dlg = dynamic_cast<CSubDlgDeviceSynch*>(CWnd::FromHandle(dialog));
                                ASSERT_NE(nullptr, dlg);
                                seen.modes = Column(dlg->m_wndModeList, 1);
                                seen.boxes = Checks(dlg->m_wndModeList);
                                if (before)
                                {
                                    before();
                                }
                                if (choose >= 0)
                                {
                                    win::testing::Click(dlg->m_wndModeList,
                                                        RowPoint(dlg->m_wndModeList, choose, onBox));
                                    // Inside the modal loop input is only queued: deliver the click before
                                    // the button.
                                    win::testing::PumpInput();
                                    seen.boxesAfterClick = Checks(dlg->m_wndModeList);
                                    seen.selectedAfterClick = dlg->m_wndModeList.GetFirstSelectedIndex();
                                }
                                win::testing::PressDialogButton(dialog, button);
                            });
        // Selects the row first, then opens the dialog on it either by button or by double click.
        ClickRow(List(), row);
        if (open == Open::Button)
        {
            Press(m_page.m_btnChangeSynchMode);
        }
        else
        {
            DoubleClickRow(List(), row);
        }
        // Exactly one dialog must have been answered.
        EXPECT_EQ(1u, answerer.Answered().size());
        return seen;
    }
};

TEST_F(SynchModeDialogTest, OkStoresTheChosenModeInTheCacheOnly)
{
    Start();
    // Row 1 is device 5, and mode row 1 is CSP.
    const Seen seen = RunDialog(1, 1, win::IDOK);

    EXPECT_EQ((Texts{"Internal (Internal)", "CSP (VSlot (CSP))", "SYT (SYT Stream)",
                     "Digital Input (Ondine Digital Input)"}),
              seen.modes);
    EXPECT_EQ((Boxes{false, false, false, true}), seen.boxes);
    EXPECT_EQ((Boxes{false, true, false, false}), seen.boxesAfterClick);
    EXPECT_EQ("CSP (VSlot (CSP))", List().GetItemText(1, 2).Str());
    // Record 0 of g_Drv.m_SynchModes is device 5, now holding CSP id 1, but only in the cache.
    EXPECT_EQ(1u, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.ID);
    EXPECT_EQ(SynchModeType_CSP, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.Type);
    EXPECT_TRUE(m_page.m_btnApplySynch.IsWindowEnabled());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SynchModeDialogTest, CancelAndThePcDriverRowChangeNothing)
{
    Start();
    // Row 2 is device 2. Mode row 0 is clicked and then Cancel is pressed, with the dialog opened
    // by the button this time.
    RunDialog(2, 0, win::IDCANCEL, {}, true, Open::Button);
    EXPECT_EQ("CSP (VSlot (CSP))", List().GetItemText(2, 2).Str());
    EXPECT_EQ(1u, g_Drv.m_SynchModes.GetAt(1)->CurrentMode.ID);
    EXPECT_FALSE(m_page.m_btnApplySynch.IsWindowEnabled());

    // The PC driver has no modes: no dialog, and the button stays disabled on its row.
    win::testing::DialogAnswerer answerer;
    answerer.OnAnyOther([](win::HWND dialog) { win::testing::PressDialogButton(dialog, win::IDCANCEL); });
    ClickRow(List(), 0);
    EXPECT_FALSE(m_page.m_btnChangeSynchMode.IsWindowEnabled());
    DoubleClickRow(List(), 0);
    EXPECT_TRUE(answerer.Answered().empty());
}

TEST_F(SynchModeDialogTest, TheChosenModeStaysChosen)
{
    Start();
    // Clearing the chosen box ticks it again; OK keeps the mode the device had.
    const Seen seen = RunDialog(1, 3, win::IDOK);
    EXPECT_EQ((Boxes{false, false, false, true}), seen.boxesAfterClick);
    EXPECT_EQ(3u, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.ID);
    EXPECT_EQ("Digital Input (Ondine Digital Input)", List().GetItemText(1, 2).Str());

    // A click on another mode's label only selects it: the chosen mode stays.
    const Seen label = RunDialog(1, 0, win::IDOK, {}, false);
    EXPECT_EQ(0, label.selectedAfterClick);
    EXPECT_EQ((Boxes{false, false, false, true}), label.boxesAfterClick);
    EXPECT_EQ(3u, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.ID);
}

TEST_F(SynchModeDialogTest, TheCurrentModeIsFoundByItsIdAlone)
{
    struct Case
    {
        const char* name;
        DWORD currentId;
        Boxes boxes;
    };
    // Id 2 ticks mode row 2 even though its type differs; id 9 matches no row, so no box is
    // ticked.
    const Case cases[] = {
        {"same id, other type", 2, {false, false, true, false}},
        {"no such id", 9, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWorld(TwoDevices());
        // The current mode reported with another type (and no name).
        Driver().PatchReplyDword(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
                                 offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, CurrentMode),
                                 SynchModeType_ExternalClock);
        // The first patch writes CurrentMode's type and this one writes the dword 4 bytes on,
        // which is its id; both come before the page's reads.
        Driver().PatchReplyDword(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
                                 offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, CurrentMode) + 4, c.currentId);
        m_pages = {&m_page};
        CreatePage(m_page);
        // Opens row 1 with no click and cancels, since only the boxes shown on opening matter
        // here.
        EXPECT_EQ(c.boxes, RunDialog(1, -1, win::IDCANCEL).boxes);
        TearDown();
    }
}

TEST_F(SynchModeDialogTest, AModeCountAboveTheRecordsCapacityIsCut)
{
    StartWorld(TwoDevices());
    // ModeCount is set to 0xFFFF, and the dialog lists only the record's 16 places.
    Driver().PatchReplyDword(IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO,
                             offsetof(_KIV_DEVICE_SYNCH_MODE_INFO, ModeCount), 0xFFFF);
    m_pages = {&m_page};
    CreatePage(m_page);
    EXPECT_EQ(16u, RunDialog(1, -1, win::IDCANCEL).modes.size());
}

TEST_F(SynchModeDialogTest, TheModeGoesBackToTheSameDeviceAfterARefresh)
{
    Start();
    // While the dialog for device 2 (row 2) runs, device 5 leaves and the page is refreshed:
    // device 2 is now record 0.
    RunDialog(2, 2, win::IDOK,
              [&]
              {
                  // Runs inside the dialog before the click, so the page re-reads the list while
                  // the dialog is still open.
                  Driver().RemoveDevice(5);
                  m_page.Refresh();
              });

    // The mode chosen for device 2 lands on its new record 0, found by device id rather than by
    // the old index.
    ASSERT_EQ(1, g_Drv.m_SynchModes.GetSize());
    EXPECT_EQ(2u, g_Drv.m_SynchModes.GetAt(0)->DeviceID);
    EXPECT_EQ(2u, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.ID);
    EXPECT_EQ((Texts{"PC Driver", "Ondine B"}), Column(List(), 1));
    EXPECT_EQ("SYT (SYT Stream)", List().GetItemText(1, 2).Str());
}

TEST_F(SynchModeDialogTest, AModeForADeviceThatLeftIsDropped)
{
    Start();
    RunDialog(2, 2, win::IDOK,
              [&]
              {
                  Driver().RemoveDevice(2);
                  m_page.Refresh();
              });
    // Device 2's choice is dropped, and device 5 keeps mode id 3.
    ASSERT_EQ(1, g_Drv.m_SynchModes.GetSize());
    EXPECT_EQ(5u, g_Drv.m_SynchModes.GetAt(0)->DeviceID);
    EXPECT_EQ(3u, g_Drv.m_SynchModes.GetAt(0)->CurrentMode.ID);
    EXPECT_EQ("Digital Input (Ondine Digital Input)", List().GetItemText(1, 2).Str());
}

TEST_F(SynchronisationPageTest, ModeTextsAreTheTypeAndTheName)
{
    StartWorld(TwoDevices());
    struct Case
    {
        DWORD type;
        std::string name;
        std::string text;
    };
    // Exactly KIV_NAME_SIZE bytes, so the copied name leaves no terminator in the field.
    const std::string fullField(KIV_NAME_SIZE, 'N');
    // The text is the type's text, then " (name)" when the name is not empty. Type 7 has no text,
    // so only the name part remains.
    const Case cases[] = {
        {SynchModeType_CSP, "", "CSP"},
        {SynchModeType_SYT_2, "", "SYT"},
        {SynchModeType_SYT_3, "Bus", "SYT (Bus)"},
        {SynchModeType_Unspecified, "", "Unspecified"},
        {SynchModeType_ExternalClock, "Word", "External Clock (Word)"},
        {SynchModeType_Internal, "", "Internal"},
        {7, "", ""},
        {7, "Odd", " (Odd)"},
        // A name that fills its field without a terminator is read up to the field's end.
        {SynchModeType_DigitalInput, fullField, "Digital Input (" + fullField + ")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The record is zeroed, so a shorter name stays terminated inside the field.
        _KIV_SYNCH_MODE mode{};
        mode.Type = c.type;
        std::memcpy(mode.Name, c.name.data(), std::min<std::size_t>(c.name.size(), KIV_NAME_SIZE));
        EXPECT_EQ(c.text, SynchModeToText(mode).Str());
    }
    EXPECT_EQ("Internal", DomainSynchModeToText(DomainSynch_Internal).Str());
    EXPECT_EQ("External", DomainSynchModeToText(DomainSynch_External).Str());
    // Domain mode 2 has no text.
    EXPECT_EQ("", DomainSynchModeToText(2).Str());
}

} // namespace
