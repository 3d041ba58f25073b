#pragma once

// The base of every page in Ondine's tab views: a modeless child dialog made from its template
// with Create(template id, parent). Enter and Escape never close a page, and control events
// (CN_EVENT) go on to the window that hosts the page.

#include "platform/framework/Dialog.h"

class CChildDialog : public CDialog
{
    DECLARE_DYNCREATE(CChildDialog)

public:
    CChildDialog() = default;

    bool OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly = false) override;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
