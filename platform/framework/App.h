#pragma once

// The application object: start-up (InitInstance), the message loop with pre-translation and
// idle processing, the exit path, the document templates and the profile settings under the
// program's registry key.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/CString.h"
#include "platform/framework/CmdTarget.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"

class CDocTemplate;
class CDocument;
class CWnd;

// What the command line asks for. The programs take no file names: the only shell command is a
// new document.
class CCommandLineInfo
{
public:
    enum
    {
        FileNew,
        FileNothing,
    } m_nShellCommand = FileNew;
};

class CWinApp : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)

public:
    // Without a name, the start-up takes it from string AFX_IDS_APP_TITLE.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual win::BOOL InitInstance();
    // The exit code of the program.
    virtual int ExitInstance();
    // The message loop until WM_QUIT; returns ExitInstance's result.
    virtual int Run();
    // Retrieves and dispatches one message; FALSE on WM_QUIT.
    virtual win::BOOL PumpMessage();
    // Offers a message to the windows from its target up to the main window before dispatch.
    virtual win::BOOL PreTranslateMessage(win::MSG* msg);
    // Background work while the queue is empty; count is 0 for the first call after a message
    // that restarts idle processing. TRUE asks for another call.
    virtual win::BOOL OnIdle(win::LONG count);
    // Whether a message restarts idle processing: not a mouse move at the last position, not the
    // caret blink timer, not WM_PAINT.
    virtual win::BOOL IsIdleMessage(win::MSG* msg);

    // Profile settings under HKEY_CURRENT_USER\Software\<key>\<application name>.
    void SetRegistryKey(const char* key);
    void LoadStdProfileSettings(win::UINT maxMruCount = 4);
    // Section "" (or null) is the application key itself.
    win::UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    win::BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    // A null value deletes the entry; a null entry deletes the section.
    win::BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    // The application key (created when missing), or null without a registry key; the caller
    // closes it.
    win::HKEY GetAppRegistryKey();
    win::HKEY GetSectionKey(const char* section);

    void AddDocTemplate(CDocTemplate* docTemplate);
    CDocTemplate* GetFirstDocTemplate() const
    {
        return m_templates.empty() ? nullptr : m_templates.front().get();
    }
    void ParseCommandLine(CCommandLineInfo& info);
    win::BOOL ProcessShellCommand(CCommandLineInfo& info);

    // The framework's command handlers.
    void OnFileNew();
    void OnAppExit();

    const char* m_pszAppName = nullptr;
    const char* m_pszRegistryKey = nullptr;
    const char* m_pszProfileName = nullptr;
    const char* m_pszExeName = nullptr;
    const char* m_lpCmdLine = "";
    int m_nCmdShow = 1; // SW_SHOWNORMAL
    win::HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    win::MSG m_msgCur{};
    std::vector<CString> m_recentFiles;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    friend int AfxWinMain(int argc, char** argv);
    friend bool AfxWinInit(CWinApp* app, int argc, char** argv);
    static const MessageMapEntry s_messageEntries[];

    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::string m_appName;
    std::string m_registryKey;
    std::string m_exeName;
    std::string m_cmdLine;
    // For IsIdleMessage: the last mouse move that restarted idle processing.
    win::POINT m_lastMousePoint{-1, -1};
    win::UINT m_lastMouseMessage = 0;
};

CWinApp* AfxGetApp();
// The main window of the application (the active modal dialog's owner chain starts there).
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
win::HINSTANCE AfxGetInstanceHandle();
win::HINSTANCE AfxGetResourceHandle();

// Message boxes owned by the main window with the application's name as caption.
int AfxMessageBox(const char* text, win::UINT type = 0, win::UINT helpId = 0);
int AfxMessageBox(win::UINT stringId, win::UINT type = 0, win::UINT helpId = 0);

// Fills in the command line, show command and names of the application object.
bool AfxWinInit(CWinApp* app, int argc, char** argv);
// The program's entry: initialisation, InitInstance, the message loop, the exit code.
int AfxWinMain(int argc, char** argv);
