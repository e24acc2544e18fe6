#pragma once
// The document template: which document, frame and view classes make up the program's one
// document, and the order in which File New and File Open run their steps.

#include "zave/wintypes.h"

#include <functional>
#include <memory>
#include <string>

class CDocument;
class CFrameWnd;
class CView;
class QWidget;

class CDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*(QWidget* parent)>;

    CDocTemplate(UINT resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    virtual ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    // The file dialog's filter name ("Tremlo Files (*.vrx)") and the extension (".vrx").
    void SetFileFilter(const std::string& filterName, const std::string& extension);
    const std::string& GetFilterName() const { return filterName_; }
    const std::string& GetExtension() const { return extension_; }

    // A null path makes a new document; otherwise the file is opened. Null when it failed
    // (the user has been told why).
    virtual CDocument* OpenDocumentFile(const char* pathName, BOOL makeVisible = TRUE) = 0;
    // Forgets and deletes a closed document.
    virtual void RemoveDocument(CDocument* document) = 0;

protected:
    std::unique_ptr<CDocument> CreateNewDocument();
    CFrameWnd* CreateNewFrame(CDocument* document);

private:
    UINT resourceId_;
    DocumentFactory documentFactory_;
    FrameFactory frameFactory_;
    ViewFactory viewFactory_;
    std::string filterName_;
    std::string extension_;
};

// One document at a time, kept for the whole run and re-used by File New and File Open.
class CSingleDocTemplate : public CDocTemplate {
public:
    using CDocTemplate::CDocTemplate;
    ~CSingleDocTemplate() override;

    template <class Document, class Frame, class View>
    static std::unique_ptr<CSingleDocTemplate> Make(UINT resourceId)
    {
        return std::make_unique<CSingleDocTemplate>(
            resourceId, [] { return std::make_unique<Document>(); }, [] { return new Frame(); },
            [](QWidget* parent) -> CView* { return new View(parent); });
    }

    // First use: the document is made first (its constructor may end the program while no
    // window exists), then the frame with its views, then the new or open step; the frame
    // becomes the main window and is shown after that step.
    // Later uses: the document's SaveModified, then its new or open step on the same
    // document and frame. A failed open that has already emptied the document runs the new
    // step so the program goes on with an empty document.
    CDocument* OpenDocumentFile(const char* pathName, BOOL makeVisible = TRUE) override;
    void RemoveDocument(CDocument* document) override;
    CDocument* GetDocument() const { return document_.get(); }

private:
    std::unique_ptr<CDocument> document_;
};
