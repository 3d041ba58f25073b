// A form view in a frame (data exchange at the initial update, ResizeParentToFit, scrolling when
// the frame gives it less room than the form), a control view living in a dialog, and the
// control wrappers over the real controls.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/framework/App.h"
#include "platform/framework/BitmapButton.h"
#include "platform/framework/ComboBox.h"
#include "platform/framework/CtrlView.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FormView.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ListCtrl.h"
#include "platform/framework/SliderCtrl.h"
#include "platform/framework/ToolTipCtrl.h"
#include "platform/framework/TreeCtrl.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{

// Resource ids for the registration below. IDR_FORMFRAME names both the frame's menu and its
// document-template string, so the single-document template finds both under one id.
constexpr win::UINT IDR_FORMFRAME = 140;
constexpr win::UINT IDD_FORM = 141;
constexpr win::UINT IDD_CONTROLS = 142;
// Control ids shared by the dialog templates, the DDX_Control calls and the message maps. If one
// of them differs, a wrapper stays unbound or a command goes unrouted.
constexpr int IDC_PAGES = 1000;
constexpr int IDC_APPLY = 1001;
constexpr int IDC_LIST = 1010;
constexpr int IDC_TREE = 1011;
constexpr int IDC_SLIDER = 1012;
constexpr int IDC_MUTE = 1013;
constexpr int IDC_RATE = 1014;
constexpr win::UINT IDS_MUTE_TIP = 1020;

// Style shared by every control in both templates: a visible child of the dialog.
constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;

// Builds the form's template as a DS_CONTROL child with no caption, so the form view can sit
// inside the frame as a pane. The tests hard-code the pixel sizes and places these dialog units
// give, so changing a number here changes their expectations.
win::DialogTemplate FormTemplate()
{
    win::DialogTemplate t;
    t.id = IDD_FORM;
    t.style = win::WS_CHILD | win::DS_CONTROL;
    t.cx = 200; // 300 x 163 pixels
    t.cy = 100;
    // The tree at (11, 11) and the button at (210, 137), 75 x 23, in the bottom right corner.
    t.items = {{"SysTreeView32", "", IDC_PAGES,
                kChild | win::WS_BORDER | win::WS_TABSTOP | win::TVS_SHOWSELALWAYS, 0, 7, 7, 80, 80},
               {"Button", "Apply", IDC_APPLY, kChild | win::WS_TABSTOP | win::BS_PUSHBUTTON, 0, 140, 84, 50, 14}};
    return t;
}

// Builds a captioned, visible popup template that ControlWrappers creates as a modeless dialog,
// with one control for each wrapper kind. The button is owner-drawn so that CBitmapButton can
// paint it.
win::DialogTemplate ControlsTemplate()
{
    win::DialogTemplate t;
    t.id = IDD_CONTROLS;
    t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
    t.cx = 300;
    t.cy = 200;
    t.caption = "Controls";
    t.items = {
        {"SysListView32", "", IDC_LIST,
         kChild | win::WS_BORDER | win::WS_TABSTOP | win::LVS_REPORT | win::LVS_SHOWSELALWAYS, 0, 7, 7, 200,
         80},
        {"SysTreeView32", "", IDC_TREE, kChild | win::WS_BORDER | win::WS_TABSTOP, 0, 7, 90, 100, 80},
        {"msctls_trackbar32", "", IDC_SLIDER, kChild | win::WS_TABSTOP | win::TBS_AUTOTICKS | win::TBS_BOTH,
         0, 110, 90, 150, 20},
        {"Button", "M", IDC_MUTE, kChild | win::BS_OWNERDRAW, 0, 110, 120, 16, 10},
        {"ComboBox", "", IDC_RATE, kChild | win::WS_TABSTOP | win::WS_VSCROLL | win::CBS_DROPDOWNLIST, 0, 110,
         140, 80, 60},
    };
    return t;
}

// Registers both templates, the frame's menu and the strings under one module. Each SetUp puts
// Module() into m_hInstance so the framework looks these resources up there. The tooltip test
// loads the "Mute" string by id.
const win::ResourceRegistration s_resources(
    "FrameworkFormTest",
    {.dialogs = {FormTemplate(), ControlsTemplate()},
     .menus = {{IDR_FORMFRAME, {{"&File", 0, win::MF_POPUP, {{"E&xit", ID_APP_EXIT, 0, {}}}}}}},
     .strings = {{AFX_IDS_APP_TITLE, "Form Test"}, {IDR_FORMFRAME, "Form\nForm"}, {IDS_MUTE_TIP, "Mute"}}});

// Counts live CPagesForm objects. TearDown expects zero, which holds only if the frame's end
// deletes its view.
int g_formViewsAlive = 0;

class CFormDoc : public CDocument
{
    DECLARE_DYNCREATE(CFormDoc)
};
IMPLEMENT_DYNCREATE(CFormDoc, CDocument)

class CFormFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CFormFrame)
};
IMPLEMENT_DYNCREATE(CFormFrame, CFrameWnd)

class CPagesForm : public CFormView
{
    DECLARE_DYNCREATE(CPagesForm)
    DECLARE_MESSAGE_MAP()

public:
    // Passing IDD_FORM makes the view create its window from the form template.
    CPagesForm() : CFormView(IDD_FORM) { ++g_formViewsAlive; }
    ~CPagesForm() override { --g_formViewsAlive; }
    // Runs during the initial update. DDX_Control attaches m_wndPageTree to the tree the template
    // created, so the wrapper's calls reach that control.
    void DoDataExchange(CDataExchange* dx) override
    {
        CFormView::DoDataExchange(dx);
        DDX_Control(dx, IDC_PAGES, m_wndPageTree);
    }
    void OnInitialUpdate() override
    {
        CFormView::OnInitialUpdate();
        // Adds the root only when the tree is empty, so a repeated initial update still leaves one
        // item; the first test expects a count of 1.
        if (m_wndPageTree.GetCount() == 0)
        {
            m_wndPageTree.InsertItem("Devices");
        }
    }
    // Reached through the message map when the Apply button sends its command. The scrolling test
    // reads the count to see that the click landed.
    void OnApply() { ++m_applied; }
    CTreeCtrl m_wndPageTree;
    int m_applied = 0;
};
IMPLEMENT_DYNCREATE(CPagesForm, CFormView)
const MessageMapEntry CPagesForm::s_messageEntries[] = {
    OnCommandId<&CPagesForm::OnApply>(IDC_APPLY),
};
IMPLEMENT_MESSAGE_MAP(CPagesForm, CFormView)

class CFormApp : public CWinApp
{
public:
    win::BOOL InitInstance() override
    {
        // The template holds the three runtime classes the framework builds the document, frame
        // and view from. Processing the shell command from a command line with only the program
        // name creates them, and SetUp then finds the frame as the main window.
        AddDocTemplate(new CSingleDocTemplate(IDR_FORMFRAME, RUNTIME_CLASS(CFormDoc),
                                              RUNTIME_CLASS(CFormFrame), RUNTIME_CLASS(CPagesForm)));
        CCommandLineInfo info;
        ParseCommandLine(info);
        return ProcessShellCommand(info);
    }
};

class FormViewProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registers the common control classes before any template naming SysTreeView32 and the
        // like is instantiated.
        win::InitCommonControls();
        m_app.m_hInstance = s_resources.Module();
        // AfxWinInit takes a writable argv, hence the local arrays.
        char name[] = "form_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
        ASSERT_NE(m_frame, nullptr);
        m_form = dynamic_cast<CPagesForm*>(m_frame->GetActiveView());
        ASSERT_NE(m_form, nullptr);
    }
    void TearDown() override
    {
        // A test may already have destroyed the frame, so only a remaining main window is
        // destroyed. RunPending then lets posted cleanup run before the live-view count is
        // checked.
        if (AfxGetMainWnd() != nullptr)
        {
            AfxGetMainWnd()->DestroyWindow();
        }
        win::testing::RunPending();
        EXPECT_EQ(g_formViewsAlive, 0);
    }
    win::SIZE ViewClient() const
    {
        win::RECT client{};
        m_form->GetClientRect(&client);
        // The client rectangle starts at 0, 0, so its right and bottom are its size.
        return {client.right, client.bottom};
    }
    void SetFrameSize(int cx, int cy)
    {
        m_frame->SetWindowPos(nullptr, 0, 0, cx, cy,
                              win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
    // The view's room, the bars left out.
    win::SIZE ViewRoom() const
    {
        // Adds back the thickness of each bar the style shows, giving the room the frame hands the
        // view whether or not bars took part of it. For example, a client 185 wide beside a
        // 15-pixel vertical bar is 200 of room.
        const win::DWORD style = m_form->GetStyle();
        const win::SIZE client = ViewClient();
        return {client.cx + ((style & win::WS_VSCROLL) ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0),
                client.cy + ((style & win::WS_HSCROLL) ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0)};
    }
    // Sizes the frame so the view has that much room.
    void SetViewRoom(int cx, int cy)
    {
        win::RECT frame{};
        m_frame->GetWindowRect(&frame);
        const win::SIZE room = ViewRoom();
        // Changes the frame by exactly the difference between the wanted and current room, since
        // borders, caption and menu keep their size. For example, a 420-wide frame with 380 of
        // room becomes 240 wide for a wanted 200. The asserts catch a layout that did not follow.
        SetFrameSize(frame.right - frame.left + cx - room.cx, frame.bottom - frame.top + cy - room.cy);
        ASSERT_EQ(ViewRoom().cx, cx);
        ASSERT_EQ(ViewRoom().cy, cy);
    }
    bool Shows(int bar) const
    {
        // The view sets and clears these style bits as it shows and hides its bars, so they tell
        // whether a bar is shown.
        return (m_form->GetStyle() & (bar == win::SB_HORZ ? win::WS_HSCROLL : win::WS_VSCROLL)) != 0;
    }
    win::SCROLLINFO Bar(int bar) const
    {
        win::SCROLLINFO info;
        info.fMask = win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS;
        // Asks for range, page and position together. The tests compare them with the view's
        // scroll position and client size.
        win::GetScrollInfo(m_form->m_hWnd, bar, &info);
        return info;
    }
    // A control's place in the view's client area.
    win::POINT PlaceOf(int id) const
    {
        win::RECT r{};
        win::GetWindowRect(win::GetDlgItem(m_form->m_hWnd, id), &r);
        win::POINT p{r.left, r.top};
        // The window rectangle is in screen coordinates. Converting its corner to the view's
        // client coordinates gives a place that shifts by the scroll offset.
        win::ScreenToClient(m_form->m_hWnd, &p);
        return p;
    }
    // A point on a shown bar of the view, offset along it from its start, in screen coordinates.
    win::POINT OnBar(int bar, int along) const
    {
        // The rectangle is relative to the view's window rectangle, so the window's corner is
        // added. The point sits mid-thickness across the bar, `along` pixels from its start.
        const win::RECT r = win::ScrollBarRect(m_form->m_hWnd, bar);
        win::RECT window{};
        m_form->GetWindowRect(&window);
        return bar == win::SB_HORZ ? win::POINT{window.left + r.left + along, window.top + (r.top + r.bottom) / 2}
                                   : win::POINT{window.left + (r.left + r.right) / 2, window.top + r.top + along};
    }
    int BarLength(int bar) const
    {
        const win::RECT r = win::ScrollBarRect(m_form->m_hWnd, bar);
        // Length along the bar, arrows included.
        return bar == win::SB_HORZ ? r.right - r.left : r.bottom - r.top;
    }

    // Declared before m_app, so the virtual clock and the in-memory registry are constructed
    // before the program and destroyed after it.
    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    CFormApp m_app;
    CFrameWnd* m_frame = nullptr;
    CPagesForm* m_form = nullptr;
};

TEST_F(FormViewProgram, FormIsAChildDialogOfTheFrameWithItsControlsBound)
{
    EXPECT_EQ(win::GetParent(m_form->m_hWnd), m_frame->m_hWnd);
    // The form takes the frame's first pane id, as any view in the frame does.
    EXPECT_EQ(m_form->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_NE(m_form->GetStyle() & win::WS_CHILD, 0u);
    EXPECT_TRUE(m_form->IsWindowVisible());
    EXPECT_NE(win::GetDialogTemplate(m_form->m_hWnd), nullptr);
    // The initial update's exchange bound the tree.
    ASSERT_EQ(m_form->m_wndPageTree.m_hWnd, win::GetDlgItem(m_form->m_hWnd, IDC_PAGES));
    EXPECT_EQ(m_form->m_wndPageTree.GetCount(), 1u);
    EXPECT_NE(m_form->GetDocument(), nullptr);
    // The size is reported in pixels, not in the template's dialog units.
    EXPECT_EQ(m_form->GetFormSize().cx, 300);
    EXPECT_EQ(m_form->GetFormSize().cy, 163);
}

TEST_F(FormViewProgram, ResizeParentToFitGivesTheViewTheFormsSizeShrinkingOnlyWhenAsked)
{
    // An 800 x 600 frame gives the view more than the form needs, so shrinking brings the view to
    // exactly the form's size.
    SetFrameSize(800, 600);
    m_form->ResizeParentToFit(); // shrink only: the frame is larger, so it shrinks
    EXPECT_EQ(ViewClient().cx, 300);
    EXPECT_EQ(ViewClient().cy, 163);

    SetFrameSize(200, 120); // now smaller than the form on both sides
    win::SIZE small = ViewClient();
    ASSERT_LT(small.cx, 300);
    // With shrink-only set, the smaller frame is left as it is.
    m_form->ResizeParentToFit(true);
    EXPECT_EQ(ViewClient().cx, small.cx);
    EXPECT_EQ(ViewClient().cy, small.cy);
    // Without shrink-only, the frame grows until the view is the form's size again.
    m_form->ResizeParentToFit(false);
    EXPECT_EQ(ViewClient().cx, 300);
    EXPECT_EQ(ViewClient().cy, 163);
}

TEST_F(FormViewProgram, FormViewGoesWithItsFrame)
{
    EXPECT_EQ(g_formViewsAlive, 1);
    // Destroying the frame must delete its view. RunPending lets any posted part of that run
    // before the count is read.
    m_frame->DestroyWindow();
    win::testing::RunPending();
    EXPECT_EQ(g_formViewsAlive, 0);
}

// The bars show exactly while the view's room is smaller than the form (300 x 163) in their
// direction, or once the other bar has taken the room that was just enough; each runs over the
// form with the client area as its page.
TEST_F(FormViewProgram, ScrollBarsShowExactlyWhereTheViewIsSmallerThanTheForm)
{
    // This one metric stands for the thickness of both bars in the expected sizes below.
    const int bar = win::GetSystemMetrics(win::SM_CXVSCROLL);
    // Each case gives a room and the bars expected. In {299, 163}, 299 < 300 brings the horizontal
    // bar, whose thickness leaves less than 163 high, so the vertical bar follows. In {300 + bar,
    // 162}, the vertical bar leaves exactly 300 wide, so no horizontal bar appears.
    const struct
    {
        int cx;
        int cy;
        bool horizontal;
        bool vertical;
    } cases[] = {
        {300, 163, false, false}, {400, 400, false, false}, {250, 400, true, false},
        {400, 120, false, true},  {200, 120, true, true},
        // Just enough one way, until the other way's bar takes its share.
        {299, 163, true, true},   {300 + bar, 162, false, true}, {299, 163 + bar, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.cx << " x " << c.cy);
        SetViewRoom(c.cx, c.cy);
        EXPECT_EQ(Shows(win::SB_HORZ), c.horizontal);
        EXPECT_EQ(Shows(win::SB_VERT), c.vertical);
        const win::SIZE client = ViewClient();
        // A shown bar takes its thickness out of the client area across from it.
        EXPECT_EQ(client.cx, c.cx - (c.vertical ? bar : 0));
        EXPECT_EQ(client.cy, c.cy - (c.horizontal ? bar : 0));
        if (c.horizontal)
        {
            EXPECT_EQ(Bar(win::SB_HORZ).nMin, 0);
            // The range covers the form's 300 pixels as 0 to 299 and the page is the visible
            // width, so the position can reach 300 minus the page.
            EXPECT_EQ(Bar(win::SB_HORZ).nMax, 299);
            EXPECT_EQ(Bar(win::SB_HORZ).nPage, static_cast<win::UINT>(client.cx));
        }
        if (c.vertical)
        {
            // Likewise, 0 to 162 covers the 163-pixel height.
            EXPECT_EQ(Bar(win::SB_VERT).nMax, 162);
            EXPECT_EQ(Bar(win::SB_VERT).nPage, static_cast<win::UINT>(client.cy));
        }
    }
}

// Worked as a person does (the arrows a line, the track a page, the thumb dragged to the end,
// the wheel), the bars move the form's controls by what they scrolled, held to the form; a
// control scrolled into sight takes its click.
TEST_F(FormViewProgram, ScrollingMovesTheControlsWhichKeepWorkingWhereTheyAre)
{
    // 200 x 120 is smaller than the form both ways, so both bars show.
    SetViewRoom(200, 120);
    ASSERT_TRUE(Shows(win::SB_HORZ) && Shows(win::SB_VERT));
    const win::SIZE client = ViewClient();
    const int arrow = win::GetSystemMetrics(win::SM_CXVSCROLL);
    const win::POINT tree = PlaceOf(IDC_PAGES);
    const win::POINT apply = PlaceOf(IDC_APPLY);
    // These unscrolled places are what every scrolled place is measured from.
    ASSERT_EQ(tree.x, 11);
    ASSERT_EQ(apply.y, 137);
    // Checks that both bars report the view's scroll position and that both controls moved back by
    // exactly that offset, then returns the position.
    auto scrolled = [&] {
        const win::POINT at = m_form->GetScrollPosition();
        EXPECT_EQ(Bar(win::SB_HORZ).nPos, at.x);
        EXPECT_EQ(Bar(win::SB_VERT).nPos, at.y);
        EXPECT_EQ(PlaceOf(IDC_PAGES).x, tree.x - at.x);
        EXPECT_EQ(PlaceOf(IDC_PAGES).y, tree.y - at.y);
        EXPECT_EQ(PlaceOf(IDC_APPLY).x, apply.x - at.x);
        EXPECT_EQ(PlaceOf(IDC_APPLY).y, apply.y - at.y);
        return at;
    };
    // A line is a tenth of a page, a page a tenth of the form.
    win::testing::ClickAt(OnBar(win::SB_VERT, BarLength(win::SB_VERT) - arrow / 2));
    EXPECT_EQ(scrolled().y, 1);
    win::testing::ClickAt(OnBar(win::SB_HORZ, BarLength(win::SB_HORZ) - arrow / 2));
    win::testing::ClickAt(OnBar(win::SB_HORZ, BarLength(win::SB_HORZ) - arrow / 2));
    EXPECT_EQ(scrolled().x, 6);
    // Two pixels above the down arrow is track below the thumb, so this pages down by 16, to 17.
    win::testing::ClickAt(OnBar(win::SB_VERT, BarLength(win::SB_VERT) - arrow - 2));
    EXPECT_EQ(scrolled().y, 1 + 16);
    // Half an arrow from the start is the up arrow, which goes back one line to 16.
    win::testing::ClickAt(OnBar(win::SB_VERT, arrow / 2));
    EXPECT_EQ(scrolled().y, 16);

    // The thumbs taken at their middle and dragged onto the far arrows stop at the form's end
    // (input queued ahead goes to the window under it, so the pointer stays on the bar).
    for (int bar : {win::SB_HORZ, win::SB_VERT})
    {
        const win::SCROLLINFO info = Bar(bar);
        // Finds the thumb's middle on screen. The thumb's length is its share of the track, page
        // over range, with an 8-pixel floor. The middle is the arrow, plus the thumb's travel
        // scaled by the position over the largest position, plus half the thumb.
        const int range = info.nMax - info.nMin + 1;
        const int track = BarLength(bar) - 2 * arrow;
        const int thumb = std::max(8, track * static_cast<int>(info.nPage) / range);
        const int middle = arrow + (track - thumb) * info.nPos / (range - static_cast<int>(info.nPage)) + thumb / 2;
        win::testing::QueueMouseDownAt(OnBar(bar, middle));
        // Dragging onto the bar's last pixel goes past any thumb travel, so the position stops at
        // its maximum.
        win::testing::QueueMouseMoveTo(OnBar(bar, BarLength(bar) - 1));
        win::testing::QueueMouseUpAt(OnBar(bar, BarLength(bar) - 1));
        win::testing::PumpInput();
    }
    const win::POINT end = scrolled();
    // The maximum is the form size minus the client size in each direction.
    EXPECT_EQ(end.x, 300 - client.cx);
    EXPECT_EQ(end.y, 163 - client.cy);
    // With both directions at their end, scrolling by one more pixel is refused.
    EXPECT_FALSE(m_form->OnScrollBy({1, 1}));

    // The button, out of sight at first, now shows whole and is clicked where it stands.
    const win::POINT shown = PlaceOf(IDC_APPLY);
    // Apply is 75 x 23, so it now fits whole inside the client area.
    ASSERT_LE(shown.x + 75, client.cx);
    ASSERT_LE(shown.y + 23, client.cy);
    win::HWND button = win::GetDlgItem(m_form->m_hWnd, IDC_APPLY);
    // The point is in the button's own client coordinates, about its middle.
    win::testing::Click(button, win::POINT{37, 11});
    EXPECT_EQ(m_form->m_applied, 1);
    EXPECT_EQ(win::GetFocus(), button);

    // The wheel over the button turns the view's vertical bar back, three lines a notch.
    win::SendMessage(button, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, win::WHEEL_DELTA), 0);
    // With a line of 1 pixel, one notch up moves the position back by 3.
    EXPECT_EQ(scrolled().y, end.y - 3);
    // The negative delta is cast to WORD so it fits the high word of wParam. One notch down
    // returns to the end.
    win::SendMessage(button, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, static_cast<win::WORD>(-win::WHEEL_DELTA)), 0);
    EXPECT_EQ(scrolled().y, end.y);
}

