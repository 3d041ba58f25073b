/*
 * Implements the page base and the list control's helper. A page's Create reuses the template id
 * stored at construction.
 */
#include "control_panel/DialogPage.h"

IMPLEMENT_DYNAMIC(CDialogPage, CDialog)
IMPLEMENT_DYNAMIC(CListCtrlEx, CListCtrl)
IMPLEMENT_DYNAMIC(CTreeCtrlEx, CTreeCtrl)

CDialogPage::CDialogPage(win::UINT templateId, CWnd* parent)
    : CDialog(templateId, parent)
    , m_nTemplateID(static_cast<int>(templateId))
{
}

CDialogPage::~CDialogPage() = default;

win::BOOL CDialogPage::Create(CWnd* parent)
{
    return CDialog::Create(static_cast<win::UINT>(m_nTemplateID), parent) ? win::TRUE : win::FALSE;
}

int CListCtrlEx::GetFirstSelectedIndex() const
{
    POSITION position = GetFirstSelectedItemPosition();
    // A null first position means no row is selected, so -1 is returned.
    return position != nullptr ? GetNextSelectedItem(position) : -1;
}
