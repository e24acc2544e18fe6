#pragma once
// CWinApp: the program's application object. It holds the document templates and the main
// window, runs the start-up (InitInstance) and the message loop, handles File New and File
// Open, and shows message boxes and file dialogs (which tests replace).

#include "zave/docview/command.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CDocTemplate;
class CDocument;
class CFrameWnd;

// Message box styles and answers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
// The second button (No of Yes/No) is the one Enter presses.
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class CWinApp : public CCmdTarget {
public:
    // Made after the QApplication; there is one at a time.
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop, then ExitInstance; returns the exit code.
    int Run();

    void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
    CDocTemplate* GetFirstDocTemplate() const;

    CFrameWnd* GetMainWnd() const;
    void SetMainWnd(CFrameWnd* frame);

    // Start-up's shell command: a new document, or the file named on the command line.
    BOOL ProcessShellCommand(const char* pathName = nullptr);
    virtual void OnFileNew();
    virtual void OnFileOpen();
    CDocument* OpenDocumentFile(const char* pathName);

    // A message box on the main thread (asked from any thread); the answer is IDOK ...
    virtual int DoMessageBox(const std::string& text, UINT type);
    // Asks for a file name to open or save; false when the user cancels.
    virtual bool DoPromptFileName(std::string& pathName, bool open, CDocTemplate* docTemplate);

private:
    std::vector<std::unique_ptr<CDocTemplate>> templates_;
    QPointer<CFrameWnd> mainWnd_;
};

CWinApp* AfxGetApp();
CFrameWnd* AfxGetMainWnd();
// Asked from a worker thread, the worker waits for the user's answer: use it there only for a
// question, and only where the main thread never waits for that worker without serving it.
int AfxMessageBox(const std::string& text, UINT type = MB_OK);
// A notice with an OK button handed to the main thread without waiting: the worker goes on at
// once, and the box is shown from the main thread's event loop.
void PostMessageBox(const std::string& text, UINT type = MB_OK);