// Given room again, the view scrolls back what fits: a bar that goes away takes its direction
// back to the form's start, one that stays keeps the form's end at the view's edge.
TEST_F(FormViewProgram, GrowingTheViewScrollsBackWhatFitsAndDropsTheBars)
{
    SetViewRoom(200, 120);
    // An over-large position is clamped to each direction's end.
    m_form->ScrollToPosition({500, 500});
    const win::SIZE client = ViewClient();
    ASSERT_EQ(m_form->GetScrollPosition().x, 300 - client.cx);
    ASSERT_EQ(m_form->GetScrollPosition().y, 163 - client.cy);

    // At 400 high the vertical bar goes, and with no bar beside it the view keeps the full 250
    // width. The horizontal maximum is then 300 - 250 = 50.
    SetViewRoom(250, 400);
    EXPECT_FALSE(Shows(win::SB_VERT));
    ASSERT_TRUE(Shows(win::SB_HORZ));
    EXPECT_EQ(m_form->GetScrollPosition().y, 0);
    EXPECT_EQ(m_form->GetScrollPosition().x, 300 - 250);
    // Apply moves left by that 50 and, with vertical scrolling back at 0, stays at its unscrolled
    // 137.
    EXPECT_EQ(PlaceOf(IDC_APPLY).x, 210 - 50);
    EXPECT_EQ(PlaceOf(IDC_APPLY).y, 137);

    SetViewRoom(400, 400);
    EXPECT_FALSE(Shows(win::SB_HORZ));
    // With both bars gone, both directions are back at 0 and the controls sit at their template
    // places.
    EXPECT_EQ(m_form->GetScrollPosition().x, 0);
    EXPECT_EQ(PlaceOf(IDC_PAGES).x, 11);
    EXPECT_EQ(PlaceOf(IDC_APPLY).x, 210);

    // ResizeParentToFit measures the room without the bars: scrolled and shrunk, the frame fits
    // the form again and the bars go.
    SetViewRoom(200, 120);
    m_form->ScrollToPosition({30, 20});
    // After scrolling to 30, 20 and shrinking, the view is sized for the form with the bars left
    // out, so no bar remains and the tree is back at 11.
    m_form->ResizeParentToFit(false);
    EXPECT_EQ(ViewClient().cx, 300);
    EXPECT_EQ(ViewClient().cy, 163);
    EXPECT_FALSE(Shows(win::SB_HORZ) || Shows(win::SB_VERT));
    EXPECT_EQ(PlaceOf(IDC_PAGES).y, 11);
}

