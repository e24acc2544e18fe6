/*
 * Implements the fixture's scripted program. Each document, frame and view override appends a line
 * to one shared Log around its base call, so tests can compare call order across objects. TestApp
 * answers message boxes and file prompts by popping queues the test fills, and records each
 * message with the thread it ran on. DocViewTest builds a new TestApp with a single-document
 * template for TestDoc, TestFrame and TestView, resets the static switches that tests change, and
 * deletes the main window before the app.
 */
#include "fixture.h"

#include "zave/docview/main_thread.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace docview_test {

std::vector<std::string>& Log()
{
    // A function-local static: one log shared by every object, outliving each test and cleared by
    // the fixture's constructor.
    static std::vector<std::string> log;
    return log;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the deadline, so one that already holds returns true at
    // once. Each pass runs Qt events for up to 10 ms, serves workers' queued main-thread requests,
    // then sleeps 1 ms.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        zave::docview::ServeMainThreadRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int TestApp::DoMessageBox(const std::string& text, UINT)
{
    messages.push_back(text);
    messageThreads.push_back(std::this_thread::get_id());
    // The box type is ignored; answers come off the front of the queue in order.
    if (answers.empty())
        return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

bool TestApp::DoPromptFileName(std::string& pathName, bool, CDocTemplate*)
{
    // An empty queue stands for a cancelled dialog.
    if (files.empty())
        return false;
    pathName = files.front();
    files.pop_front();
    return true;
}

TestDoc::TestDoc()
{
    // Exits before logging, printing the top-level widget count so the death test can match
    // "windows: 0".
    if (endInConstructor) {
        // As the program's document does when its database cannot be opened.
        std::fprintf(stderr, "windows: %d\n", int(QApplication::topLevelWidgets().size()));
        std::exit(3);
    }
    Log().push_back("document constructed, windows " + std::to_string(QApplication::topLevelWidgets().size()));
}

TestDoc::~TestDoc() { Log().push_back("document destroyed"); }

BOOL TestDoc::OnNewDocument()
{
    // Records whether the main window exists at the moment of the call, which tells start-up apart
    // from File New.
    Log().push_back(std::string("new document, main window ") + (AfxGetMainWnd() ? "set" : "not yet set"));
    return CDocument::OnNewDocument();
}

BOOL TestDoc::PrepareNewDocument()
{
    Log().push_back("prepare new document, windows " + std::to_string(QApplication::topLevelWidgets().size()));
    return prepared;
}

BOOL TestDoc::OnOpenDocument(const char* pathName)
{
    Log().push_back("open document");
    return CDocument::OnOpenDocument(pathName);
}

void TestDoc::DeleteContents()
{
    Log().push_back("delete contents");
    // Clearing contents here is what leaves the document empty after a damaged read.
    contents.clear();
}

BOOL TestDoc::SaveModified()
{
    Log().push_back("save modified");
    return CDocument::SaveModified();
}

void TestDoc::ReadDocumentFile(const std::string& pathName)
{
    std::ifstream in(pathName);
    std::stringstream text;
    text << in.rdbuf();
    contents = text.str();
    // contents is already set when this throws, and rfind at 0 tests the "bad" prefix.
    if (contents.rfind("bad", 0) == 0)
        throw std::runtime_error("The file is damaged.");
}

void TestDoc::WriteDocumentFile(const std::string& pathName)
{
    std::ofstream out(pathName);
    out << contents;
    // The stream's fail state after writing turns into an exception.
    if (!out)
        throw std::runtime_error("The file could not be written.");
}

TestView::TestView(QWidget* parent, std::string viewName) : CView(parent), name(std::move(viewName)) {}

void TestView::OnInitialUpdate()
{
    Log().push_back("initial update " + name);
    CView::OnInitialUpdate();
}

void TestView::OnUpdate(CView* sender, LPARAM hint, void* hintObject)
{
    // The thread id lets tests check that updates from a worker run on the main thread; the base
    // call then schedules a repaint.
    updates.push_back({sender, hint, hintObject, std::this_thread::get_id()});
    CView::OnUpdate(sender, hint, hintObject);
}

// The signal views' mapping: the screen's full width is 20000 units, the client height 19000,
// y growing upwards from the top edge.
void TestView::OnPrepareDC(CDC* dc, CPrintInfo*)
{
    if (width() < 6)
        return;
    dc->SetMapMode(MM_ANISOTROPIC);
    // With HORZRES 1920 and width 800, the x extent is MulDiv(20000, 800, 1920) = 8333, so 20000
    // units span the whole screen width. The negative y extent turns y downward into negative
    // values.
    dc->SetWindowExt(MulDiv(20000, width(), dc->GetDeviceCaps(HORZRES)), -19000);
    dc->SetViewportExt(width(), height());
}

void TestView::OnDraw(CDC* dc)
{
    // The band is a tenth of the screen's 20000 width and of the 19000 height, drawn down from the
    // top-left corner.
    const RECT band{0, 0, 2000, -1900};  // the top-left corner: a tenth of the height
    dc->FillSolidRect(&band, name == "left" ? RGB(0, 0, 160) : RGB(0, 120, 0));
    dc->SelectObject(CPen(PS_SOLID, 30, RGB(200, 0, 0)));
    dc->MoveTo(0, -9500);
    dc->LineTo(20000, -9500);
    CFont font;
    font.CreateFont(-600, FW_NORMAL, "Arial");
    dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(2500, -300, name + " view");
    // The second label uses the stock font, white on opaque black, so it stands out on the red
    // line.
    dc->SelectStockObject(ANSI_VAR_FONT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->SetBkColor(RGB(0, 0, 0));
    dc->SetBkMode(OPAQUE);
    dc->TextOut(2500, -9500, " 800 ms ");
}

void TestView::OnActivateView(BOOL activate, CView*, CView*)
{
    if (activate)
        ++activations;
}

void TestView::keyPressEvent(QKeyEvent* event)
{
    ++keysSeen;
    CView::keyPressEvent(event);
}

TestFrame::TestFrame() { Log().push_back("frame constructed"); }

int TestFrame::OnCreate(CCreateContext* context)
{
    if (CFrameWnd::OnCreate(context) == -1)
        return -1;
    menu = menuBar()->addMenu(QStringLiteral("&File"));
    WatchMenu(menu);
    pane = new QLabel(this);
    // The pane's object name holds its id, 32797, which BindCommandWidget uses for the idle
    // refresh.
    zave::docview::SetControlId(pane, 32797);
    statusBar()->addPermanentWidget(pane);
    BindCommandWidget(32797, pane);  // a status pane filled in the idle refresh
    Log().push_back("frame created");
    return 0;
}

BOOL TestFrame::OnCreateClient(CCreateContext* context)
{
    // Both views hang off the splitter. CreateView joins them to the context's document in this
    // order, left then right.
    auto* splitter = new QSplitter(this);
    left = new TestView(splitter, "left");
    right = new TestView(splitter, "right");
    CreateView(context, left);
    CreateView(context, right);
    setCentralWidget(splitter);
    Log().push_back("views created");
    return TRUE;
}

LRESULT TestFrame::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Workers read received through Received under the same lock. Doubling wParam lets a sender
    // check its answer.
    std::lock_guard lock(mutex);
    received.emplace_back(message, lParam);
    handlerThreads.push_back(std::this_thread::get_id());
    return LRESULT(wParam * 2);
}

BOOL TestFrame::PreTranslateMessage(QKeyEvent* event)
{
    ++keysSeen;
    // Every key is counted, but only Up is consumed.
    return event->key() == Qt::Key_Up;  // consumed, as the frame's gain key is
}

void TestFrame::OnTimer(UINT_PTR id)
{
    timerTicks.push_back(id);
    // By default each timer ticks once and is then killed from inside its own handler.
    if (killTimerOnTick)
        KillTimer(id);
}

void TestFrame::OnInitMenuPopup(QMenu* popup)
{
    CFrameWnd::OnInitMenuPopup(popup);
    ++menuFills;
}

DocViewTest::DocViewTest() : app(new TestApp)
{
    // The Log and the static switches outlive each test, so they are reset here.
    Log().clear();
    TestDoc::endInConstructor = false;
    TestDoc::prepared = TRUE;
    app->AddDocTemplate(CSingleDocTemplate::Make<TestDoc, TestFrame, TestView>(128));
}

DocViewTest::~DocViewTest()
{
    // The main window goes before the app, and objects deleted later are flushed so none outlive
    // it.
    delete AfxGetMainWnd();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app;
}

void DocViewTest::Start()
{
    ASSERT_TRUE(app->ProcessShellCommand());
    // AfxGetMainWnd is cast back to the test types so tests can reach left, right and the scripted
    // hooks.
    frame = dynamic_cast<TestFrame*>(AfxGetMainWnd());
    ASSERT_NE(frame, nullptr);
    doc = dynamic_cast<TestDoc*>(frame->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
}

}  // namespace docview_test
