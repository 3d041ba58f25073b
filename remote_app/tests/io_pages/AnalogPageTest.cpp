/*
 * Tests the analog I/O page against a simulated converter: meters and overload lamps, settings
 * texts, trim buttons, layout for 8- and 16-channel models and the QS edition, lamp resets and
 * link loss. The fixture builds the page as the view does and deletes it before the base fixture's
 * teardown. Each test changes converter registers or signals, lets service run with ServiceFor,
 * and sends a timer tick so the page refreshes. It then reads back texts, visibility and screen
 * pixels.
 */
#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/AnalogPage.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/tests/io_pages/IoPageTestSupport.h"

using namespace io_test;
using win::testing::RunPending;

namespace
{

constexpr win::COLORREF YELLOW = win::RGB(255, 255, 0);
constexpr win::COLORREF GREEN = win::RGB(0, 255, 0);
constexpr win::COLORREF DARK_GREEN = win::RGB(0, 128, 0);
constexpr win::COLORREF LAMP_ON = win::RGB(255, 0, 0);
constexpr win::COLORREF LAMP_OFF = win::RGB(96, 0, 0);

class AnalogPageTest : public IoPageTest
{
protected:
    // The page as the view makes it: created, laid out for connection 0, shown as the first tab.
    void Open(const sim::ConverterConfig& config, bool failPowerUp = false)
    {
        StartOn(config, failPowerUp);
        // A fatal ASSERT inside StartOn returns only from StartOn, so it is caught here before a
        // page is built on a failed start.
        ASSERT_FALSE(HasFatalFailure());
        page = new CAnalogPage;
        ASSERT_TRUE(page->Create(IDD_ANALOG_PAGE, m_host.get()));
        page->SetDevice(0);
        page->ShowWindow(win::SW_SHOW);
        RunPending();
    }
    void TearDown() override
    {
        // ChannelModeOfAUsbCardDependsOnTheModel calls TearDown itself and then nulls page, so
        // this check keeps the page from being destroyed twice.
        if (page != nullptr)
        {
            page->DestroyWindow();
            delete page;
        }
        IoPageTest::TearDown();
    }
    // A tick of the view after the converter was polled.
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
    // Lit segment s of a meter (0 the top), as drawn.
    win::COLORREF Segment(int id, int s) const { return Pixel(At(id), 4, 2 * s + 2); }
    // Whether the picture shows bitmap id: the screen agrees with it where the two plates differ.
    bool PlateShows(win::UINT id, win::UINT other)
    {
        win::HINSTANCE module = m_app->m_hInstance;
        win::HBITMAP shown = win::LoadBitmap(module, win::MAKEINTRESOURCE(static_cast<win::WORD>(id)));
        win::HBITMAP rival = win::LoadBitmap(module, win::MAKEINTRESOURCE(static_cast<win::WORD>(other)));
        win::HDC a = win::CreateCompatibleDC(nullptr);
        win::HDC b = win::CreateCompatibleDC(nullptr);
        win::HGDIOBJ oldA = win::SelectObject(a, shown);
        win::HGDIOBJ oldB = win::SelectObject(b, rival);
        // Samples every second pixel of a 350 x 50 area and looks only where the two bitmaps
        // differ. The screen must match id at all of those points, and differing > 0 keeps two
        // identical bitmaps from passing.
        int differing = 0;
        int agreeing = 0;
        for (int y = 0; y < 50; y += 2)
        {
            for (int x = 0; x < 350; x += 2)
            {
                const win::COLORREF mine = win::GetPixel(a, x, y);
                if (mine != win::GetPixel(b, x, y))
                {
                    ++differing;
                    agreeing += Pixel(At(IDC_IO_NAMEPLATE), x, y) == mine ? 1 : 0;
                }
            }
        }
        // Each bitmap is deselected before the DCs and bitmaps are deleted, as GDI does not delete
        // a bitmap still selected into a DC.
        win::SelectObject(a, oldA);
        win::SelectObject(b, oldB);
        win::DeleteDC(a);
        win::DeleteDC(b);
        win::DeleteObject(shown);
        win::DeleteObject(rival);
        return differing > 0 && agreeing == differing;
    }
    // The trim button's face: bitmap 169 is light, 170 dark.
    bool TrimShowsPlus4(int group) const
    {
        // The light face reads above 160 in red at (4, 4).
        return win::GetRValue(Pixel(At(IDC_TRIM_BUTTON_FIRST + group), 4, 4)) > 160;
    }
    void SetOptions(win::BYTE set, win::BYTE clear)
    {
        // Clears the bits in clear, then sets those in set, keeping every other option bit. With
        // clear = mask and set = OPTIONS_FRONT_PANEL_PLUS_4, that bit is the only one of the four
        // left on.
        Converter().SetRegister(REG_OPTIONS,
                                static_cast<win::BYTE>((Converter().Register(REG_OPTIONS) & ~clear) | set));
    }

