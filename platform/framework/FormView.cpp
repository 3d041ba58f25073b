/*
 * Builds a form view as a modeless child dialog from a resource template, in place of a normal
 * window creation. It then makes the dialog act as a view: it joins the document named by the
 * creation context, frees itself with its window when its parent is a frame, and scrolls over the
 * template's size in pixels. The focused control is remembered when the view or frame is
 * deactivated and given back on WM_SETFOCUS. Keyboard and mouse messages go to the parent frame's
 * accelerators first, then to IsDialogMessage.
 */
#include "platform/framework/FormView.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Resources.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

const MessageMapEntry CFormView::s_messageEntries[] = {
    OnWmSetFocus<&CFormView::OnSetFocus>(),
};
IMPLEMENT_MESSAGE_MAP(CFormView, CScrollView)

CFormView::CFormView(win::UINT templateId) : m_nIDHelp(templateId) {}

// The id is derived from the name, so GetTemplateId answers for a named form too.
CFormView::CFormView(const char* templateName)
    : m_lpszTemplateName(templateName), m_nIDHelp(win::ResourceIdFromName(templateName))
{
}

bool CFormView::CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style,
                         int x, int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                         void* param)
{
    win::CREATESTRUCT cs =
        MakeCreateStruct(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, param);
    // PostNcDestroy runs on each failure that leaves no window, as it would after WM_NCDESTROY, so
    // the object's cleanup is the same either way.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return false;
    }

    win::HINSTANCE module = nullptr;
    // A name is used as given; otherwise the id becomes an integer resource name.
    const char* name = m_lpszTemplateName != nullptr
                           ? m_lpszTemplateName
                           : win::MAKEINTRESOURCE(static_cast<win::WORD>(m_nIDHelp));
    const win::DialogTemplate* found = AfxFindDialogTemplate(name, &module);
    // A form is always a child, so a missing parent fails like a missing template.
    if (found == nullptr || cs.hwndParent == nullptr)
    {
        PostNcDestroy();
        return false;
    }
    // The template's own style and controls, as a child; the frame bits are the requested ones.
    win::DialogTemplate form = *found;
    auto requested = static_cast<win::DWORD>(cs.style);
    // A template with WS_POPUP | WS_CAPTION | DS_MODALFRAME, requested with WS_CHILD | WS_BORDER |
    // WS_VISIBLE, ends as WS_CHILD | WS_BORDER plus its other bits; visibility is applied after
    // sizing.
    form.style &=
        ~(win::WS_POPUP | win::WS_VISIBLE | win::WS_CAPTION | win::WS_BORDER | win::WS_THICKFRAME |
          win::WS_SYSMENU | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX | win::DS_MODALFRAME | win::DS_CENTER);
    form.style |= win::WS_CHILD | (requested & (win::WS_BORDER | win::WS_CAPTION));
    form.exStyle = (form.exStyle & ~win::WS_EX_CLIENTEDGE) | (cs.dwExStyle & win::WS_EX_CLIENTEDGE);
    // The template's position is dropped; SetWindowPos below places the form.
    form.x = 0;
    form.y = 0;
    // m_sizeForm, converted from dialog units, is the total size the view scrolls over.
    m_sizeForm = win::SIZE{win::DialogUnitsToPixelsX(form.cx), win::DialogUnitsToPixelsY(form.cy)};

    // The hook makes the dialog procedure attach this object to the new window; the previous hook
    // is put back right after.
    CWnd* outer = AfxHookDialog(this);
    win::HWND hwnd = win::CreateDialogIndirectParam(module, &form, cs.hwndParent, &AfxDlgProc,
                                                    reinterpret_cast<win::LPARAM>(cs.lpCreateParams));
    // Getting this object back from the hook means no window took it, so nothing has run
    // PostNcDestroy yet.
    bool neverAttached = AfxHookDialog(outer) == this;
    if (hwnd == nullptr || m_hWnd != hwnd)
    {
        // A form that was attached has been through WM_NCDESTROY and PostNcDestroy already.
        if (neverAttached)
        {
            PostNcDestroy();
        }
        return false;
    }

    // The dialog was made without the requested id; setting it lets the frame find the view by
    // AFX_IDW_PANE_FIRST.
    win::SetWindowLongPtr(m_hWnd, win::GWLP_ID, static_cast<win::LONG_PTR>(idOrMenu));
    // What CView::OnCreate does for views that see their WM_CREATE: join the document, and
    // belong to the frame that holds the view.
    auto* context = static_cast<CCreateContext*>(cs.lpCreateParams);
    // Only a view without a document yet is joined to the context's document.
    if (context != nullptr && context->m_pCurrentDoc != nullptr && m_pDocument == nullptr)
    {
        context->m_pCurrentDoc->AddView(this);
    }
    // m_bAutoDelete is set only when the parent is a frame; otherwise it keeps its value.
    if (dynamic_cast<CFrameWnd*>(FromHandlePermanent(cs.hwndParent)) != nullptr)
    {
        m_bAutoDelete = true;
    }
    // The form is what scrolls: sized below it, the view shows its bars.
    SetScrollSizes(MM_TEXT, m_sizeForm);
    // The requested place and size are applied, and the form is shown only if WS_VISIBLE was asked
    // for.
    SetWindowPos(nullptr, cs.x, cs.y, cs.cx, cs.cy, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (requested & win::WS_VISIBLE)
    {
        ShowWindow(win::SW_SHOW);
    }
    return true;
}

