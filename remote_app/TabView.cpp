/*
 * Uses a tab control as a frame's view and hosts child-dialog pages in it; the monitor-mixer tab
 * views are built on it. CTabView keeps three vectors in tab order: page, tab id and the window to
 * focus, so index n of each describes tab n. AddPage appends to all three, and OnDestroy deletes
 * every page and clears them. A selection change hides the old page after saving its focus, then
 * sizes, focuses and shows the new one, calling virtual hooks on each side. CAnalogOutTab and
 * CDigitalOutTab make CVolumePage pages in OnCreate and map tab ids back to slots.
 */
#include "remote_app/TabView.h"

#include "platform/framework/App.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/OndineApp.h"
#include "remote_app/VolumePage.h"
#include "remote_app/res/MixerIds.h"

namespace
{
// The point size of the tab font; CreateTabFont turns it into pixels for the screen's vertical
// resolution.
constexpr int TAB_FONT_POINTS = 8;
constexpr char TAB_FONT_FACE[] = "MS Sans Serif";
// The gap in pixels between a page and the tab control's edges and tab strip.
constexpr int PAGE_MARGIN = 4;
} // namespace

// ---------------------------------------------------------------------------------------------
// CTabView

IMPLEMENT_DYNCREATE(CTabView, CCtrlView)

const MessageMapEntry CTabView::s_messageEntries[] = {
    OnWmSize<&CTabView::OnSize>(),
    OnWmDestroy<&CTabView::OnDestroy>(),
    OnWmSetFocus<&CTabView::OnSetFocus>(),
    OnWmKillFocus<&CTabView::OnKillFocus>(),
    OnWmPaint<&CTabView::OnPaint>(),
    OnNotifyReflect<&CTabView::OnSelChanging>(win::TCN_SELCHANGING),
    OnNotifyReflect<&CTabView::OnSelChange>(win::TCN_SELCHANGE),
};
IMPLEMENT_MESSAGE_MAP(CTabView, CCtrlView)

CTabView::CTabView() : CCtrlView(win::WC_TABCONTROL, win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER) {}

// The font is deleted here, after the window that used it is gone, not in OnDestroy.
CTabView::~CTabView()
{
    if (m_TabFont != nullptr)
    {
        win::DeleteObject(m_TabFont);
    }
}

win::BOOL CTabView::PreCreateWindow(win::CREATESTRUCT& cs)
{
    // Registers the common control classes, including the tab control, before the window is made.
    win::InitCommonControls();
    return CCtrlView::PreCreateWindow(cs);
}

bool CTabView::CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style,
                        int x, int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                        void* param)
{
    // The control window is made first. OnCreate then runs on a rebuilt CREATESTRUCT, because no
    // WM_CREATE entry reaches it.
    if (!CCtrlView::CreateEx(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu,
                             param))
    {
        return false;
    }
    win::CREATESTRUCT cs =
        MakeCreateStruct(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, param);
    if (OnCreate(&cs) == -1)
    {
        // As a failed WM_CREATE does: the window goes, and a frame's view frees itself with it.
        DestroyWindow();
        return false;
    }
    return true;
}

int CTabView::OnCreate(win::CREATESTRUCT*)
{
    // Derived views call this first and treat -1 as failure.
    return 0;
}

void CTabView::CreateTabFont()
{
    win::HDC screen = win::CreateCompatibleDC(nullptr);
    // Falls back to 96 pixels per inch when no screen DC can be made.
    int pixelsPerInch = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 96;
    win::DeleteDC(screen);
    // A negative height asks for character height. At 96 pixels per inch, MulDiv(8, 96, 72) rounds
    // 10.67 up to 11, so the height is -11.
    m_TabFont = win::CreateFont(-win::MulDiv(TAB_FONT_POINTS, pixelsPerInch, 72), 0, 0, 0, win::FW_NORMAL, 0,
                                0, 0, win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS,
                                win::DEFAULT_QUALITY, win::DEFAULT_PITCH | win::FF_DONTCARE, TAB_FONT_FACE);
    if (m_TabFont != nullptr)
    {
        // WM_SETFONT with TRUE redraws the tabs in the new font; on failure the control keeps its
        // default font.
        SendMessage(win::WM_SETFONT, reinterpret_cast<win::WPARAM>(m_TabFont), win::TRUE);
    }
}

int CTabView::GetItemCount() const
{
    return static_cast<int>(SendMessage(win::TCM_GETITEMCOUNT));
}