    CAnalogPage* page = nullptr;
};

TEST_F(AnalogPageTest, MetersAndLampsShowTheConverterOnEveryTick)
{
    Open(QuietOndine16());
    // Analog input 3 at full scale (which latches its overload), output 1 at level 5.
    Converter().SetMeterSignal(MeterIndexOfChannel(METER_ANALOG_IN + 2), 15);
    Converter().SetMeterSignal(MeterIndexOfChannel(METER_ANALOG_OUT + 0), 5);
    // The id is not looked at: a fast tick refreshes the lamps too.
    Tick(1);
    // Full scale lights all 70 segments, yellow at the top through green at the bottom.
    EXPECT_EQ(Segment(IDC_IO_IN_METER + 2, 0), YELLOW);
    EXPECT_EQ(Segment(IDC_IO_IN_METER + 2, 69), GREEN);
    EXPECT_EQ(Pixel(At(IDC_IO_IN_LAMP + 2), 4, 6), LAMP_ON);
    // Level 5 lights segments 45 to 69: 45 is the top lit one, 44 the first dark.
    EXPECT_EQ(Segment(IDC_IO_OUT_METER, 45), GREEN);
    EXPECT_EQ(Segment(IDC_IO_OUT_METER, 44), DARK_GREEN);
    EXPECT_EQ(Pixel(At(IDC_IO_OUT_LAMP), 4, 6), LAMP_OFF);
    // Input 4 has no signal, so even its bottom segment is dark.
    EXPECT_EQ(Segment(IDC_IO_IN_METER + 3, 69), DARK_GREEN);
}

TEST_F(AnalogPageTest, SettingsTextsFollowTheConverter)
{
    Open(QuietOndine16());
    struct Case
    {
        win::BYTE options;
        const char* origin;
        const char* localTrim;
        const char* powerUp;
        const char* channelMode;
    } cases[] = {
        {0, "Local", "-10dBV", "Standby", "16-Channel"},
        {OPTIONS_TRIM_REMOTE | OPTIONS_FRONT_PANEL_PLUS_4 | OPTIONS_POWER_UP_ON | OPTIONS_VSLOT_WIDE,
         "Remote", "+4dBu", "On", "32-Channel"},
        {OPTIONS_FRONT_PANEL_PLUS_4, "Local", "+4dBu", "Standby", "16-Channel"},
    };
    // Every case clears all four bits and sets its own, so no case inherits the previous one's
    // options.
    const win::BYTE mask =
        OPTIONS_TRIM_REMOTE | OPTIONS_FRONT_PANEL_PLUS_4 | OPTIONS_POWER_UP_ON | OPTIONS_VSLOT_WIDE;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.options));
        SetOptions(c.options, mask);
        Settle();
        EXPECT_EQ(TextOf(At(IDC_TRIM_ORIGIN)), c.origin);
        EXPECT_EQ(TextOf(At(IDC_LOCAL_TRIM)), c.localTrim);
        EXPECT_EQ(TextOf(At(IDC_POWER_UP)), c.powerUp);
        EXPECT_EQ(TextOf(At(IDC_CHANNEL_MODE)), c.channelMode);
    }
    // Both rows stay visible while power-up mode works, unlike in
    // ConverterWithoutPowerUpModeHidesThosRowsForGood.
    EXPECT_TRUE(Visible(At(IDC_POWER_UP)));
    EXPECT_TRUE(Visible(At(IDC_CHANNEL_MODE_LABEL)));
}

