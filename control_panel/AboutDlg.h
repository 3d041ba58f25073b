#pragma once

// The About box: the panel's name with the program's version, and the legal notice.

#include "platform/framework/CString.h"
#include "platform/framework/Dialog.h"

class CAboutDlg : public CDialog
{
    DECLARE_DYNAMIC(CAboutDlg)

public:
    CAboutDlg();
    ~CAboutDlg() override;

    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
