/*
 * Tests the trackbar and static controls under virtual time. The trackbar tests check that range
 * and position messages clamp without notifying, that keys, thumb drags and held clicks on the
 * channel send WM_VSCROLL codes to the parent, and that a disabled thumb is drawn with a dithered
 * face. The static tests check hit-testing and STN_CLICKED with SS_NOTIFY, the brush the parent
 * returns for WM_CTLCOLORSTATIC, text broken at a newline, and SS_BITMAP statics that load a
 * picture named "#151" from a registered resource module.
 */
#include "platform/ui/controls/tests/ControlTestSupport.h"

#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Png.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{
namespace
{

using namespace testsupport;
using testing::RunPending;

TEST(Trackbar, ProgrammaticChangesClampAndStaySilent)
{
    testing::VirtualTime time;
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, TBS_HORZ | TBS_AUTOTICKS, 10, 10, 200, 30, 4205);
    // MAKELPARAM puts the minimum (5) in the low word and the maximum (40) in the high word.
    SendMessage(bar, TBM_SETRANGE, TRUE, MAKELPARAM(5, 40));
    SendMessage(bar, TBM_SETPOS, TRUE, 100);
    // 100 is clamped to the maximum 40; -3 is clamped to the minimum 5.
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 40);
    SendMessage(bar, TBM_SETPOS, TRUE, -3);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 5);
    SendMessage(bar, TBM_SETPOS, TRUE, 30);
    // Lowering the maximum to 20, below the position 30, pulls the position down to 20.
    SendMessage(bar, TBM_SETRANGEMAX, TRUE, 20);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 20);
    // Raising the minimum to 25, above the position 20, pushes the position up to 25; raising the
    // maximum afterwards leaves it there.
    SendMessage(bar, TBM_SETRANGEMIN, TRUE, 25);
    SendMessage(bar, TBM_SETRANGEMAX, TRUE, 400);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 25);
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMIN, 0, 0), 25);
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX, 0, 0), 400);
    SendMessage(bar, TBM_SETTICFREQ, 100, 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETNUMTICS, 0, 0), 5); // 125, 225, 325 and both ends
    EXPECT_TRUE(parent.notices.empty());
}

TEST(Trackbar, KeysAndMouseReportScrollCodesToTheParent)
{
    testing::VirtualTime time;
    Parent parent;
    // A vertical bar, so VK_DOWN and dragging downwards raise the position.
    HWND bar = parent.Child(TRACKBAR_CLASS, TBS_VERT, 10, 10, 30, 200, 7);
    SendMessage(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessage(bar, TBM_SETPAGESIZE, 0, 3);
    SendMessage(bar, TBM_SETLINESIZE, 0, 1);
    SendMessage(bar, TBM_SETPOS, TRUE, 5);

    // Line size 1 takes the position from 5 to 6. The parent gets TB_LINEDOWN and then
    // TB_ENDTRACK, both from the bar.
    Key(bar, VK_DOWN);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 6);
    ASSERT_EQ(parent.notices.size(), 2u);
    EXPECT_EQ(parent.notices[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(parent.notices[0].code, TB_LINEDOWN);
    EXPECT_EQ(parent.notices[0].from, bar);
    EXPECT_EQ(parent.notices[1].code, TB_ENDTRACK);

    parent.notices.clear();
    // Page up by 3 takes the position from 6 to 3, and Home takes it to 0.
    Key(bar, VK_PRIOR);
    Key(bar, VK_HOME);
    Key(bar, VK_HOME); // already at the top: only the end of the move
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(parent.Codes(WM_VSCROLL),
              (std::vector<UINT>{TB_PAGEUP, TB_ENDTRACK, TB_TOP, TB_ENDTRACK, TB_ENDTRACK}));

    // Dragging the thumb: tracking positions, then the final position and the end.
    parent.notices.clear();
    RECT thumb;
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb is grabbed at its centre.
    POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, controls::LParamFromPoint(grab));
    // y 500 is far below the 200-pixel bar, so the drag clamps at the maximum 10. Each tracking
    // code carries the position in the high word of wParam.
    SendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, controls::LParamFromPoint({grab.x, 500}));
    SendMessage(bar, WM_LBUTTONUP, 0, controls::LParamFromPoint({grab.x, 500}));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 10);
    ASSERT_EQ(parent.notices.size(), 3u);
    EXPECT_EQ(parent.notices[0].code, TB_THUMBTRACK);
    EXPECT_EQ(HIWORD(parent.notices[0].wParam), 10);
    EXPECT_EQ(parent.notices[1].code, TB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(parent.notices[1].wParam), 10);
    EXPECT_EQ(parent.notices[2].code, TB_ENDTRACK);

    // Holding the button on the channel pages towards the point, repeating on the clock.
    parent.notices.clear();
    // A press at y 12, above the thumb, pages up at once: 10 - 3 = 7. Held under the clock it
    // repeats 7 to 4 to 1 to 0 within 1000 ms, and the release ends it with TB_ENDTRACK.
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, controls::LParamFromPoint({grab.x, 12}));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 7);
    testing::RunFor(1000);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 0);
    SendMessage(bar, WM_LBUTTONUP, 0, controls::LParamFromPoint({grab.x, 12}));
    std::vector<UINT> codes = parent.Codes(WM_VSCROLL);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), TB_PAGEUP);
    EXPECT_EQ(codes.back(), TB_ENDTRACK);
}

