/*
 * Checks the three meter window classes by the pixels they paint and the state they keep.
 * MeterFixture places one bar meter on a TestPage and reads its top lit segment two ways, from the
 * window's extra slot and from the screen, so each test can demand that the stored state and the
 * painting agree after SetMeterLevel. The remaining tests cover the label scale, the overload lamp
 * and its click notification, the drawing resources the classes share, and the registered classes
 * with their threshold table.
 */
#include <gtest/gtest.h>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/MeterResources.h"
#include "remote_app/tests/WindowTestSupport.h"

namespace
{

using remote_test::TestPage;
using win::testing::RunPending;

// Lit and dim colours of the two zones: segments with an index below METER_UPPER_ZONE, nearer the
// top, use the yellow pair, the others the green pair.
constexpr win::COLORREF GREEN = win::RGB(0, 255, 0);
constexpr win::COLORREF DARK_GREEN = win::RGB(0, 128, 0);
constexpr win::COLORREF YELLOW = win::RGB(255, 255, 0);
constexpr win::COLORREF DIM_YELLOW = win::RGB(112, 80, 0);

// A meter of the pages' size: 8 x 88 dialog units, 12 x 143 pixels.
struct MeterFixture : ::testing::Test
{
    MeterFixture()
    {
        meter = page.AddChild("VUMeter", 2016, 20, 20, 12, 143);
        RunPending();
    }
    // Segments sit two rows apart from row 2 down, so segment 0 is the top one and segment 69 is
    // on row 140; the odd rows between are gaps.
    win::COLORREF Segment(int s, int x = 4) const { return page.ChildPixel(meter, x, 2 * s + 2); }
    // The first lit segment as drawn, checking every segment's colour for its zone on the way.
    int DrawnTop() const
    {
        // Walks from the bottom segment up and moves top only when a lit segment sits directly
        // above the lit run. With 30 to 69 lit it returns 30, and with none lit it returns
        // METER_SEGMENTS; a lit segment above an unlit one fails the test.
        int top = METER_SEGMENTS;
        for (int s = METER_SEGMENTS - 1; s >= 0; --s)
        {
            const bool upper = s < METER_UPPER_ZONE;
            win::COLORREF c = Segment(s);
            if (c == (upper ? YELLOW : GREEN) && top == s + 1)
            {
                top = s;
            }
            else if (c != (upper ? DIM_YELLOW : DARK_GREEN))
            {
                ADD_FAILURE() << "segment " << s << " drawn wrongly or lit out of order";
            }
        }
        return top;
    }
    // The meter keeps the index of its topmost lit segment in extra slot 0; METER_SEGMENTS means
    // none is lit.
    int StoredTop() const { return static_cast<int>(win::GetWindowLongPtr(meter, 0)); }

