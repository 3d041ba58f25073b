#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/FontEngine.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/tests/GdiTestSupport.h"

namespace win::gdi
{
namespace
{

using testing::Canvas;

TEST(ObjectsTest, StockObjectsHaveFixedHandlesAndColours)
{
    struct Case
    {
        int index;
        DWORD type;
        UINT style;
        COLORREF color;
    };
    const Case cases[] = {
        {WHITE_BRUSH, OBJ_BRUSH, BS_SOLID, RGB(255, 255, 255)}, {LTGRAY_BRUSH, OBJ_BRUSH, BS_SOLID, RGB(192, 192, 192)},
        {GRAY_BRUSH, OBJ_BRUSH, BS_SOLID, RGB(128, 128, 128)},  {DKGRAY_BRUSH, OBJ_BRUSH, BS_SOLID, RGB(64, 64, 64)},
        {BLACK_BRUSH, OBJ_BRUSH, BS_SOLID, RGB(0, 0, 0)},       {NULL_BRUSH, OBJ_BRUSH, BS_NULL, RGB(0, 0, 0)},
        {WHITE_PEN, OBJ_PEN, PS_SOLID, RGB(255, 255, 255)},     {BLACK_PEN, OBJ_PEN, PS_SOLID, RGB(0, 0, 0)},
        {NULL_PEN, OBJ_PEN, PS_NULL, RGB(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        HGDIOBJ object = GetStockObject(c.index);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(GetStockObject(c.index), object);
        EXPECT_EQ(GetObjectType(object), c.type);
        if (c.type == OBJ_BRUSH)
        {
            LOGBRUSH log{};
            EXPECT_EQ(GetObject(object, sizeof log, &log), static_cast<int>(sizeof log));
            EXPECT_EQ(log.lbStyle, c.style);
            EXPECT_EQ(log.lbColor, c.color);
        }
        else
        {
            LOGPEN log{};
            EXPECT_EQ(GetObject(object, sizeof log, &log), static_cast<int>(sizeof log));
            EXPECT_EQ(log.lopnStyle, c.style);
            EXPECT_EQ(log.lopnColor, c.color);
        }
        // Deleting a stock object changes nothing.
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), c.type);
    }
    for (const int font : {DEFAULT_GUI_FONT, SYSTEM_FONT, ANSI_VAR_FONT})
    {
        SCOPED_TRACE(font);
        EXPECT_EQ(GetObjectType(GetStockObject(font)), OBJ_FONT);
    }
    LOGFONT gui{};
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    EXPECT_STREQ(gui.lfFaceName, "MS Shell Dlg");
    EXPECT_EQ(gui.lfHeight, -11);
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

TEST(ObjectsTest, SystemColoursAreTheClassicScheme)
{
    struct Case
    {
        int index;
        COLORREF color;
    };
    const Case cases[] = {
        {COLOR_BTNFACE, RGB(192, 192, 192)},     {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},     {COLOR_3DDKSHADOW, RGB(0, 0, 0)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},    {COLOR_INFOBK, RGB(255, 255, 225)},
    };
    Canvas canvas(4, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSysColor(c.index), c.color);
        LOGBRUSH log{};
        GetObject(GetSysColorBrush(c.index), sizeof log, &log);
        EXPECT_EQ(log.lbColor, c.color);
        // Window classes give their background as the colour index + 1.
        const RECT r{0, 0, 1, 1};
        FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(c.index + 1)));
        EXPECT_EQ(GetPixel(canvas.dc, 0, 0), c.color);
    }
}

TEST(ObjectsTest, SelectObjectReturnsThePreviousObjectOfItsKind)
{
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFont(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Small Fonts");
    EXPECT_EQ(SelectObject(canvas.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(canvas.dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(canvas.dc, nullptr), nullptr);
    // A bitmap goes only into a memory context.
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 2, 2);
    EXPECT_EQ(SelectObject(canvas.dc, bitmap), nullptr);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font),
                           static_cast<HGDIOBJ>(bitmap)})
    {
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_FALSE(DeleteObject(object));
    }
}

