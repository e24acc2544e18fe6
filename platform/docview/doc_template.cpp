/*
 * Builds the document, its frame and its view from the template's factories, and runs the File New
 * and File Open sequence on them. CreateNewDocument stamps the document with its template, so the
 * document can later ask the template to delete it. CreateNewFrame hands the document and the view
 * factory to the frame in a CCreateContext, and the frame's creation attaches the view to the
 * document. CSingleDocTemplate owns its document through a unique_ptr for the whole run, and
 * reuses it and the main window on later opens.
 */
#include "zave/docview/doc_template.h"

#include "zave/docview/app.h"
#include "zave/docview/document.h"
#include "zave/docview/frame.h"

CDocTemplate::CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : resourceId_(resourceId),
      documentFactory_(std::move(document)),
      frameFactory_(std::move(frame)),
      viewFactory_(std::move(view))
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::SetFileFilter(const std::string& filterName, const std::string& extension)
{
    filterName_ = filterName;
    extension_ = extension;
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument()
{
    // An empty factory yields null, which OpenDocumentFile reports to the user as a failure.
    std::unique_ptr<CDocument> document = documentFactory_ ? documentFactory_() : nullptr;
    if (document)
        document->template_ = this;
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document)
{
    CFrameWnd* frame = frameFactory_ ? frameFactory_() : nullptr;
    if (!frame)
        return nullptr;
    CCreateContext context;
    context.m_pCurrentDoc = document;
    context.m_pNewDocTemplate = this;
    context.m_pNewViewClass = viewFactory_;
    // Create answers -1 when the frame could not build its client view.
    if (frame->Create(&context) == -1) {
        // The views it made leave the document as they are destroyed.
        delete frame;
        return nullptr;
    }
    return frame;
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // The document goes before the windows that may still show it.
    if (document_) {
        // The views are copied first because RemoveView erases from the document's own list while
        // the loop runs.
        const std::vector<CView*> views = document_->GetViews();
        for (CView* view : views)
            document_->RemoveView(view);
        document_.reset();
    }
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* pathName, BOOL makeVisible)
{
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document_) {
        if (!document_->SaveModified())
            return nullptr;  // the document stays as it was
        // Reuse: the existing main window goes on showing the same document object.
        frame = AfxGetMainWnd();
    } else {
        document_ = CreateNewDocument();
        if (!document_) {
            AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        created = true;
    }
    CDocument* document = document_.get();

    // Runs only for a freshly made document with no path, before any frame exists; a refusal drops
    // the document without a message.
    if (created && !pathName && !document->PrepareNewDocument()) {
        document_.reset();
        return nullptr;
    }
    if (!frame) {
        frame = CreateNewFrame(document);
        if (!frame) {
            AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
            // Only a document made by this call is dropped; a reused one stays as it was.
            if (created)
                document_.reset();
            return nullptr;
        }
    }

    if (!pathName) {
        document->SetTitle("Untitled");
        if (!document->OnNewDocument()) {
            if (created) {
                frame->DestroyWindow();
                document_.reset();
            }
            return nullptr;
        }
    } else {
        // The old flag is kept so that a failed open which never touched the contents can restore
        // it.
        const BOOL wasModified = document->IsModified();
        document->SetModifiedFlag(FALSE);  // not dirty for the open
        if (!document->OnOpenDocument(pathName)) {
            // OnOpenDocument sets the modified flag just before emptying the document, so a flag
            // still clear here means the failure came before the old contents were deleted.
            if (created) {
                frame->DestroyWindow();
                document_.reset();
            } else if (!document->IsModified()) {
                document->SetModifiedFlag(wasModified);  // the old contents are untouched
            } else {
                document->SetTitle("Untitled");
                document->OnNewDocument();  // the old contents are gone: go on with a new one
            }
            return nullptr;
        }
        document->SetPathName(pathName);
    }

    CWinApp* app = AfxGetApp();
    // Only the first creation installs the main window, and only if none is set yet.
    if (created && app && !app->GetMainWnd())
        app->SetMainWnd(frame);
    frame->InitialUpdateFrame(document, makeVisible);
    return document;
}

void CSingleDocTemplate::RemoveDocument(CDocument* document)
{
    // A pointer this template does not own is ignored, so nothing else is deleted.
    if (document_.get() == document)
        document_.reset();
}
