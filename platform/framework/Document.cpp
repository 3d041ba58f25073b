/*
 * Keeps a document's list of views and ties the document's lifetime to them. AddView and
 * RemoveView keep each view's m_pDocument in step with m_views, and removing the last view of an
 * auto-deleting document closes it. OnCloseDocument destroys the frames of its views and deletes
 * the document at the end when m_bAutoDelete is set. POSITION values are 1-based indexes into
 * m_views, not pointers.
 */
#include "platform/framework/Document.h"

#include <algorithm>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/View.h"

IMPLEMENT_DYNCREATE(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // Attached views are told the document is gone before the template forgets it.
    for (CView* view : m_views)
    {
        view->m_pDocument = nullptr;
    }
    if (m_pDocTemplate != nullptr)
    {
        m_pDocTemplate->RemoveDocument(this);
    }
}

win::BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(false);
    return win::TRUE;
}

void CDocument::OnCloseDocument()
{
    // The views leave the list as their frames go; the document must outlive that loop.
    bool autoDelete = m_bAutoDelete;
    m_bAutoDelete = false;
    while (!m_views.empty())
    {
        CView* view = m_views.front();
        CFrameWnd* frame = view->GetParentFrame();
        // Each pass must shrink m_views or the loop never ends, so a view whose frame will not go
        // is removed by hand.
        if (frame == nullptr || !frame->DestroyWindow())
        {
            RemoveView(view); // a view outside a frame: let it go without its window
        }
    }
    // Restored only after the loop, so the RemoveView calls made during it cannot re-enter
    // OnCloseDocument and delete the document early.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
    {
        // Nothing of the object may be touched after this.
        delete this;
    }
}

win::BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return SaveModified();
}

bool CDocument::OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly)
{
    if (CCmdTarget::OnCmdMsg(id, code, ui, queryOnly))
    {
        return true;
    }
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(id, code, ui, queryOnly);
}

void CDocument::AddView(CView* view)
{
    // Null and views already listed are ignored, so each view is in the list once.
    if (view == nullptr || std::find(m_views.begin(), m_views.end(), view) != m_views.end())
    {
        return;
    }
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
    {
        return;
    }
    m_views.erase(it);
    view->m_pDocument = nullptr;
    // A document nobody shows any more closes itself.
    if (m_views.empty() && m_bAutoDelete)
    {
        OnCloseDocument();
    }
}

POSITION CDocument::GetFirstViewPosition() const
{
    // Position 1 is the first view; null means there are none.
    return m_views.empty() ? nullptr : reinterpret_cast<POSITION>(std::uintptr_t{1});
}

CView* CDocument::GetNextView(POSITION& position) const
{
    auto index = reinterpret_cast<std::uintptr_t>(position);
    if (index == 0 || index > m_views.size())
    {
        position = nullptr;
        return nullptr;
    }
    CView* view = m_views[index - 1];
    // With three views, position 1 returns m_views[0] and yields 2; position 3 returns m_views[2]
    // and yields null.
    position = index < m_views.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return view;
}

void CDocument::UpdateAllViews(CView* sender, win::LPARAM hint, CCmdTarget* hintObject)
{
    // A copy is walked, so an OnUpdate that adds or removes views does not disturb the loop.
    std::vector<CView*> views = m_views;
    for (CView* view : views)
    {
        if (view != sender)
        {
            view->OnUpdate(sender, hint, hintObject);
        }
    }
}

void CDocument::SetTitle(const char* title)
{
    m_strTitle = title;
}
