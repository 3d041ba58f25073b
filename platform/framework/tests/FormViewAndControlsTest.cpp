// A form view in a frame (data exchange at the initial update, ResizeParentToFit), a control
// view living in a dialog, and the control wrappers over the real controls.

#include <gtest/gtest.h>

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
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/gdi/Gdi.h"

namespace
{

constexpr win::UINT IDR_FORMFRAME = 140;
constexpr win::UINT IDD_FORM = 141;
constexpr win::UINT IDD_CONTROLS = 142;
constexpr int IDC_PAGES = 1000;
constexpr int IDC_LIST = 1010;
constexpr int IDC_TREE = 1011;
constexpr int IDC_SLIDER = 1012;
constexpr int IDC_MUTE = 1013;
constexpr int IDC_RATE = 1014;
constexpr win::UINT IDS_MUTE_TIP = 1020;

constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;

win::DialogTemplate FormTemplate()
{
    win::DialogTemplate t;
    t.id = IDD_FORM;
    t.style = win::WS_CHILD | win::DS_CONTROL;
    t.cx = 200; // 300 x 163 pixels
    t.cy = 100;
    t.items = {{"SysTreeView32", "", IDC_PAGES,
                kChild | win::WS_BORDER | win::WS_TABSTOP | win::TVS_SHOWSELALWAYS, 0, 7, 7, 80, 80}};
    return t;
}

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

const win::ResourceRegistration s_resources(
    "FrameworkFormTest",
    {.dialogs = {FormTemplate(), ControlsTemplate()},
     .menus = {{IDR_FORMFRAME, {{"&File", 0, win::MF_POPUP, {{"E&xit", ID_APP_EXIT, 0, {}}}}}}},
     .strings = {{AFX_IDS_APP_TITLE, "Form Test"}, {IDR_FORMFRAME, "Form\nForm"}, {IDS_MUTE_TIP, "Mute"}}});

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

public:
    CPagesForm() : CFormView(IDD_FORM) { ++g_formViewsAlive; }
    ~CPagesForm() override { --g_formViewsAlive; }
    void DoDataExchange(CDataExchange* dx) override
    {
        CFormView::DoDataExchange(dx);
        DDX_Control(dx, IDC_PAGES, m_wndPageTree);
    }
    void OnInitialUpdate() override
    {
        CFormView::OnInitialUpdate();
        if (m_wndPageTree.GetCount() == 0)
        {
            m_wndPageTree.InsertItem("Devices");
        }
    }
    CTreeCtrl m_wndPageTree;
};
IMPLEMENT_DYNCREATE(CPagesForm, CFormView)

