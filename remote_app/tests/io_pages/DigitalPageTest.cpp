/*
 * Tests for the digital I/O page, each built on a fresh simulated converter: the page is created
 * in a host window, driven by timer messages and list or button input, and checked by the
 * selections, text, visibility and pixels it shows and by what reaches the converter. Open builds
 * the world and page, Tick polls the converter and then delivers one timer message, and Settle
 * adds a longer poll before that tick so that register changes made on the unit are visible to the
 * page. Pixels are read from the host window's surface after pending messages have run.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/framework/ComboBox.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/DigitalPage.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/tests/io_pages/IoPageTestSupport.h"

using namespace io_test;
using win::testing::RunPending;

namespace
{

constexpr win::COLORREF RED = win::RGB(255, 0, 0);
constexpr win::COLORREF GREEN = win::RGB(0, 255, 0);
constexpr win::COLORREF YELLOW = win::RGB(255, 255, 0);
constexpr win::COLORREF LAMP_GREY = win::RGB(128, 128, 128);

// A converter whose card needs no FireWire driver, so clock changes do not re-clock a card.
sim::ConverterConfig QuietWithHdCard(bool eightChannel = false)
{
    // The eight-channel model takes the same card, so both model variants differ only in channel
    // count.
    sim::ConverterConfig config = eightChannel ? QuietOndine8() : QuietOndine16();
    config.vslotDeviceId = VSLOT_ID_VX_HD;
    return config;
}

class DigitalPageTest : public IoPageTest
{
protected:
    // The assertion after StartOn is needed because a failed ASSERT inside StartOn only returns
    // from that helper, so Open would otherwise go on without a world.
    void Open(const sim::ConverterConfig& config = QuietWithHdCard())
    {
        StartOn(config);
        ASSERT_FALSE(HasFatalFailure());
        page = new CDigitalPage;
        ASSERT_TRUE(page->Create(IDD_DIGITAL_PAGE, m_host.get()));
        // The page is laid out for connection 0, and RunPending lets its first paint finish before
        // any pixel is read.
        page->SetDevice(0);
        page->ShowWindow(win::SW_SHOW);
        RunPending();
    }
    void TearDown() override
    {
        // The page is a child of the host window, so it is destroyed here before the base TearDown
        // resets the host, app and world.
        if (page != nullptr)
        {
            page->DestroyWindow();
            delete page;
        }
        IoPageTest::TearDown();
    }
    // Timer 2 is the slow tick, which refreshes lists and lamps, and timer 1 is the fast one,
    // which only moves meters. The 250 ms poll before the message lets the page read a fresh
    // register shadow, and RunPending lets the repaints run.
    void Tick(win::UINT_PTR id = 2)
    {
        ServiceFor(250);
        page->SendMessage(win::WM_TIMER, id);
        RunPending();
    }
    // A change made on the unit reaches the converter object's shadow within a poll round.
    void Settle()
    {
        ServiceFor(2000);
        Tick();
    }
    win::HWND At(int id) const { return Item(*page, id); }
    int Selection(int id) const
    {
        // A value of -1 means the list has no selection.
        return static_cast<int>(win::SendMessage(At(id), win::CB_GETCURSEL, 0, 0));
    }
    bool Checked(int id) const
    {
        return win::SendMessage(At(id), win::BM_GETCHECK, 0, 0) == win::BST_CHECKED;
    }
    // The user picks an item: the list changes its selection and tells the page.
    void Choose(int id, int index)
    {
        // Setting the selection alone sends no notification to the page, so the CBN_SELCHANGE it
        // would send is forwarded by hand.
        win::SendMessage(At(id), win::CB_SETCURSEL, static_cast<win::WPARAM>(index), 0);
        page->SendMessage(win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), win::CBN_SELCHANGE),
                          reinterpret_cast<win::LPARAM>(At(id)));
        RunPending();
    }
    // Clock source, PhaseHold and status bits as the unit holds them.
    void SetClock(win::BYTE source, bool phaseHold, win::BYTE statusBits)
    {
        // The rate bits of the clock register are kept, while the source code (looked up by source
        // index) and the PhaseHold flag are replaced.
        const win::BYTE clock = Converter().Register(REG_CLOCK);
        Converter().SetRegister(REG_CLOCK, static_cast<win::BYTE>((clock & CLOCK_RATE_MASK) |
                                                                  CLOCK_REGISTER_CODE[source] |
                                                                  (phaseHold ? CLOCK_PHASEHOLD : 0)));
        // The status register keeps its top two bits and takes statusBits in the lower six. For
        // example, a register holding 0xC2 with statusBits 0x3D becomes 0xFD.
        Converter().SetRegister(
            REG_PHASEHOLD_STATUS,
            static_cast<win::BYTE>((Converter().Register(REG_PHASEHOLD_STATUS) & 0xC0) | statusBits));
    }
    // Pixels are read just inside the control, at (2,2) for a label and at (4,3) for a lamp, in
    // the control's own coordinates.
    win::COLORREF Background(int id) const { return Pixel(At(id), 2, 2); }
    win::COLORREF LampColour(int k) const { return Pixel(At(IDC_PHASE_HOLD_LAMP_FIRST + k), 4, 3); }

    CDigitalPage* page = nullptr;
};

TEST_F(DigitalPageTest, MetersFollowEveryTickAndLampsOnlyTheSlowOnes)
{
    Open();
    // After a fast tick the input lamp shows only the dim red (96,0,0), and only the slow tick
    // brings it to full red.
    Converter().SetMeterSignal(MeterIndexOfChannel(METER_DIGITAL_IN), 15);
    Tick(1);
    EXPECT_EQ(Pixel(At(IDC_IO_IN_METER), 4, 2), YELLOW);
    EXPECT_EQ(Pixel(At(IDC_IO_IN_LAMP), 4, 6), win::RGB(96, 0, 0));
    // The slow tick also fills every list from the converter.
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), -1);
    Tick(2);
    EXPECT_EQ(Pixel(At(IDC_IO_IN_LAMP), 4, 6), RED);
    EXPECT_GE(Selection(IDC_SYNC_SOURCE), 0);
}

TEST_F(DigitalPageTest, EveryListSendsTheChoiceAndShowsWhatTheConverterReports)
{
    Open();
    // Each case gives the list, its item count, the index chosen, the item text expected at that
    // index and a getter that reads the value back through the converter object.
    Tick();
    using Getter = std::function<win::WORD(COndineMixerInterface&, win::BYTE*)>;
    struct Case
    {
        int id;
        int count;
        int choice;
        const char* text;
        Getter get;
    } cases[] = {
        {IDC_SAMPLE_RATE, 6, SAMPLE_RATE_96000, "96000", [](auto& m, auto* v) { return m.GetSampleRate(v); }},
        {IDC_ANALOG_OUT_SOURCE, 4, OUT_SOURCE_VSLOT_IN, "VSlot In",
         [](auto& m, auto* v) { return m.GetAnalogOutSource(v); }},
        {IDC_DIGITAL_OUT_SOURCE, 4, OUT_SOURCE_REMOTE, "Remote",
         [](auto& m, auto* v) { return m.GetDigitalOutSource(v); }},
        {IDC_VSLOT_OUT_SOURCE, 2, VSLOT_OUT_DIGITAL_OUT, "Digital Out",
         [](auto& m, auto* v) { return m.GetVSlotOutSource(v); }},
        {IDC_METER_SOURCE, 2, METER_SOURCE_DIGITAL, "Digital",
         [](auto& m, auto* v) { return m.GetFrontPanelMeterSource(v); }},
        {IDC_SYNC_SOURCE, 7, SYNC_SOURCE_AES_B, "AES B", [](auto& m, auto* v) { return m.GetSyncSource(v); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(win::SendMessage(At(c.id), win::CB_GETCOUNT, 0, 0), c.count);
        Choose(c.id, c.choice);
        ServiceFor(1000);
        // The value starts as 0xEE so that a getter which returns success without writing cannot
        // pass as the chosen index.
        win::BYTE value = 0xEE;
        ASSERT_EQ(c.get(Remote(), &value), RESULT_OK);
        EXPECT_EQ(value, c.choice);
        Tick();
        EXPECT_EQ(Selection(c.id), c.choice);
        // The list must be a permanent window object of the page for its item text to be read
        // here, which is why the null check is an assertion.
        CComboBox* combo = static_cast<CComboBox*>(CWnd::FromHandlePermanent(At(c.id)));
        ASSERT_NE(combo, nullptr);
        CString text;
        combo->GetLBText(combo->GetCurSel(), text);
        EXPECT_STREQ(static_cast<const char*>(text), c.text);
    }
}

TEST_F(DigitalPageTest, RefusedChoiceIsPutBackAtTheNextSlowTick)
{
    Open();
    Tick();
    const int shown = Selection(IDC_SYNC_SOURCE);
    // The list changes but the converter is gone: the next refresh shows what it still reports.
    Converter().LoseLink();
    // The index picked always differs from the one shown, so a refused write is visible as the
    // list going back to it.
    Choose(IDC_SYNC_SOURCE, shown == SYNC_SOURCE_VSLOT ? SYNC_SOURCE_INTERNAL : SYNC_SOURCE_VSLOT);
    Converter().RestoreLink();
    // Five seconds of polling lets the restored link report the unit's unchanged clock source
    // before the slow tick refreshes the list.
    ServiceFor(5000);
    Tick();
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), shown);
}

TEST_F(DigitalPageTest, CheckBoxesSendTheOppositeAndMarkOnlyWhatIsReported)
{
    Open();
    struct Case
    {
        int id;
        win::BYTE bit;
        win::WORD reg;
    } cases[] = {
        {IDC_DUAL_WIRE_IN, ROUTING_DUAL_WIRE_IN, REG_ROUTING},
        {IDC_DUAL_WIRE_OUT, ROUTING_DUAL_WIRE_OUT, REG_ROUTING},
        {IDC_PHASE_HOLD, CLOCK_PHASEHOLD, REG_CLOCK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Clearing the flag on the unit and then ticking makes each case start unchecked, whatever
        // the previous case left.
        Converter().SetRegister(c.reg, static_cast<win::BYTE>(Converter().Register(c.reg) & ~c.bit));
        Tick();
        ASSERT_FALSE(Checked(c.id));
        win::testing::ClickWindow(At(c.id));
        // Not an automatic box: no mark until the converter reports the new flag.
        EXPECT_FALSE(Checked(c.id));
        // 600 ms of polling carries the write to the unit. The second click then has to clear the
        // flag again, showing that each click sends the inverse of what is reported.
        ServiceFor(600);
        EXPECT_TRUE(Converter().Register(c.reg) & c.bit);
        Tick();
        EXPECT_TRUE(Checked(c.id));
        win::testing::ClickWindow(At(c.id));
        ServiceFor(600);
        EXPECT_FALSE(Converter().Register(c.reg) & c.bit);
        Tick();
        EXPECT_FALSE(Checked(c.id));
    }
}

TEST_F(DigitalPageTest, LockLabelsColourEachInputPair)
{
    Open();
    // Each bit k of the lock byte drives label k, so 0x0F locks the first four labels and 0x80
    // locks only the last one.
    Converter().SetDigitalInputLock(0x0F);
    Settle();
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        const bool locked = k < 4;
        EXPECT_EQ(TextOf(At(IDC_LOCK_FIRST + k)), locked ? "Lock" : "Unlock");
        EXPECT_EQ(Background(IDC_LOCK_FIRST + k), locked ? GREEN : RED);
    }
    Converter().SetDigitalInputLock(0x80);
    Settle();
    EXPECT_EQ(Background(IDC_LOCK_FIRST), RED);
    EXPECT_EQ(Background(IDC_LOCK_FIRST + 7), GREEN);
}

TEST_F(DigitalPageTest, AnyFirstLockReportColoursTheLabels)
{
    for (win::BYTE bits : {win::BYTE{0xA5}, win::BYTE{0xFF}})
    {
        SCOPED_TRACE(static_cast<int>(bits));
        // Each bit pattern gets a fresh page, so the pattern is the first lock report that page
        // sees. For example, 0xA5 locks labels 0, 2, 5 and 7.
        Open();
        Converter().SetDigitalInputLock(bits);
        Settle();
        for (int k = 0; k < 8; ++k)
        {
            const bool locked = (bits >> k) & 1;
            EXPECT_EQ(TextOf(At(IDC_LOCK_FIRST + k)), locked ? "Lock" : "Unlock") << k;
            EXPECT_EQ(Background(IDC_LOCK_FIRST + k), locked ? GREEN : RED) << k;
        }
        // Calling TearDown by hand and clearing the page pointer means the fixture's own TearDown,
        // which runs after the test, deletes nothing twice.
        TearDown();
        page = nullptr;
    }
}

TEST_F(DigitalPageTest, PhaseHoldStatusTextColourAndLamps)
{
    Open();
    struct Case
    {
        win::BYTE source;
        bool phaseHold;
        win::BYTE bits;
        const char* text;
        win::COLORREF colour; // 0: the default background
        win::BYTE lamps;      // bit k: lamp k lit
    } cases[] = {
        {SYNC_SOURCE_INTERNAL, true, 0x3D, "Locked", GREEN, 0x0F},
        {SYNC_SOURCE_INTERNAL, true, 0x02, "Range", RED, 0x00},
        {SYNC_SOURCE_INTERNAL, true, 0x00, "Working", YELLOW, 0x00},
        {SYNC_SOURCE_INTERNAL, true, 0x14, "Working", YELLOW, 0x05},
        {SYNC_SOURCE_EXTERNAL, false, 0x3D, "Disabled", 0, 0x00},
        // The same bits once the source is internal again: the status follows at once.
        {SYNC_SOURCE_INTERNAL, false, 0x3D, "Locked", GREEN, 0x0F},
    };
    // A case colour of 0 stands for this system button face, the background of a status label with
    // no brush.
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        SetClock(c.source, c.phaseHold, c.bits);
        Settle();
        EXPECT_EQ(TextOf(At(IDC_PHASE_HOLD_STATUS)), c.text);
        EXPECT_EQ(Background(IDC_PHASE_HOLD_STATUS), c.colour != 0 ? c.colour : face);
        for (int k = 0; k < 4; ++k)
        {
            // Lamp k is expected green when bit k of the case's lamp mask is set, and grey
            // otherwise.
            EXPECT_EQ(LampColour(k), (c.lamps & (1 << k)) ? GREEN : LAMP_GREY) << "lamp " << k;
        }
    }
}

TEST_F(DigitalPageTest, AClockSourceChosenInTheListRebuildsTheStatus)
{
    // The list's handler keeps the choice as the source shown, so the tick sees no change of
    // source: the status still has to follow the new source.
    Open();
    SetClock(SYNC_SOURCE_INTERNAL, false, 0x3D);
    Settle();
    ASSERT_EQ(TextOf(At(IDC_PHASE_HOLD_STATUS)), "Locked");
    const struct
    {
        int source;
        const char* text;
    } choices[] = {{SYNC_SOURCE_EXTERNAL, "Disabled"}, {SYNC_SOURCE_INTERNAL, "Locked"}};
    for (const auto& c : choices)
    {
        SCOPED_TRACE(c.text);
        Choose(IDC_SYNC_SOURCE, c.source);
        // The unit keeps reporting the same status bits.
        Converter().SetRegister(REG_PHASEHOLD_STATUS,
                                static_cast<win::BYTE>((Converter().Register(REG_PHASEHOLD_STATUS) & 0xC0) | 0x3D));
        Settle();
        EXPECT_EQ(Selection(IDC_SYNC_SOURCE), c.source);
        EXPECT_EQ(TextOf(At(IDC_PHASE_HOLD_STATUS)), c.text);
    }
}

TEST_F(DigitalPageTest, SyncSourceLabelBlinksWhileTheExternalClockIsMissing)
{
    Open();
    Converter().SetExternalClockPresent(SYNC_SOURCE_EXTERNAL, false);
    SetClock(SYNC_SOURCE_EXTERNAL, false, 0);
    Converter().SetExternalClockPresent(SYNC_SOURCE_EXTERNAL, false);
    Tick();
    // The label's starting state is not fixed, so the test checks that each slow tick toggles it
    // and that two slow ticks bring it back.
    const bool first = Visible(At(IDC_SYNC_SOURCE_LABEL));
    Tick();
    EXPECT_NE(Visible(At(IDC_SYNC_SOURCE_LABEL)), first);
    Tick();
    EXPECT_EQ(Visible(At(IDC_SYNC_SOURCE_LABEL)), first);
    // Fast ticks leave the label alone.
    for (int i = 0; i < 20; ++i)
    {
        Tick(1);
    }
    EXPECT_EQ(Visible(At(IDC_SYNC_SOURCE_LABEL)), first);

    // Once the external clock is present, the label stays visible across the following slow ticks
    // instead of blinking.
    Converter().SetExternalClockPresent(SYNC_SOURCE_EXTERNAL, true);
    for (int i = 0; i < 3; ++i)
    {
        Tick();
        EXPECT_TRUE(Visible(At(IDC_SYNC_SOURCE_LABEL))) << i;
    }
}

TEST_F(DigitalPageTest, EightChannelModelHidesUpperChannelsAndLockPairsFiveToEight)
{
    Open(QuietWithHdCard(/*eightChannel=*/true));
    // On the eight-channel model, controls past index 7 and lock labels 4 to 7 are expected
    // hidden, while the controls just below those limits stay visible.
    for (int id : {IDC_IO_IN_METER + 8, IDC_IO_OUT_LAMP + 15, IDC_IO_IN_SCALE + 7, IDC_IO_OUT_NUMBER + 8,
                   IDC_LOCK_FIRST + 4, IDC_LOCK_FIRST + 7})
    {
        EXPECT_FALSE(Visible(At(id))) << id;
    }
    for (int id : {IDC_IO_IN_METER + 7, IDC_LOCK_FIRST + 3, IDC_IO_IN_SCALE + 6})
    {
        EXPECT_TRUE(Visible(At(id))) << id;
    }
}

