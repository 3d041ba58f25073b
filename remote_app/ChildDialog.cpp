/*
 * Routes control-event commands (CN_EVENT) to the parent window, returning false when there is
 * none; every other command takes the dialog's usual route.
 */
#include "remote_app/ChildDialog.h"

#include "platform/framework/FrameworkIds.h"

IMPLEMENT_DYNCREATE(CChildDialog, CDialog)

bool CChildDialog::OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly)
{
    if (code == CN_EVENT)
    {
        CWnd* parent = GetParent();
        return parent != nullptr && parent->OnCmdMsg(id, code, ui, queryOnly);
    }
    return CDialog::OnCmdMsg(id, code, ui, queryOnly);
}
