/*
 * Keeps a document's views, its modified flag, path and title, and carries out the new, open,
 * save, close and save-prompt steps. Views and document point at each other: AddView and
 * RemoveView keep both sides in step, and the destructor clears the back pointer of each view
 * still listed. Open and save report failures through ReportSaveLoadException and return FALSE;
 * ReadDocumentFile and WriteDocumentFile are where a derived document does the file work. Closing
 * destroys the frames, empties the contents, then deletes the document, through its template when
 * it has one.
 */
#include "zave/docview/document.h"

#include "zave/docview/app.h"
#include "zave/docview/doc_template.h"
#include "zave/docview/frame.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/view.h"

#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

CDocument::CDocument()
{
    // Save and Save As are registered for every document; a derived document's entries for these
    // ids come later and win.
    AddCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    AddCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr); });
}

CDocument::~CDocument()
{
    for (CView* view : views_)
        view->document_ = nullptr;
}

void CDocument::AddView(CView* view)
{
    // Null and repeated views are ignored; a view attached to another document is detached from it
    // first.
    if (!view || std::find(views_.begin(), views_.end(), view) != views_.end())
        return;
    if (view->document_ && view->document_ != this)
        view->document_->RemoveView(view);
    views_.push_back(view);
    view->document_ = this;
}

void CDocument::RemoveView(CView* view)
{
    const auto it = std::find(views_.begin(), views_.end(), view);
    if (it == views_.end())
        return;
    views_.erase(it);
    view->document_ = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject)
{
    if (!zave::docview::IsMainThread()) {
        // Capturing by reference relies on the caller waiting until the main thread has run the
        // call.
        zave::docview::CallOnMainThread([&] { UpdateAllViews(sender, hint, hintObject); });
        return;
    }
    // A copy: a view's update may add or remove views.
    const std::vector<CView*> views = views_;
    for (CView* view : views) {
        // A view removed by an earlier view's update is skipped rather than called after it left.
        if (view != sender && std::find(views_.begin(), views_.end(), view) != views_.end())
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::SetPathName(const std::string& path, BOOL)
{
    pathName_ = path;
    // Example: the path /data/notes.txt gives the title notes.txt.
    title_ = std::filesystem::path(path).filename().string();
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    pathName_.clear();
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* pathName)
{
    const std::string path = pathName ? pathName : "";
    std::ifstream probe(path, std::ios::binary);
    // A missing, unreadable or directory path is rejected before the contents are touched, so the
    // old document survives.
    if (path.empty() || !probe || std::filesystem::is_directory(path)) {
        ReportSaveLoadException(path, "The file could not be opened.", FALSE);
        return FALSE;
    }
    probe.close();
    DeleteContents();
    SetModifiedFlag(TRUE);  // dirty while it is being read
    try {
        ReadDocumentFile(path);
    } catch (const std::exception& e) {
        // Emptied again so no half-read data stays; the modified flag is left set, which the
        // template reads as contents already lost.
        DeleteContents();
        ReportSaveLoadException(path, e.what(), FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* pathName)
{
    const std::string path = pathName ? pathName : "";
    try {
        WriteDocumentFile(path);
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, e.what(), TRUE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReadDocumentFile(const std::string&)
{
    throw std::runtime_error("This kind of document cannot be read from a file.");
}

void CDocument::WriteDocumentFile(const std::string&)
{
    throw std::runtime_error("This kind of document cannot be written to a file.");
}

void CDocument::ReportSaveLoadException(const std::string& pathName, const std::string& error, BOOL saving)
{
    AfxMessageBox((saving ? "Failed to save document " : "Failed to open document ") + pathName + ".\n" + error,
                  MB_OK | MB_ICONEXCLAMATION);
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    const std::string name = title_.empty() ? std::string("Untitled") : title_;
    switch (AfxMessageBox("Save changes to " + name + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    // No, and any other answer, lets the close go on without saving.
    default: return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

void CDocument::OnCloseDocument()
{
    // The frames go first, taking their views with them; then the contents and the document.
    std::vector<CFrameWnd*> frames;
    // Each frame is collected once, as several views may share one top-level frame.
    for (CView* view : views_) {
        if (CFrameWnd* frame = view->GetTopLevelFrame();
            frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    const std::vector<CView*> views = views_;
    // The views are detached before their frames go, so no view points back at a document being
    // deleted.
    for (CView* view : views)
        RemoveView(view);
    for (CFrameWnd* frame : frames)
        frame->DestroyWindow();
    DeleteContents();
    if (template_)
        template_->RemoveDocument(this);  // deletes this
    else
        delete this;
}

BOOL CDocument::DoSave(const char* pathName, BOOL replace)
{
    std::string path = pathName ? pathName : "";
    if (path.empty()) {
        path = pathName_;
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(path, FALSE, template_))
            return FALSE;
    }
    if (!OnSaveDocument(path.c_str()))
        return FALSE;
    if (replace)
        SetPathName(path);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // No path yet, or an existing file that cannot be written, turns Save into Save As with a file
    // prompt.
    if (pathName_.empty() || (std::filesystem::exists(pathName_) && !QFileInfo(QString::fromStdString(pathName_)).isWritable()))
        return DoSave(nullptr);
    return DoSave(pathName_.c_str());
}