class CFormApp : public CWinApp
{
public:
    win::BOOL InitInstance() override
    {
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
        win::InitCommonControls();
        m_app.m_hInstance = s_resources.Module();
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
        return {client.right, client.bottom};
    }
    void SetFrameSize(int cx, int cy)
    {
        m_frame->SetWindowPos(nullptr, 0, 0, cx, cy,
                              win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }

    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    CFormApp m_app;
    CFrameWnd* m_frame = nullptr;
    CPagesForm* m_form = nullptr;
};

TEST_F(FormViewProgram, FormIsAChildDialogOfTheFrameWithItsControlsBound)
{
    EXPECT_EQ(win::GetParent(m_form->m_hWnd), m_frame->m_hWnd);
    EXPECT_EQ(m_form->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_NE(m_form->GetStyle() & win::WS_CHILD, 0u);
    EXPECT_TRUE(m_form->IsWindowVisible());
    EXPECT_NE(win::GetDialogTemplate(m_form->m_hWnd), nullptr);
    // The initial update's exchange bound the tree.
    ASSERT_EQ(m_form->m_wndPageTree.m_hWnd, win::GetDlgItem(m_form->m_hWnd, IDC_PAGES));
    EXPECT_EQ(m_form->m_wndPageTree.GetCount(), 1u);
    EXPECT_NE(m_form->GetDocument(), nullptr);
    EXPECT_EQ(m_form->GetFormSize().cx, 300);
    EXPECT_EQ(m_form->GetFormSize().cy, 163);
}

TEST_F(FormViewProgram, ResizeParentToFitGivesTheViewTheFormsSizeShrinkingOnlyWhenAsked)
{
    SetFrameSize(800, 600);
    m_form->ResizeParentToFit(); // shrink only: the frame is larger, so it shrinks
    EXPECT_EQ(ViewClient().cx, 300);
    EXPECT_EQ(ViewClient().cy, 163);

    SetFrameSize(200, 120); // now smaller than the form on both sides
    win::SIZE small = ViewClient();
    ASSERT_LT(small.cx, 300);
    m_form->ResizeParentToFit(true);
    EXPECT_EQ(ViewClient().cx, small.cx);
    EXPECT_EQ(ViewClient().cy, small.cy);
    m_form->ResizeParentToFit(false);
    EXPECT_EQ(ViewClient().cx, 300);
    EXPECT_EQ(ViewClient().cy, 163);
}

TEST_F(FormViewProgram, FormViewGoesWithItsFrame)
{
    EXPECT_EQ(g_formViewsAlive, 1);
    m_frame->DestroyWindow();
    win::testing::RunPending();
    EXPECT_EQ(g_formViewsAlive, 0);
}

// A control view used inside a dialog: the dialog's owner frees it, not its window's end.
int g_tabViewsAlive = 0;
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
        ASSERT_TRUE(m_dialog.Create(IDD_CONTROLS));
    }
    void TearDown() override
    {
        m_dialog.DestroyWindow();
        win::testing::RunPending();
    }

    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    CWinApp m_app;
    CControlsDlg m_dialog;
};

TEST_F(ControlWrappers, ControlViewInADialogOutlivesItsWindow)
{
    auto* view = new CPageTabView;
    win::RECT rect{0, 0, 100, 50};
    ASSERT_TRUE(view->Create(nullptr, nullptr, win::WS_CHILD | win::WS_VISIBLE, rect, &m_dialog, 2000));
    EXPECT_EQ(win::GetParent(view->m_hWnd), m_dialog.m_hWnd);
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
    list.SetExtendedStyle(list.GetExtendedStyle() | win::LVS_EX_CHECKBOXES | win::LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.InsertColumn(0, "Device name", win::LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, "Serial number", win::LVCFMT_LEFT, 100), 1);
    EXPECT_EQ(list.InsertItem(0, "First"), 0);
    EXPECT_EQ(list.InsertItem(1, "Third"), 1);
    EXPECT_EQ(list.InsertItem(1, "Second"), 1); // in between: the old row 1 moves down
    EXPECT_EQ(list.InsertItem(99, "Last"), 3);  // past the end: appended
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        list.SetItemData(i, static_cast<win::DWORD_PTR>(10 + i));
    }
    EXPECT_TRUE(list.SetItemText(1, 1, "SN-0002"));
    EXPECT_EQ(list.GetItemText(1, 0), "Second");
    EXPECT_EQ(list.GetItemText(1, 1), "SN-0002");
    EXPECT_EQ(list.GetItemText(7, 0), "");
    EXPECT_EQ(list.GetItemData(2), 12u);
    EXPECT_EQ(list.GetItemData(7), 0u);

    EXPECT_FALSE(list.GetCheck(2));
    EXPECT_TRUE(list.SetCheck(2, true));
    EXPECT_TRUE(list.GetCheck(2));
    EXPECT_FALSE(list.GetCheck(1));
    list.SetCheck(2, false);
    EXPECT_FALSE(list.GetCheck(2));

    list.SetItemState(1, win::LVIS_SELECTED | win::LVIS_FOCUSED, win::LVIS_SELECTED | win::LVIS_FOCUSED);
    EXPECT_EQ(list.GetItemState(1, win::LVIS_SELECTED), win::LVIS_SELECTED);
    EXPECT_EQ(list.GetNextItem(-1, win::LVNI_SELECTED), 1);
    std::vector<int> selected;
    for (POSITION pos = list.GetFirstSelectedItemPosition(); pos != nullptr;)
    {
        selected.push_back(list.GetNextSelectedItem(pos));
    }
    EXPECT_EQ(selected, std::vector<int>{1});
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), nullptr);
}