    win::testing::VirtualTime time;
    TestPage page;
    win::HWND meter = nullptr;
};

TEST_F(MeterFixture, ANewMeterShowsNothingLitAndALevelLightsAtOnce)
{
    EXPECT_EQ(StoredTop(), METER_SEGMENTS);
    EXPECT_EQ(DrawnTop(), METER_SEGMENTS);
    // The sunken frame and the black gap between segments.
    EXPECT_EQ(page.ChildPixel(meter, 0, 50), win::GetSysColor(win::COLOR_BTNSHADOW));
    EXPECT_EQ(page.ChildPixel(meter, 11, 50), win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(page.ChildPixel(meter, 4, 3), win::RGB(0, 0, 0));
    // Segments run from x = 2 to x = width - 2, the end excluded.
    SetMeterLevel(meter, 15);
    // Level 15 lights all 70 segments, so segment 0 shows the upper zone's lit colour and segment
    // 69 the lower zone's; columns 2 and 9 are the first and last lit ones.
    EXPECT_EQ(Segment(0, 2), YELLOW);
    EXPECT_EQ(Segment(0, 9), YELLOW);
    EXPECT_EQ(Segment(0, 10), win::RGB(0, 0, 0));
    EXPECT_EQ(Segment(69, 2), GREEN);
}

TEST_F(MeterFixture, EachLevelLightsItsSegmentsInOneUpdate)
{
    // Each top is where g_MeterThreshold first drops to the level. Level 10 gives 20 because
    // segments 16 to 19 need 11 and 20 to 24 need 10; anything from 15 up lights all 70.
    struct Case
    {
        int level;
        int top;
    } cases[] = {{1, 65},  {2, 60}, {5, 45}, {10, 20}, {11, 16},
                 {12, 12}, {14, 4}, {15, 0}, {16, 0},  {200, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Resetting the stored top and repainting starts every case from a dark meter, so the one
        // call must light the whole run.
        win::SetWindowLongPtr(meter, 0, METER_SEGMENTS);
        win::InvalidateRect(meter, nullptr, win::TRUE);
        RunPending();
        SetMeterLevel(meter, c.level);
        EXPECT_EQ(StoredTop(), c.top);
        EXPECT_EQ(DrawnTop(), c.top);
    }
}

TEST_F(MeterFixture, AFallingLevelDarkensOneSegmentPerUpdate)
{
    SetMeterLevel(meter, 15);
    // From a full meter each update at level 0 darkens one more segment, so after call n the top
    // is n, and all 70 are dark after 70 calls.
    for (int call = 1; call <= METER_SEGMENTS; ++call)
    {
        SetMeterLevel(meter, 0);
        ASSERT_EQ(StoredTop(), call);
    }
    EXPECT_EQ(DrawnTop(), METER_SEGMENTS);

    // From 12 down to 10: segments 12-19 go dark one per call, 20-69 stay lit; 12 again relights
    // the darkened ones in that one call.
    SetMeterLevel(meter, 12);
    for (int call = 1; call <= 3; ++call)
    {
        SetMeterLevel(meter, 10);
    }
    EXPECT_EQ(DrawnTop(), 15);
    SetMeterLevel(meter, 12);
    EXPECT_EQ(DrawnTop(), 12);
    for (int call = 1; call <= 8; ++call)
    {
        SetMeterLevel(meter, 10);
    }
    EXPECT_EQ(DrawnTop(), 20);
    // At its target a falling level stops: one more call leaves the top at 20.
    SetMeterLevel(meter, 10);
    EXPECT_EQ(StoredTop(), 20);
}

TEST_F(MeterFixture, ASteadyLevelDrawsNothingAndARepaintRedrawsTheStoredState)
{
    // Level 8 puts the top at 30, so segment 40 is lit and segment 10 dark.
    SetMeterLevel(meter, 8);
    // Mark a lit and an unlit segment; updates that change nothing must leave the marks.
    win::HDC dc = win::GetDC(meter);
    win::SetPixel(dc, 5, 2 * 40 + 2, win::RGB(1, 2, 3));
    win::SetPixel(dc, 5, 2 * 10 + 2, win::RGB(1, 2, 3));
    win::ReleaseDC(meter, dc);
    SetMeterLevel(meter, 8);
    SetMeterLevel(meter, 8);
    EXPECT_EQ(Segment(40, 5), win::RGB(1, 2, 3));
    EXPECT_EQ(Segment(10, 5), win::RGB(1, 2, 3));
    // A negative level repaints the stored state without changing it.
    SetMeterLevel(meter, -1);
    // DrawnTop checks every segment's colour, so it fails if either mark survived the repaint.
    EXPECT_EQ(StoredTop(), 30);
    EXPECT_EQ(DrawnTop(), 30);

    // Covered and uncovered: the paint shows exactly what was there.
    SetMeterLevel(meter, 0);
    // Two falling updates step the top from 30 to 32, short of level 0's target of 70.
    SetMeterLevel(meter, 0);
    std::vector<win::COLORREF> before;
    for (int y = 0; y < 143; ++y)
    {
        before.push_back(page.ChildPixel(meter, 4, y));
    }
    // Erasing with the class's black background and repainting from the stored top must give back
    // every row.
    win::InvalidateRect(meter, nullptr, win::TRUE);
    RunPending();
    for (int y = 0; y < 143; ++y)
    {
        ASSERT_EQ(page.ChildPixel(meter, 4, y), before[y]) << "row " << y;
    }
    EXPECT_EQ(StoredTop(), 32);
}

TEST(MeterScale, LabelsStandOneRowPitchApart)
{
    win::testing::VirtualTime time;
    TestPage page;
    win::HWND scale = page.AddChild("VUValue", 2032, 30, 10, 16, 130);
    RunPending();
    // Pitch (130 - 2) / 16 + 1 = 9: every label's blue lies inside its own band of nine rows. The
    // glyphs are smoothed, so "blue" is any pixel with more blue than the face behind it.
    auto bluish = [&](int x, int y)
    {
        win::COLORREF c = page.ChildPixel(scale, x, y);
        return win::GetBValue(c) > win::GetRValue(c) + 40;
    };
    int lastBand = -1;
    for (int y = 0; y < 130; ++y)
    {
        bool blue = false;
        for (int x = 0; x < 16; ++x)
        {
            blue = blue || bluish(x, y);
        }
        if (blue)
        {
            lastBand = y / 9;
        }
    }
    EXPECT_GE(lastBand, 13);
    // A label drawn off its pitch leaves some band without blue.
    for (int band = 0; band <= 13; ++band)
    {
        SCOPED_TRACE(band);
        bool blue = false;
        for (int y = 9 * band; y < 9 * band + 9; ++y)
        {
            for (int x = 0; x < 16; ++x)
            {
                blue = blue || bluish(x, y);
            }
        }
        EXPECT_TRUE(blue);
    }
    // The parent shows through where there is no label.
    EXPECT_EQ(page.ChildPixel(scale, 0, 60), win::GetSysColor(win::COLOR_BTNFACE));
}

TEST(Overload, LampShowsTheFlagAndReportsAClick)
{
    win::testing::VirtualTime time;
    TestPage page;
    win::HWND lamp = page.AddChild("VUOverload", 2003, 20, 10, 12, 15);
    RunPending();
    EXPECT_EQ(page.ChildPixel(lamp, 5, 7), win::RGB(96, 0, 0));
    // Any nonzero value lights the lamp, negative and large ones alike; only 0 dims it.
    struct Case
    {
        int value;
        win::COLORREF colour;
    } cases[] = {{1, win::RGB(255, 0, 0)},
                 {0, win::RGB(96, 0, 0)},
                 {255, win::RGB(255, 0, 0)},
                 {-1, win::RGB(255, 0, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        SetOverload(lamp, c.value);
        EXPECT_EQ(page.ChildPixel(lamp, 2, 2), c.colour);
        EXPECT_EQ(page.ChildPixel(lamp, 9, 12), c.colour);
        // The frame and the black ring stay.
        EXPECT_EQ(page.ChildPixel(lamp, 1, 5), win::RGB(0, 0, 0));
        EXPECT_EQ(page.ChildPixel(lamp, 0, 5), win::GetSysColor(win::COLOR_BTNSHADOW));
    }
    win::InvalidateRect(lamp, nullptr, win::TRUE);
    RunPending();
    EXPECT_EQ(page.ChildPixel(lamp, 5, 7), win::RGB(255, 0, 0));

    page.Clear();
    win::SendMessage(lamp, win::WM_LBUTTONDOWN, win::MK_LBUTTON, 0);
    win::SendMessage(lamp, win::WM_LBUTTONUP, 0, 0);
    // The notification is posted, not sent: it shows up only once RunPending has delivered the
    // queue.
    EXPECT_TRUE(page.Posted(win::WM_COMMAND).empty());
    RunPending();
    auto commands = page.Posted(win::WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // Like a button's notification: the control id 2003 with BN_CLICKED in the high word, and the
    // lamp's handle.
    EXPECT_EQ(commands[0].wParam, win::MAKEWPARAM(2003, BN_CLICKED));
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<win::LPARAM>(lamp));
    EXPECT_EQ(page.ChildPixel(lamp, 5, 7), win::RGB(255, 0, 0));
}

TEST(MeterResources, SharedByTheThreeClassesAndGoneWithTheLastWindow)
{
    win::testing::VirtualTime time;
    remote_test::RegisterOndineClasses();
    const std::size_t baseline = win::gdi::LiveObjectCount();
    for (int round = 0; round < 2; ++round)
    {
        {
            TestPage page;
            for (int i = 0; i < 16; ++i)
            {
                page.AddChild("VUOverload", 2000 + i, 9 + 28 * i, 18, 12, 15);
                page.AddChild("VUMeter", 2016 + i, 9 + 28 * i, 33, 12, 143);
                page.AddChild("VUValue", 2032 + i, 21 + 28 * i, 33, 15, 143);
            }
            RunPending();
            EXPECT_EQ(SharedMeterResources().count, 48);
            EXPECT_NE(SharedMeterResources().labelFont, nullptr);
        }
        EXPECT_EQ(SharedMeterResources().count, 0);
        // Every GDI object made for the shared resources is freed with the last window, in both
        // rounds.
        EXPECT_EQ(win::gdi::LiveObjectCount(), baseline);
    }
}

TEST(MeterClasses, RegisteredWithTheirScale)
{
    remote_test::RegisterOndineClasses();
    // Four segments for each level from 15 to 11 and five for each from 10 to 1, 70 in all,
    // matching the tops EachLevelLightsItsSegmentsInOneUpdate expects.
    const int expected[] = {15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 13, 12, 12, 12, 12, 11, 11,
                            11, 11, 10, 10, 10, 10, 10, 9,  9,  9,  9,  9,  8,  8,  8,  8,  8,  7,
                            7,  7,  7,  7,  6,  6,  6,  6,  6,  5,  5,  5,  5,  5,  4,  4,  4,  4,
                            4,  3,  3,  3,  3,  3,  2,  2,  2,  2,  2,  1,  1,  1,  1,  1};
    static_assert(std::size(expected) == METER_SEGMENTS);
    for (int s = 0; s < METER_SEGMENTS; ++s)
    {
        EXPECT_EQ(g_MeterThreshold[s], expected[s]) << "segment " << s;
    }
    struct Expected
    {
        const char* name;
        int brush;
    } classes[] = {
        {"VUMeter", win::BLACK_BRUSH}, {"VUValue", win::NULL_BRUSH}, {"VUOverload", win::BLACK_BRUSH}};
    for (const Expected& e : classes)
    {
        SCOPED_TRACE(e.name);
        win::WNDCLASS wc;
        ASSERT_TRUE(win::GetClassInfo(nullptr, e.name, &wc));
        EXPECT_EQ(wc.style, win::CS_SAVEBITS);
        EXPECT_EQ(wc.hbrBackground, static_cast<win::HBRUSH>(win::GetStockObject(e.brush)));
    }
    // The classes already exist from RegisterOndineClasses, so registering them again reports
    // failure.
    EXPECT_FALSE(RegisterMeterClasses(nullptr));
}

} // namespace
