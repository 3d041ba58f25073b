#pragma once

// A view that is a form: a child dialog built from a template, with its controls, filling its
// place in a frame. Its data exchange runs at the initial update; ResizeParentToFit sizes the
// frame so the view's client area is the form's size. Given less room than the form, it shows
// scroll bars and scrolls its controls, its total size being the form's. Like every view in a
// frame it frees itself after its window is destroyed.

#include "platform/framework/ScrollView.h"

class CFormView : public CScrollView
{
    DECLARE_DYNAMIC(CFormView)
    DECLARE_MESSAGE_MAP()

public:
    explicit CFormView(win::UINT templateId);
    explicit CFormView(const char* templateName);

    // Makes the form from its template as a child of parent (the framework's view creation
    // comes here through CWnd::Create): the template's controls and style, with WS_CHILD, the
    // border bits of the requested style, and the requested place, id and visibility.
    bool CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style, int x,
                  int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                  void* param = nullptr) override;

    // Moves the members into the controls, then the view's update.
    void OnInitialUpdate() override;
    // The dialog's controls paint themselves.
    void OnDraw(win::HDC) override {}
    // Frame accelerators first, then the dialog keyboard interface for the form's controls.
    win::BOOL PreTranslateMessage(win::MSG* msg) override;

    // The form's size in pixels, from its template.
    win::SIZE GetFormSize() const { return m_sizeForm; }

    win::UINT GetTemplateId() const { return m_nIDHelp; }

    // The control that had the focus when the frame or the view was left gets it back when the
    // view gets the focus again (after a modal dialog of the frame's, say).
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    void OnActivateFrame(win::UINT state, CFrameWnd* frame) override;
    void OnSetFocus(CWnd* old);

protected:
    // Remembers the focused control when it is one of the form's.
    void SaveFocusControl();

    const char* m_lpszTemplateName = nullptr;
    win::UINT m_nIDHelp = 0;
    win::SIZE m_sizeForm{};
    win::HWND m_hWndFocus = nullptr;
};