TEST(Trackbar, ADisabledThumbIsDithered)
{
    testing::VirtualTime time;
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, TBS_VERT | TBS_NOTICKS, 10, 10, 30, 200, 7);
    RECT thumb;
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // The thumb rectangle is in bar coordinates; the bar sits at 10,10 in the parent, whose pixels
    // are read.
    OffsetRect(&thumb, 10, 10);
    InflateRect(&thumb, -2, -2); // the face inside the raised edge
    const int area = (thumb.right - thumb.left) * (thumb.bottom - thumb.top);
    // UpdateWindow paints before the highlight pixels in the thumb face are counted.
    auto light = [&] {
        UpdateWindow(parent.hwnd);
        return CountColor(parent.hwnd, thumb, GetSysColor(COLOR_BTNHIGHLIGHT));
    };
    EXPECT_EQ(light(), 0);
    EnableWindow(bar, FALSE);
    // About half of the face turns to highlight when disabled; the tolerance of 1 allows for an
    // odd area.
    EXPECT_NEAR(light(), area / 2, 1);
    EnableWindow(bar, TRUE);
    EXPECT_EQ(light(), 0);
}

TEST(Static, NotifyStylesClicksAndTransparency)
{
    testing::VirtualTime time;
    Parent parent;
    HWND plain = parent.Child(WC_STATIC, SS_LEFT, 10, 10, 100, 20, 1, "Label");
    HWND notify = parent.Child(WC_STATIC, SS_NOTIFY, 10, 40, 100, 20, 2, "Click");
    // Without SS_NOTIFY a static is transparent to hit tests, so a click on it notifies nothing;
    // with SS_NOTIFY it answers HTCLIENT and a click sends STN_CLICKED.
    EXPECT_EQ(SendMessage(plain, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessage(notify, WM_NCHITTEST, 0, 0), HTCLIENT);
    Click(plain, 5, 5);
    EXPECT_TRUE(parent.notices.empty());
    Click(notify, 5, 5);
    EXPECT_EQ(parent.Codes(WM_COMMAND), (std::vector<UINT>{STN_CLICKED}));
    EXPECT_EQ(SendMessage(plain, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST(Static, ParentColoursTheBackgroundAndTextWraps)
{
    testing::VirtualTime time;
    Parent parent;
    const COLORREF red = RGB(200, 0, 0);
    HBRUSH brush = CreateSolidBrush(red);
    int asked = 0;
    // Each WM_CTLCOLORSTATIC adds 1, since the bool converts to 0 or 1.
    parent.onMessage = [&](UINT message, WPARAM, LPARAM) { asked += message == WM_CTLCOLORSTATIC; };
    // The test window answers WM_CTLCOLORSTATIC through DefWindowProc; subclass it to give red.
    static HBRUSH s_brush = nullptr;
    // The replacement procedure below is a captureless lambda made into a function pointer with
    // unary +, so the brush and the previous procedure must live in statics rather than captures.
    static WNDPROC s_old = nullptr;
    s_brush = brush;
    s_old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(parent.hwnd, GWLP_WNDPROC));
    SetWindowLongPtr(parent.hwnd, GWLP_WNDPROC,
                     reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                         // The previous procedure runs first, so onMessage still counts the
                         // message; only the return value is replaced by the red brush.
                         LRESULT r = CallWindowProc(s_old, h, m, w, l);
                         return m == WM_CTLCOLORSTATIC ? reinterpret_cast<LRESULT>(s_brush) : r;
                     }));
    HWND label = parent.Child(WC_STATIC, SS_LEFT, 10, 10, 60, 60, 1, "one\ntwo");
    RunPending();
    EXPECT_GE(asked, 1);
    // 68,68 is inside the 60 x 60 label at 10,10, below its text, so it shows the brush colour.
    EXPECT_EQ(PixelAt(parent.hwnd, 68, 68), red);
    // Two lines: something drawn in the upper and in the lower half of the text's height.
    auto inkRows = [&](int top, int bottom) {
        // 60 times the row count is every pixel of the strip across the label's width; subtracting
        // the red ones leaves the pixels drawn as text.
        RECT r{10, top, 70, bottom};
        return 60 * (bottom - top) - CountColor(parent.hwnd, r, red);
    };
    EXPECT_GT(inkRows(10, 22), 0);
    EXPECT_GT(inkRows(23, 40), 0);
    // The "\n" puts "two" on a second line, in rows 23 to 40; nothing is drawn from row 45 to the
    // label's bottom.
    EXPECT_EQ(inkRows(45, 70), 0);
    // The parent's procedure is restored before the brush is deleted, so the replacement procedure
    // never hands out a deleted brush.
    SetWindowLongPtr(parent.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_old));
    DestroyWindow(label);
    DeleteObject(brush);
}