TEST_F(ControlWrappers, TreeSelectionNotifiesTheDialogOnlyOnAChange)
{
    CTreeCtrl& tree = m_dialog.m_tree;
    win::HTREEITEM devices = tree.InsertItem("Devices");
    win::HTREEITEM streams = tree.InsertItem("Streams");
    win::HTREEITEM child = tree.InsertItem("Channel 1", devices);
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
    EXPECT_TRUE(tree.SelectItem(streams)); // no change, no notice
    EXPECT_TRUE(tree.SelectItem(child));
    EXPECT_EQ(m_dialog.m_selections, (std::vector<win::DWORD_PTR>{0x16u << 24, 7}));

    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST_F(ControlWrappers, SliderKeepsItsPositionInsideItsRange)
{
    CSliderCtrl& slider = m_dialog.m_slider;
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
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        slider.SetPos(c.requested);
        EXPECT_EQ(slider.GetPos(), c.expected);
    }
    // A range beyond 16 bits survives whole.
    slider.SetRange(0, 100000);
    EXPECT_EQ(slider.GetRangeMax(), 100000);
    EXPECT_EQ(slider.GetLineSize(), 1);
}

TEST_F(ControlWrappers, BitmapButtonPaintsTheImageOfItsState)
{
    // Two 16 x 10 bitmaps, red for up and blue for pressed (24-bit rows: B, G, R).
    auto solid = [](unsigned char r, unsigned char g, unsigned char b)
    {
        std::vector<unsigned char> bits;
        for (int i = 0; i < 16 * 10; ++i)
        {
            bits.insert(bits.end(), {b, g, r});
        }
        return win::CreateBitmap(16, 10, 1, 24, bits.data());
    };
    CBitmapButton& mute = m_dialog.m_mute;
    mute.m_bitmap = solid(255, 0, 0);
    mute.m_bitmapSel = solid(0, 0, 255);
    mute.SizeToContent();
    win::RECT rect{};
    mute.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 16);
    EXPECT_EQ(rect.bottom, 10);

    auto centre = [&]
    {
        mute.Invalidate(false);
        mute.UpdateWindow();
        win::HDC dc = win::GetDC(mute.m_hWnd);
        win::COLORREF colour = win::GetPixel(dc, 8, 5);
        win::ReleaseDC(mute.m_hWnd, dc);
        return colour;
    };
    EXPECT_EQ(centre(), win::RGB(255, 0, 0));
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
        int index = rate.AddString(text);
        rate.SetItemData(index, static_cast<win::DWORD_PTR>(100 + index));
    }
    EXPECT_EQ(rate.GetCount(), 3);
    CString text;
    rate.GetLBText(1, text);
    EXPECT_EQ(text, "48000 Hz");
    rate.GetLBText(9, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(rate.GetItemData(2), 102u);
    EXPECT_EQ(rate.FindStringExact(-1, "96000 Hz"), 2);
    EXPECT_EQ(rate.GetCurSel(), -1);

    m_dialog.m_nRate = 2;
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
    EXPECT_EQ(tip.SendMessage(win::TTM_GETMAXTIPWIDTH), 200);
    tip.SetDelayTime(win::TTDT_INITIAL, 250);
    EXPECT_EQ(tip.GetDelayTime(win::TTDT_INITIAL), 250);
    tip.DestroyWindow();
}

} // namespace
