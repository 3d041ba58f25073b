/*
 * Wraps a trackbar control in thin calls, each sending one trackbar message and casting the reply
 * to int or bool. Paired settings such as the range and the selection go out as two messages, and
 * only the second one may redraw, so the control repaints once.
 */
#pragma once

// Wrapper of a "msctls_trackbar32" control. Programmatic changes send no notification; the
// control keeps its position within its range.

#include "platform/framework/Wnd.h"
#include "platform/ui/controls/Trackbar.h"

class CSliderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSliderCtrl)

public:
    bool Create(win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
    {
        return CWnd::Create(win::TRACKBAR_CLASS, nullptr, style, rect, parent, id);
    }
    // Each end set on its own, so ranges beyond 16 bits survive.
    void SetRange(int minValue, int maxValue, bool redraw = false)
    {
        // The minimum goes first without a redraw and the redraw flag rides only on the maximum,
        // so at most one repaint happens, after both ends are in place.
        SetRangeMin(minValue, false);
        SetRangeMax(maxValue, redraw);
    }
    void SetRangeMin(int minValue, bool redraw = false)
    {
        SendMessage(win::TBM_SETRANGEMIN, redraw ? 1 : 0, static_cast<win::LPARAM>(minValue));
    }
    void SetRangeMax(int maxValue, bool redraw = false)
    {
        SendMessage(win::TBM_SETRANGEMAX, redraw ? 1 : 0, static_cast<win::LPARAM>(maxValue));
    }
    void GetRange(int& minValue, int& maxValue) const
    {
        minValue = GetRangeMin();
        maxValue = GetRangeMax();
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(win::TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(win::TBM_GETRANGEMAX)); }
    int GetPos() const { return static_cast<int>(SendMessage(win::TBM_GETPOS)); }
    // Always asks the control to redraw the thumb at its new place.
    void SetPos(int position) { SendMessage(win::TBM_SETPOS, win::TRUE, static_cast<win::LPARAM>(position)); }
    void SetTicFreq(int frequency) { SendMessage(win::TBM_SETTICFREQ, static_cast<win::WPARAM>(frequency)); }
    bool SetTic(int position)
    {
        // A nonzero reply means the tic mark was added.
        return SendMessage(win::TBM_SETTIC, 0, static_cast<win::LPARAM>(position)) != 0;
    }
    void ClearTics(bool redraw = false) { SendMessage(win::TBM_CLEARTICS, redraw ? 1 : 0); }
    int GetNumTics() const { return static_cast<int>(SendMessage(win::TBM_GETNUMTICS)); }
    // The previous size.
    int SetPageSize(int size)
    {
        return static_cast<int>(SendMessage(win::TBM_SETPAGESIZE, 0, static_cast<win::LPARAM>(size)));
    }
    int GetPageSize() const { return static_cast<int>(SendMessage(win::TBM_GETPAGESIZE)); }
    // Returns the previous line size, as SetPageSize does for the page.
    int SetLineSize(int size)
    {
        return static_cast<int>(SendMessage(win::TBM_SETLINESIZE, 0, static_cast<win::LPARAM>(size)));
    }
    int GetLineSize() const { return static_cast<int>(SendMessage(win::TBM_GETLINESIZE)); }
    void SetSelection(int first, int last)
    {
        // The start is set silently and the end with a redraw, so the selection is painted once,
        // after both ends are set.
        SendMessage(win::TBM_SETSELSTART, win::FALSE, static_cast<win::LPARAM>(first));
        SendMessage(win::TBM_SETSELEND, win::TRUE, static_cast<win::LPARAM>(last));
    }
    void ClearSel(bool redraw = false) { SendMessage(win::TBM_CLEARSEL, redraw ? 1 : 0); }
};
