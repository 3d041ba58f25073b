#pragma once

// The framework's window: a C++ object attached to one window handle. Messages reach the
// object's message map through one window procedure; what the map does not handle goes to the
// window's own procedure (its class's, for a subclassed control) or DefWindowProc.

#include "platform/framework/CString.h"
#include "platform/framework/CmdTarget.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

class CDataExchange;

class CWnd : public CCmdTarget
{
    DECLARE_DYNAMIC(CWnd)

public:
    static constexpr win::UINT BM_SETCHECK_MESSAGE = 0x00F1;

    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // The object attached to a handle; for a handle with none, a temporary wrapper that lives
    // until the application's next idle time. Null for a null handle.
    static CWnd* FromHandle(win::HWND hwnd);
    // The attached object only, or null.
    static CWnd* FromHandlePermanent(win::HWND hwnd);
    static void DeleteTempMap();

    bool Attach(win::HWND hwnd);
    win::HWND Detach();
    // Routes an existing window's messages through this object (its class procedure is kept and
    // called for whatever the map does not handle).
    bool SubclassWindow(win::HWND hwnd);
    bool SubclassDlgItem(win::UINT id, CWnd* parent);
    win::HWND UnsubclassWindow();

    // Creates a window of any class and attaches it. Framework classes (AfxRegisterWndClass) see
    // every message from the first; other classes are attached right after creation.
    virtual bool CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style,
                          int x, int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                          void* param = nullptr);
    bool Create(const char* className, const char* windowName, win::DWORD style, const win::RECT& rect,
                CWnd* parent, win::UINT id, void* param = nullptr);
    virtual bool DestroyWindow();
    // Adjusts the creation parameters before the window is made; FALSE cancels the creation.
    virtual win::BOOL PreCreateWindow(win::CREATESTRUCT& cs);
    // The creation record CreateEx hands to PreCreateWindow.
    static win::CREATESTRUCT MakeCreateStruct(win::DWORD exStyle, const char* className, const char* windowName,
                                              win::DWORD style, int x, int y, int width, int height,
                                              win::HWND parent, win::UINT_PTR idOrMenu, void* param);

    win::HWND GetSafeHwnd() const { return m_hWnd; }
    operator win::HWND() const { return m_hWnd; }

    virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    // The window's own procedure for the current message.
    win::LRESULT Default();
    virtual win::LRESULT DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    virtual win::BOOL PreTranslateMessage(win::MSG* msg);
    // Offers msg to the framework windows from its target up to (and including) stop.
    static win::BOOL WalkPreTranslateTree(win::HWND stop, win::MSG* msg);
    // A notification (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, ...) the parent reflects back to the
    // control that sent it; true when the control handled it.
    virtual bool OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                               win::LRESULT* result);
    // Sends to every child (and their children when deep); permanentOnly skips windows that
    // have no framework object.
    void SendMessageToDescendants(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0,
                                  bool deep = true, bool permanentOnly = false);
    CWnd* GetDescendantWindow(int id, bool permanentOnly = false) const;
    CWnd* GetOwner() const;
    // Called after the window is gone; frames and views free themselves here.
    virtual void PostNcDestroy() {}
    virtual bool OnCommand(win::WPARAM wParam, win::LPARAM lParam);
    virtual bool OnNotify(win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result);
    // Dialog data exchange between the controls and the members DoDataExchange binds them to:
    // towards the members (and validated) when saveAndValidate, else towards the controls. False
    // when a validation failed (the user has been told, the offending control has the focus).
    // Control notifications to this window are dropped while it runs, so values being written
    // into controls are not taken for the user's edits.
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(CDataExchange* dx);
    // Looks up this window's map for one message; false when nothing handles it.
    bool OnWndMsg(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result);

    // Wrappers of the window functions.
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    CWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    int GetDlgCtrlID() const { return win::GetDlgCtrlID(m_hWnd); }
    void SetWindowText(const char* text) { win::SetWindowText(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return win::GetWindowTextLength(m_hWnd); }
    bool ShowWindow(int command) { return win::ShowWindow(m_hWnd, command) != win::FALSE; }
    bool EnableWindow(bool enable = true)
    {
        return win::EnableWindow(m_hWnd, enable ? win::TRUE : win::FALSE) != win::FALSE;
    }
    bool IsWindowVisible() const { return win::IsWindowVisible(m_hWnd) != win::FALSE; }
    bool IsWindowEnabled() const { return win::IsWindowEnabled(m_hWnd) != win::FALSE; }
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    void MoveWindow(const win::RECT& rect, bool repaint = true);
    bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, win::UINT flags);
    void GetClientRect(win::RECT* rect) const { win::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(win::RECT* rect) const { win::GetWindowRect(m_hWnd, rect); }
    void ScreenToClient(win::POINT* point) const { win::ScreenToClient(m_hWnd, point); }
    void ScreenToClient(win::RECT* rect) const;
    void ClientToScreen(win::POINT* point) const { win::ClientToScreen(m_hWnd, point); }
    void ClientToScreen(win::RECT* rect) const;
    void Invalidate(bool erase = true);
    void InvalidateRect(const win::RECT* rect, bool erase = true);
    void UpdateWindow();
    win::UINT_PTR SetTimer(win::UINT_PTR id, win::UINT elapse, win::TIMERPROC proc = nullptr)
    {
        return win::SetTimer(m_hWnd, id, elapse, proc);
    }
    bool KillTimer(win::UINT_PTR id) { return win::KillTimer(m_hWnd, id) != win::FALSE; }
    win::LRESULT SendMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const
    {
        return win::SendMessage(m_hWnd, message, wParam, lParam);
    }
    bool PostMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0) const
    {
        return win::PostMessage(m_hWnd, message, wParam, lParam) != win::FALSE;
    }
    win::LRESULT SendDlgItemMessage(int id, win::UINT message, win::WPARAM wParam = 0,
                                    win::LPARAM lParam = 0) const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    win::DWORD GetStyle() const;
    win::DWORD GetExStyle() const;
    bool ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
    bool ModifyStyleEx(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
    void SetFont(win::HFONT font, bool redraw = true);
    win::HFONT GetFont() const;
    win::HMENU GetMenu() const;
    bool SetMenu(win::HMENU menu);
    void DrawMenuBar();
    void SetDlgItemText(int id, const char* text);
    void GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, win::UINT check);
    win::UINT IsDlgButtonChecked(int id) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void BringWindowToTop() { win::BringWindowToTop(m_hWnd); }
    void SetForegroundWindow() { win::SetForegroundWindow(m_hWnd); }
    int MessageBox(const char* text, const char* caption = nullptr, win::UINT type = 0);

    // The window's own handling of the messages that derived classes handle and then pass on.
    int OnCreate(win::CREATESTRUCT*) { return static_cast<int>(Default()); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnTimer(win::UINT_PTR) { Default(); }
    void OnSize(win::UINT, int, int) { Default(); }
    void OnSizing(win::UINT, win::RECT*) { Default(); }
    void OnPaint() { Default(); }
    bool OnEraseBkgnd(win::HDC) { return Default() != 0; }
    void OnVScroll(win::UINT, win::UINT, CWnd*) { Default(); }
    void OnHScroll(win::UINT, win::UINT, CWnd*) { Default(); }
    void OnKeyDown(win::UINT, win::UINT, win::UINT) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    win::HBRUSH OnCtlColor(win::HDC, CWnd*, win::UINT) { return reinterpret_cast<win::HBRUSH>(Default()); }
    void OnSysCommand(win::UINT, win::LPARAM) { Default(); }
    void OnInitMenuPopup(CMenu*, win::UINT, bool) { Default(); }
    bool OnDeviceChange(win::UINT, win::DWORD_PTR) { return Default() != 0; }
    win::UINT OnGetDlgCode() { return static_cast<win::UINT>(Default()); }
    void OnLButtonDown(win::UINT, win::POINT) { Default(); }
    void OnLButtonUp(win::UINT, win::POINT) { Default(); }
    void OnMouseMove(win::UINT, win::POINT) { Default(); }

    win::HWND m_hWnd = nullptr;

private:
    friend win::LRESULT AfxWndProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
    bool ReflectToChild(win::HWND child, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                        win::LRESULT* result);
    friend void AfxHookWindowCreate(CWnd*);
    win::WNDPROC m_pfnSuper = nullptr;
    // The message being handled, for Default().
    const win::MSG* m_pCurrentMsg = nullptr;
};

// The one window procedure of framework windows.
win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Registers (once) a window class whose procedure is the framework's, and returns its name.
const char* AfxRegisterWndClass(win::UINT classStyle, win::HCURSOR cursor = nullptr,
                                win::HBRUSH background = nullptr, win::HICON icon = nullptr);