TEST(Static, PictureNamedByItsTextComesFromTheModule)
{
    testing::VirtualTime time;
    // A 5 x 3 red picture registered for a module of its own, as a program registers its bitmaps.
    static const std::vector<unsigned char> png = gdi::EncodePng(gdi::Surface(5, 3, 0xFF0000u));
    // The static vector keeps the bytes that png.data() points to alive for the rest of the
    // program.
    HINSTANCE module = RegisterResourceModule("StaticPictureTest");
    AddModuleResources(module, {.bitmaps = {{151, png.data(), png.size(), {}}}});
    Parent parent;
    auto make = [&](DWORD style, const char* text)
    {
        return CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 40, 40, parent.hwnd,
                              nullptr, module, nullptr);
    };
    HWND picture = make(SS_BITMAP, "#151");
    ASSERT_NE(SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    RECT rc{};
    GetClientRect(picture, &rc);
    EXPECT_EQ(rc.right, 5); // the static takes the picture's size
    EXPECT_EQ(rc.bottom, 3);
    RunPending();
    // 12,11 falls inside the 5 x 3 picture drawn at 10,10.
    EXPECT_EQ(PixelAt(parent.hwnd, 12, 11), RGB(255, 0, 0));

    // A name the module does not have, or a text static, shows no picture.
    EXPECT_EQ(SendMessage(make(SS_BITMAP, "#152"), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // "#152" is not registered, and an SS_LEFT static treats "#151" as text, so neither has an
    // image.
    EXPECT_EQ(SendMessage(make(SS_LEFT, "#151"), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    DestroyWindow(picture);
}

} // namespace
} // namespace win
