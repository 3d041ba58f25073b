/*
 * Builds the About box's single text once, in the constructor, from the panel title resource, the
 * version numbers and the legal notice; data exchange then puts that text into the dialog's text
 * control.
 */
#include "control_panel/AboutDlg.h"

#include "control_panel/res/Resource.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/ResourceHandle.h"

// The version and the legal line come from the build.
#ifndef KIV_CPL_VERSION_MAJOR
#define KIV_CPL_VERSION_MAJOR 1
#endif
#ifndef KIV_CPL_VERSION_MINOR
#define KIV_CPL_VERSION_MINOR 0
#endif
#ifndef KIV_CPL_VERSION_BUILD
#define KIV_CPL_VERSION_BUILD 0
#endif
#ifndef KIV_CPL_LEGAL_NOTICE
#define KIV_CPL_LEGAL_NOTICE "Copyright (C) Ostrand"
#endif

IMPLEMENT_DYNAMIC(CAboutDlg, CDialog)

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
    const char* title = LoadResourceString(IDS_PANEL_TITLE);
    // A missing title resource leaves the text starting with a space. With the default build
    // values, it reads " V1.0.0".
    m_strText.Format("%s V%d.%d.%d\n\n%s", title != nullptr ? title : "", KIV_CPL_VERSION_MAJOR,
                     KIV_CPL_VERSION_MINOR, KIV_CPL_VERSION_BUILD, KIV_CPL_LEGAL_NOTICE);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ABOUT_TEXT, m_strText);
}
