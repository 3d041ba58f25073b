/*
 * Implements a tooltip window that keeps tools (whole windows with TTF_IDISHWND, or rectangles of
 * a window), tracks relayed mouse messages and shows the text of the tool the cursor rests on.
 * Messages arrive by TTM_RELAYEVENT, either from the owner or from SubclassProc, which replaces
 * the procedure of windows with TTF_SUBCLASS tools and is tracked in the thread-local Subclasses
 * map. Relay sets m_current and starts TIMER_INITIAL, OnTimer calls Show, and Show starts the
 * autopop and leave timers that Pop stops. m_suppressed keeps a dismissed tool hidden until the
 * cursor moves on.
 */
#include "platform/ui/controls/Tooltips.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ui/Cursor.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/ControlBase.h"

namespace win
{
namespace
{

using namespace controls;

// Timer ids on the tooltip window: the delay before showing and the delay before hiding.
constexpr UINT_PTR TIMER_INITIAL = 1;
constexpr UINT_PTR TIMER_AUTOPOP = 2;
// While a tip shows, whether the cursor has left the tool by a way no relayed message told of.
constexpr UINT_PTR TIMER_LEAVE = 3;
// Polling interval of TIMER_LEAVE.
constexpr UINT LEAVE_POLL_MS = 100;
// The delays follow the double-click time of the system.
constexpr int DEFAULT_INITIAL_MS = 500;

// Windows whose procedure a tooltip replaced to see their mouse messages (TTF_SUBCLASS).
struct Subclass
{
    // The procedure that was installed before SubclassProc; every message is forwarded to it.
    WNDPROC previous = nullptr;
    // Tooltips that receive this window's mouse messages; AttachSubclass keeps the list free of
    // duplicates.
    std::vector<HWND> tooltips;
};
// Thread-local, so each thread sees only the windows it subclassed here.
std::map<HWND, Subclass>& Subclasses()
{
    thread_local std::map<HWND, Subclass> subclasses;
    return subclasses;
}

bool IsMouseMessage(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// Relays each mouse message of a subclassed window to its tooltips, with MSG::pt converted to
// screen coordinates, and then forwards the message to the saved procedure. The list is copied
// first because a tooltip handling TTM_RELAYEVENT may attach or detach and so change the vector.
// On WM_NCDESTROY the old procedure is restored and the entry erased before the final forward,
// which uses the local copy of previous.
LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Subclasses().find(hwnd);
    if (it == Subclasses().end())
    {
        // A window missing from the map has no saved procedure to forward to.
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    WNDPROC previous = it->second.previous;
    if (IsMouseMessage(message))
    {
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        POINT screen = PointFromLParam(lParam);
        ClientToScreen(hwnd, &screen);
        msg.pt = screen;
        std::vector<HWND> tooltips = it->second.tooltips;
        for (HWND tip : tooltips)
        {
            // Tooltips destroyed since they attached are skipped.
            if (IsWindow(tip))
            {
                SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
            }
        }
    }
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        Subclasses().erase(hwnd);
    }
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

// The first tooltip to attach saves the current procedure and installs SubclassProc. Later ones
// only join the list, so the procedure is replaced once per window however many tooltips listen.
void AttachSubclass(HWND target, HWND tooltip)
{
    if (target == nullptr || !IsWindow(target))
    {
        return;
    }
    auto it = Subclasses().find(target);
    if (it == Subclasses().end())
    {
        Subclass subclass;
        subclass.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(target, GWLP_WNDPROC));
        subclass.tooltips.push_back(tooltip);
        Subclasses()[target] = subclass;
        SetWindowLongPtr(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
        return;
    }
    if (std::find(it->second.tooltips.begin(), it->second.tooltips.end(), tooltip) ==
        it->second.tooltips.end())
    {
        it->second.tooltips.push_back(tooltip);
    }
}

// Removes the tooltip from the window's list. The entry stays while other tooltips listen, or
// while another procedure sits on top of SubclassProc, so that SubclassProc can still find the
// procedure to forward to.
void DetachSubclass(HWND target, HWND tooltip)
{
    auto it = Subclasses().find(target);
    if (it == Subclasses().end())
    {
        return;
    }
    auto& tips = it->second.tooltips;
    tips.erase(std::remove(tips.begin(), tips.end(), tooltip), tips.end());
    // Put the old procedure back unless someone subclassed the window after us.
    if (tips.empty() && IsWindow(target) &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtr(target, GWLP_WNDPROC)) == &SubclassProc)
    {
        SetWindowLongPtr(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
        Subclasses().erase(it);
    }
}

class TooltipState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
            // A tip floats above everything and never takes the activation.
            SetWindowLongPtr(Hwnd(), GWL_EXSTYLE,
                             static_cast<LONG_PTR>(ExStyle() | WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
            return 0;
        // Detaches from each subclassed window so that none keeps relaying to this tooltip after
        // it is destroyed.
        case WM_DESTROY:
            for (const Tool& tool : m_tools)
            {
                if (tool.uFlags & TTF_SUBCLASS)
                {
                    DetachSubclass(SubclassTarget(tool), Hwnd());
                }
            }
            m_tools.clear();
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        // The tip neither activates on clicks nor takes mouse hits; HTTRANSPARENT passes the mouse
        // to the window underneath.
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            return 0;

        case TTM_ACTIVATE:
            // While inactive, Relay ignores every message, so no tip can show.
            m_active = wParam != 0;
            if (!m_active)
            {
                // Woken again, the tips start afresh with the next tool the mouse rests on.
                Pop();
                m_current = -1;
                m_suppressed = -1;
            }
            return 0;
        case TTM_ADDTOOL:
            // Fails for a null info, for a tool without hwnd unless TTF_IDISHWND is set, and for
            // an hwnd/uId pair already present.
            return AddTool(reinterpret_cast<const TOOLINFO*>(lParam)) ? TRUE : FALSE;
        case TTM_DELTOOL:
            DeleteTool(reinterpret_cast<const TOOLINFO*>(lParam));
            return 0;
        case TTM_NEWTOOLRECT:
            if (Tool* tool = Find(reinterpret_cast<const TOOLINFO*>(lParam)))
            {
                tool->rect = reinterpret_cast<const TOOLINFO*>(lParam)->rect;
            }
            return 0;
        case TTM_UPDATETIPTEXT:
            if (Tool* tool = Find(reinterpret_cast<const TOOLINFO*>(lParam)))
            {
                const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
                SetToolText(*tool, info->hinst, info->lpszText);
                // A visible tip for this tool is shown again so that it is resized to the new
                // text.
                if (m_shown && &m_tools[static_cast<std::size_t>(m_current)] == tool)
                {
                    Show();
                }
            }
            return 0;
        case TTM_SETTOOLINFO:
            if (Tool* tool = Find(reinterpret_cast<const TOOLINFO*>(lParam)))
            {
                const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
                // TTF_SUBCLASS keeps the value it had when added, because attaching and detaching
                // happen only in AddTool, DeleteTool and WM_DESTROY. All other flags come from the
                // caller.
                tool->uFlags = (tool->uFlags & TTF_SUBCLASS) | (info->uFlags & ~TTF_SUBCLASS);
                tool->rect = info->rect;
                tool->lParam = info->lParam;
                SetToolText(*tool, info->hinst, info->lpszText);
            }
            return 0;
        case TTM_GETTOOLINFO:
        {
            auto* info = reinterpret_cast<TOOLINFO*>(lParam);
            Tool* tool = Find(info);
            if (tool == nullptr)
            {
                return FALSE;
            }
            Describe(*tool, info);
            return TRUE;
        }
        case TTM_ENUMTOOLS:
        {
            // wParam is a zero-based index into the tools, in the order they were added.
            auto index = static_cast<std::size_t>(wParam);
            if (index >= m_tools.size() || lParam == 0)
            {
                return FALSE;
            }
            Describe(m_tools[index], reinterpret_cast<TOOLINFO*>(lParam));
            return TRUE;
        }
        case TTM_GETCURRENTTOOL:
            // Only a tip that is actually visible counts as current; with lParam 0 this just
            // reports whether there is one.
            if (m_current < 0 || !m_shown)
            {
                return FALSE;
            }
            if (lParam != 0)
            {
                Describe(m_tools[static_cast<std::size_t>(m_current)], reinterpret_cast<TOOLINFO*>(lParam));
            }
            return TRUE;
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(m_tools.size());
        case TTM_GETTEXT:
        {
            auto* info = reinterpret_cast<TOOLINFO*>(lParam);
            Tool* tool = Find(info);
            if (tool == nullptr || info->lpszText == nullptr)
            {
                return 0;
            }
            // wParam is the buffer size in characters, or 80 when it is zero. The copy keeps room
            // - 1 characters plus a terminator and returns the count, so 100 characters with
            // wParam 0 copy 79.
            std::size_t room = wParam != 0 ? static_cast<std::size_t>(wParam) : 80;
            std::size_t n = std::min(tool->text.size(), room - 1);
            std::memcpy(info->lpszText, tool->text.data(), n);
            info->lpszText[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case TTM_HITTEST:
        {
            auto* hit = reinterpret_cast<TTHITTESTINFO*>(lParam);
            if (hit == nullptr)
            {
                return FALSE;
            }
            // hit->pt is in hit->hwnd's client coordinates, which is what ToolAt expects.
            int index = ToolAt(hit->hwnd, hit->pt);
            if (index < 0)
            {
                return FALSE;
            }
            Describe(m_tools[static_cast<std::size_t>(index)], &hit->ti);
            return TRUE;
        }
        case TTM_RELAYEVENT:
            if (lParam != 0)
            {
                Relay(*reinterpret_cast<const MSG*>(lParam));
            }
            return 0;
        case TTM_SETDELAYTIME:
            // The low word of lParam is read as signed, so -1 restores a default in SetDelay.
            SetDelay(wParam, static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
            return 0;
        case TTM_GETDELAYTIME:
            // Any other selector, including TTDT_INITIAL, reports the initial delay.
            switch (wParam)
            {
            case TTDT_RESHOW:
                return m_reshow;
            case TTDT_AUTOPOP:
                return m_autopop;
            default:
                return m_initial;
            }
        case TTM_SETMAXTIPWIDTH:
        {
            int previous = m_maxWidth;
            // Zero or less turns wrapping off, and TextFormat then draws a single line.
            m_maxWidth = static_cast<int>(lParam);
            return previous;
        }
        case TTM_GETMAXTIPWIDTH:
            return m_maxWidth;
        case TTM_SETTIPBKCOLOR:
            m_background = static_cast<COLORREF>(wParam);
            m_customBackground = true;
            Invalidate();
            return 0;
        case TTM_GETTIPBKCOLOR:
            // Until a colour is set, the current system colour is both reported and painted.
            return m_customBackground ? m_background : GetSysColor(COLOR_INFOBK);
        case TTM_SETTIPTEXTCOLOR:
            m_textColor = static_cast<COLORREF>(wParam);
            m_customText = true;
            Invalidate();
            return 0;
        case TTM_GETTIPTEXTCOLOR:
            return m_customText ? m_textColor : GetSysColor(COLOR_INFOTEXT);
        case TTM_SETMARGIN:
            if (lParam != 0)
            {
                // Margins are read when Show sizes the tip and when Paint places the text.
                m_margin = *reinterpret_cast<const RECT*>(lParam);
            }
            return 0;
        case TTM_GETMARGIN:
            if (lParam != 0)
            {
                *reinterpret_cast<RECT*>(lParam) = m_margin;
            }
            return 0;
        case TTM_POP:
            Pop();
            return 0;
        case TTM_UPDATE:
            // Show fetches the text again and recomputes size and position.
            if (m_shown)
            {
                Show();
            }
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // One registered tool. With callback set, text stays empty and is requested through
    // TTN_GETDISPINFO each time the tip shows.
    struct Tool
    {
        UINT uFlags = 0;
        HWND hwnd = nullptr;
        UINT_PTR uId = 0;
        RECT rect{};
        bool callback = false;
        std::string text;
        LPARAM lParam = 0;
    };

    // For a TTF_IDISHWND tool, uId holds the tool's own window handle; otherwise the tool is a
    // rectangle in hwnd's client area.
    static HWND SubclassTarget(const Tool& tool)
    {
        return (tool.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.uId) : tool.hwnd;
    }
    static HWND ToolWindow(const Tool& tool) { return SubclassTarget(tool); }

    // A null text gives an empty string. An integer resource id is loaded from module as a string
    // of up to 1023 characters. Anything else is copied as a C string.
    static std::string TextFrom(HINSTANCE module, LPCSTR text)
    {
        if (text == nullptr)
        {
            return {};
        }
        if (IS_INTRESOURCE(text))
        {
            char buffer[1024] = {};
            auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(text));
            LoadString(module, id, buffer, sizeof(buffer));
            return buffer;
        }
        return text;
    }

    static void SetToolText(Tool& tool, HINSTANCE module, LPSTR text)
    {
        // LPSTR_TEXTCALLBACK is tested before TextFrom because it is a marker value, not a string
        // pointer.
        tool.callback = text == LPSTR_TEXTCALLBACK;
        tool.text = tool.callback ? std::string() : TextFrom(module, text);
    }

    // Fills every field except text from the tool. A callback tool reports LPSTR_TEXTCALLBACK;
    // otherwise text is copied only into a real caller buffer, up to 79 characters.
    static void Describe(const Tool& tool, TOOLINFO* info)
    {
        if (info == nullptr)
        {
            return;
        }
        info->uFlags = tool.uFlags;
        info->hwnd = tool.hwnd;
        info->uId = tool.uId;
        info->rect = tool.rect;
        info->lParam = tool.lParam;
        if (tool.callback)
        {
            info->lpszText = LPSTR_TEXTCALLBACK;
        }
        else if (info->lpszText != nullptr && info->lpszText != LPSTR_TEXTCALLBACK &&
                 !IS_INTRESOURCE(info->lpszText))
        {
            // The caller's buffer; the common control assumes 80 characters of room.
            std::size_t n = std::min<std::size_t>(tool.text.size(), 79);
            std::memcpy(info->lpszText, tool.text.data(), n);
            info->lpszText[n] = '\0';
        }
    }

    // A tool is identified by its hwnd and uId pair. The returned pointer points into m_tools, so
    // any later insertion or erase invalidates it.
    Tool* Find(const TOOLINFO* info)
    {
        if (info == nullptr)
        {
            return nullptr;
        }
        for (Tool& tool : m_tools)
        {
            if (tool.hwnd == info->hwnd && tool.uId == info->uId)
            {
                return &tool;
            }
        }
        return nullptr;
    }

    bool AddTool(const TOOLINFO* info)
    {
        // A rectangle tool needs a window whose client coordinates its rectangle uses.
        if (info == nullptr || (info->hwnd == nullptr && !(info->uFlags & TTF_IDISHWND)))
        {
            return false;
        }
        if (Find(info) != nullptr)
        {
            return false;
        }
        Tool tool;
        tool.uFlags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.uId = info->uId;
        tool.rect = info->rect;
        tool.lParam = info->lParam;
        SetToolText(tool, info->hinst, info->lpszText);
        m_tools.push_back(tool);
        if (tool.uFlags & TTF_SUBCLASS)
        {
            // Runs after push_back, so the tool is stored even when AttachSubclass returns early
            // for an invalid window.
            AttachSubclass(SubclassTarget(tool), Hwnd());
        }
        return true;
    }

    void DeleteTool(const TOOLINFO* info)
    {
        Tool* tool = Find(info);
        if (tool == nullptr)
        {
            return;
        }
        // The index is taken before erase invalidates the pointer. Pop runs while the tool still
        // exists because it sends TTN_POP to that tool's window.
        auto index = static_cast<int>(tool - m_tools.data());
        if (index == m_current)
        {
            Pop();
            m_current = -1;
        }
        // A copy, so the subclass target can still be worked out after erase.
        Tool removed = *tool;
        m_tools.erase(m_tools.begin() + index);
        // Indices above the removed one shift down: current 3 becomes 2 after index 1 is deleted.
        // m_suppressed shifts the same way and is cleared if it named the deleted tool.
        if (m_current > index)
        {
            --m_current;
        }
        if (m_suppressed == index)
        {
            m_suppressed = -1;
        }
        else if (m_suppressed > index)
        {
            --m_suppressed;
        }
        if (removed.uFlags & TTF_SUBCLASS)
        {
            // Several tools can share one subclassed window, so the window is detached only when
            // the last of them goes.
            bool stillUsed = std::any_of(m_tools.begin(), m_tools.end(),
                                         [&removed](const Tool& t) {
                                             return (t.uFlags & TTF_SUBCLASS) &&
                                                    SubclassTarget(t) == SubclassTarget(removed);
                                         });
            if (!stillUsed)
            {
                DetachSubclass(SubclassTarget(removed), Hwnd());
            }
        }
    }

    // The tool under a point of hwnd's client area: a window tool when hwnd is that window or its
    // child under the point (disabled children send no mouse messages of their own), else a
    // rectangle of hwnd.
    int ToolAt(HWND hwnd, POINT pt) const
    {
        if (hwnd == nullptr)
        {
            return -1;
        }
        HWND child = ChildWindowFromPointEx(hwnd, pt, CWP_SKIPINVISIBLE);
        // Window tools are searched first, so they win over rectangle tools at the same point.
        // Within each pass the earliest added tool wins.
        for (std::size_t i = 0; i < m_tools.size(); ++i)
        {
            const Tool& tool = m_tools[i];
            if (tool.uFlags & TTF_IDISHWND)
            {
                auto window = reinterpret_cast<HWND>(tool.uId);
                if (window == hwnd || (child != nullptr && child != hwnd && window == child))
                {
                    return static_cast<int>(i);
                }
            }
        }
        for (std::size_t i = 0; i < m_tools.size(); ++i)
        {
            const Tool& tool = m_tools[i];
            if (!(tool.uFlags & TTF_IDISHWND) && tool.hwnd == hwnd && PtInRect(&tool.rect, pt))
            {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // A negative ms restores the default: 500 initial, 5000 autopop, 100 reshow. Any other
    // selector, such as TTDT_AUTOMATIC, sets all three from one base, so 400 gives initial 400,
    // autopop 4000 and reshow 80.
    void SetDelay(WPARAM which, int ms)
    {
        switch (which)
        {
        case TTDT_INITIAL:
            m_initial = ms < 0 ? DEFAULT_INITIAL_MS : ms;
            break;
        case TTDT_AUTOPOP:
            m_autopop = ms < 0 ? DEFAULT_INITIAL_MS * 10 : ms;
            break;
        case TTDT_RESHOW:
            m_reshow = ms < 0 ? DEFAULT_INITIAL_MS / 5 : ms;
            break;
        default:
        {
            int base = ms < 0 ? DEFAULT_INITIAL_MS : ms;
            m_initial = base;
            m_autopop = base * 10;
            m_reshow = base / 5;
            break;
        }
        }
    }

    // Reacts only while active. Moving onto a tool starts TIMER_INITIAL. Moving off all tools
    // hides the tip and forgets both the current and the suppressed tool. Buttons, the wheel and
    // keys hide the tip and suppress the current tool.
    void Relay(const MSG& msg)
    {
        if (!m_active || msg.hwnd == nullptr)
        {
            return;
        }
        switch (msg.message)
        {
        case WM_MOUSEMOVE:
        {
            POINT pt = PointFromLParam(msg.lParam);
            int index = ToolAt(msg.hwnd, pt);
            // Kept in screen coordinates so that Show can place the tip below the cursor.
            m_lastCursor = pt;
            ClientToScreen(msg.hwnd, &m_lastCursor);
            if (index < 0)
            {
                m_suppressed = -1;
                Pop();
                m_current = -1;
                return;
            }
            // While the cursor is still on the dismissed tool, the tip stays hidden. Reaching any
            // other tool ends the suppression.
            if (index == m_suppressed)
            {
                return;
            }
            m_suppressed = -1;
            // Moving within the same tool neither restarts the delay nor moves the tip.
            if (index == m_current)
            {
                return;
            }
            // Read before Pop clears it.
            bool wasShown = m_shown;
            Pop();
            m_current = index;
            // Moving from one tip straight to the next tool shows its tip after the short delay.
            SetTimer(Hwnd(), TIMER_INITIAL, static_cast<UINT>(std::max(0, wasShown ? m_reshow : m_initial)),
                     nullptr);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // A click puts the tip away until the mouse goes to another tool.
            if (m_current >= 0)
            {
                m_suppressed = m_current;
            }
            Pop();
            return;
        default:
            return;
        }
    }

    void OnTimer(UINT_PTR id)
    {
        switch (id)
        {
        case TIMER_INITIAL:
            // The timer is killed on its first tick. The conditions are checked again because the
            // state may have changed during the delay.
            KillTimer(Hwnd(), TIMER_INITIAL);
            if (m_active && m_current >= 0 && m_current != m_suppressed)
            {
                Show();
            }
            break;
        case TIMER_AUTOPOP:
            // A timed-out tip suppresses its tool, so the tip does not return until the cursor
            // reaches another tool.
            m_suppressed = m_current;
            Pop();
            break;
        case TIMER_LEAVE:
        {
            POINT cursor;
            GetCursorPos(&cursor);
            // Nothing happens until the cursor has moved since Show. After that, the tip closes
            // once the cursor is outside the current tool, which catches leaves that no relayed
            // message reported.
            if (m_shown && (cursor.x != m_cursorAtShow.x || cursor.y != m_cursorAtShow.y) &&
                !CursorOverCurrent(cursor))
            {
                Pop();
                m_current = -1;
            }
            break;
        }
        default:
            break;
        }
    }

    // Tests a screen point: a window tool against its window rectangle, and a rectangle tool after
    // converting the point to the owner's client coordinates.
    bool CursorOverCurrent(POINT screen) const
    {
        if (m_current < 0)
        {
            return false;
        }
        const Tool& tool = m_tools[static_cast<std::size_t>(m_current)];
        HWND window = ToolWindow(tool);
        if (window == nullptr || !IsWindow(window))
        {
            return false;
        }
        RECT area;
        if (tool.uFlags & TTF_IDISHWND)
        {
            GetWindowRect(window, &area);
            return PtInRect(&area, screen) != FALSE;
        }
        POINT local = screen;
        ScreenToClient(window, &local);
        return PtInRect(&tool.rect, local) != FALSE;
    }

    // Reached only with a valid m_current. For callback tools it sends TTN_GETDISPINFO to the
    // tool's hwnd, or to the parent when hwnd is null. The reply may be in szText or in lpszText
    // as a string or resource id, and TTF_DI_SETITEM stores it so later shows skip the callback.
    std::string CurrentText()
    {
        Tool& tool = m_tools[static_cast<std::size_t>(m_current)];
        if (!tool.callback)
        {
            return tool.text;
        }
        NMTTDISPINFO info;
        info.hdr.hwndFrom = Hwnd();
        info.hdr.idFrom = tool.uId;
        info.hdr.code = TTN_GETDISPINFO;
        info.uFlags = tool.uFlags;
        info.lParam = tool.lParam;
        HWND to = tool.hwnd != nullptr ? tool.hwnd : Parent();
        if (to != nullptr)
        {
            SendMessage(to, WM_NOTIFY, tool.uId, reinterpret_cast<LPARAM>(&info));
        }
        // The notified window may destroy the tooltip or change tools, so both are checked again,
        // and the tool is looked up anew instead of reusing the earlier reference.
        if (!Alive() || m_current < 0)
        {
            return {};
        }
        std::string text;
        if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACK)
        {
            // The last byte is forced to a terminator so that a full szText cannot run past the
            // buffer.
            info.szText[sizeof(info.szText) - 1] = '\0';
            text = info.szText;
        }
        else
        {
            text = TextFrom(info.hinst, info.lpszText);
        }
        if (info.uFlags & TTF_DI_SETITEM)
        {
            Tool& again = m_tools[static_cast<std::size_t>(m_current)];
            again.callback = false;
            again.text = text;
        }
        return text;
    }

    UINT TextFormat() const
    {
        UINT format = DT_LEFT | DT_EXPANDTABS;
        if (Style() & TTS_NOPREFIX)
        {
            format |= DT_NOPREFIX;
        }
        // Wraps words only with a positive maximum width; otherwise the text is drawn on a single
        // line.
        return format | (m_maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    }

    // Fetches the text, measures it, places the window and starts the autopop and leave timers. An
    // empty text shows nothing.
    void Show()
    {
        if (m_current < 0)
        {
            return;
        }
        m_text = CurrentText();
        if (!Alive() || m_current < 0 || m_text.empty())
        {
            return;
        }
        const Tool& tool = m_tools[static_cast<std::size_t>(m_current)];

        // The size of the text, wrapped at the maximum width when one is set.
        HDC dc = GetDC(Hwnd());
        HGDIOBJ old = SelectObject(dc, Font());
        // Without a maximum width the measuring rectangle is 4096 wide; DT_CALCRECT writes the
        // text's extent back into it.
        RECT measure{0, 0, m_maxWidth > 0 ? m_maxWidth : 4096, 0};
        DrawText(dc, m_text.c_str(), -1, &measure, TextFormat() | DT_CALCRECT);
        SelectObject(dc, old);
        ReleaseDC(Hwnd(), dc);
        // The size is the text plus padding on both sides, plus the margins, plus 2 for the
        // one-pixel frame: 100x16 text with no margins gives 106x22.
        int width = rects::Width(measure) + 2 * TEXT_PAD + m_margin.left + m_margin.right + 2;
        int height = rects::Height(measure) + 2 * TEXT_PAD + m_margin.top + m_margin.bottom + 2;

        // By default the tip sits below the cursor, half a cursor height plus 4 pixels lower.
        POINT at{m_lastCursor.x, m_lastCursor.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4};
        HWND window = ToolWindow(tool);
        if ((tool.uFlags & TTF_CENTERTIP) && window != nullptr)
        {
            RECT area;
            if (tool.uFlags & TTF_IDISHWND)
            {
                GetWindowRect(window, &area);
            }
            else
            {
                area = tool.rect;
                MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&area), 2);
            }
            // TTF_CENTERTIP centres the tip horizontally under the tool, 2 pixels below its bottom
            // edge.
            at = POINT{(area.left + area.right) / 2 - width / 2, area.bottom + 2};
        }
        // Kept on the screen.
        int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        at.x = std::clamp(static_cast<int>(at.x), 0, std::max(0, screenWidth - width));
        // A tip that would run off the bottom is moved above the cursor instead, 2 pixels clear of
        // it.
        if (at.y + height > screenHeight)
        {
            at.y = std::max(0, static_cast<int>(m_lastCursor.y) - height - 2);
        }

        // A nonzero TTN_SHOW reply means the handler placed the window itself, so SWP_NOMOVE keeps
        // that position while the size still applies.
        bool positioned = NotifyTool(TTN_SHOW) != 0;
        if (!Alive())
        {
            return;
        }
        UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
        if (positioned)
        {
            flags |= SWP_NOMOVE;
        }
        SetWindowPos(Hwnd(), HWND_TOPMOST, at.x, at.y, width, height, flags);
        m_shown = true;
        // Recorded for TIMER_LEAVE, which ignores the cursor until it has moved.
        GetCursorPos(&m_cursorAtShow);
        Invalidate();
        // An autopop of 0 leaves the tip up until something else pops it.
        if (m_autopop > 0)
        {
            SetTimer(Hwnd(), TIMER_AUTOPOP, static_cast<UINT>(m_autopop), nullptr);
        }
        SetTimer(Hwnd(), TIMER_LEAVE, LEAVE_POLL_MS, nullptr);
    }

    // Sends a bare NMHDR about the current tool to its hwnd, or to the parent when hwnd is null.
    // Returns 0 when there is no current tool.
    LRESULT NotifyTool(UINT code)
    {
        if (m_current < 0)
        {
            return 0;
        }
        const Tool& tool = m_tools[static_cast<std::size_t>(m_current)];
        NMHDR header;
        header.hwndFrom = Hwnd();
        header.idFrom = tool.uId;
        header.code = code;
        HWND to = tool.hwnd != nullptr ? tool.hwnd : Parent();
        return to != nullptr ? SendMessage(to, WM_NOTIFY, tool.uId, reinterpret_cast<LPARAM>(&header)) : 0;
    }

    // Timers are stopped even when no tip is visible, which cancels a pending TIMER_INITIAL.
    // TTN_POP is sent only for a tip that was shown, and m_current is left to the caller.
    void Pop()
    {
        KillTimer(Hwnd(), TIMER_INITIAL);
        KillTimer(Hwnd(), TIMER_AUTOPOP);
        KillTimer(Hwnd(), TIMER_LEAVE);
        if (!m_shown)
        {
            return;
        }
        m_shown = false;
        ShowWindow(Hwnd(), SW_HIDE);
        NotifyTool(TTN_POP);
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Hwnd(), &ps);
        if (dc == nullptr)
        {
            return;
        }
        RECT rc = Client();
        // Paints the background, a one-pixel frame and then the text, inset by frame, padding and
        // margins to match the size Show computed.
        FillSolid(dc, rc, m_customBackground ? m_background : GetSysColor(COLOR_INFOBK));
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        HGDIOBJ old = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, m_customText ? m_textColor : GetSysColor(COLOR_INFOTEXT));
        RECT text{rc.left + 1 + TEXT_PAD + m_margin.left, rc.top + 1 + TEXT_PAD + m_margin.top,
                  rc.right - 1 - TEXT_PAD - m_margin.right, rc.bottom - 1 - TEXT_PAD - m_margin.bottom};
        DrawText(dc, m_text.c_str(), -1, &text, TextFormat());
        SelectObject(dc, old);
        EndPaint(Hwnd(), &ps);
    }

    static constexpr int TEXT_PAD = 2;

    std::vector<Tool> m_tools;
    bool m_active = true;
    bool m_shown = false;
    // Index of the tool the cursor rests on, or -1; it is set before the tip shows.
    int m_current = -1;
    // Index of a dismissed tool that stays hidden, or -1.
    int m_suppressed = -1;
    int m_initial = DEFAULT_INITIAL_MS;
    int m_autopop = DEFAULT_INITIAL_MS * 10;
    int m_reshow = DEFAULT_INITIAL_MS / 5;
    // -1 means no wrapping.
    int m_maxWidth = -1;
    RECT m_margin{};
    COLORREF m_background = 0;
    COLORREF m_textColor = 0;
    bool m_customBackground = false;
    bool m_customText = false;
    POINT m_lastCursor{};
    POINT m_cursorAtShow{};
    std::string m_text;
};

} // namespace

void RegisterTooltipsClass()
{
    RegisterControlClass(TOOLTIPS_CLASS, &ControlProc<TooltipState>, CS_SAVEBITS, nullptr);
}

} // namespace win
