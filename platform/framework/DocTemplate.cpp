/*
 * Builds a document window's document and frame from a template's run-time classes and resource
 * id. For the single-document case it keeps one document that later opens reuse. CreateNewDocument
 * and CreateNewFrame make objects through CreateObject and delete any object of the wrong type.
 * The frame gets a CCreateContext so its own creation can build the view and join it to the
 * document. OpenDocumentFile then titles the document, runs OnNewDocument and hands the frame to
 * InitialUpdateFrame, while m_pDocTemplate links each document back to its template until
 * RemoveDocument or the destructor clears it.
 */
#include "platform/framework/DocTemplate.h"

#include "platform/framework/App.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/framework/View.h"
#include "platform/ui/Window.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(win::UINT resourceId, const CRuntimeClass* docClass,
                           const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    // Only a document this template owns is detached; null or another template's document is
    // ignored.
    if (document != nullptr && document->m_pDocTemplate == this)
    {
        document->m_pDocTemplate = nullptr;
    }
}

CDocument* CDocTemplate::CreateNewDocument()
{
    // With no document class nothing is made; an object that is not a CDocument is deleted rather
    // than leaked.
    CCmdTarget* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    auto* document = dynamic_cast<CDocument*>(object);
    if (document == nullptr)
    {
        delete object;
        return nullptr;
    }
    // The document's destructor uses this back-pointer to call RemoveDocument, and its OnCmdMsg
    // uses it to route commands to the template.
    document->m_pDocTemplate = this;
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    // The context reaches the frame's OnCreateClient, which builds a view of m_pViewClass and
    // joins it to document.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;

    CCmdTarget* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr)
    {
        delete object;
        return nullptr;
    }
    // A frame whose creation fails has freed itself.
    if (!frame->LoadFrame(m_nIDResource, win::WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
    {
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, bool makeVisible)
{
    frame->InitialUpdateFrame(document, makeVisible);
}

// Each index skips that many '\n' separators: for "Title\nDoc\nNew", docName (1) starts after the
// first newline and stops at the next, giving "Doc". Too few separators gives false with text
// empty; the last part runs to the end.
bool CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    text.Empty();
    const char* full = LoadResourceString(m_nIDResource);
    if (full == nullptr)
    {
        return false;
    }
    CString all(full);
    int start = 0;
    for (int i = 0; i < index; ++i)
    {
        int next = all.Find('\n', start);
        if (next < 0)
        {
            return false;
        }
        start = next + 1;
    }
    int end = all.Find('\n', start);
    text = end < 0 ? all.Mid(start) : all.Mid(start, end - start);
    return true;
}

void CDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    if (!GetDocString(title, docName) || title.IsEmpty())
    {
        // An unreadable string or an empty docName part falls back to the framework's untitled
        // string.
        title = LoadResourceString(AFX_IDS_UNTITLED);
    }
    document->SetTitle(title);
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // Clearing the back-pointer keeps a document that outlives the template from calling
    // RemoveDocument on it.
    if (m_pOnlyDoc != nullptr)
    {
        m_pOnlyDoc->m_pDocTemplate = nullptr;
    }
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    // Forgetting the one document makes the next open create a new one.
    CDocTemplate::RemoveDocument(document);
    if (document == m_pOnlyDoc)
    {
        m_pOnlyDoc = nullptr;
    }
}

// A failed step undoes only what this call created, so a reused document and frame survive a
// failed open.
CDocument* CSingleDocTemplate::OpenDocumentFile(const char* pathName, bool makeVisible)
{
    CDocument* document = nullptr;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (m_pOnlyDoc != nullptr)
    {
        document = m_pOnlyDoc;
        if (!document->SaveModified())
        {
            return nullptr;
        }
        // A reused document is assumed to be in the main window; if that is not a CFrameWnd, a new
        // frame is made below.
        frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    }
    else
    {
        document = CreateNewDocument();
        if (document == nullptr)
        {
            return nullptr;
        }
        created = true;
        m_pOnlyDoc = document;
    }

    if (frame == nullptr)
    {
        bool autoDelete = document->m_bAutoDelete;
        document->m_bAutoDelete = false; // a view that fails must not take the document with it
        frame = CreateNewFrame(document, nullptr);
        document->m_bAutoDelete = autoDelete;
        if (frame == nullptr)
        {
            if (created)
            {
                // The document's destructor calls RemoveDocument, which sets m_pOnlyDoc back to
                // null.
                delete document;
            }
            return nullptr;
        }
    }

    if (pathName == nullptr)
    {
        SetDefaultTitle(document);
        if (!document->OnNewDocument())
        {
            if (created)
            {
                frame->DestroyWindow();
            }
            return nullptr;
        }
    }

    CWinApp* app = AfxGetApp();
    // The first frame made becomes the main window, so InitialUpdateFrame shows it with the
    // program's show command.
    if (created && app != nullptr && app->m_pMainWnd == nullptr)
    {
        app->m_pMainWnd = frame;
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}
