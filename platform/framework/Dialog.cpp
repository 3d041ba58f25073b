#include "platform/framework/Dialog.h"

#include "platform/framework/App.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Resources.h"

namespace
{

// The object the next framework dialog of this thread is attached to.
thread_local CWnd* t_hookDialog = nullptr;

// A dialog that its template and its own initialisation left where the dialog manager put it
// (relative to the owner's client area) is centred over its owner, as the framework does for a
// modal dialog or one without an owner. One that placed itself, or whose template centres or
// aligns it, stays; so does a dialog shown or made a child during its initialisation.
void CentreUnplacedDialog(CDialog& dialog, const win::RECT& before)
{
    const win::HWND hwnd = dialog.GetSafeHwnd();
    if (!win::IsWindow(hwnd) ||
        (dialog.GetStyle() & (win::WS_VISIBLE | win::WS_CHILD | win::DS_CENTER | win::DS_CENTERMOUSE | win::DS_ABSALIGN)))
    {
        return;
    }
    win::RECT now{};
    win::GetWindowRect(hwnd, &now);
    if (now.left != before.left || now.top != before.top)
    {
        return;
    }
    const win::HWND owner = win::GetWindowOwner(hwnd);
    if (owner != nullptr && win::IsWindowEnabled(owner))
    {
        return;
    }
    dialog.CenterWindow();
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

const MessageMapEntry CDialog::s_messageEntries[] = {
    OnCommandId<&CDialog::OnOK>(win::IDOK),
    OnCommandId<&CDialog::OnCancel>(win::IDCANCEL),
};
IMPLEMENT_MESSAGE_MAP(CDialog, CWnd)

CWnd* AfxHookDialog(CWnd* wnd)
{
    CWnd* previous = t_hookDialog;
    t_hookDialog = wnd;
    return previous;
}

win::INT_PTR AfxDlgProc(win::HWND hwnd, win::UINT message, win::WPARAM, win::LPARAM)
{
    // The first message the dialog manager hands the procedure comes before WM_INITDIALOG:
    // from here on every message of the dialog goes through the object's map first.
    if (t_hookDialog != nullptr && CWnd::FromHandlePermanent(hwnd) == nullptr)
    {
        CWnd* wnd = t_hookDialog;
        t_hookDialog = nullptr;
        wnd->SubclassWindow(hwnd);
    }
    if (message == win::WM_INITDIALOG)
    {
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd)))
        {
            win::RECT before{};
            win::GetWindowRect(hwnd, &before);
            const win::BOOL focusLeftToTheManager = dialog->OnInitDialog();
            CentreUnplacedDialog(*dialog, before);
            return focusLeftToTheManager;
        }
        return win::TRUE;
    }
    return win::FALSE;
}

CDialog::CDialog(win::UINT templateId, CWnd* parent) : m_pParentWnd(parent), m_nIDHelp(templateId) {}

CDialog::CDialog(const char* templateName, CWnd* parent)
    : m_pParentWnd(parent), m_nIDHelp(win::ResourceIdFromName(templateName)), m_lpszTemplateName(templateName)
{
}

CDialog::~CDialog()
{
    // A dialog outliving its object would have nothing left to answer it.
    if (m_hWnd != nullptr && win::IsWindow(m_hWnd))
    {
        DestroyWindow();
    }
}

const char* CDialog::TemplateName() const
{
    return m_lpszTemplateName != nullptr ? m_lpszTemplateName
                                         : win::MAKEINTRESOURCE(static_cast<win::WORD>(m_nIDHelp));
}

win::HWND CDialog::GetSafeOwner() const
{
    win::HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    if (owner == nullptr)
    {
        CWnd* mainWnd = AfxGetMainWnd();
        owner = mainWnd != nullptr ? mainWnd->m_hWnd : nullptr;
        if (owner != nullptr && !win::IsWindow(owner))
        {
            owner = nullptr;
        }
        // While another modal dialog of the program runs, a new one belongs to it, so that one is
        // disabled in turn and gets the activation back.
        win::HWND active = win::GetActiveWindow();
        if (owner != nullptr && active != nullptr && active != owner && win::IsWindowEnabled(active) &&
            win::IsWindowVisible(active))
        {
            for (win::HWND up = win::GetWindowOwner(active); up != nullptr; up = win::GetWindowOwner(up))
            {
                if (up == owner)
                {
                    owner = active;
                    break;
                }
            }
        }
    }
    // A popup cannot be owned by a child window.
    while (owner != nullptr && (win::GetWindowLongPtr(owner, win::GWL_STYLE) & win::WS_CHILD))
    {
        owner = win::GetParent(owner);
    }
    return owner;
}

