/*
 * Creates the view's window as the stored control class, adding the default style to whatever
 * style the creator requested.
 */
#include "platform/framework/CtrlView.h"

IMPLEMENT_DYNAMIC(CCtrlView, CView)

CCtrlView::CCtrlView(const char* className, win::DWORD style)
    : m_strClass(className ? className : ""), m_dwDefaultStyle(style)
{
}

win::BOOL CCtrlView::PreCreateWindow(win::CREATESTRUCT& cs)
{
    cs.lpszClass = m_strClass.c_str();
    cs.style |= static_cast<win::LONG>(m_dwDefaultStyle);
    return CView::PreCreateWindow(cs);
}
