#pragma once

// A document: the data its views show. The programs' documents are empty (they have no file);
// the framework still creates one per template, attaches the views and closes it with its frame.

#include <vector>

#include "platform/framework/CString.h"
#include "platform/framework/CmdTarget.h"

class CDocTemplate;
class CFrameWnd;
class CView;

struct __POSITION;
using POSITION = __POSITION*;

class CDocument : public CCmdTarget
{
    DECLARE_DYNCREATE(CDocument)

public:
    CDocument() = default;
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    virtual win::BOOL OnNewDocument();
    // Closes every frame showing the document, then deletes it when it is auto-deleting.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}
    virtual win::BOOL CanCloseFrame(CFrameWnd* frame);
    virtual win::BOOL SaveModified() { return win::TRUE; } // nothing to save: the documents have no file
    // Routes to the document, then its template.
    bool OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly = false) override;

    void AddView(CView* view);
    void RemoveView(CView* view);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    const std::vector<CView*>& Views() const { return m_views; }
    void UpdateAllViews(CView* sender, win::LPARAM hint = 0, CCmdTarget* hintObject = nullptr);

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const char* title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    bool m_bAutoDelete = true;
    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    CString m_strTitle;
    bool m_bModified = false;
    std::vector<CView*> m_views;
};