win::INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
    {
        return -1;
    }
    win::HINSTANCE module = nullptr;
    const win::DialogTemplate* dialogTemplate = AfxFindDialogTemplate(TemplateName(), &module);
    if (dialogTemplate == nullptr)
    {
        return -1;
    }
    m_nModalResult = -1;
    win::HWND owner = GetSafeOwner();
    CWnd* outer = AfxHookDialog(this);
    win::INT_PTR result = win::DialogBoxIndirectParam(module, dialogTemplate, owner, &AfxDlgProc, 0);
    AfxHookDialog(outer);
    if (m_hWnd != nullptr && !win::IsWindow(m_hWnd))
    {
        Detach();
    }
    return result;
}

bool CDialog::Create(win::UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    m_lpszTemplateName = nullptr;
    return CreateFrom(TemplateName(), parent);
}

bool CDialog::Create(const char* templateName, CWnd* parent)
{
    m_nIDHelp = win::ResourceIdFromName(templateName);
    m_lpszTemplateName = templateName;
    return CreateFrom(TemplateName(), parent);
}

bool CDialog::CreateFrom(const char* templateName, CWnd* parent)
{
    win::HINSTANCE module = nullptr;
    const win::DialogTemplate* dialogTemplate = AfxFindDialogTemplate(templateName, &module);
    if (dialogTemplate == nullptr)
    {
        return false;
    }
    return CreateIndirect(*dialogTemplate, parent, module);
}

bool CDialog::CreateIndirect(const win::DialogTemplate& dialogTemplate, CWnd* parent, win::HINSTANCE module)
{
    if (m_hWnd != nullptr)
    {
        return false;
    }
    if (parent == nullptr)
    {
        parent = m_pParentWnd;
    }
    if (module == nullptr)
    {
        module = AfxGetResourceModule();
    }
    CWnd* outer = AfxHookDialog(this);
    win::HWND hwnd = win::CreateDialogIndirectParam(
        module, &dialogTemplate, parent != nullptr ? parent->m_hWnd : nullptr, &AfxDlgProc, 0);
    AfxHookDialog(outer);
    return hwnd != nullptr && m_hWnd == hwnd;
}

win::BOOL CDialog::OnInitDialog()
{
    if (!UpdateData(false))
    {
        EndDialog(-1);
        return win::FALSE;
    }
    return win::TRUE;
}

void CDialog::OnOK()
{
    // A value the exchange refused keeps the dialog open, with the focus on its control.
    if (!UpdateData(true))
    {
        return;
    }
    EndDialog(win::IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(win::IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    if (m_hWnd != nullptr)
    {
        win::EndDialog(m_hWnd, result);
    }
}

win::BOOL CDialog::PreTranslateMessage(win::MSG* msg)
{
    if (m_hWnd == nullptr || msg == nullptr)
    {
        return win::FALSE;
    }
    bool input = (msg->message >= win::WM_KEYFIRST && msg->message <= win::WM_KEYLAST) ||
                 (msg->message >= win::WM_MOUSEFIRST && msg->message <= win::WM_MOUSELAST);
    if (!input)
    {
        return win::FALSE;
    }
    return win::IsDialogMessage(m_hWnd, msg);
}

void CDialog::NextDlgCtrl() const
{
    SendMessage(win::WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    SendMessage(win::WM_NEXTDLGCTL, 1, 0);
}

void CDialog::EnableControl(CWnd& control, bool enable)
{
    if (!enable && control.m_hWnd != nullptr && win::GetFocus() == control.m_hWnd)
    {
        NextDlgCtrl();
    }
    control.EnableWindow(enable);
}

void CDialog::GotoDlgCtrl(CWnd* control) const
{
    if (control != nullptr && control->m_hWnd != nullptr)
    {
        SendMessage(win::WM_NEXTDLGCTL, reinterpret_cast<win::WPARAM>(control->m_hWnd), win::TRUE);
    }
}

void CDialog::SetDefID(win::UINT id)
{
    SendMessage(win::DM_SETDEFID, id, 0);
}

win::DWORD CDialog::GetDefID() const
{
    return static_cast<win::DWORD>(SendMessage(win::DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(win::RECT* rect) const
{
    win::MapDialogRect(m_hWnd, rect);
}