TEST_F(DigitalPageTest, LampClickResetsItsChannelAndCtrlClickAllThirtyTwo)
{
    Open();
    win::testing::ClickWindow(At(IDC_IO_IN_LAMP));
    // A plain click on the input lamp asks for a single reset, here expected for channel 40.
    EXPECT_EQ(Remote().resets, std::vector<win::WORD>{40});
    Remote().resets.clear();
    {
        // Ctrl is held both in the asynchronous key state and in the click's own flags, and it is
        // released when this scope ends.
        HeldKeys ctrl({win::VK_CONTROL});
        win::testing::ClickWindow(At(IDC_IO_OUT_LAMP + 4), win::testing::Ctrl);
    }
    // With Ctrl held, one click is expected to reset all sixteen input and sixteen output
    // channels, each input interleaved with its output, 32 requests in all.
    std::vector<win::WORD> all;
    for (win::WORD i = 0; i < 16; ++i)
    {
        all.push_back(static_cast<win::WORD>(METER_DIGITAL_IN + i));
        all.push_back(static_cast<win::WORD>(METER_DIGITAL_OUT + i));
    }
    EXPECT_EQ(Remote().resets, all);
}

TEST_F(DigitalPageTest, ReportedValuesNeverSelectPastTheListOrLeaveGarbage)
{
    Open();
    // A getter that succeeds without writing changes nothing, also before the first value.
    Remote().silentSyncSource = true;
    Tick();
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), -1);
    Remote().silentSyncSource = false;
    Tick();
    const int shown = Selection(IDC_SYNC_SOURCE);
    ASSERT_GE(shown, 0);
    Remote().silentSyncSource = true;
    Tick();
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), shown);

    // A code past the list's items leaves the list without a selection.
    Remote().silentSyncSource = false;
    // Index 9 lies past the seven items of the sync source list.
    Remote().forcedSyncSource = 9;
    Tick();
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), -1);
    Remote().forcedSyncSource = SYNC_SOURCE_AES_A;
    Tick();
    EXPECT_EQ(Selection(IDC_SYNC_SOURCE), SYNC_SOURCE_AES_A);
}

} // namespace
