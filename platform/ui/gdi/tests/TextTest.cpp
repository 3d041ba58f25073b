/*
 * Checks text output and measurement through a fixture that creates an 8-point MS Sans Serif font
 * for each test. Prepare selects it with a transparent background and black text, so only glyph
 * pixels differ from the canvas fill and TouchedBox bounds the ink. Extent measures a string on a
 * throwaway canvas prepared the same way, and the tests compare where DrawText, TextOut and the
 * font metrics put ink against those measurements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/tests/GdiTestSupport.h"

namespace win::gdi
{
namespace
{

using testing::Canvas;

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        // A failed assertion here stops the test before any drawing uses a null font.
        ASSERT_NE(m_font, nullptr);
    }
    void TearDown() override { DeleteObject(m_font); }

    void Prepare(Canvas& canvas) const
    {
        SelectObject(canvas.dc, m_font);
        // Transparent mode keeps the cell background off the canvas, so the touched pixels are the
        // glyphs alone.
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, RGB(0, 0, 0));
    }

    // Measures on its own 1 x 1 canvas so no test's drawing state changes, yet with the same font
    // as the drawing.
    SIZE Extent(const char* text) const
    {
        Canvas canvas(1, 1);
        Prepare(canvas);
        SIZE size{};
        GetTextExtentPoint32(canvas.dc, text, static_cast<int>(std::strlen(text)), &size);
        return size;
    }

    HFONT m_font = nullptr;
};

TEST_F(TextTest, DrawTextPlacesASingleLineInsideItsRect)
{
    const RECT rect{10, 10, 110, 40};
    const SIZE size = Extent("Mixer");
    ASSERT_GT(size.cx, 10);
    ASSERT_GT(size.cy, 8);
    struct Case
    {
        UINT format;
        int expectedLeft; // where the text cell starts
        int expectedTop;
    };
    // The rect is 100 wide and 30 tall; e.g. a 30-pixel extent centres at 10 + (100 - 30) / 2 =
    // 45.
    const Case cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10},
        {DT_CENTER | DT_SINGLELINE, 10 + (100 - size.cx) / 2, 10},
        {DT_RIGHT | DT_SINGLELINE, 110 - size.cx, 10},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10 + (100 - size.cx) / 2, 10 + (30 - size.cy) / 2},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 110 - size.cx, 40 - size.cy},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Canvas canvas(120, 50);
        Prepare(canvas);
        RECT r = rect;
        const int height = DrawText(canvas.dc, "Mixer", -1, &r, c.format);
        // DrawText returns the height from the rect's top to the bottom of the text, so a
        // bottom-aligned line gives 30.
        EXPECT_EQ(height, c.expectedTop - 10 + size.cy);
        const RECT ink = canvas.TouchedBox();
        // The ink lies inside the text cell, which starts where the format puts it.
        EXPECT_GE(ink.left, c.expectedLeft);
        // Glyphs may begin up to 2 pixels into the cell and end 1 past it, and the ink spans
        // within 3 pixels of the measured width.
        EXPECT_LE(ink.left, c.expectedLeft + 2);
        EXPECT_LE(ink.right, c.expectedLeft + size.cx + 1);
        EXPECT_GE(ink.top, c.expectedTop);
        EXPECT_LE(ink.bottom, c.expectedTop + size.cy);
        EXPECT_GE(ink.right - ink.left, size.cx - 3);
    }
}

TEST_F(TextTest, CalcRectMeasuresWithoutDrawing)
{
    Canvas canvas(200, 100);
    Prepare(canvas);
    const SIZE one = Extent("Output Level");
    RECT r{5, 5, 5, 5};
    // With DT_CALCRECT the return value is the height and the rect is resized to the text; nothing
    // is drawn.
    EXPECT_EQ(DrawText(canvas.dc, "Output Level", -1, &r, DT_SINGLELINE | DT_CALCRECT), one.cy);
    EXPECT_EQ(r.right - r.left, one.cx);
    EXPECT_EQ(r.bottom - r.top, one.cy);
    EXPECT_EQ(canvas.CountTouched(), 0);

    RECT lines{0, 0, 0, 0};
    // The CR LF pair splits two lines; the width is that of the longer one.
    DrawText(canvas.dc, "Analog\r\nDigital In", -1, &lines, DT_CALCRECT);
    EXPECT_EQ(lines.bottom, 2 * one.cy);
    EXPECT_EQ(lines.right, Extent("Digital In").cx);

    // Word breaking in a narrow rect puts each word on its own line.
    const int narrow = std::max({Extent("Digital").cx, Extent("Input").cx, Extent("Source").cx}) + 2;
    RECT wrapped{0, 0, narrow, 0};
    DrawText(canvas.dc, "Digital Input Source", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(wrapped.bottom, 3 * one.cy);
    EXPECT_LE(wrapped.right, narrow);
    EXPECT_EQ(canvas.CountTouched(), 0);
}

TEST_F(TextTest, TextIsClippedToItsRectUnlessNoClip)
{
    Canvas canvas(200, 40);
    Prepare(canvas);
    RECT r{10, 10, 30, 25};
    DrawText(canvas.dc, "A long caption that overflows", -1, &r, DT_LEFT | DT_SINGLELINE);
    const RECT ink = canvas.TouchedBox();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 25);

    Canvas free(200, 40);
    Prepare(free);
    // The rect is only 20 pixels wide, so ink past x = 60 is possible only without clipping.
    DrawText(free.dc, "A long caption that overflows", -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(free.TouchedBox().right, 60);
}

TEST_F(TextTest, EndEllipsisShortensTheLineToTheRect)
{
    Canvas canvas(200, 40);
    Prepare(canvas);
    const int width = Extent("Synchronisation").cx / 2;
    RECT r{0, 0, width, 20};
    RECT measured = r;
    DrawText(canvas.dc, "Synchronisation", -1, &measured, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(measured.right, width);
    // The shortened line is wider than the ellipsis alone, so some letters stay before it.
    EXPECT_GT(measured.right, Extent("...").cx);
}

TEST_F(TextTest, AmpersandUnderlinesTheNextCharacterAndIsNotShown)
{
    Canvas prefixed(80, 30);
    Prepare(prefixed);
    RECT r{0, 0, 80, 30};
    RECT measured = r;
    DrawText(prefixed.dc, "&File", -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    // The ampersand takes no width.
    EXPECT_EQ(measured.right, Extent("File").cx);
    DrawText(prefixed.dc, "&File", -1, &r, DT_SINGLELINE);

    Canvas plain(80, 30);
    Prepare(plain);
    DrawText(plain.dc, "File", -1, &r, DT_SINGLELINE);
    // Only the underline differs: a run of black below the baseline under the "F".
    int differing = 0;
    for (int y = 0; y < 30; ++y)
    {
        for (int x = 0; x < 80; ++x)
        {
            differing += prefixed.At(x, y) != plain.At(x, y) ? 1 : 0;
        }
    }
    // Both canvases draw the same letters, so the differing pixels are the underline, at most as
    // wide as the "F".
    EXPECT_GE(differing, 3);
    EXPECT_LE(differing, Extent("F").cx);

    Canvas literal(80, 30);
    Prepare(literal);
    RECT lr{0, 0, 80, 30};
    DrawText(literal.dc, "&&", -1, &lr, DT_SINGLELINE | DT_CALCRECT);
    // A doubled ampersand shows a single one.
    EXPECT_EQ(lr.right, Extent("&").cx);
    RECT nr{0, 0, 80, 30};
    DrawText(literal.dc, "&F", -1, &nr, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(nr.right, Extent("&F").cx);
}

TEST_F(TextTest, OpaqueModeFillsTheTextCellWithTheBackgroundColour)
{
    Canvas canvas(80, 30);
    SelectObject(canvas.dc, m_font);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(255, 0, 0));
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    TextOut(canvas.dc, 3, 4, "Lock", 4);
    const SIZE size = Extent("Lock");
    const RECT ink = canvas.TouchedBox();
    // The red background fills the whole cell, so the ink box equals the cell at (3, 4) with the
    // measured extent.
    EXPECT_EQ(ink.left, 3);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 3 + size.cx);
    EXPECT_EQ(ink.bottom, 4 + size.cy);
    // Fully covered glyph pixels take the text colour exactly.
    bool white = false;
    for (int y = ink.top; y < ink.bottom; ++y)
    {
        for (int x = ink.left; x < ink.right; ++x)
        {
            white = white || canvas.At(x, y) == 0x00FFFFFFu;
        }
    }
    EXPECT_TRUE(white);
}

TEST_F(TextTest, HeightsFollowTheLogicalFontHeight)
{
    Canvas canvas(10, 10);
    struct Case
    {
        LONG height;
        const char* face;
    };
    // Positive heights are cells; negative ones are characters (the cell is larger).
    const Case cases[] = {{8, "Small Fonts"}, {16, "MS Sans Serif"}, {-9, "Small Fonts"}, {-11, "MS Shell Dlg"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        HFONT font = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, c.face);
        SelectObject(canvas.dc, font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
        if (c.height > 0)
        {
            EXPECT_NEAR(tm.tmHeight, c.height, 1);
        }
        else
        {
            EXPECT_GE(tm.tmHeight, -c.height);
            // For example -11 allows a cell from 11 to 16 pixels (11 * 3 / 2 = 16 in integer
            // division).
            EXPECT_LE(tm.tmHeight, -c.height * 3 / 2);
        }
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        SIZE size{};
        GetTextExtentPoint32(canvas.dc, "-40", 3, &size);
        EXPECT_EQ(size.cy, tm.tmHeight);
        // The font is deselected before it is deleted, so the context is not left holding it.
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST_F(TextTest, CenteredMeterLabelsStayInTheirRows)
{
    // The meter scale column: 16 labels, row pitch 9, each centred on one line.
    Canvas canvas(20, 130);
    HFONT label = CreateFont(8, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Small Fonts");
    SelectObject(canvas.dc, label);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(0, 0, 255));
    // (130 - 2) / 16 + 1 = 9, so row 3 spans y = 27 to 36.
    const int pitch = (130 - 2) / 16 + 1;
    RECT row{1, 3 * pitch, 19, 4 * pitch};
    DrawText(canvas.dc, "-3", -1, &row, DT_CENTER | DT_SINGLELINE);
    const RECT ink = canvas.TouchedBox();
    EXPECT_GE(ink.top, row.top);
    EXPECT_LE(ink.bottom, row.bottom);
    EXPECT_GT(ink.right, ink.left);
    // The row runs from x = 1 to 19, so a centred label has its middle near 10.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 10.0, 2.0);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(label);
}

} // namespace
} // namespace win::gdi
