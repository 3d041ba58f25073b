#pragma once

// Tab views: a view over the system tab control whose pages are modeless child dialogs, one page
// per tab, only the current one visible, with the keyboard focus remembered per page. The main
// view derives from it, and so do the two monitor-mixer tab views inside the analog and the
// digital page.
//
// The tab control's window class is not the framework's, so the view is attached to its window
// only after the window exists and never sees WM_CREATE. CreateEx therefore runs the view's
// OnCreate itself right after attaching; a derived view overrides OnCreate and calls the base
// first. When OnCreate fails the window is destroyed and CreateEx returns false: a view inside a
// frame has then freed itself, any other view is still its creator's to delete (once).

#include <vector>

#include "converter_link/OndineMixerInterface.h"
#include "platform/framework/CtrlView.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/gdi/GdiTypes.h"
#include "remote_app/ChildDialog.h"

class CVolumePage;

class CTabView : public CCtrlView
{
    DECLARE_DYNCREATE(CTabView)
    DECLARE_MESSAGE_MAP()

public:
    CTabView();
    ~CTabView() override;

    bool CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style, int x,
                  int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                  void* param = nullptr) override;
    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;

    // The number of tabs the tab control has.
    int GetItemCount() const;

    // The new tab's index, or -1 when the tab control refused the tab (nothing is stored then).
    int AddPage(const char* text, int tabId, CChildDialog* page);
    // Places the page of a tab in the tab control's display area of a client area cx x cy.
    void SizePage(int index, int cx, int cy);
    // The current tab, -1 when there is none.
    int GetCurSel() const;
    // The caller's id of a tab; -1 for an index that is not a tab's.
    int GetTabID(int index) const;
    // The page of a tab; null for an index that is not a tab's.
    CChildDialog* GetPage(int index) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }

    // Hooks, each with the tab index and the tab id.
    virtual win::BOOL OnAddPage(int index, int tabId);
    virtual void OnPageActivated(int index, int tabId);
    virtual void OnPageDeactivating(int index, int tabId);
    virtual void OnRemovePage(int index, int tabId);

    // The view's creation, run by CreateEx once the window exists; -1 fails it.
    virtual int OnCreate(win::CREATESTRUCT* cs);
    void OnSize(win::UINT type, int cx, int cy);
    void OnDestroy();
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnPaint();
    void OnSelChanging(win::NMHDR* header, win::LRESULT* result);
    void OnSelChange(win::NMHDR* header, win::LRESULT* result);

    // A page that was made but never became a tab: hidden, called by nobody, and destroyed and
    // deleted with the view.
    void KeepUntilDestroyed(CChildDialog* page);

protected:
    // The 8-point "MS Sans Serif" of the tab labels, given to the tab control; kept until the
    // view is deleted.
    void CreateTabFont();

    win::HFONT m_TabFont = nullptr;

private:
    std::vector<CChildDialog*> m_pages;
    std::vector<win::HWND> m_focusWindows;
    std::vector<int> m_tabIds;
    std::vector<CChildDialog*> m_untabbedPages;
};

// The monitor-mixer tab view of the analog outputs: "Source A" and "Source B", and "Output 1" to
// "Output 4" when the converter had the extended mixer when the view was made.
class CAnalogOutTab : public CTabView
{
    DECLARE_DYNCREATE(CAnalogOutTab)

public:
    CAnalogOutTab();

    int OnCreate(win::CREATESTRUCT* cs) override;
    win::BOOL OnAddPage(int index, int tabId) override;

    // The visible monitor-mixer page refreshes itself; hidden pages are left alone.
    void RefreshCurrentPage();
    // A new connection for every page that exists.
    void SetDevice(win::WORD index);

    // The page of a tab id 110-115; null when it does not exist.
    CVolumePage* PageOfTab(int tabId) const;

private:
    static constexpr int PAGE_COUNT = 6;
    COndineMixerInterface* m_pOndineMixerIF = nullptr;
    // Source A, Source B, Output 1-4.
    CVolumePage* m_pPages[PAGE_COUNT] = {};
};

// The monitor-mixer tab view of the digital outputs: "Source A" and "Source B".
class CDigitalOutTab : public CTabView
{
    DECLARE_DYNCREATE(CDigitalOutTab)

public:
    CDigitalOutTab();

    int OnCreate(win::CREATESTRUCT* cs) override;
    win::BOOL OnAddPage(int index, int tabId) override;

    void RefreshCurrentPage();
    void SetDevice(win::WORD index);

    CVolumePage* PageOfTab(int tabId) const;

private:
    static constexpr int PAGE_COUNT = 2;
    CVolumePage* m_pPages[PAGE_COUNT] = {};
};
