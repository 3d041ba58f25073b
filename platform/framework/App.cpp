/*
 * Runs the application object of the process. The constructor sets the global pointer that
 * AfxGetApp and the other Afx functions read, and AfxWinMain calls AfxWinInit, then InitInstance,
 * then Run or ExitInstance. Run alternates idle work with pumping messages, and each message is
 * first offered to the window tree's PreTranslateMessage. IsIdleMessage decides which messages
 * restart idle work. The profile functions keep settings under
 * HKEY_CURRENT_USER\Software\<registry key>\<profile name>, opening and closing a key on each
 * call.
 */
#include "platform/framework/App.h"

#include <cstring>
#include <vector>

#include "platform/framework/CMenu.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Resources.h"

namespace
{
// The application object of the process. Tests build one after another, never two at once.
CWinApp* g_app = nullptr;

constexpr win::UINT WM_SYSTIMER = 0x0118; // the caret's blink

// With registry key "Key" and app "App" this gives Software\Key\App. A null app name leaves the
// path ending in a backslash.
std::string ProfileKeyPath(const std::string& registryKey, const char* appName)
{
    return "Software\\" + registryKey + "\\" + (appName ? appName : "");
}
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

const MessageMapEntry CWinApp::s_messageEntries[] = {
    OnCommandId<&CWinApp::OnAppExit>(ID_APP_EXIT),
};
IMPLEMENT_MESSAGE_MAP(CWinApp, CCmdTarget)

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr)
    {
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
    // The most recently constructed application replaces any earlier one.
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later application may already hold the pointer, and clearing it then would leave that one
    // unreachable.
    if (g_app == this)
    {
        g_app = nullptr;
    }
}

win::BOOL CWinApp::InitInstance()
{
    return win::TRUE;
}

int CWinApp::ExitInstance()
{
    // The exit code is the wParam of WM_QUIT when the loop ended on it, and 0 otherwise.
    return static_cast<int>(m_msgCur.message == win::WM_QUIT ? m_msgCur.wParam : 0);
}

win::BOOL CWinApp::PumpMessage()
{
    // GetMessage returns false on WM_QUIT, which makes Run end through ExitInstance.
    if (!win::GetMessage(&m_msgCur, nullptr, 0, 0))
    {
        return win::FALSE;
    }
    // A message that a pre-translator consumed is neither translated nor dispatched.
    if (!PreTranslateMessage(&m_msgCur))
    {
        win::TranslateMessage(&m_msgCur);
        win::DispatchMessage(&m_msgCur);
    }
    return win::TRUE;
}

int CWinApp::Run()
{
    // idle starts true, so idle work runs before the first message. idleCount counts the passes
    // since the last message that resets idling and is handed to OnIdle.
    bool idle = true;
    win::LONG idleCount = 0;
    win::MSG peek{};
    for (;;)
    {
        // Idle work runs while nothing is waiting; it must not let clock time pass.
        while (idle && !win::PeekMessage(&peek, nullptr, 0, 0, win::PM_NOREMOVE | win::PM_NOYIELD))
        {
            if (!OnIdle(idleCount++))
            {
                idle = false;
            }
        }
        // Pumps every waiting message before idling again. Only a message that IsIdleMessage
        // accepts restarts idle work from count 0.
        do
        {
            if (!PumpMessage())
            {
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur))
            {
                idle = true;
                idleCount = 0;
            }
        } while (win::PeekMessage(&peek, nullptr, 0, 0, win::PM_NOREMOVE | win::PM_NOYIELD));
    }
}

