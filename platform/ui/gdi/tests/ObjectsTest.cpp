/*
 * Checks the GDI object layer: fixed stock objects and system colours, SelectObject's swapping of
 * one object per kind, handle lifetime, bitmaps bound to memory contexts, raw bitmap row formats,
 * the choice of font file for a logical font, and the metrics dialogs take their base units from.
 * Tests create and delete their own objects, so the live-object count is only compared within one
 * test. One test runs in a child process that starts with an empty font cache, and inspects what
 * the font engine writes to stderr once no descriptor is free.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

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
        // A second request must return the same handle, not a new object.
        EXPECT_EQ(GetStockObject(c.index), object);
        EXPECT_EQ(GetObjectType(object), c.type);
        if (c.type == OBJ_BRUSH)
        {
            LOGBRUSH log{};
            // GetObject reports how many bytes it filled, which for a brush is the whole LOGBRUSH.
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
        // The object still reports its type after the delete, so it is still alive.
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
    // Indexes past the table and negative indexes both give no object.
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
    // Every case fills and reads back pixel (0,0) only, overwriting the previous case.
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
        // A small integer passed where a brush is expected is read as a system colour index plus
        // one, so index 0 never collides with the null handle.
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
    // A fresh context starts with the black pen, white brush and system font selected, and each
    // selection hands back whatever held that slot.
    EXPECT_EQ(SelectObject(canvas.dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(canvas.dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(canvas.dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(canvas.dc, GetStockObject(NULL_PEN)), pen);
    // Selecting null changes nothing and returns null.
    EXPECT_EQ(SelectObject(canvas.dc, nullptr), nullptr);
    // A bitmap goes only into a memory context.
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc, 2, 2);
    // canvas.dc wraps a surface rather than being a memory context, so the bitmap is refused.
    EXPECT_EQ(SelectObject(canvas.dc, bitmap), nullptr);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(font),
                           static_cast<HGDIOBJ>(bitmap)})
    {
        EXPECT_TRUE(DeleteObject(object));
        // The second delete fails because the handle no longer names a live object.
        EXPECT_FALSE(DeleteObject(object));
    }
}

TEST(ObjectsTest, DeletingASelectedObjectKillsTheHandleButTheContextKeepsDrawing)
{
    const std::size_t before = LiveObjectCount();
    Canvas canvas;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    // Only the pen adds to the count; the canvas's context leaves it unchanged, as this
    // expectation requires.
    EXPECT_EQ(LiveObjectCount(), before + 1);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(LiveObjectCount(), before);
    MoveToEx(canvas.dc, 0, 0, nullptr);
    LineTo(canvas.dc, 5, 0);
    // The context still draws with the deleted pen's red.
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
    // The first selection into a memory context returns its default bitmap, needed later to
    // release the caller's bitmap.
    HGDIOBJ stock = SelectObject(first, bitmap);
    EXPECT_NE(stock, nullptr);
    // The bitmap is already selected into first, so second cannot take it.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // Drawing into the context changes the bitmap.
    SetPixel(first, 2, 1, RGB(9, 8, 7));
    EXPECT_EQ(SurfaceOfBitmap(bitmap)->At(2, 1), PixelFromColor(RGB(9, 8, 7)));
    // The bitmap is 3 pixels wide, so x = 3 lies outside it and the write fails.
    EXPECT_EQ(SetPixel(first, 3, 1, RGB(9, 8, 7)), CLR_INVALID);
    SelectObject(first, stock);
    // Putting the default bitmap back into first frees the bitmap for second.
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_FALSE(DeleteDC(second));
    // A deleted context accepts no drawing.
    EXPECT_EQ(SetPixel(second, 0, 0, 0), CLR_INVALID);
    DeleteObject(bitmap);
}

TEST(ObjectsTest, CreateBitmapReadsMonochromeAndTrueColourRows)
{
    // Two rows of 3 one-bit pixels, each row padded to 16 bits: 101 and 010.
    const std::uint8_t mono[] = {0xA0, 0x00, 0x40, 0x00};
    HBITMAP m = CreateBitmap(3, 2, 1, 1, mono);
    const auto ms = SurfaceOfBitmap(m);
    // A set bit becomes 0x00FFFFFF and a clear bit 0.
    EXPECT_EQ(ms->At(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(ms->At(1, 0), 0u);
    EXPECT_EQ(ms->At(1, 1), 0x00FFFFFFu);
    // 24-bit rows of 1 pixel padded to 4 bytes.
    const std::uint8_t rgb[] = {1, 2, 3, 0, 4, 5, 6, 0};
    HBITMAP t = CreateBitmap(1, 2, 1, 24, rgb);
    // Bytes 4, 5, 6 of the second row come back as RGB(6, 5, 4): the first byte of each pixel is
    // blue.
    EXPECT_EQ(ColorFromPixel(SurfaceOfBitmap(t)->At(0, 1)), RGB(6, 5, 4));
    // A zero width and a 16-bit depth both produce no bitmap.
    EXPECT_EQ(CreateBitmap(0, 2, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 16, nullptr), nullptr);
    DeleteObject(m);
    DeleteObject(t);
}

TEST(ObjectsTest, ProgramFacesMapToFacesOfTheirMetrics)
{
    struct Case
    {
        const char* face;
        LONG height;
        LONG weight;
        BYTE italic;
        const char* file;
    };
    // Bitmap strikes where one fits (the tallest not taller, at most two pixels shorter), the
    // face's outline family elsewhere.
    const Case cases[] = {
        {"MS Sans Serif", -11, FW_NORMAL, 0, "/ms_sans_serif.ttf"},
        {"MS Shell Dlg", -11, FW_NORMAL, 0, "/ms_sans_serif.ttf"},
        {"MS Sans Serif", 0, FW_NORMAL, 0, "/ms_sans_serif.ttf"},
        {"MS Sans Serif", -13, FW_NORMAL, 0, "/ms_sans_serif.ttf"},
        {"MS Sans Serif", 20, FW_NORMAL, 0, "/ms_sans_serif.ttf"},
        {"MS Sans Serif", -10, FW_NORMAL, 0, "/LiberationSans-Regular.ttf"},
        {"MS Sans Serif", -30, FW_NORMAL, 0, "/LiberationSans-Regular.ttf"},
        {"MS Sans Serif", std::numeric_limits<LONG>::min(), FW_NORMAL, 0, "/LiberationSans-Regular.ttf"},
        {"MS Sans Serif", -11, FW_BOLD, 0, "/LiberationSans-Bold.ttf"},
        {"MS Sans Serif", -11, FW_NORMAL, 1, "/LiberationSans-Italic.ttf"},
        {"Small Fonts", -9, FW_NORMAL, 0, "/small_fonts.ttf"},
        {"Small Fonts", 8, FW_NORMAL, 0, "/LiberationSans-Regular.ttf"},
        {"System", 16, FW_BOLD, 0, "/system.ttf"},
        {"Arial", -11, FW_BOLD, 0, "/LiberationSans-Bold.ttf"},
        {"Courier New", -13, FW_NORMAL, 0, "/LiberationMono-Regular.ttf"},
        {"Times New Roman", -13, FW_NORMAL, 0, "/LiberationSerif-Regular.ttf"},
        {"Unknown Face", -11, FW_NORMAL, 0, "/LiberationSans-Regular.ttf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        LOGFONT log;
        std::strncpy(log.lfFaceName, c.face, LF_FACESIZE - 1);
        log.lfHeight = c.height;
        log.lfWeight = c.weight;
        log.lfItalic = c.italic;
        // FontFileFor returns the full path of the chosen file; only its ending is compared.
        const std::string file = FontFileFor(log);
        EXPECT_NE(AcquireFontInstance(log), nullptr);
        // Guards the substr below: a path shorter than the expected name would make the unsigned
        // start position wrap.
        ASSERT_GE(file.size(), std::strlen(c.file));
        EXPECT_EQ(file.substr(file.size() - std::strlen(c.file)), c.file);
    }
}

// A program out of descriptors cannot load its fonts, and says so; it does not send the user to
// install a package that is installed. Run in a fresh process, whose font cache is empty.
TEST(ObjectsTest, WithoutAFreeDescriptorAnInstalledFaceIsNotReportedMissing)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in the child and reports through its exit code: 3 when stderr cannot be
    // redirected, 1 when the face is called not installed, 2 when no load failure is reported, and
    // 0 for the expected message alone.
    EXPECT_EXIT(
        {
            // What the font engine says goes to a file made while descriptors are left.
            std::FILE* said = std::tmpfile();
            if (said == nullptr || ::dup2(::fileno(said), STDERR_FILENO) < 0)
            {
                // _Exit ends the child at once, without running destructors or the rest of the
                // test program.
                std::_Exit(3);
            }
            rlimit low{};
            ::getrlimit(RLIMIT_NOFILE, &low);
            low.rlim_cur = std::min<rlim_t>(low.rlim_cur, 256);
            ::setrlimit(RLIMIT_NOFILE, &low);
            while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0)
            {
            }
            LOGFONT log;
            std::strncpy(log.lfFaceName, "Small Fonts", LF_FACESIZE - 1);
            log.lfHeight = -9;
            FontFileFor(log);
            std::fflush(stderr);
            char text[4096] = {};
            const ssize_t n = ::pread(::fileno(said), text, sizeof text - 1, 0);
            const std::string reported(text, n > 0 ? static_cast<std::size_t>(n) : 0);
            std::_Exit(reported.find("is not installed") != std::string::npos    ? 1
                       : reported.find("cannot load font") == std::string::npos ? 2
                                                                                : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Takes the base units from fonts created at -11 in both faces and checks them against the width
// and height the layout uses.
TEST(ObjectsTest, DialogFontsGiveTheBaseUnitsTheLayoutUses)
{
    // Base units as Windows derives them from a dialog's font: the average width of the 52
    // letters, rounded, and the cell height. Layout uses 6 x 13 for these fonts.
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const char* face : {"MS Sans Serif", "MS Shell Dlg"})
    {
        SCOPED_TRACE(face);
        // 8 points at 96 dots per inch.
        HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, font);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32(dc, letters, 52, &size));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        // size.cx / 26 is twice the average width, truncated; adding 1 and halving rounds it, e.g.
        // cx = 300 gives 11, then 12 / 2 = 6, matching 300 / 52 = 5.77 rounded.
        EXPECT_EQ((size.cx / 26 + 1) / 2, 6);
        EXPECT_EQ(tm.tmHeight, 13);
        EXPECT_EQ(tm.tmAscent, 11);
        // The -11 request sets the character height, so the 13-pixel cell holds 2 pixels of
        // internal leading.
        EXPECT_EQ(tm.tmInternalLeading, 2);
        DeleteDC(dc);
        DeleteObject(font);
    }
}

} // namespace
} // namespace win::gdi
