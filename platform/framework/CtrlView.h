#pragma once

// A view that is a control: the window of the given control class, attached to the view object.
// Used in a frame it frees itself with its window; used as a child of a dialog (a member of the
// page) it does not.

#include <string>

#include "platform/framework/View.h"

class CCtrlView : public CView
{
    DECLARE_DYNAMIC(CCtrlView)

public:
    CCtrlView(const char* className, win::DWORD style);

    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;
    // A control paints itself.
    void OnDraw(win::HDC) override {}

protected:
    std::string m_strClass;
    win::DWORD m_dwDefaultStyle;
};
