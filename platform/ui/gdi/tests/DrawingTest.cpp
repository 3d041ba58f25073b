/*
 * Draws with GDI calls on test canvases and checks the pixels left behind. It covers line end
 * points, fill and frame extents, repeated fills over changed pixels, clipping by the visible area
 * and by clip rectangles, saved DC state, blits and stretches from bitmaps, focus rects, edges and
 * a sunken frame. Counts of touched pixels pin each drawn area exactly, and single-pixel reads
 * check the edges.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/tests/GdiTestSupport.h"

namespace win::gdi
{
namespace
{

using testing::BACKGROUND;
using testing::Canvas;

// Expected pixel values, in the surface's 0x00RRGGBB layout.
constexpr Pixel RED = 0x00FF0000;
constexpr Pixel BLUE = 0x000000FF;

TEST(DrawingTest, LineToDrawsFromTheStartUpToButNotIncludingTheEnd)
{
    struct Case
    {
        int x0, y0, x1, y1;
    };
    // One case per direction and slope, so end-point exclusion is checked for each.
    const Case cases[] = {
        {5, 5, 15, 5},  // rightwards
        {15, 7, 5, 7},  // leftwards
        {3, 2, 3, 20},  // down
        {8, 20, 8, 2},  // up
        {2, 2, 12, 12}, // diagonal
        {20, 3, 30, 8}, // shallow
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
        Canvas canvas;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        MoveToEx(canvas.dc, c.x0, c.y0, nullptr);
        EXPECT_TRUE(LineTo(canvas.dc, c.x1, c.y1));
        EXPECT_EQ(canvas.At(c.x0, c.y0), RED);
        EXPECT_EQ(canvas.At(c.x1, c.y1), BACKGROUND);
        // A line covers one pixel per step along its longer axis and leaves out its end: 2,2 to
        // 12,12 gives 10 pixels, and 20,3 to 30,8 also gives 10.
        EXPECT_EQ(canvas.CountTouched(), std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)));
        POINT position{};
        // The position ends at the excluded end point.
        GetCurrentPositionEx(canvas.dc, &position);
        EXPECT_EQ(position.x, c.x1);
        EXPECT_EQ(position.y, c.y1);
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(DrawingTest, NullPenDrawsNothingButMovesThePosition)
{
    Canvas canvas;
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    MoveToEx(canvas.dc, 1, 1, nullptr);
    LineTo(canvas.dc, 20, 1);
    // Nothing is drawn, yet the position still moves, so a following LineTo would start at 20.
    EXPECT_EQ(canvas.CountTouched(), 0);
    POINT position{};
    GetCurrentPositionEx(canvas.dc, &position);
    EXPECT_EQ(position.x, 20);
}

TEST(DrawingTest, FillRectAndFrameRectExcludeRightAndBottom)
{
    Canvas canvas;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT fill{5, 5, 10, 8};
    EXPECT_EQ(FillRect(canvas.dc, &fill, red), 1);
    // 5 x 3 pixels, with the right and bottom edges excluded.
    EXPECT_EQ(canvas.CountTouched(), 5 * 3);
    EXPECT_EQ(canvas.At(5, 5), RED);
    EXPECT_EQ(canvas.At(9, 7), RED);
    EXPECT_EQ(canvas.At(10, 5), BACKGROUND);
    EXPECT_EQ(canvas.At(5, 8), BACKGROUND);

    Canvas framed;
    const RECT frame{2, 3, 12, 9};
    EXPECT_EQ(FrameRect(framed.dc, &frame, red), 1);
    // The frame is 10 wide and 6 tall: two full rows of 10 plus two side columns of 4 without the
    // corners, 28 pixels in all.
    EXPECT_EQ(framed.CountTouched(), 2 * 10 + 2 * 4);
    EXPECT_EQ(framed.At(2, 3), RED);
    EXPECT_EQ(framed.At(11, 8), RED);
    EXPECT_EQ(framed.At(12, 8), BACKGROUND);
    EXPECT_EQ(framed.At(5, 5), BACKGROUND);
    DeleteObject(red);
}

// A fill repeated with the colour already shown is not read back but taken from a note: any
// drawing into its rows since, by whatever call, must make the next fill paint again.
TEST(DrawingTest, AFillAgainRepaintsWhateverWasDrawnIntoItMeanwhile)
{
    const RECT lamp{4, 4, 16, 16};
    struct Case
    {
        const char* what;
        std::function<void(Canvas&)> draw;
    };
    // Each case reaches the lamp by a different path. These include SetPixel on its bottom row, a
    // line across row 9, InvertRect on column 4 only, and PatBlt down column 14. Others are BitBlt
    // onto its top-left corner, text, a whole-surface Fill, a Resize that drops and regrows its
    // lower rows in blue, and a direct write through At.
    const std::vector<Case> cases{
        {"SetPixel", [](Canvas& c) { SetPixel(c.dc, 10, 15, RGB(0, 0, 255)); }},
        {"a line", [](Canvas& c) { MoveToEx(c.dc, 0, 9, nullptr); LineTo(c.dc, 40, 9); }},
        {"another fill over part of it", [](Canvas& c) {
             // Overlaps only the lamp's bottom-right corner, from 12 to 16 both ways.
             const RECT over{12, 12, 30, 20};
             HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
             FillRect(c.dc, &over, blue);
             DeleteObject(blue);
         }},
        {"InvertRect", [](Canvas& c) { const RECT r{0, 6, 5, 7}; InvertRect(c.dc, &r); }},
        {"PatBlt", [](Canvas& c) { PatBlt(c.dc, 14, 0, 1, 30, BLACKNESS); }},
        {"BitBlt", [](Canvas& c) { BitBlt(c.dc, 4, 4, 3, 3, c.dc, 30, 20, SRCCOPY); }},
        {"text", [](Canvas& c) { SetBkMode(c.dc, OPAQUE); TextOut(c.dc, 5, 5, "W", 1); }},
        {"the surface filled", [](Canvas& c) { c.surface->Fill(BACKGROUND); }},
        {"the surface resized", [](Canvas& c) { c.surface->Resize(40, 10); c.surface->Resize(40, 30, BLUE); }},
        {"a pixel written straight", [](Canvas& c) { c.surface->At(4, 4) = BLUE; }},
    };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    for (const Case& test : cases)
    {
        Canvas canvas;
        // The first fill paints. The second finds the colour already there, which is the case that
        // relies on the note. The draw then changes at least one lamp pixel, and the third fill
        // must cover it again.
        FillRect(canvas.dc, &lamp, red);
        FillRect(canvas.dc, &lamp, red);
        test.draw(canvas);
        FillRect(canvas.dc, &lamp, red);
        int wrong = 0;
        for (int y = lamp.top; y < lamp.bottom; ++y)
        {
            for (int x = lamp.left; x < lamp.right; ++x)
            {
                // Counts every lamp pixel that is not red, so a failure shows how much was missed.
                wrong += canvas.At(x, y) != RED ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << test.what;
    }
    DeleteObject(red);
}

TEST(DrawingTest, RectangleFramesWithThePenAndFillsWithTheBrush)
{
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(canvas.dc, pen);
    SelectObject(canvas.dc, brush);
    // The pen frame and brush interior together cover 6 x 4 pixels, with the right and bottom
    // edges excluded.
    EXPECT_TRUE(Rectangle(canvas.dc, 2, 2, 8, 6));
    EXPECT_EQ(canvas.At(2, 2), RED);
    EXPECT_EQ(canvas.At(7, 5), RED);
    EXPECT_EQ(canvas.At(3, 3), BLUE);
    EXPECT_EQ(canvas.At(8, 6), BACKGROUND);
    EXPECT_EQ(canvas.CountTouched(), 6 * 4);

    // Without a pen the fill is a pixel smaller on the right and bottom.
    Canvas noPen;
    SelectObject(noPen.dc, GetStockObject(NULL_PEN));
    SelectObject(noPen.dc, brush);
    Rectangle(noPen.dc, 2, 2, 8, 6);
    // 5 x 3: the fill stops one short of 8 and of 6.
    EXPECT_EQ(noPen.CountTouched(), 5 * 3);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(DrawingTest, NothingIsDrawnOutsideTheClipOrTheSurface)
{
    // A child at (10, 10) in its top-level surface, visible only in 10..20 x 10..20.
    Canvas canvas(40, 30, {10, 10}, {{10, 10, 20, 20}});
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT everything{-100, -100, 100, 100};
    FillRect(canvas.dc, &everything, red);
    // Only the 10 x 10 visible part is touched, however large the rect.
    EXPECT_EQ(canvas.CountTouched(), 100);
    const RECT box = canvas.TouchedBox();
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);

    // Lines, pixels and text that reach past the surface stay inside it.
    Canvas edge(10, 10, {0, 0}, {{-50, -50, 50, 50}});
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(edge.dc, pen);
    MoveToEx(edge.dc, -20, -5, nullptr);
    LineTo(edge.dc, 40, 25);
    // x 10 is one past the edge of a 10-wide surface, so SetPixel fails; GetPixel fails the same
    // way at -1.
    EXPECT_EQ(SetPixel(edge.dc, 10, 3, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetPixel(edge.dc, -1, 3), CLR_INVALID);
    // These draws make no pixel checks. They drive clipping at every surface edge with a 3-pixel
    // pen, a line running from outside to outside, and text past the right edge.
    TextOut(edge.dc, 5, 5, "Wide text", -1);
    SelectObject(edge.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);

    // No clip rectangle at all: a hidden window draws nothing.
    Canvas hidden(10, 10, {0, 0}, {{0, 0, 0, 0}});
    FillRect(hidden.dc, &everything, red);
    // An empty visible rect leaves nothing to draw into.
    EXPECT_EQ(hidden.CountTouched(), 0);
    DeleteObject(red);
}

TEST(DrawingTest, IntersectAndExcludeClipRectNarrowTheClip)
{
    Canvas canvas(20, 20);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 2, 12, 12), SIMPLEREGION);
    // The hole turns the clip into a complex region.
    EXPECT_EQ(ExcludeClipRect(canvas.dc, 4, 4, 6, 6), COMPLEXREGION);
    const RECT all{0, 0, 20, 20};
    FillRect(canvas.dc, &all, red);
    // The 10 x 10 area between 2 and 12, less the 2 x 2 hole from 4 to 6.
    EXPECT_EQ(canvas.CountTouched(), 100 - 4);
    EXPECT_EQ(canvas.At(4, 4), BACKGROUND);
    EXPECT_EQ(canvas.At(2, 2), RED);
    EXPECT_EQ(canvas.At(12, 12), BACKGROUND);
    RECT box{};
    GetClipBox(canvas.dc, &box);
    EXPECT_EQ(box.left, 2);
    // The clip box is the intersected rect; the hole does not shrink it.
    EXPECT_EQ(box.right, 12);
    DeleteObject(red);
}

TEST(DrawingTest, SaveDCAndRestoreDCBringBackObjectsColoursAndClip)
{
    Canvas canvas(20, 20);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const int level = SaveDC(canvas.dc);
    EXPECT_EQ(level, 1);
    SelectObject(canvas.dc, red);
    SetTextColor(canvas.dc, RGB(1, 2, 3));
    // A 1 x 1 clip that would hide the later line unless it is restored.
    IntersectClipRect(canvas.dc, 0, 0, 1, 1);
    EXPECT_TRUE(RestoreDC(canvas.dc, -1));
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetTextColor(canvas.dc), RGB(0, 0, 0));
    MoveToEx(canvas.dc, 0, 5, nullptr);
    LineTo(canvas.dc, 10, 5);
    // Ten pixels on row 5 show that the clip came back, since that line lies outside the 1 x 1
    // clip.
    EXPECT_EQ(canvas.CountTouched(), 10);
    // The only saved level is gone, so a second restore fails.
    EXPECT_FALSE(RestoreDC(canvas.dc, -1));
    DeleteObject(red);
}

TEST(DrawingTest, BitBltCopiesFromAMemoryContextWithClipping)
{
    // A 4 x 3 bitmap whose pixel (x, y) is RGB(x, y, 7).
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // Bytes go B, G, R, X for each pixel, so {7, y, x, 0} is RGB(x, y, 7).
            bits.insert(bits.end(), {7, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 0});
        }
    }
    HBITMAP bitmap = CreateBitmap(4, 3, 1, 32, bits.data());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);

    Canvas canvas(10, 10, {0, 0}, {{0, 0, 10, 10}});
    HDC memory = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(BitBlt(canvas.dc, 2, 3, 4, 3, memory, 0, 0, SRCCOPY));
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(ColorFromPixel(canvas.At(2 + x, 3 + y)), RGB(x, y, 7));
        }
    }
    EXPECT_EQ(canvas.CountTouched(), 12);

    // Cut by the destination's edge and by the source's: only what exists is copied.
    Canvas corner(10, 10);
    BitBlt(corner.dc, 8, 8, 4, 3, memory, 1, 1, SRCCOPY);
    // The destination leaves room for 2 x 2 from 8,8, and the source has 3 x 2 from 1,1. The
    // smaller area, 2 x 2 = 4 pixels, is copied.
    EXPECT_EQ(corner.CountTouched(), 4);
    EXPECT_EQ(ColorFromPixel(corner.At(8, 8)), RGB(1, 1, 7));
    // (9, 9) takes source pixel (2, 2).
    EXPECT_EQ(ColorFromPixel(corner.At(9, 9)), RGB(2, 2, 7));

    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

TEST(DrawingTest, BitBltWithinOneSurfaceHandlesOverlap)
{
    Canvas canvas(10, 1);
    for (int x = 0; x < 5; ++x)
    {
        SetPixel(canvas.dc, x, 0, RGB(x, 0, 0));
    }
    // The source (0 to 5) and the destination (2 to 7) overlap. The result must be the original
    // row shifted, not a smeared copy of its first pixels.
    BitBlt(canvas.dc, 2, 0, 5, 1, canvas.dc, 0, 0, SRCCOPY);
    for (int x = 0; x < 5; ++x)
    {
        EXPECT_EQ(GetPixel(canvas.dc, 2 + x, 0), RGB(x, 0, 0));
    }
}

TEST(DrawingTest, StretchBltScalesByNearestNeighbour)
{
    const std::uint8_t bits[] = {0, 0, 255, 0, 255, 0, 0, 0}; // red, blue
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, bits);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    Canvas canvas(10, 10);
    // 2 x 1 becomes 4 x 2, so each source pixel fills a 2 x 2 block, 8 pixels in all.
    EXPECT_TRUE(StretchBlt(canvas.dc, 0, 0, 4, 2, memory, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(canvas.At(1, 1), RED);
    EXPECT_EQ(canvas.At(2, 0), BLUE);
    EXPECT_EQ(canvas.CountTouched(), 8);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

TEST(DrawingTest, DrawFocusRectTwiceRestoresThePixels)
{
    Canvas canvas(20, 20);
    const RECT r{2, 2, 12, 9};
    DrawFocusRect(canvas.dc, &r);
    EXPECT_GT(canvas.CountTouched(), 10);
    // The dotted frame changes alternate pixels: (2, 2) turns 0 while (3, 2) stays unchanged.
    EXPECT_EQ(canvas.At(2, 2), 0u);
    EXPECT_EQ(canvas.At(3, 2), BACKGROUND);
    DrawFocusRect(canvas.dc, &r);
    // A second identical call undoes the first.
    EXPECT_EQ(canvas.CountTouched(), 0);
}

TEST(DrawingTest, DrawEdgeSunkenUsesTheClassicShades)
{
    Canvas canvas(20, 20);
    RECT r{0, 0, 10, 10};
    DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(ColorFromPixel(canvas.At(0, 0)), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(ColorFromPixel(canvas.At(9, 9)), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(ColorFromPixel(canvas.At(1, 1)), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(ColorFromPixel(canvas.At(8, 8)), GetSysColor(COLOR_3DLIGHT));
    // The bottom-right shade owns the top-right corner.
    EXPECT_EQ(ColorFromPixel(canvas.At(9, 0)), GetSysColor(COLOR_3DHILIGHT));
    // BF_ADJUST moves each side in by the two edge lines: left goes from 0 to 2 and bottom from 10
    // to 8.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
}

TEST(DrawingTest, SunkenFrameOfTheMetersComesOutAsDrawn)
{
    // The meter's frame: shadow up the left and along the top, highlight down the right and
    // along the bottom, each LineTo leaving out its end point.
    const int width = 12;
    const int height = 20;
    Canvas canvas(width, height);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT client{0, 0, width, height};
    FillRect(canvas.dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ old = SelectObject(canvas.dc, shadow);
    // The shadow runs from (0, 19) up to (0, 1), then from (0, 0) to (10, 0). The highlight takes
    // (11, 0) to (11, 18), then (11, 19) to (1, 19). Each end pixel is left to the next segment,
    // so (11, 0) is white and (0, 19) stays shadow.
    MoveToEx(canvas.dc, 0, height - 1, nullptr);
    LineTo(canvas.dc, 0, 0);
    LineTo(canvas.dc, width - 1, 0);
    SelectObject(canvas.dc, highlight);
    LineTo(canvas.dc, width - 1, height - 1);
    LineTo(canvas.dc, 0, height - 1);
    SelectObject(canvas.dc, old);
    const Pixel grey = PixelFromColor(RGB(128, 128, 128));
    EXPECT_EQ(canvas.At(0, height - 1), grey);
    EXPECT_EQ(canvas.At(0, 0), grey);
    EXPECT_EQ(canvas.At(width - 2, 0), grey);
    EXPECT_EQ(canvas.At(width - 1, 0), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(width - 1, height - 1), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(1, height - 1), 0x00FFFFFFu);
    // Inside the frame, the black fill shows through.
    EXPECT_EQ(canvas.At(1, 1), 0u);
    DeleteObject(shadow);
    DeleteObject(highlight);
}

} // namespace
} // namespace win::gdi
