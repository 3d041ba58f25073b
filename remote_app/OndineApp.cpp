#include "remote_app/OndineApp.h"

#include <set>

#include "converter_link/MidiPortsDialog.h"
#include "converter_link/OndineMixer.h"
#include "converter_link/OndineRemote.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/AboutDlg.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/MainFrm.h"
#include "remote_app/MeterClasses.h"
#include "remote_app/OndineDoc.h"
#include "remote_app/OndineView.h"
#include "remote_app/res/ProgramIds.h"
#include "remote_app/res/ProgramResources.h"

win::HBRUSH StatusBrushRed = nullptr;
win::HBRUSH StatusBrushYellow = nullptr;
win::HBRUSH StatusBrushGreen = nullptr;

namespace
{
constexpr char ONDINE_TITLE_PREFIX[] = "Tern Ondine Remote Control";
constexpr char NO_CONVERTER_TEXT[] = "Unable to locate an Ondine!";
constexpr int TITLE_BUFFER_SIZE = 256;

// The converter object when it opened and reports at least one connection; otherwise it is
// deleted and null comes back.
COndineMixerInterface* OpenWithConnections(COndineMixerInterface* converter)
{
    win::WORD count = 0;
    if (converter->Open() == RESULT_OK)
    {
        converter->GetNumConnections(&count);
    }
    if (count == 0)
    {
        delete converter;
        return nullptr;
    }
    return converter;
}
} // namespace

win::HWND FindWindowByTitlePrefix(const char* prefix, win::HWND after)
{
    if (prefix == nullptr)
    {
        return nullptr;
    }
    const std::string wanted(prefix);
    // Titles are read into a buffer of 256 characters: a longer prefix can never match.
    if (wanted.size() >= static_cast<std::size_t>(TITLE_BUFFER_SIZE))
    {
        return nullptr;
    }
    return win::FindTopLevelWindowByTitlePrefix(wanted, after);
}

const MessageMapEntry COndineApp::s_messageEntries[] = {
    OnCommandId<&COndineApp::OnAppAbout>(ID_APP_ABOUT),
};
IMPLEMENT_MESSAGE_MAP(COndineApp, CWinApp)

COndineApp::COndineApp()
{
    // The program's resources are the Ondine module's; the name comes from AFX_IDS_APP_TITLE.
    m_hInstance = ProgramResources().Module();
}

COndineApp::~COndineApp()
{
    if (m_pOndineMixerIF != nullptr)
    {
        delete m_pOndineMixerIF;
        m_pOndineMixerIF = nullptr;
    }
}

COndineApp* GetOndineApp()
{
    return dynamic_cast<COndineApp*>(AfxGetApp());
}

win::BOOL COndineApp::InitInstance()
{
    // 1. Another Ondine (or its start-up error box) is brought forward and this one ends.
    std::set<win::HWND> raised;
    for (win::HWND found = FindWindowByTitlePrefix(ONDINE_TITLE_PREFIX, nullptr); found != nullptr;
         found = FindWindowByTitlePrefix(ONDINE_TITLE_PREFIX, found))
    {
        // Raising moves a window to the top, ahead of the scan: one already raised is passed.
        if (raised.insert(found).second)
        {
            win::SetWindowPos(found, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
            win::SetForegroundWindow(found);
        }
    }
    m_bFoundRunningOndine = !raised.empty();
    if (m_bFoundRunningOndine)
    {
        win::MessageBeep(win::MB_ICONEXCLAMATION);
        return win::FALSE;
    }

    // 2. and 3.
    RegisterMeterClasses(m_hInstance);
    RegisterFaderClasses(m_hInstance);
    // Process-wide: made once and kept, also when a later start-up runs in the same process.
    if (StatusBrushRed == nullptr)
    {
        StatusBrushRed = win::CreateSolidBrush(win::RGB(255, 0, 0));
    }
    if (StatusBrushYellow == nullptr)
    {
        StatusBrushYellow = win::CreateSolidBrush(win::RGB(255, 255, 0));
    }
    if (StatusBrushGreen == nullptr)
    {
        StatusBrushGreen = win::CreateSolidBrush(win::RGB(0, 255, 0));
    }

    // 4.
    SetRegistryKey("Tern");
    LoadStdProfileSettings(4);

    // 5.-7. The search blocks on the converters' own waits (MIDI probe, infrared discovery).
    win::HCURSOR previousCursor = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
    m_pOndineMixerIF = OpenWithConnections(new COndineMixer());
    if (m_pOndineMixerIF == nullptr)
    {
        m_pOndineMixerIF = OpenWithConnections(new COndineRemote());
    }
    win::SetCursor(previousCursor);

    // 8.
    if (m_pOndineMixerIF == nullptr)
    {
        win::MessageBox(nullptr, NO_CONVERTER_TEXT, ONDINE_TITLE_PREFIX, win::MB_OK);
        return win::FALSE;
    }

    // 9. A failure shows in the status pane once the view ticks.
    m_pOndineMixerIF->SelectConnection(0);

    // 10.-11.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COndineDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(COndineView)));
    CCommandLineInfo commandLine;
    ParseCommandLine(commandLine);
    if (!ProcessShellCommand(commandLine))
    {
        return win::FALSE;
    }

    // 12. Other processes find Ondine by this title.
    m_pMainWnd->SetWindowText(ONDINE_TITLE_PREFIX);
    m_pMainWnd->ShowWindow(win::SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return win::TRUE;
}

win::BOOL COndineApp::IsIdleMessage(win::MSG* msg)
{
    // The 16-ms ticks would otherwise run idle processing sixty times a second.
    if (msg->message == win::WM_TIMER)
    {
        return win::FALSE;
    }
    return CWinApp::IsIdleMessage(msg);
}

void COndineApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}