// A control view used inside a dialog: the dialog's owner frees it, not its window's end.
int g_tabViewsAlive = 0;
// Wraps a tab control window. The counter lets the test see the object outlive that window.
class CPageTabView : public CCtrlView
{
public:
    CPageTabView() : CCtrlView(win::WC_TABCONTROL, win::WS_CHILD | win::WS_VISIBLE) { ++g_tabViewsAlive; }
    ~CPageTabView() override { --g_tabViewsAlive; }
};

class CControlsDlg : public CDialog
{
    DECLARE_MESSAGE_MAP()

public:
    CControlsDlg() : CDialog(IDD_CONTROLS) {}
    // Binds one wrapper to each template control. DDX_CBIndex then copies the combo's selected
    // index into m_nRate, or back, in the direction UpdateData gives.
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, IDC_LIST, m_list);
        DDX_Control(dx, IDC_TREE, m_tree);
        DDX_Control(dx, IDC_SLIDER, m_slider);
        DDX_Control(dx, IDC_MUTE, m_mute);
        DDX_Control(dx, IDC_RATE, m_rate);
        DDX_CBIndex(dx, IDC_RATE, m_nRate);
    }
    // Called for each TVN_SELCHANGED from the tree. It records the data of the newly selected
    // item, so the test sees which selections sent a notice and in what order.
    void OnTreeSelChanged(win::NMHDR*, win::LRESULT* result)
    {
        m_selections.push_back(m_tree.GetItemData(m_tree.GetSelectedItem()));
        *result = 0;
    }
    CListCtrl m_list;
    CTreeCtrl m_tree;
    CSliderCtrl m_slider;
    CBitmapButton m_mute;
    CComboBox m_rate;
    // -1 means no selection, which matches the combo when nothing is chosen.
    int m_nRate = -1;
    std::vector<win::DWORD_PTR> m_selections;
};
const MessageMapEntry CControlsDlg::s_messageEntries[] = {
    OnNotifyCode<&CControlsDlg::OnTreeSelChanged>(win::TVN_SELCHANGED, IDC_TREE),
};
IMPLEMENT_MESSAGE_MAP(CControlsDlg, CDialog)