TEST_F(AnalogPageTest, ChannelModeOfAUsbCardDependsOnTheModel)
{
    // Each case starts a fresh converter with a USB card in its slot and reads the channel-mode
    // text after one tick.
    struct Case
    {
        bool eightChannel;
        bool wide;
        const char* text;
    } cases[] = {
        {false, true, "16-Channel"},
        {false, false, "8-Channel"},
        {true, true, "8-Channel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        sim::ConverterConfig config = c.eightChannel ? QuietOndine8() : QuietOndine16();
        config.vslotDeviceId = VSLOT_ID_VX_USB;
        config.vslotWide = c.wide;
        Open(config);
        Tick();
        EXPECT_EQ(TextOf(At(IDC_CHANNEL_MODE)), c.text);
        // Every case needs its own converter and page. The fixture is torn down by hand and page
        // nulled, keeping the next Open and the final TearDown from deleting the page again.
        TearDown();
        page = nullptr;
    }
}

TEST_F(AnalogPageTest, TrimButtonToggleItsGroupAndWithCtrlAllGroups)
{
    Open(QuietOndine16());
    // Before the first refresh a click asks for +4dBu.
    Converter().SetRegister(REG_TRIM, 0x00);
    ServiceFor(300);
    win::testing::ClickWindow(At(IDC_TRIM_BUTTON_FIRST + 1));
    ServiceFor(300);
    // Bit k of REG_TRIM holds group k's +4dBu setting, so a click on group 1 while all groups are
    // at -10dBV sends 0x02.
    EXPECT_EQ(Converter().Register(REG_TRIM), 0x02);

    Tick();
    EXPECT_TRUE(TrimShowsPlus4(1));
    EXPECT_FALSE(TrimShowsPlus4(0));
    // A click on a +4dBu group sends -10dBV for that group only; the face changes when the
    // converter reports it.
    Converter().SetRegister(REG_TRIM, 0x0F);
    Tick();
    win::testing::ClickWindow(At(IDC_TRIM_BUTTON_FIRST + 2));
    EXPECT_TRUE(TrimShowsPlus4(2));
    ServiceFor(300);
    // 0x0F with bit 2 cleared is 0x0B; the other groups' bits go out as reported.
    EXPECT_EQ(Converter().Register(REG_TRIM), 0x0B);
    Tick();
    EXPECT_FALSE(TrimShowsPlus4(2));
    EXPECT_TRUE(TrimShowsPlus4(3));

    // With Ctrl all eight groups take what the clicked one toggles to.
    {
        HeldKeys ctrl({win::VK_CONTROL});
        win::testing::ClickWindow(At(IDC_TRIM_BUTTON_FIRST + 6), win::testing::Ctrl);
    }
    ServiceFor(300);
    // Group 6 is clear in 0x0B, so it toggles to +4dBu and every group follows: 0xFF.
    EXPECT_EQ(Converter().Register(REG_TRIM), 0xFF);
    Tick();
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_TRUE(TrimShowsPlus4(k)) << k;
    }
}

TEST_F(AnalogPageTest, EightChannelModelHidesChannelsNineToSixteenAndBackAgain)
{
    Open(QuietOndine8());
    // Channels 9 to 16 are indices 8 to 15 of the lamp, meter and number ids. The scale entries
    // checked here are 7 and 14, and trim groups 2, 3, 6 and 7 are hidden with them.
    const int upper[] = {IDC_IO_IN_LAMP + 8,        IDC_IO_IN_LAMP + 15,       IDC_IO_IN_METER + 8,
                         IDC_IO_IN_METER + 15,      IDC_IO_IN_SCALE + 7,       IDC_IO_IN_SCALE + 14,
                         IDC_IO_IN_NUMBER + 8,      IDC_IO_IN_NUMBER + 15,     IDC_IO_OUT_LAMP + 8,
                         IDC_IO_OUT_METER + 15,     IDC_IO_OUT_SCALE + 7,      IDC_IO_OUT_NUMBER + 8,
                         IDC_TRIM_BUTTON_FIRST + 2, IDC_TRIM_BUTTON_FIRST + 3, IDC_TRIM_BUTTON_FIRST + 6,
                         IDC_TRIM_BUTTON_FIRST + 7};
    const int lower[] = {IDC_IO_IN_METER + 7, IDC_IO_IN_SCALE + 6, IDC_IO_OUT_LAMP + 7,
                         IDC_TRIM_BUTTON_FIRST + 1, IDC_TRIM_BUTTON_FIRST + 5};
    for (int id : upper)
    {
        EXPECT_FALSE(Visible(At(id))) << id;
    }
    for (int id : lower)
    {
        EXPECT_TRUE(Visible(At(id))) << id;
    }
    EXPECT_TRUE(PlateShows(IDB_NAMEPLATE_8, IDB_NAMEPLATE_16));

    // Another model on the same connection: the view lays the page out again.
    Converter().SetRegister(REG_DEVICE_ID, DEVICE_ID_ONDINE_16);
    // Lets the new device id be polled before SetDevice lays the page out again.
    ServiceFor(3000);
    page->SetDevice(0);
    RunPending();
    for (int id : upper)
    {
        EXPECT_TRUE(Visible(At(id))) << id;
    }
    EXPECT_TRUE(PlateShows(IDB_NAMEPLATE_16, IDB_NAMEPLATE_8));
}

