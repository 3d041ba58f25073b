#pragma once

// A view: the child of a frame that shows a document. Commands reach the view before its
// document. A view inside a frame frees itself after its window is destroyed.

#include "platform/framework/Wnd.h"

class CDocument;
class CFrameWnd;
struct CCreateContext;

class CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
    DECLARE_MESSAGE_MAP()

public:
    CView() = default;
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Called once the frame and document are complete (WM_INITIALUPDATE).
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, win::LPARAM hint, CCmdTarget* hintObject);
    virtual void OnDraw(win::HDC dc) = 0;
    // Sets up the paint context before OnDraw (a scrolled view moves its origin).
    virtual void OnPrepareDC(win::HDC) {}
    virtual void OnActivateView(bool activate, CView* activateView, CView* deactiveView);
    // The frame holding the active view was activated or deactivated (WA_ values).
    virtual void OnActivateFrame(win::UINT state, CFrameWnd* frame);
    // Routes to the view, then its document.
    bool OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly = false) override;
    void PostNcDestroy() override;
    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;

    int OnCreate(win::CREATESTRUCT* cs);
    void OnDestroy();
    void OnPaint();
    win::LRESULT OnInitialUpdateMessage(win::WPARAM, win::LPARAM);

    CDocument* m_pDocument = nullptr;
    // Set when the view's parent is a frame: such a view is the frame's to free with its window.
    bool m_bAutoDelete = false;
};