win::BOOL CWinApp::PreTranslateMessage(win::MSG* msg)
{
    if (msg->hwnd == nullptr)
    {
        return win::FALSE; // a thread message: no window to offer it to
    }
    CWnd* mainWnd = AfxGetMainWnd();
    // The message first goes through WalkPreTranslateTree with the main window's handle, and a
    // true result ends the handling.
    if (CWnd::WalkPreTranslateTree(mainWnd ? mainWnd->m_hWnd : nullptr, msg))
    {
        return win::TRUE;
    }
    // A message for another top-level window (a modeless dialog, a popup) still passes the main
    // window, so its accelerators work there too.
    if (mainWnd != nullptr && mainWnd->m_hWnd != nullptr)
    {
        CWnd* target = CWnd::FromHandle(msg->hwnd);
        CWnd* top = target ? target->GetTopLevelParent() : nullptr;
        // A target with no wrapper object, or one under another top-level window, is offered to
        // the main window's PreTranslateMessage.
        if (top == nullptr || top->m_hWnd != mainWnd->m_hWnd)
        {
            return mainWnd->PreTranslateMessage(msg);
        }
    }
    return win::FALSE;
}

win::BOOL CWinApp::IsIdleMessage(win::MSG* msg)
{
    if (msg->message == win::WM_MOUSEMOVE || msg->message == win::WM_NCMOUSEMOVE)
    {
        // Mouse moves to where the mouse already was (the system repeats them) are no activity.
        win::POINT point = msg->pt;
        // With no stored point, the position comes from lParam as signed 16-bit values and is
        // converted with ClientToScreen, so it compares with the points kept earlier.
        if (point.x == 0 && point.y == 0)
        {
            point = win::POINT{static_cast<short>(win::LOWORD(static_cast<win::DWORD_PTR>(msg->lParam))),
                               static_cast<short>(win::HIWORD(static_cast<win::DWORD_PTR>(msg->lParam)))};
            win::ClientToScreen(msg->hwnd, &point);
        }
        // Another move of the same kind at the same point does not count. For example, two
        // WM_MOUSEMOVE messages at (40,12) count once.
        if (m_lastMouseMessage == msg->message && m_lastMousePoint.x == point.x &&
            m_lastMousePoint.y == point.y)
        {
            return win::FALSE;
        }
        m_lastMousePoint = point;
        m_lastMouseMessage = msg->message;
        return win::TRUE;
    }
    // Paints and caret blinks keep coming on their own, so they do not restart idle work, or each
    // one would start it again.
    return msg->message != win::WM_PAINT && msg->message != WM_SYSTIMER;
}

win::BOOL CWinApp::OnIdle(win::LONG count)
{
    // Count 0 (or less) updates the bars' command states, and count 1 frees the temporary wrapper
    // maps. From count 1 on the function returns false, so Run stops idling after two passes.
    if (count <= 0)
    {
        // Bring the command states of the main window's bars up to date.
        CWnd* mainWnd = m_pMainWnd;
        if (mainWnd != nullptr && mainWnd->m_hWnd != nullptr && mainWnd->IsWindowVisible())
        {
            mainWnd->SendMessage(WM_IDLEUPDATECMDUI, win::TRUE, 0);
            // Sending WM_IDLEUPDATECMDUI can close or replace the main window, so the window is
            // checked again before its descendants are walked.
            if (m_pMainWnd == mainWnd && win::IsWindow(mainWnd->m_hWnd))
            {
                mainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, win::TRUE, 0, true, true);
            }
        }
        return win::TRUE;
    }
    if (count == 1)
    {
        CWnd::DeleteTempMap();
        CMenu::DeleteTempMap();
    }
    return count < 1;
}

void CWinApp::SetRegistryKey(const char* key)
{
    // m_pszRegistryKey points into m_registryKey and stays valid until that string is next
    // assigned.
    m_registryKey = key ? key : "";
    m_pszRegistryKey = m_registryKey.c_str();
    // The profile is named after the application.
    m_pszProfileName = m_pszAppName;
}