int CTabView::AddPage(const char* text, int tabId, CChildDialog* page)
{
    // The new tab goes at the end, so its index is the current count.
    const int n = GetItemCount();
    win::TCITEM item;
    item.mask = win::TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    if (static_cast<int>(SendMessage(win::TCM_INSERTITEM, static_cast<win::WPARAM>(n),
                                     reinterpret_cast<win::LPARAM>(&item))) == -1)
    {
        // On failure nothing is appended, so the three vectors stay in step with the control.
        return -1;
    }
    m_pages.push_back(page);
    m_tabIds.push_back(tabId);
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    if (pageWindow != nullptr)
    {
        // The page is reparented into the tab control so it sits in the control's client area.
        win::SetParent(pageWindow, m_hWnd);
    }
    win::RECT client{};
    GetClientRect(&client);
    // A window not yet sized gets no layout; OnSize or OnSelChange sizes the page later.
    if (client.right - client.left > 0 && client.bottom - client.top > 0)
    {
        SizePage(n, client.right - client.left, client.bottom - client.top);
    }
    // When OnAddPage accepts, focus later goes to the page's first child; otherwise to whatever
    // has focus now.
    win::HWND focus = OnAddPage(n, tabId)
                          ? (pageWindow != nullptr ? win::GetWindow(pageWindow, win::GW_CHILD) : nullptr)
                          : win::GetFocus();
    m_focusWindows.push_back(focus);
    // Only the first tab's page is shown here; later pages are shown through OnSelChange when
    // selected.
    if (n == 0 && pageWindow != nullptr)
    {
        page->ShowWindow(win::SW_SHOW);
    }
    return n;
}

