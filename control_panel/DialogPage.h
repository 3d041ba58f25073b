#pragma once

// The base of KIV_CPL's six settings pages and the two small control classes the pages use.
// A page is a modeless child dialog of the main view, made from its template; Enter and Escape
// inside it neither close nor hide it.

#include "platform/framework/Dialog.h"
#include "platform/framework/ListCtrl.h"
#include "platform/framework/TreeCtrl.h"

class CDialogPage : public CDialog
{
    DECLARE_DYNAMIC(CDialogPage)

public:
    CDialogPage(win::UINT templateId, CWnd* parent);
    ~CDialogPage() override;

    // Creates the page modeless from m_nTemplateID as a child of parent.
    win::BOOL Create(CWnd* parent);

    // A hook for the pages; none of them uses it yet.
    virtual void OnPageUpdate(int /*hint*/) {}

    int m_nTemplateID;

protected:
    void OnOK() override {}
    void OnCancel() override {}
};

class CListCtrlEx : public CListCtrl
{
    DECLARE_DYNAMIC(CListCtrlEx)

public:
    // The first selected row, -1 when none is selected.
    int GetFirstSelectedIndex() const;
};

class CTreeCtrlEx : public CTreeCtrl
{
    DECLARE_DYNAMIC(CTreeCtrlEx)
};