void CWinApp::LoadStdProfileSettings(win::UINT maxMruCount)
{
    // The recent-file list: read so it stays as it was; no program opens files, so it never grows.
    m_recentFiles.clear();
    // Reads entries File1 to FileN from "Recent File List". Empty or missing entries are skipped,
    // so the list can be shorter than maxMruCount.
    for (win::UINT i = 1; i <= maxMruCount; ++i)
    {
        std::string entry = "File" + std::to_string(i);
        CString file = GetProfileString("Recent File List", entry.c_str(), "");
        if (!file.IsEmpty())
        {
            m_recentFiles.push_back(file);
        }
    }
}

win::HKEY CWinApp::GetAppRegistryKey()
{
    // With no registry key set, every profile read returns its default and every write fails.
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr)
    {
        return nullptr;
    }
    win::HKEY key = nullptr;
    std::string path = ProfileKeyPath(m_registryKey, m_pszProfileName);
    // RegCreateKeyEx opens the key, creating it on first use. The caller closes it.
    if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                            win::KEY_READ | win::KEY_WRITE, nullptr, &key, nullptr) != win::ERROR_SUCCESS)
    {
        return nullptr;
    }
    return key;
}

win::HKEY CWinApp::GetSectionKey(const char* section)
{
    win::HKEY appKey = GetAppRegistryKey();
    if (appKey == nullptr)
    {
        return nullptr;
    }
    if (section == nullptr || *section == '\0')
    {
        return appKey; // the empty section is the application key itself
    }
    win::HKEY key = nullptr;
    win::LONG result = win::RegCreateKeyEx(appKey, section, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                                           win::KEY_READ | win::KEY_WRITE, nullptr, &key, nullptr);
    // The application key is closed once the section key is open. For the empty section it is
    // returned still open instead, and the caller closes it.
    win::RegCloseKey(appKey);
    return result == win::ERROR_SUCCESS ? key : nullptr;
}

win::UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue)
{
    win::HKEY key = GetSectionKey(section);
    if (key == nullptr)
    {
        return static_cast<win::UINT>(defaultValue);
    }
    win::DWORD type = 0;
    win::DWORD value = 0;
    win::DWORD size = sizeof(value);
    win::LONG result =
        win::RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size);
    win::RegCloseKey(key);
    // Only a 4-byte REG_DWORD counts. The value is returned as UINT, so a stored -1 reads as
    // 4294967295.
    if (result != win::ERROR_SUCCESS || type != win::REG_DWORD || size != sizeof(value))
    {
        return static_cast<win::UINT>(defaultValue);
    }
    return value;
}

win::BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    win::HKEY key = GetSectionKey(section);
    if (key == nullptr)
    {
        return win::FALSE;
    }
    // A negative value is stored as its two's-complement DWORD, for example -1 as 0xFFFFFFFF.
    auto data = static_cast<win::DWORD>(value);
    win::LONG result = win::RegSetValueEx(key, entry, 0, win::REG_DWORD,
                                          reinterpret_cast<const win::BYTE*>(&data), sizeof(data));
    win::RegCloseKey(key);
    return result == win::ERROR_SUCCESS ? win::TRUE : win::FALSE;
}

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue)
{
    win::HKEY key = GetSectionKey(section);
    if (key == nullptr)
    {
        return CString(defaultValue);
    }
    win::DWORD type = 0;
    win::DWORD size = 0;
    CString value(defaultValue);
    // The first query asks only for the size. The extra byte lets the text be terminated even when
    // it was stored without a NUL.
    if (win::RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS &&
        type == win::REG_SZ)
    {
        std::vector<char> buffer(size + 1, '\0');
        if (win::RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<win::BYTE*>(buffer.data()),
                                 &size) == win::ERROR_SUCCESS)
        {
            buffer[size] = '\0';
            value = buffer.data(); // up to the first NUL: a stored terminator is not text
        }
    }
    win::RegCloseKey(key);
    return value;
}