TEST(ObjectsTest, DeletingASelectedObjectKillsTheHandleButTheContextKeepsDrawing)
{
    const std::size_t before = LiveObjectCount();
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    EXPECT_EQ(LiveObjectCount(), before + 1);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(LiveObjectCount(), before);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 5, 0);
    EXPECT_EQ(GetPixel(canvas.dc, 2, 0), RGB(255, 0, 0));
    // The dead handle comes back from the next selection and names nothing any more.
    EXPECT_EQ(SelectObject(canvas.dc, old), pen);
    EXPECT_EQ(SelectObject(canvas.dc, pen), nullptr);
}

TEST(ObjectsTest, ABitmapIsSelectedIntoOneMemoryContextAtATime)
{
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, nullptr);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetObjectType(first), OBJ_MEMDC);
    HGDIOBJ stock = SelectObject(first, bitmap);
    EXPECT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Drawing into the context changes the bitmap.
    SetPixel(first, 2, 1, RGB(9, 8, 7));
    EXPECT_EQ(SurfaceOfBitmap(bitmap)->At(2, 1), PixelFromColor(RGB(9, 8, 7)));
    EXPECT_EQ(SetPixel(first, 3, 1, RGB(9, 8, 7)), CLR_INVALID);
    SelectObject(first, stock);
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_FALSE(DeleteDC(second));
    EXPECT_EQ(SetPixel(second, 0, 0, 0), CLR_INVALID);
    DeleteObject(bitmap);
}

TEST(ObjectsTest, CreateBitmapReadsMonochromeAndTrueColourRows)
{
    // Two rows of 3 one-bit pixels, each row padded to 16 bits: 101 and 010.
    const std::uint8_t mono[] = {0xA0, 0x00, 0x40, 0x00};
    HBITMAP m = CreateBitmap(3, 2, 1, 1, mono);
    const auto ms = SurfaceOfBitmap(m);
    EXPECT_EQ(ms->At(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(ms->At(1, 0), 0u);
    EXPECT_EQ(ms->At(1, 1), 0x00FFFFFFu);
    // 24-bit rows of 1 pixel padded to 4 bytes.
    const std::uint8_t rgb[] = {1, 2, 3, 0, 4, 5, 6, 0};
    HBITMAP t = CreateBitmap(1, 2, 1, 24, rgb);
    EXPECT_EQ(ColorFromPixel(SurfaceOfBitmap(t)->At(0, 1)), RGB(6, 5, 4));
    EXPECT_EQ(CreateBitmap(0, 2, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 16, nullptr), nullptr);
    DeleteObject(m);
    DeleteObject(t);
}

TEST(ObjectsTest, ProgramFacesMapToDejaVu)
{
    struct Case
    {
        const char* face;
        LONG weight;
        const char* file;
    };
    const Case cases[] = {
        {"MS Sans Serif", FW_NORMAL, "/DejaVuSans.ttf"}, {"MS Shell Dlg", FW_NORMAL, "/DejaVuSans.ttf"},
        {"Small Fonts", FW_NORMAL, "/DejaVuSans.ttf"},   {"Arial", FW_BOLD, "/DejaVuSans-Bold.ttf"},
        {"Courier New", FW_NORMAL, "/DejaVuSansMono.ttf"}, {"Unknown Face", FW_NORMAL, "/DejaVuSans.ttf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.face);
        LOGFONT log;
        std::strncpy(log.lfFaceName, c.face, LF_FACESIZE - 1);
        log.lfWeight = c.weight;
        const std::string file = FontFileFor(log);
        ASSERT_GE(file.size(), std::strlen(c.file));
        EXPECT_EQ(file.substr(file.size() - std::strlen(c.file)), c.file);
    }
}

} // namespace
} // namespace win::gdi