class ControlWrappers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::InitCommonControls();
        m_app.m_hInstance = s_resources.Module();
        char name[] = "controls_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        // Creates the dialog modeless. The tests use the wrappers right after and rely on them
        // being bound by then.
        ASSERT_TRUE(m_dialog.Create(IDD_CONTROLS));
    }
    void TearDown() override
    {
        // In the control view test, the dialog is already destroyed by this point.
        m_dialog.DestroyWindow();
        win::testing::RunPending();
    }

    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    // A plain application: only AfxWinInit runs, no InitInstance.
    CWinApp m_app;
    CControlsDlg m_dialog;
};

TEST_F(ControlWrappers, ControlViewInADialogOutlivesItsWindow)
{
    auto* view = new CPageTabView;
    win::RECT rect{0, 0, 100, 50};
    // Child id 2000 is outside the template's ids.
    ASSERT_TRUE(view->Create(nullptr, nullptr, win::WS_CHILD | win::WS_VISIBLE, rect, &m_dialog, 2000));
    EXPECT_EQ(win::GetParent(view->m_hWnd), m_dialog.m_hWnd);
    // Destroying the parent destroys the child window. The view's handle is cleared, but the
    // object is not deleted.
    m_dialog.DestroyWindow();
    win::testing::RunPending();
    EXPECT_EQ(view->m_hWnd, nullptr);
    EXPECT_EQ(g_tabViewsAlive, 1); // still the program's to delete
    delete view;
    EXPECT_EQ(g_tabViewsAlive, 0);
}