win::BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    if (entry == nullptr)
    {
        // Deletes the section (not the application key itself).
        if (section == nullptr || *section == '\0')
        {
            return win::FALSE;
        }
        win::HKEY appKey = GetAppRegistryKey();
        if (appKey == nullptr)
        {
            return win::FALSE;
        }
        win::LONG result = win::RegDeleteKey(appKey, section);
        win::RegCloseKey(appKey);
        return result == win::ERROR_SUCCESS ? win::TRUE : win::FALSE;
    }
    win::HKEY key = GetSectionKey(section);
    if (key == nullptr)
    {
        return win::FALSE;
    }
    win::LONG result = 0;
    // A null value deletes the entry. Otherwise the string is stored with its terminator, so "abc"
    // takes 4 bytes.
    if (value == nullptr)
    {
        result = win::RegDeleteValue(key, entry);
    }
    else
    {
        result = win::RegSetValueEx(key, entry, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value),
                                    static_cast<win::DWORD>(std::strlen(value) + 1));
    }
    win::RegCloseKey(key);
    return result == win::ERROR_SUCCESS ? win::TRUE : win::FALSE;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate != nullptr)
    {
        // Templates are appended in order, and OnFileNew uses the first one.
        m_templates.emplace_back(docTemplate);
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // The programs take no file names and no options of the framework: a new document.
    info.m_nShellCommand = CCommandLineInfo::FileNew;
}

win::BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    if (info.m_nShellCommand == CCommandLineInfo::FileNew)
    {
        OnFileNew();
        // Success means a main window exists once the new document has been opened.
        return m_pMainWnd != nullptr ? win::TRUE : win::FALSE;
    }
    return win::TRUE;
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* docTemplate = GetFirstDocTemplate())
    {
        docTemplate->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
    {
        m_pMainWnd->SendMessage(win::WM_CLOSE);
    }
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

const char* AfxGetAppName()
{
    return g_app ? g_app->m_pszAppName : nullptr;
}

win::HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : nullptr;
}

win::HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

bool AfxWinInit(CWinApp* app, int argc, char** argv)
{
    if (app == nullptr)
    {
        return false;
    }
    // The exe name is argv[0] after its last slash, so /usr/bin/ondine gives ondine. The remaining
    // arguments are joined with single spaces.
    std::string exe = argc > 0 && argv[0] ? argv[0] : "";
    std::size_t slash = exe.find_last_of('/');
    app->m_exeName = slash == std::string::npos ? exe : exe.substr(slash + 1);
    app->m_pszExeName = app->m_exeName.c_str();
    app->m_cmdLine.clear();
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
        {
            app->m_cmdLine += ' ';
        }
        app->m_cmdLine += argv[i] ? argv[i] : "";
    }
    app->m_lpCmdLine = app->m_cmdLine.c_str();
    app->m_nCmdShow = win::SW_SHOWNORMAL;
    if (app->m_hInstance == nullptr)
    {
        app->m_hInstance = win::GetModuleHandle(nullptr);
    }
    // When the constructor gave no name, the AFX_IDS_APP_TITLE string names the application, and
    // failing that the exe name does. The profile name follows it unless already set.
    if (app->m_pszAppName == nullptr)
    {
        const char* title = LoadResourceString(AFX_IDS_APP_TITLE);
        app->m_appName = title != nullptr ? title : app->m_exeName;
        app->m_pszAppName = app->m_appName.c_str();
    }
    if (app->m_pszProfileName == nullptr)
    {
        app->m_pszProfileName = app->m_pszAppName;
    }
    return true;
}

int AfxWinMain(int argc, char** argv)
{
    // Relies on an application object constructed beforehand. Without one, AfxWinInit fails and
    // the result is -1.
    CWinApp* app = AfxGetApp();
    if (!AfxWinInit(app, argc, argv))
    {
        return -1;
    }
    // When InitInstance fails, any main window it made is destroyed and ExitInstance gives the
    // exit code without running the loop.
    if (!app->InitInstance())
    {
        if (app->m_pMainWnd != nullptr)
        {
            app->m_pMainWnd->DestroyWindow();
        }
        return app->ExitInstance();
    }
    return app->Run();
}
