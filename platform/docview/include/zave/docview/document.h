#pragma once
// CDocument: the data of the program's one open file, the views that show it, and the steps
// the framework runs when a document is made new, opened, saved or closed. A derived document
// overrides the steps it needs and calls the base where the framework's own work is wanted.

#include "zave/docview/command.h"

#include <atomic>
#include <string>
#include <vector>

class CView;
class CFrameWnd;
class CDocTemplate;

class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    // Views: added by the frame that creates them, removed when they are destroyed.
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return views_; }

    // Calls OnUpdate on every view but the sender, in the order they were added. From another
    // thread the call runs on the main thread while the caller waits.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, void* hintObject = nullptr);

    BOOL IsModified() const { return modified_; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { modified_ = modified != FALSE; }

    const std::string& GetPathName() const { return pathName_; }
    virtual void SetPathName(const std::string& path, BOOL addToRecentFiles = TRUE);
    const std::string& GetTitle() const { return title_; }
    virtual void SetTitle(const std::string& title) { title_ = title; }

    // The framework's steps. OnNewDocument empties the document (DeleteContents), clears the
    // modified flag and the path. OnOpenDocument checks that the file can be read, empties the
    // document and reads it with ReadDocumentFile; OnSaveDocument writes it with
    // WriteDocumentFile; both report a failure (ReportSaveLoadException) and return FALSE.
    virtual BOOL OnNewDocument();
    // A new document made together with its frame, before that frame is built: what the user
    // must answer first can be asked here, so the first window comes without waiting for the
    // frame. FALSE abandons the document. OnNewDocument follows once the frame is built.
    virtual BOOL PrepareNewDocument() { return TRUE; }
    virtual BOOL OnOpenDocument(const char* pathName);
    virtual BOOL OnSaveDocument(const char* pathName);
    virtual void DeleteContents() {}
    // Asks whether to save a modified document (Yes saves, Cancel answers FALSE).
    virtual BOOL SaveModified();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    // Destroys the document's frames and views, empties and deletes the document.
    virtual void OnCloseDocument();

    // Save under the given name, or ask for one (null); replace makes it the document's name.
    BOOL DoSave(const char* pathName, BOOL replace = TRUE);
    BOOL DoFileSave();

protected:
    // The document's file format; the base can read and write none.
    virtual void ReadDocumentFile(const std::string& pathName);
    virtual void WriteDocumentFile(const std::string& pathName);
    virtual void ReportSaveLoadException(const std::string& pathName, const std::string& error, BOOL saving);

private:
    friend class CDocTemplate;

    std::vector<CView*> views_;
    std::atomic<bool> modified_{false};
    std::string pathName_;
    std::string title_;
    CDocTemplate* template_ = nullptr;
};
