#pragma once

// The frame: a top-level window with a menu, accelerators, a status bar and the active view in
// the rest of its client area. Commands go to the active view (and its document), then the
// frame, then the application. Menu prompts show in the status bar's pane 0, and "Ready" when
// no menu is open. A frame frees itself after its window is destroyed; closing the main frame
// ends the program.

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/framework/Wnd.h"

class CDocument;
class CStatusBar;
class CView;
struct CCreateContext;

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
    DECLARE_MESSAGE_MAP()

public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Menu, accelerators and title from resource id, then the window (and its view, from
    // context). When it fails the object has freed itself, as after any failed creation.
    virtual bool LoadFrame(win::UINT resourceId, win::DWORD style = win::WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    bool Create(const char* className, const char* title, win::DWORD style, const win::RECT& rect,
                CWnd* parent = nullptr, win::HMENU menu = nullptr, win::DWORD exStyle = 0,
                CCreateContext* context = nullptr);
    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;
    win::BOOL PreTranslateMessage(win::MSG* msg) override;
    bool OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly = false) override;
    void PostNcDestroy() override;

    virtual bool OnCreateClient(win::CREATESTRUCT* cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, win::UINT id = AFX_IDW_PANE_FIRST);
    // Places the bars at their edges and the view in what is left.
    virtual void RecalcLayout(bool notify = true);
    virtual void ActivateFrame(int cmdShow = -1);
    void InitialUpdateFrame(CDocument* document, bool makeVisible);
    virtual void OnUpdateFrameTitle(bool addToTitle);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view, bool notify = true);
    CDocument* GetActiveDocument() const;
    // The status bar (the child with AFX_IDW_STATUS_BAR), or null.
    CWnd* GetMessageBar() const;
    void SetMessageText(const char* text);
    void SetMessageText(win::UINT id);
    // The prompt of command id: its string up to the first '\n'.
    virtual void GetMessageString(win::UINT id, CString& message) const;
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const char* title) { m_strTitle = title; }

    // Handlers, for derived frames to call.
    int OnCreate(win::CREATESTRUCT* cs);
    void OnClose();
    void OnDestroy();
    void OnSize(win::UINT type, int cx, int cy);
    void OnInitMenuPopup(CMenu* popup, win::UINT index, bool sysMenu);
    win::LRESULT OnMenuSelect(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnSetMessageString(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnIdleUpdateCmdUI(win::WPARAM wParam, win::LPARAM lParam);
    void OnSetFocus(CWnd* old);
    win::LRESULT OnActivate(win::WPARAM wParam, win::LPARAM lParam);

    // Greys menu items whose command nobody handles.
    bool m_bAutoMenuEnable = true;
    AfxAccelTable m_hAccelTable = nullptr;

protected:
    CString m_strTitle;
    CView* m_pViewActive = nullptr;
    win::HMENU m_hMenuDefault = nullptr;
    win::UINT m_nIDTracking = 0;
    win::UINT m_nIDLastMessage = 0;
    bool m_bFirstActivation = true;
};
