#pragma once

// A view larger than the room its frame gives it, in MM_TEXT (device units are pixels): it
// shows its standard scroll bars exactly while its client area, without them, is smaller than
// the total size in their direction, and scrolls its client area and its children with them.
// Each bar runs over 0 .. total - 1 with the client area as its page; a bar that goes away
// scrolls its direction back to 0. Arrows move a line, the track a page, the thumb where it is
// dragged; the wheel moves the vertical bar. Painting sees the scrolled origin (OnPrepareDC).

#include "platform/framework/View.h"

constexpr int MM_TEXT = 1;

class CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)
    DECLARE_MESSAGE_MAP()

public:
    // The total size, and how far a page and a line scroll; a zero page is a tenth of the total,
    // a zero line a tenth of the page. Only MM_TEXT is kept.
    void SetScrollSizes(int mapMode, win::SIZE total, win::SIZE page = win::SIZE{0, 0},
                        win::SIZE line = win::SIZE{0, 0});
    win::SIZE GetTotalSize() const { return m_totalDev; }
    // The client area's top left in the total area.
    win::POINT GetScrollPosition() const;
    // Scrolls so the given point of the total area is at the client area's top left, held to
    // what the bars allow.
    void ScrollToPosition(win::POINT position);

    // Sizes the parent frame so the view's client area, bars left out, is the total size; with
    // shrinkOnly a side already smaller than the total is kept.
    void ResizeParentToFit(bool shrinkOnly = true);

    // Scrolls by a bar's code and thumb position (WM_HSCROLL or WM_VSCROLL); false when
    // nothing moved.
    virtual bool OnScroll(int bar, win::UINT code, win::UINT pos);
    // Scrolls by an amount held to the bars' range; false when nothing moved.
    virtual bool OnScrollBy(win::SIZE amount, bool doScroll = true);
    void OnPrepareDC(win::HDC dc) override;

    void OnSize(win::UINT type, int cx, int cy);
    void OnHScroll(win::UINT code, win::UINT pos, CWnd* bar);
    void OnVScroll(win::UINT code, win::UINT pos, CWnd* bar);
    bool OnMouseWheel(win::UINT flags, short delta, win::POINT screen);

protected:
    // Shows or hides the bars for the client area as it is now and sets their range, page and
    // position, scrolling back what no longer fits.
    void UpdateBars();
    // The client area as it would be with no bars shown.
    win::SIZE GetTrueClientSize() const;

    win::SIZE m_totalDev{};
    win::SIZE m_pageDev{};
    win::SIZE m_lineDev{};

private:
    // The farthest position a bar can take: its range less its page.
    int MaxPosition(int bar) const;
    void ScrollTo(win::POINT position);

    // Showing or hiding a bar resizes the client area, which comes back here as WM_SIZE.
    bool m_bInsideUpdate = false;
};
