#pragma once

// The framework's dialog: an object bound to a dialog built from a template of the program's
// resource module. Modal (DoModal: the owner is disabled while the dialog runs, and the result is
// what EndDialog was given) or modeless (Create). The object is attached to its window at the
// dialog procedure's first message, before WM_INITDIALOG; OnInitDialog moves the members into
// the controls, OK reads and validates them back and ends the dialog, Cancel ends it as it is.

#include "platform/framework/Wnd.h"
#include "platform/ui/DialogTemplate.h"

class CDialog : public CWnd
{
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()

public:
    // For a modeless dialog made later with Create(templateId, parent).
    CDialog() = default;
    explicit CDialog(win::UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(const char* templateName, CWnd* parent = nullptr);
    // Destroys a window still there (a modeless dialog whose object goes first).
    ~CDialog() override;

    // Runs the dialog modally; its result: the EndDialog code, IDCANCEL when the owner went away,
    // -1 when the dialog could not be made (no template, a control class missing).
    virtual win::INT_PTR DoModal();
    // A modeless dialog (the template's style says whether it is a child of parent or a popup
    // owned by it). False when it could not be made.
    bool Create(win::UINT templateId, CWnd* parent = nullptr);
    bool Create(const char* templateName, CWnd* parent = nullptr);
    // From a template in memory; module (default: the resource module) supplies its images.
    bool CreateIndirect(const win::DialogTemplate& dialogTemplate, CWnd* parent = nullptr,
                        win::HINSTANCE module = nullptr);

    // TRUE: the dialog manager gives the focus to the first tab stop.
    virtual win::BOOL OnInitDialog();
    // Called for IDOK / IDCANCEL (Enter, Escape, the buttons, the close box).
    virtual void OnOK();
    virtual void OnCancel();
    // Ends a modal dialog with result; hides a modeless one (which its owner then destroys).
    void EndDialog(int result);

    // Keyboard and mouse input for the dialog or its controls goes through the dialog manager
    // (Tab, arrows, Enter, Escape, mnemonics).
    win::BOOL PreTranslateMessage(win::MSG* msg) override;

    // Focus moves within the dialog, through the dialog manager so the default button follows.
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control) const;
    void SetDefID(win::UINT id);
    win::DWORD GetDefID() const;
    void MapDialogRect(win::RECT* rect) const;

    win::UINT GetTemplateId() const { return m_nIDHelp; }

protected:
    // Enables or disables one of the dialog's controls. A control that has the keyboard focus
    // hands it to the next control in tab order before it is disabled: a disabled window keeps
    // no focus, and without one the dialog shows no focus until the next key (pressing an Apply
    // button with Space often disables that very button).
    void EnableControl(CWnd& control, bool enable);

    CWnd* m_pParentWnd = nullptr;
    // The template: by id, or by name when m_lpszTemplateName is set.
    win::UINT m_nIDHelp = 0;
    const char* m_lpszTemplateName = nullptr;
    int m_nModalResult = -1;

private:
    const char* TemplateName() const;
    bool CreateFrom(const char* templateName, CWnd* parent);
    // The owner of a modal run: the parent's top-level window, else the main window or, while a
    // popup of it is active (another modal dialog), that popup.
    win::HWND GetSafeOwner() const;
};

// The dialog procedure of framework dialogs and form views.
win::INT_PTR AfxDlgProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The object AfxDlgProc attaches to the next dialog it sees on this thread; returns the previous
// one, to be given back after the creation.
CWnd* AfxHookDialog(CWnd* wnd);
