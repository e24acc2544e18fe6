#pragma once
// A small program built on the scaffold: a document, a frame split into two views, and an
// application whose message boxes and file dialogs answer from a script.

#include "zave/docview/app.h"
#include "zave/docview/doc_template.h"
#include "zave/docview/document.h"
#include "zave/docview/frame.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/view.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace docview_test {

// What happened, in order, across document, frame and views.
std::vector<std::string>& Log();

// Processes events until the condition holds; false after the time-out.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

class TestApp : public CWinApp {
public:
    int DoMessageBox(const std::string& text, UINT type) override;
    bool DoPromptFileName(std::string& pathName, bool open, CDocTemplate* docTemplate) override;

    std::vector<std::string> messages;
    std::vector<std::thread::id> messageThreads;
    std::deque<int> answers;        // IDOK when empty
    std::deque<std::string> files;  // cancelled when empty
};

class TestDoc : public CDocument {
public:
    TestDoc();
    ~TestDoc() override;
    BOOL OnNewDocument() override;
    BOOL PrepareNewDocument() override;
    BOOL OnOpenDocument(const char* pathName) override;
    void DeleteContents() override;
    BOOL SaveModified() override;

    std::string contents;
    static inline bool endInConstructor = false;
    static inline BOOL prepared = TRUE;  // what PrepareNewDocument answers

protected:
    void ReadDocumentFile(const std::string& pathName) override;
    void WriteDocumentFile(const std::string& pathName) override;
};

struct Update {
    CView* sender;
    LPARAM hint;
    void* object;
    std::thread::id thread;
};

class TestView : public CView {
public:
    explicit TestView(QWidget* parent, std::string name = "view");
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    void OnDraw(CDC* dc) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    std::string name;
    std::vector<Update> updates;
    int activations = 0;
    int keysSeen = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TestFrame : public CFrameWnd {
public:
    TestFrame();
    int OnCreate(CCreateContext* context) override;
    BOOL OnCreateClient(CCreateContext* context) override;
    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(QKeyEvent* event) override;
    void OnTimer(UINT_PTR id) override;
    void OnInitMenuPopup(QMenu* menu) override;

    TestView* left = nullptr;
    TestView* right = nullptr;
    QMenu* menu = nullptr;
    QLabel* pane = nullptr;

    std::mutex mutex;
    std::vector<std::pair<UINT, LPARAM>> received;  // under mutex: read by worker-side checks
    std::vector<std::thread::id> handlerThreads;
    std::vector<UINT_PTR> timerTicks;
    int keysSeen = 0;
    int menuFills = 0;
    bool killTimerOnTick = true;
};

// A fresh application with the template registered; the document and frame are made by a
// test's ProcessShellCommand. Everything is torn down after the test.
class DocViewTest : public ::testing::Test {
protected:
    DocViewTest();
    ~DocViewTest() override;
    void Start();

    TestApp* app;
    TestFrame* frame = nullptr;
    TestDoc* doc = nullptr;
};

}  // namespace docview_test
