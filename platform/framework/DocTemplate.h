#pragma once

// Document templates: which document, frame and view classes make up a document window, created
// by their run-time classes. The single-document template keeps one document and one frame.

#include "platform/framework/CString.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/RuntimeClass.h"

class CDocTemplate;
class CDocument;
class CFrameWnd;
class CView;

// What a frame's creation needs to build its view.
struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)

public:
    // The parts of the template's string (resource id), separated by '\n'.
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
    };

    CDocTemplate(win::UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);

    virtual CDocument* OpenDocumentFile(const char* pathName, bool makeVisible = true) = 0;
    virtual void RemoveDocument(CDocument* document);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible = true);
    virtual void SetDefaultTitle(CDocument* document);
    bool GetDocString(CString& text, DocStringIndex index) const;

    win::UINT m_nIDResource;

protected:
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
};

class CSingleDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CSingleDocTemplate)

public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    // A null path is a new document: the first creates document, frame and view; later ones
    // re-initialise the one document in its frame.
    CDocument* OpenDocumentFile(const char* pathName, bool makeVisible = true) override;
    void RemoveDocument(CDocument* document) override;
    CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }

private:
    CDocument* m_pOnlyDoc = nullptr;
};