void CTabView::SizePage(int index, int cx, int cy)
{
    CChildDialog* page = GetPage(index);
    if (page == nullptr || page->GetSafeHwnd() == nullptr)
    {
        return;
    }
    win::RECT itemRect{};
    SendMessage(win::TCM_GETITEMRECT, static_cast<win::WPARAM>(index),
                reinterpret_cast<win::LPARAM>(&itemRect));
    const int rows = static_cast<int>(SendMessage(win::TCM_GETROWCOUNT));
    const win::DWORD style = GetStyle();
    int x = PAGE_MARGIN;
    int y = PAGE_MARGIN;
    int width = 0;
    int height = 0;
    // Example: two rows of 20-pixel tabs in a 400 x 300 view give a 40-pixel strip, so the page is
    // placed at (4, 44) and sized 392 x 252. With TCS_BOTTOM the strip is below and y is 4.
    if ((style & win::TCS_VERTICAL) == 0)
    {
        const int strip = rows * (itemRect.bottom - itemRect.top);
        y = (style & win::TCS_BOTTOM) != 0 ? PAGE_MARGIN : strip + PAGE_MARGIN;
        width = cx - 2 * PAGE_MARGIN;
        height = cy - strip - 2 * PAGE_MARGIN;
    }
    else
    {
        // Vertical tabs take the strip from the width, using item width instead of height.
        const int strip = rows * (itemRect.right - itemRect.left);
        x = (style & win::TCS_RIGHT) != 0 ? PAGE_MARGIN : strip + PAGE_MARGIN;
        width = cx - strip - 2 * PAGE_MARGIN;
        height = cy - 2 * PAGE_MARGIN;
    }
    page->SetWindowPos(nullptr, x, y, width, height, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

int CTabView::GetCurSel() const
{
    return static_cast<int>(SendMessage(win::TCM_GETCURSEL));
}

int CTabView::GetTabID(int index) const
{
    // Out-of-range indexes give -1, including the -1 GetCurSel returns when no tab is selected.
    if (index < 0 || index >= GetItemCount() || index >= static_cast<int>(m_tabIds.size()))
    {
        return -1;
    }
    return m_tabIds[static_cast<std::size_t>(index)];
}

CChildDialog* CTabView::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
    {
        return nullptr;
    }
    return m_pages[static_cast<std::size_t>(index)];
}

win::BOOL CTabView::OnAddPage(int, int)
{
    // The default accepts, so focus goes to the page's first child.
    return win::TRUE;
}

// This hook and the two below it do nothing here.
void CTabView::OnPageActivated(int, int) {}

void CTabView::OnPageDeactivating(int, int) {}

void CTabView::OnRemovePage(int, int) {}

// Pages that never became tabs are kept so OnDestroy can destroy and delete them with the rest.
void CTabView::KeepUntilDestroyed(CChildDialog* page)
{
    if (page != nullptr)
    {
        m_untabbedPages.push_back(page);
    }
}

void CTabView::OnSize(win::UINT type, int cx, int cy)
{
    CCtrlView::OnSize(type, cx, cy);
    // Hidden pages are sized when they are shown.
    SizePage(GetCurSel(), cx, cy);
}

void CTabView::OnSelChanging(win::NMHDR*, win::LRESULT* result)
{
    *result = 0;
    const int current = GetCurSel();
    if (current < 0)
    {
        return;
    }
    OnPageDeactivating(current, GetTabID(current));
    CChildDialog* page = GetPage(current);
    if (page != nullptr && page->GetSafeHwnd() != nullptr)
    {
        if (current < static_cast<int>(m_focusWindows.size()))
        {
            // The focused window is saved before hiding, so returning to this tab restores it.
            m_focusWindows[static_cast<std::size_t>(current)] = win::GetFocus();
        }
        page->ShowWindow(win::SW_HIDE);
    }
}

void CTabView::OnSelChange(win::NMHDR*, win::LRESULT* result)
{
    *result = 0;
    const int current = GetCurSel();
    if (current < 0)
    {
        return;
    }
    CChildDialog* page = GetPage(current);
    if (page != nullptr && page->GetSafeHwnd() != nullptr)
    {
        if (current < static_cast<int>(m_focusWindows.size()))
        {
            // Focus is restored before sizing and showing; the saved window may be null if nothing
            // had focus.
            win::SetFocus(m_focusWindows[static_cast<std::size_t>(current)]);
        }
        win::RECT client{};
        GetClientRect(&client);
        // The page is sized here because OnSize sized only the page that was current then.
        SizePage(current, client.right - client.left, client.bottom - client.top);
        page->ShowWindow(win::SW_SHOW);
    }
    OnPageActivated(current, GetTabID(current));
}

void CTabView::OnSetFocus(CWnd* old)
{
    CCtrlView::OnSetFocus(old);
    const int current = GetCurSel();
    // Focus given to the tab control is passed on to the current page's remembered window.
    if (current >= 0 && current < static_cast<int>(m_focusWindows.size()) && GetPage(current) != nullptr)
    {
        win::SetFocus(m_focusWindows[static_cast<std::size_t>(current)]);
    }
}

void CTabView::OnKillFocus(CWnd* next)
{
    CCtrlView::OnKillFocus(next);
    const int current = GetCurSel();
    if (current >= 0 && current < static_cast<int>(m_focusWindows.size()) && GetPage(current) != nullptr)
    {
        // The window that now holds focus is remembered for the current page.
        m_focusWindows[static_cast<std::size_t>(current)] = win::GetFocus();
    }
}

void CTabView::OnPaint()
{
    // The tab control draws itself.
    Default();
}

void CTabView::OnDestroy()
{
    // Pages are removed from the last to the first; each gets OnRemovePage before its window is
    // destroyed and the object deleted.
    for (int index = static_cast<int>(m_pages.size()) - 1; index >= 0; --index)
    {
        OnRemovePage(index, m_tabIds[static_cast<std::size_t>(index)]);
        if (CChildDialog* page = m_pages[static_cast<std::size_t>(index)])
        {
            page->DestroyWindow();
            delete page;
        }
    }
    for (CChildDialog* page : m_untabbedPages)
    {
        page->DestroyWindow();
        delete page;
    }
    // The vectors are cleared so later calls find no pages to use.
    m_pages.clear();
    m_focusWindows.clear();
    m_tabIds.clear();
    m_untabbedPages.clear();
    CCtrlView::OnDestroy();
}

// ---------------------------------------------------------------------------------------------
// The monitor-mixer tab views

namespace
{
struct MixerTab
{
    const char* text;
    int tabId;
};
// Index k is the slot of the k-th page made. The first two entries are the sources, so a count of
// 2 makes only those.
constexpr MixerTab MIXER_TABS[] = {
    {"Source A", PAGE_ID_SOURCE_A},     {"Source B", PAGE_ID_SOURCE_B},     {"Output 1", PAGE_ID_OUTPUT_1},
    {"Output 2", PAGE_ID_OUTPUT_1 + 1}, {"Output 3", PAGE_ID_OUTPUT_1 + 2}, {"Output 4", PAGE_ID_OUTPUT_4},
};

// Makes count monitor-mixer pages into pages[] and adds them as tabs. A page whose window cannot
// be made ends it: that page is deleted, no further page is made and no tab is added; the pages
// made before it stay hidden children of the view, called by nobody, until the view goes.
void CreateMixerPages(CTabView& view, CVolumePage** pages, int count)
{
    // All pages are made before any tab is added, because AddPage calls OnAddPage, which looks the
    // page up by slot in pages[].
    for (int k = 0; k < count; ++k)
    {
        auto* page = new CVolumePage();
        if (!page->Create(IDD_VOLUME_PAGE, &view))
        {
            page->DestroyWindow();
            delete page;
            for (int made = 0; made < k; ++made)
            {
                view.KeepUntilDestroyed(pages[made]);
                pages[made] = nullptr;
            }
            return;
        }
        pages[k] = page;
    }
    for (int k = 0; k < count; ++k)
    {
        view.AddPage(MIXER_TABS[k].text, MIXER_TABS[k].tabId, pages[k]);
    }
}
} // namespace

IMPLEMENT_DYNCREATE(CAnalogOutTab, CTabView)

CAnalogOutTab::CAnalogOutTab() = default;

int CAnalogOutTab::OnCreate(win::CREATESTRUCT* cs)
{
    // The converter is read before the base OnCreate, so page creation can ask about the extended
    // mixer.
    COndineApp* app = GetOndineApp();
    m_pOndineMixerIF = app != nullptr ? app->m_pOndineMixerIF : nullptr;
    if (CTabView::OnCreate(cs) == -1)
    {
        return -1;
    }
    CreateTabFont();
    const bool extended = m_pOndineMixerIF != nullptr && m_pOndineMixerIF->HasExtendedMixer();
    // Without the extended mixer, only Source A and Source B are made.
    CreateMixerPages(*this, m_pPages, extended ? PAGE_COUNT : 2);
    return 0;
}

win::BOOL CAnalogOutTab::OnAddPage(int, int tabId)
{
    if (CVolumePage* page = PageOfTab(tabId))
    {
        // true marks an analog page; CDigitalOutTab passes false.
        page->InitPage(true, tabId);
    }
    return win::TRUE;
}

CVolumePage* CAnalogOutTab::PageOfTab(int tabId) const
{
    // The slot is the tab id's offset from PAGE_ID_SOURCE_A; ids outside 0..PAGE_COUNT-1 give
    // null.
    const int slot = tabId - PAGE_ID_SOURCE_A;
    return slot >= 0 && slot < PAGE_COUNT ? m_pPages[slot] : nullptr;
}

void CAnalogOutTab::RefreshCurrentPage()
{
    // With no selection, the tab id is -1 and no page is refreshed.
    if (CVolumePage* page = PageOfTab(GetTabID(GetCurSel())))
    {
        page->Refresh();
    }
}

void CAnalogOutTab::SetDevice(win::WORD index)
{
    // The two source pages are always updated when present.
    for (int slot = 0; slot < 2; ++slot)
    {
        if (m_pPages[slot] != nullptr)
        {
            m_pPages[slot]->SetDevice(index);
        }
    }
    // Output pages exist only when the converter had the extended mixer at creation.
    if (m_pOndineMixerIF != nullptr && m_pOndineMixerIF->HasExtendedMixer())
    {
        for (int slot = 2; slot < PAGE_COUNT; ++slot)
        {
            if (m_pPages[slot] != nullptr)
            {
                m_pPages[slot]->SetDevice(index);
            }
        }
    }
}

IMPLEMENT_DYNCREATE(CDigitalOutTab, CTabView)

CDigitalOutTab::CDigitalOutTab() = default;

int CDigitalOutTab::OnCreate(win::CREATESTRUCT* cs)
{
    if (CTabView::OnCreate(cs) == -1)
    {
        return -1;
    }
    CreateTabFont();
    // Every digital tab view makes all PAGE_COUNT pages, whatever the converter.
    CreateMixerPages(*this, m_pPages, PAGE_COUNT);
    return 0;
}

win::BOOL CDigitalOutTab::OnAddPage(int, int tabId)
{
    if (CVolumePage* page = PageOfTab(tabId))
    {
        page->InitPage(false, tabId);
    }
    return win::TRUE;
}

CVolumePage* CDigitalOutTab::PageOfTab(int tabId) const
{
    const int slot = tabId - PAGE_ID_SOURCE_A;
    return slot >= 0 && slot < PAGE_COUNT ? m_pPages[slot] : nullptr;
}

void CDigitalOutTab::RefreshCurrentPage()
{
    if (CVolumePage* page = PageOfTab(GetTabID(GetCurSel())))
    {
        page->Refresh();
    }
}

void CDigitalOutTab::SetDevice(win::WORD index)
{
    // Slots left null by a failed creation are skipped.
    for (CVolumePage* page : m_pPages)
    {
        if (page != nullptr)
        {
            page->SetDevice(index);
        }
    }
}
