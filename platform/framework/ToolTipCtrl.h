#pragma once

// Wrapper of a "tooltips_class32" control. Its owner relays the mouse messages of its tools to it
// (RelayEvent, typically from PreTranslateMessage) so it knows where the mouse rests.

#include "platform/framework/CString.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/controls/Tooltips.h"

class CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)

public:
    // A popup owned by parent.
    bool Create(CWnd* parent, win::DWORD style = 0);

    // A tool for window wnd: with id 0 the whole window (its parent is told), else the area rect
    // of wnd under that id. The text LPSTR_TEXTCALLBACK asks the window for it when shown.
    bool AddTool(CWnd* wnd, const char* text = win::LPSTR_TEXTCALLBACK, const win::RECT* rect = nullptr,
                 win::UINT_PTR toolId = 0);
    // The same with a string of the resource module.
    bool AddTool(CWnd* wnd, win::UINT textId, const win::RECT* rect = nullptr, win::UINT_PTR toolId = 0);
    void DelTool(CWnd* wnd, win::UINT_PTR toolId = 0);
    void UpdateTipText(const char* text, CWnd* wnd, win::UINT_PTR toolId = 0);
    void UpdateTipText(win::UINT textId, CWnd* wnd, win::UINT_PTR toolId = 0);
    void SetToolRect(CWnd* wnd, win::UINT_PTR toolId, const win::RECT* rect);
    int GetToolCount() const { return static_cast<int>(SendMessage(win::TTM_GETTOOLCOUNT)); }
    void GetText(CString& text, CWnd* wnd, win::UINT_PTR toolId = 0) const;

    void RelayEvent(win::MSG* msg)
    {
        SendMessage(win::TTM_RELAYEVENT, 0, reinterpret_cast<win::LPARAM>(msg));
    }
    void Activate(bool activate) { SendMessage(win::TTM_ACTIVATE, activate ? 1 : 0); }
    // The previous width; -1 lets tips be as wide as their text.
    int SetMaxTipWidth(int width)
    {
        return static_cast<int>(SendMessage(win::TTM_SETMAXTIPWIDTH, 0, static_cast<win::LPARAM>(width)));
    }
    // All delays from one (TTDT_AUTOMATIC), or one of them (TTDT_INITIAL, TTDT_AUTOPOP,
    // TTDT_RESHOW), in milliseconds.
    void SetDelayTime(win::UINT delay)
    {
        SendMessage(win::TTM_SETDELAYTIME, win::TTDT_AUTOMATIC, static_cast<win::LPARAM>(delay));
    }
    void SetDelayTime(win::DWORD type, int time)
    {
        SendMessage(win::TTM_SETDELAYTIME, type, win::MAKELPARAM(static_cast<win::WORD>(time), 0));
    }
    int GetDelayTime(win::DWORD type) const
    {
        return static_cast<int>(SendMessage(win::TTM_GETDELAYTIME, type));
    }
    void Pop() { SendMessage(win::TTM_POP); }
    void Update() { SendMessage(win::TTM_UPDATE); }

private:
    void FillInToolInfo(win::TOOLINFO& info, CWnd* wnd, win::UINT_PTR toolId) const;
};