TEST_F(ControlWrappers, ListRowsKeepTheirDataAndChecksWhereTheyAreInserted)
{
    CListCtrl& list = m_dialog.m_list;
    ASSERT_NE(list.m_hWnd, nullptr);
    // Check boxes are an extended style, so they are turned on before the check tests below.
    list.SetExtendedStyle(list.GetExtendedStyle() | win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.InsertColumn(0, "Device name", win::LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, "Serial number", win::LVCFMT_LEFT, 100), 1);
    // InsertItem returns the index the row got.
    EXPECT_EQ(list.InsertItem(0, "First"), 0);
    EXPECT_EQ(list.InsertItem(1, "Third"), 1);
    EXPECT_EQ(list.InsertItem(1, "Second"), 1); // in between: the old row 1 moves down
    // 99 is past the end, so the row is appended at index 3.
    EXPECT_EQ(list.InsertItem(99, "Last"), 3);  // past the end: appended
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        // Each row gets 10 plus its final index, so row 2, "Third", holds 12.
        list.SetItemData(i, static_cast<win::DWORD_PTR>(10 + i));
    }
    EXPECT_TRUE(list.SetItemText(1, 1, "SN-0002"));
    EXPECT_EQ(list.GetItemText(1, 0), "Second");
    EXPECT_EQ(list.GetItemText(1, 1), "SN-0002");
    // A row that does not exist reads as empty text and zero data.
    EXPECT_EQ(list.GetItemText(7, 0), "");
    EXPECT_EQ(list.GetItemData(2), 12u);
    EXPECT_EQ(list.GetItemData(7), 0u);

    EXPECT_FALSE(list.GetCheck(2));
    EXPECT_TRUE(list.SetCheck(2, true));
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(1));
    list.SetCheck(2, false);
    EXPECT_FALSE(list.GetCheck(2));

    // The mask names the two bits to change, and the state sets both.
    list.SetItemState(1, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(1, win::LVIS_SELECTED), win::LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, win::LVNI_SELECTED), 1);
    std::vector<int> selected;
    // GetNextSelectedItem returns the current index and advances pos, which becomes null after the
    // last selected row.
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos != nullptr;)
    {
        selected.push_back(list.GetNextSelectedItem(pos));
    }
    EXPECT_EQ(selected, std::vector<int>{1});
    // After all rows are deleted, no selected position remains.
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(ControlWrappers, TreeSelectionNotifiesTheDialogOnlyOnAChange)
{
    CTreeCtrl& tree = m_dialog.m_tree;
    // Without a parent, InsertItem adds a root item after the others; given devices, it adds a
    // child under it.
    win::HTREEITEM devices = tree.InsertItem("Devices");
    win::HTREEITEM streams = tree.InsertItem("Streams");
    win::HTREEITEM child = tree.InsertItem("Channel 1", devices);
    // Each item holds distinct data, so the notice log can tell which item was selected.
    tree.SetItemData(devices, 0x12u << 24);
    tree.SetItemData(streams, 0x16u << 24);
    tree.SetItemData(child, 7);
    EXPECT_EQ(tree.GetRootItem(), devices);
    EXPECT_EQ(tree.GetNextSiblingItem(devices), streams);
    EXPECT_EQ(tree.GetChildItem(devices), child);
    EXPECT_EQ(tree.GetParentItem(child), devices);
    EXPECT_EQ(tree.GetItemText(child), "Channel 1");
    EXPECT_TRUE(tree.Expand(devices, win::TVE_EXPAND));
    EXPECT_NE(tree.GetItemState(devices, win::TVIS_EXPANDED), 0u);

    EXPECT_TRUE(tree.SelectItem(streams));
    EXPECT_EQ(tree.GetSelectedItem(), streams);
    // Selecting the item that is already selected succeeds without a notice. The log therefore has
    // two entries: the data of streams, then the child's 7.
    EXPECT_TRUE(tree.SelectItem(streams)); // no change, no notice
    EXPECT_TRUE(tree.SelectItem(child));
    EXPECT_EQ(m_dialog.m_selections, (std::vector<win::DWORD_PTR>{0x16u << 24, 7}));

    // After DeleteAllItems, nothing is selected.
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(ControlWrappers, SliderKeepsItsPositionInsideItsRange)
{
    CSliderCtrl& slider = m_dialog.m_slider;
    // Tick marks every 4 over 4 to 160, with line and page sizes both 1.
    slider.SetRange(4, 160);
    slider.SetTicFreq(4);
    slider.SetLineSize(1);
    slider.SetPageSize(1);
    EXPECT_EQ(slider.GetPageSize(), 1);
    EXPECT_EQ(slider.GetRangeMin(), 4);
    EXPECT_EQ(slider.GetRangeMax(), 160);
    const struct
    {
        int requested;
        int expected;
    } cases[] = {{16, 16}, {200, 160}, {1, 4}, {-5, 4}, {160, 160}};
    // Requests outside 4 to 160 are clamped to the nearer end: 200 gives 160, and 1 and -5 give 4.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        slider.SetPos(c.requested);
        EXPECT_EQ(slider.GetPos(), c.expected);
    }
    // A range beyond 16 bits survives whole.
    slider.SetRange(0, 100000);
    EXPECT_EQ(slider.GetRangeMax(), 100000);
    // Changing the range leaves the line size at 1.
    EXPECT_EQ(slider.GetLineSize(), 1);
}