TEST_F(AnalogPageTest, QsEditionNeverShowsTrimControls)
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16(sim::ConverterEdition::QS);
    config.metersMoving = false;
    Open(config);
    Tick();
    for (int id : {IDC_TRIM_ORIGIN_LABEL, IDC_TRIM_ORIGIN, IDC_LOCAL_TRIM_LABEL, IDC_LOCAL_TRIM})
    {
        EXPECT_FALSE(Visible(At(id))) << id;
    }
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FALSE(Visible(At(IDC_TRIM_BUTTON_FIRST + k))) << k;
    }
    // The hidden trim origin is never given a text.
    EXPECT_EQ(TextOf(At(IDC_TRIM_ORIGIN)), "");
    // A change of model lays out the meters but leaves the trims hidden.
    page->SetDevice(0);
    EXPECT_FALSE(Visible(At(IDC_TRIM_BUTTON_FIRST + 2)));
    EXPECT_TRUE(Visible(At(IDC_POWER_UP)));
}

TEST_F(AnalogPageTest, ConverterWithoutPowerUpModeHidesThosRowsForGood)
{
    Open(QuietOndine16(), /*failPowerUp=*/true);
    Tick();
    for (int id : {IDC_POWER_UP_LABEL, IDC_POWER_UP, IDC_CHANNEL_MODE_LABEL, IDC_CHANNEL_MODE})
    {
        EXPECT_FALSE(Visible(At(id))) << id;
    }
    // The hidden power-up row stays empty while the trim origin still follows REG_OPTIONS.
    EXPECT_EQ(TextOf(At(IDC_POWER_UP)), "");
    EXPECT_TRUE(Visible(At(IDC_TRIM_ORIGIN)));
    EXPECT_EQ(TextOf(At(IDC_TRIM_ORIGIN)),
              Converter().Register(REG_OPTIONS) & OPTIONS_TRIM_REMOTE ? "Remote" : "Local");
}

TEST_F(AnalogPageTest, LampClickResetsItsChannelAndCtrlClickAllThirtyTwo)
{
    Open(QuietOndine16());
    // A plain click resets only the clicked lamp's own channel, one reset per click.
    win::testing::ClickWindow(At(IDC_IO_OUT_LAMP + 2));
    EXPECT_EQ(Remote().resets, std::vector<win::WORD>{26});
    Remote().resets.clear();
    win::testing::ClickWindow(At(IDC_IO_IN_LAMP));
    EXPECT_EQ(Remote().resets, std::vector<win::WORD>{8});

    Remote().resets.clear();
    {
        HeldKeys ctrl({win::VK_CONTROL});
        win::testing::ClickWindow(At(IDC_IO_IN_LAMP + 9), win::testing::Ctrl);
    }
    // Ctrl on any lamp resets all 32 analog channels in pairs: input then output, starting with
    // channel 1.
    std::vector<win::WORD> all;
    for (win::WORD i = 0; i < 16; ++i)
    {
        all.push_back(static_cast<win::WORD>(METER_ANALOG_IN + i));
        all.push_back(static_cast<win::WORD>(METER_ANALOG_OUT + i));
    }
    EXPECT_EQ(Remote().resets, all);
}

TEST_F(AnalogPageTest, LinkLossFreezesThePageAndItsReturnShowsTheChanges)
{
    Open(QuietOndine16());
    SetOptions(OPTIONS_POWER_UP_ON, 0);
    Tick();
    ASSERT_EQ(TextOf(At(IDC_POWER_UP)), "On");

    // The options change while the link is down; eight ticks later the page still shows what it
    // last read.
    Converter().LoseLink();
    SetOptions(0, OPTIONS_POWER_UP_ON);
    for (int i = 0; i < 8; ++i)
    {
        Tick();
    }
    EXPECT_EQ(TextOf(At(IDC_POWER_UP)), "On");

    Converter().RestoreLink();
    // Enough service after the link returns for the options to be read again.
    ServiceFor(5000);
    Tick();
    EXPECT_EQ(TextOf(At(IDC_POWER_UP)), "Standby");
}

TEST_F(AnalogPageTest, TrimGetterThatWritesNothingLeavesTheFacesAlone)
{
    Open(QuietOndine16());
    Converter().SetRegister(REG_TRIM, 0x01);
    Tick();
    ASSERT_TRUE(TrimShowsPlus4(0));
    ASSERT_FALSE(TrimShowsPlus4(1));
    // With silentTrim the remote's trim getter writes nothing. The faces keep the last good read
    // even though REG_TRIM now sets group 1 instead of group 0.
    Remote().silentTrim = true;
    Converter().SetRegister(REG_TRIM, 0x02);
    Tick();
    EXPECT_TRUE(TrimShowsPlus4(0));
    EXPECT_FALSE(TrimShowsPlus4(1));
}

} // namespace