void CFormView::SaveFocusControl()
{
    win::HWND focus = win::GetFocus();
    if (focus != nullptr && m_hWnd != nullptr && win::IsChild(m_hWnd, focus))
    {
        // Focus outside the form leaves the saved control unchanged.
        m_hWndFocus = focus;
    }
}

void CFormView::OnActivateView(bool activate, CView* activateView, CView* deactiveView)
{
    if (!activate)
    {
        SaveFocusControl();
    }
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

void CFormView::OnActivateFrame(win::UINT state, CFrameWnd* frame)
{
    if (state == win::WA_INACTIVE)
    {
        SaveFocusControl();
    }
    CScrollView::OnActivateFrame(state, frame);
}

void CFormView::OnSetFocus(CWnd*)
{
    const win::HWND saved = m_hWndFocus;
    // Cleared first, so a saved handle is tried at most once.
    m_hWndFocus = nullptr;
    // A destroyed, hidden or disabled control is skipped.
    if (saved != nullptr && win::IsChild(m_hWnd, saved) && win::IsWindowVisible(saved) && win::IsWindowEnabled(saved))
    {
        win::SetFocus(saved);
        return;
    }
    // Otherwise the dialog's own choice: the control it had, else its first tab stop.
    Default();
}

void CFormView::OnInitialUpdate()
{
    // UpdateData(false) fills the controls from the members before the scroll view's update.
    UpdateData(false);
    CScrollView::OnInitialUpdate();
}

win::BOOL CFormView::PreTranslateMessage(win::MSG* msg)
{
    if (m_hWnd == nullptr || msg == nullptr)
    {
        return win::FALSE;
    }
    // The dialog keyboard interface would take the frame's accelerators: the frame goes first.
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->PreTranslateMessage(msg))
    {
        return win::TRUE;
    }
    // A form with no controls gets no dialog handling.
    if (win::GetWindow(m_hWnd, win::GW_CHILD) == nullptr)
    {
        return win::FALSE;
    }
    // Other messages pass through to normal dispatch.
    bool input = (msg->message >= win::WM_KEYFIRST && msg->message <= win::WM_KEYLAST) ||
                 (msg->message >= win::WM_MOUSEFIRST && msg->message <= win::WM_MOUSELAST);
    return input ? win::IsDialogMessage(m_hWnd, msg) : win::FALSE;
}