TEST_F(ControlWrappers, BitmapButtonPaintsTheImageOfItsState)
{
    // Two 16 x 10 bitmaps, red for up and blue for pressed (24-bit rows: B, G, R).
    auto solid = [](unsigned char r, unsigned char g, unsigned char b)
    {
        // 16 pixels of 3 bytes make 48 bytes a row, a multiple of 4, so the rows need no padding.
        std::vector<unsigned char> bits;
        for (int i = 0; i < 16 * 10; ++i)
        {
            bits.insert(bits.end(), {b, g, r});
        }
        return win::CreateBitmap(16, 10, 1, 24, bits.data());
    };
    CBitmapButton& mute = m_dialog.m_mute;
    // m_bitmap is drawn in the up state and m_bitmapSel when pressed.
    mute.m_bitmap = solid(255, 0, 0);
    mute.m_bitmapSel = solid(0, 0, 255);
    // Sizes the button to its bitmap, 16 x 10.
    mute.SizeToContent();
    win::RECT rect{};
    mute.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 16);
    EXPECT_EQ(rect.bottom, 10);

    auto centre = [&]
    {
        // Invalidates without erasing and paints at once, so the pixel read next is what the
        // button drew. The point 8, 5 is the middle of the 16 x 10 button.
        mute.Invalidate(false);
        mute.UpdateWindow();
        win::HDC dc = win::GetDC(mute.m_hWnd);
        win::COLORREF colour = win::GetPixel(dc, 8, 5);
        win::ReleaseDC(mute.m_hWnd, dc);
        return colour;
    };
    EXPECT_EQ(centre(), win::RGB(255, 0, 0));
    // The pressed state switches the drawing to the selected bitmap, and releasing switches it
    // back.
    mute.SetState(true);
    EXPECT_EQ(centre(), win::RGB(0, 0, 255));
    mute.SetState(false);
    EXPECT_EQ(centre(), win::RGB(255, 0, 0));
}

TEST_F(ControlWrappers, ComboEntriesKeepTextAndDataAndTheSelectionIsExchanged)
{
    CComboBox& rate = m_dialog.m_rate;
    ASSERT_NE(rate.m_hWnd, nullptr);
    for (const char* text : {"44100 Hz", "48000 Hz", "96000 Hz"})
    {
        // The combo has no sort style, so AddString returns indexes 0, 1, 2 in order and the data
        // is 100 plus each.
        int index = rate.AddString(text);
        rate.SetItemData(index, static_cast<win::DWORD_PTR>(100 + index));
    }
    EXPECT_EQ(rate.GetCount(), 3);
    CString text;
    rate.GetLBText(1, text);
    EXPECT_EQ(text, "48000 Hz");
    // An index past the end gives empty text.
    rate.GetLBText(9, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(rate.GetItemData(2), 102u);
    // Starting from -1 searches the whole list from the top.
    EXPECT_EQ(rate.FindStringExact(-1, "96000 Hz"), 2);
    // Nothing is selected until the exchange below.
    EXPECT_EQ(rate.GetCurSel(), -1);

    m_dialog.m_nRate = 2;
    // UpdateData(false) copies m_nRate into the control, selecting index 2. UpdateData(true)
    // copies the control's selection back into m_nRate.
    EXPECT_TRUE(m_dialog.UpdateData(false));
    EXPECT_EQ(rate.GetCurSel(), 2);
    rate.SetCurSel(0);
    EXPECT_TRUE(m_dialog.UpdateData(true));
    EXPECT_EQ(m_dialog.m_nRate, 0);
    rate.ResetContent();
    EXPECT_EQ(rate.GetCount(), 0);
}

TEST_F(ControlWrappers, ToolTipToolsTakeTheirTextFromStringsAndUpdates)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&m_dialog));
    tip.Activate(true);
    // Given a string id, the tool's text is loaded from the registered strings; given text, the
    // text is used as it is.
    EXPECT_TRUE(tip.AddTool(&m_dialog.m_mute, IDS_MUTE_TIP));
    EXPECT_TRUE(tip.AddTool(&m_dialog.m_slider, "Level"));
    EXPECT_EQ(tip.GetToolCount(), 2);
    CString text;
    tip.GetText(text, &m_dialog.m_mute);
    EXPECT_EQ(text, "Mute");
    tip.UpdateTipText("Unmute", &m_dialog.m_mute);
    tip.GetText(text, &m_dialog.m_mute);
    EXPECT_EQ(text, "Unmute");
    tip.SetMaxTipWidth(200);
    // Reads the width back with the raw message, so the check does not depend on a wrapper getter.
    EXPECT_EQ(tip.SendMessage(win::TTM_GETMAXTIPWIDTH), 200);
    tip.SetDelayTime(win::TTDT_INITIAL, 250);
    EXPECT_EQ(tip.GetDelayTime(win::TTDT_INITIAL), 250);
    // Destroys the tooltip window before the wrapper goes out of scope.
    tip.DestroyWindow();
}

} // namespace
