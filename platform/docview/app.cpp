/*
 * Supplies the application object of the document/view layer on top of Qt. Constructing one makes
 * it the process-wide instance that AfxGetApp returns and binds the File New and File Open
 * commands. Templates are added afterwards, and only the first one serves new, opened and
 * shell-named documents. Message boxes and file prompts use Qt dialogs, and the free functions
 * route message boxes to the main thread, either waiting for the answer or posting without one.
 */
#include "zave/docview/app.h"

#include "zave/docview/doc_template.h"
#include "zave/docview/frame.h"
#include "zave/docview/main_thread.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

CWinApp* theApp = nullptr;

}  // namespace

CWinApp::CWinApp()
{
    theApp = this;
    AddCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

CWinApp::~CWinApp()
{
    // Templates are destroyed while theApp still points here, so code they run on teardown can
    // still reach the application.
    templates_.clear();
    // Cleared only while still current, so destroying an older instance does not unset a newer
    // one.
    if (theApp == this)
        theApp = nullptr;
}

int CWinApp::Run()
{
    const int loop = QApplication::exec();
    const int code = ExitInstance();
    // A nonzero ExitInstance result wins: loop 0 with exit 3 gives 3, loop 1 with exit 0 gives 1.
    return code != 0 ? code : loop;
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate)
{
    templates_.push_back(std::move(docTemplate));
}

CDocTemplate* CWinApp::GetFirstDocTemplate() const
{
    return templates_.empty() ? nullptr : templates_.front().get();
}

CFrameWnd* CWinApp::GetMainWnd() const { return mainWnd_.data(); }

void CWinApp::SetMainWnd(CFrameWnd* frame) { mainWnd_ = frame; }

BOOL CWinApp::ProcessShellCommand(const char* pathName)
{
    CDocTemplate* docTemplate = GetFirstDocTemplate();
    return docTemplate && docTemplate->OpenDocumentFile(pathName) != nullptr;
}

void CWinApp::OnFileNew()
{
    if (CDocTemplate* docTemplate = GetFirstDocTemplate())
        docTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    std::string path;
    if (DoPromptFileName(path, true, GetFirstDocTemplate()))
        OpenDocumentFile(path.c_str());
}

CDocument* CWinApp::OpenDocumentFile(const char* pathName)
{
    CDocTemplate* docTemplate = GetFirstDocTemplate();
    return docTemplate ? docTemplate->OpenDocumentFile(pathName) : nullptr;
}

int CWinApp::DoMessageBox(const std::string& text, UINT type)
{
    QMessageBox box(QApplication::activeWindow());
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QApplication::applicationDisplayName());
    // The low four bits pick the buttons and the next four the icon; MB_YESNO | MB_ICONQUESTION
    // gives Yes and No with a question icon.
    switch (type & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // The answer Enter gives: the second button where the question says so, also beside a Cancel.
    if (type & MB_DEFBUTTON2)
        box.setDefaultButton((type & 0x0F) == MB_OKCANCEL ? QMessageBox::Cancel : QMessageBox::No);
    // Any other button, such as Ok, maps to IDOK.
    switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

bool CWinApp::DoPromptFileName(std::string& pathName, bool open, CDocTemplate* docTemplate)
{
    const QString filter = docTemplate ? QString::fromStdString(docTemplate->GetFilterName()) : QString();
    const QString start = QString::fromStdString(pathName);
    const QString chosen = open ? QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), start, filter)
                                : QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start, filter);
    // An empty result means the dialog was cancelled; pathName keeps its old value.
    if (chosen.isEmpty())
        return false;
    pathName = chosen.toStdString();
    // When saving a name with no dot, the template's extension is appended as it stands.
    if (!open && docTemplate && !docTemplate->GetExtension().empty() && !chosen.contains(u'.'))
        pathName += docTemplate->GetExtension();
    return true;
}

CWinApp* AfxGetApp() { return theApp; }

CFrameWnd* AfxGetMainWnd() { return theApp ? theApp->GetMainWnd() : nullptr; }

int AfxMessageBox(const std::string& text, UINT type)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return IDCANCEL;
    // Blocks until the box is answered on the main thread and returns that answer; capturing by
    // reference works because the call waits.
    return zave::docview::RunOnMainThread([&] { return app->DoMessageBox(text, type); });
}

void PostMessageBox(const std::string& text, UINT type)
{
    // Text and type are copied because the caller does not wait; the application is looked up only
    // when the task runs, and the answer is discarded.
    zave::docview::PostToMainThread([text, type] {
        if (CWinApp* app = AfxGetApp())
            app->DoMessageBox(text, type);
    });
}
