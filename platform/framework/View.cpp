/*
 * Implements a view's life with its document and frame. OnCreate links the view to the document
 * carried in the create context and makes it free itself when its parent is a frame. The message
 * map sends painting through OnPrepareDC and then OnDraw, and WM_INITIALUPDATE to OnInitialUpdate,
 * which by default calls OnUpdate to invalidate the whole client area. Commands the view does not
 * handle are offered to its document. On teardown the view stops being its frame's active view and
 * leaves its document, and a self-freeing view is deleted after the current dispatch returns.
 */
#include "platform/framework/View.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

const MessageMapEntry CView::s_messageEntries[] = {
    OnWmCreate<&CView::OnCreate>(),
    OnWmDestroy<&CView::OnDestroy>(),
    OnWmPaint<&CView::OnPaint>(),
    OnMessage<&CView::OnInitialUpdateMessage>(WM_INITIALUPDATE),
};
IMPLEMENT_MESSAGE_MAP(CView, CWnd)

CView::~CView()
{
    // A view deleted directly, rather than through PostNcDestroy, still leaves its document here.
    if (m_pDocument != nullptr)
    {
        m_pDocument->RemoveView(this);
    }
}

CFrameWnd* CView::GetParentFrame() const
{
    // Starts at the view's parent and walks up, returning the first ancestor whose permanent
    // wrapper is a CFrameWnd; temporary wrappers never match, and a view with no window gets null.
    for (win::HWND parent = m_hWnd ? win::GetParent(m_hWnd) : nullptr; parent != nullptr;
         parent = win::GetParent(parent))
    {
        if (auto* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(parent)))
        {
            return frame;
        }
    }
    return nullptr;
}

win::BOOL CView::PreCreateWindow(win::CREATESTRUCT& cs)
{
    if (cs.lpszClass == nullptr)
    {
        // AfxRegisterWndClass returns the same class for the same style, cursor, brush and icon,
        // so every view made this way shares one class. That class runs on AfxWndProc, so the view
        // is attached at its window's first message.
        cs.lpszClass = AfxRegisterWndClass(win::CS_DBLCLKS, win::LoadCursor(nullptr, win::IDC_ARROW),
                                           win::GetSysColorBrush(win::COLOR_WINDOW), nullptr);
    }
    return win::TRUE;
}

int CView::OnCreate(win::CREATESTRUCT* cs)
{
    if (CWnd::OnCreate(cs) == -1)
    {
        return -1;
    }
    // Null when the window was created without a create context; the view then has no document
    // until one adds it.
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
    {
        context->m_pCurrentDoc->AddView(this);
    }
    // Only a view whose direct parent is a framework frame frees itself; a view inside any other
    // window is left for its owner to delete.
    if (dynamic_cast<CFrameWnd*>(FromHandlePermanent(cs->hwndParent)) != nullptr)
    {
        m_bAutoDelete = true;
    }
    return 0;
}

void CView::OnDestroy()
{
    // Clearing the frame's active view here keeps the frame from holding a pointer to a view whose
    // window is gone.
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
    {
        frame->SetActiveView(nullptr, false);
    }
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    win::PAINTSTRUCT paint;
    win::HDC dc = win::BeginPaint(m_hWnd, &paint);
    // OnPrepareDC runs first so OnDraw draws in the coordinates it sets up.
    OnPrepareDC(dc);
    OnDraw(dc);
    win::EndPaint(m_hWnd, &paint);
}

win::LRESULT CView::OnInitialUpdateMessage(win::WPARAM, win::LPARAM)
{
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, win::LPARAM, CCmdTarget*)
{
    Invalidate(true);
}

void CView::OnActivateView(bool activate, CView*, CView*)
{
    if (activate && m_hWnd != nullptr && win::IsWindowVisible(m_hWnd))
    {
        SetFocus();
    }
}

void CView::OnActivateFrame(win::UINT, CFrameWnd*) {}

bool CView::OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly)
{
    if (CWnd::OnCmdMsg(id, code, ui, queryOnly))
    {
        return true;
    }
    // The document is asked only when the view's own routing did not take the command; false when
    // there is no document.
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, ui, queryOnly);
}

void CView::PostNcDestroy()
{
    // Leave the document now: it may close itself while its frame goes.
    if (m_pDocument != nullptr)
    {
        m_pDocument->RemoveView(this);
    }
    if (m_bAutoDelete)
    {
        // The delete waits until dispatch returns because WindowProc is still running on this
        // object when PostNcDestroy is called.
        win::DeferUntilDispatchReturns([this] { delete this; });
    }
}
