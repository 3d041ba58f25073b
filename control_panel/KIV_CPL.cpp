#include "control_panel/KIV_CPL.h"

#include "control_panel/AboutDlg.h"
#include "control_panel/CommandLine.h"
#include "control_panel/Drv.h"
#include "control_panel/KIV_CPLDoc.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/Resource.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/sync/NamedMutex.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/CommCtrl.h"

namespace
{

bool HasOption(const char* commandLine, const char* option)
{
    return FindCommandLineOption(commandLine, option, nullptr, true);
}

// The running panel's main window: the top-level window titled exactly as the panel.
win::HWND FindRunningPanel()
{
    const char* title = LoadResourceString(IDS_PANEL_TITLE);
    return title != nullptr ? win::FindWindow(nullptr, title) : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CKIV_CPLApp, CWinApp)

const MessageMapEntry CKIV_CPLApp::s_messageEntries[] = {
    OnCommandId<&CKIV_CPLApp::OnAppAbout>(ID_APP_ABOUT),
};
IMPLEMENT_MESSAGE_MAP(CKIV_CPLApp, CWinApp)

// The application object first, then the driver model: the model goes first at exit.
CKIV_CPLApp theApp;
CDrv g_Drv;

CKIV_CPLApp::CKIV_CPLApp() : CWinApp(nullptr) {}

CKIV_CPLApp::~CKIV_CPLApp()
{
    if (m_hSingleInstanceMutex != nullptr)
    {
        win::CloseHandle(m_hSingleInstanceMutex);
        m_hSingleInstanceMutex = nullptr;
    }
}

win::BOOL CKIV_CPLApp::InitInstance()
{
    if (HasOption(m_lpCmdLine, "-exit"))
    {
        // Only the running panel is told; this start creates nothing of its own.
        if (win::HWND running = FindRunningPanel())
        {
            win::PostMessage(running, win::WM_COMMAND, ID_TRAY_QUIT, 0);
        }
        return win::FALSE;
    }

    if (HasOption(m_lpCmdLine, "-asio"))
    {
        m_bStartOnAsioPage = true;
    }

    m_hSingleInstanceMutex = win::CreateMutex(nullptr, win::TRUE, KIV_CPL_MUTEX_NAME);
    if (m_hSingleInstanceMutex == nullptr || win::GetLastError() == win::ERROR_ALREADY_EXISTS)
    {
        HandOverToFirstInstance();
        return win::FALSE;
    }

    m_hNotifyAreaIcon = reinterpret_cast<win::HICON>(
        win::LoadImage(AfxGetResourceHandle(), win::MAKEINTRESOURCE(static_cast<win::WORD>(IDR_MAINFRAME)),
                       win::IMAGE_ICON, 0, 0, win::LR_DEFAULTSIZE | win::LR_DEFAULTCOLOR));

    m_nCmdShow = HasOption(m_lpCmdLine, "-hide") ? win::SW_HIDE : win::SW_SHOW;

    // The form's tree and the pages' lists and sliders are common controls.
    win::InitCommonControls();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKIV_CPLDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CKIV_CPLView)));

    // A new document, without looking at the command line: the options are the panel's own.
    CCommandLineInfo cmdInfo;
    if (!ProcessShellCommand(cmdInfo))
    {
        return win::FALSE;
    }

    // The frame's first showing has used the show command and reset it to -1, which is no show
    // command at all: the window stays as "-hide" or its absence left it.
    if (m_nCmdShow >= 0)
    {
        m_pMainWnd->ShowWindow(m_nCmdShow);
    }
    m_pMainWnd->UpdateWindow();
    return win::TRUE;
}

void CKIV_CPLApp::HandOverToFirstInstance()
{
    win::HWND mainWnd = FindRunningPanel();
    if (mainWnd == nullptr)
    {
        return;
    }
    win::HWND popup = win::GetLastActivePopup(mainWnd);
    if (popup == nullptr)
    {
        popup = mainWnd;
    }
    if (win::IsIconic(mainWnd))
    {
        win::ShowWindow(mainWnd, win::SW_RESTORE);
    }
    if (m_bStartOnAsioPage)
    {
        win::PostMessage(mainWnd, WM_SELECT_ASIO_PAGE, 0, 0);
    }
    win::ShowWindow(popup, win::SW_SHOW);
    win::SetForegroundWindow(popup);
}

void CKIV_CPLApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
