/*
 * Drives the document/frame/view scaffold through the fixture's scripted program and checks the
 * order of document, frame and view calls through the shared Log as documents are built, renewed,
 * opened, saved, updated, drawn and closed. Each DocViewTest gets a fresh TestApp. Start runs the
 * shell command and picks up the frame and document, and a test then fills the app's answer and
 * file queues before sending commands to the frame. Two plain tests check FitOnScreen against a
 * table of screens and check which button a real message box makes the default.
 */
#include "fixture.h"

#include "zave/docview/screen_room.h"
#include "zave/testing/temp_data_root.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

using namespace docview_test;

namespace {

using Strings = std::vector<std::string>;

// The stream is a temporary, so the file is flushed and closed at the end of this statement,
// before any test reads it.
void WriteText(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

}  // namespace

TEST_F(DocViewTest, StartUpMakesTheDocumentFirstThenTheFrameWithItsViewsThenTheNewStep)
{
    // The document and its PrepareNewDocument come before any top-level window ("windows 0"). The
    // views are made inside the base OnCreate, before the frame logs itself created, and
    // OnNewDocument runs before the main window is set.
    Start();
    EXPECT_EQ(Log(), (Strings{"document constructed, windows 0", "prepare new document, windows 0", "frame constructed",
                              "views created", "frame created", "new document, main window not yet set",
                              "delete contents", "initial update left", "initial update right"}));
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_TRUE(frame->isVisible());
    // The left view is made first, so it is the one that starts active, and the document lists its
    // views in creation order.
    EXPECT_EQ(frame->GetActiveView(), frame->left);
    EXPECT_EQ(doc->GetViews(), (std::vector<CView*>{frame->left, frame->right}));
    EXPECT_EQ(frame->left->GetParentFrame(), frame);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocViewTest, ANewDocumentThatRefusesBeforeItsFrameIsBuiltLeavesNoWindowNorDocument)
{
    // A refusing PrepareNewDocument gives "document destroyed" straight after the prepare line,
    // with no "frame constructed" in between.
    TestDoc::prepared = FALSE;
    EXPECT_FALSE(app->ProcessShellCommand());
    EXPECT_EQ(Log(), (Strings{"document constructed, windows 0", "prepare new document, windows 0", "document destroyed"}));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(DocViewTest, DocumentConstructorMayEndTheProgramBeforeAnyWindowExists)
{
    // The threadsafe style runs the death test in a fresh process. The child must exit with code 3
    // and its stderr must match "windows: 0", which shows that the constructor ran before any
    // top-level widget existed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TestDoc::endInConstructor = true;
            app->ProcessShellCommand();
        },
        ::testing::ExitedWithCode(3), "windows: 0");
}

TEST_F(DocViewTest, FileNewAsksAboutTheModifiedDocumentThenRenewsTheSameDocument)
{
    Start();
    doc->SetModifiedFlag();
    Log().clear();
    // Cancel at the save question stops File New after SaveModified: nothing else is logged and
    // the flag stays set.
    app->answers = {IDCANCEL};
    frame->OnCommand(ID_FILE_NEW);
    EXPECT_EQ(Log(), (Strings{"save modified"}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app->messages, (Strings{"Save changes to Untitled?"}));

    Log().clear();
    // No discards the changes, and the same document object is renewed. By now OnNewDocument sees
    // the main window set.
    app->answers = {IDNO};
    frame->OnCommand(ID_FILE_NEW);
    EXPECT_EQ(Log(), (Strings{"save modified", "new document, main window set", "delete contents",
                              "initial update left", "initial update right"}));
    EXPECT_EQ(frame->GetActiveDocument(), doc);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(DocViewTest, FileOpenReadsTheFileAndKeepsOrRenewsTheDocumentWhenItCannot)
{
    zave::testing::TempDir dir;
    // Both names share the folder. The damaged file's text starts with "bad", which makes
    // ReadDocumentFile throw after it has already filled contents.
    const std::string good = (dir.path() / "study.vrx").string();
    const std::string bad = (dir.path() / "damaged.vrx").string();
    WriteText(good, "hello");
    WriteText(bad, "bad bytes");
    Start();

    Log().clear();
    // DoPromptFileName pops this one path, so the queue is empty again after the command.
    app->files = {good};
    frame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(Log(), (Strings{"save modified", "open document", "delete contents", "initial update left",
                              "initial update right"}));
    EXPECT_EQ(doc->contents, "hello");
    EXPECT_EQ(doc->GetPathName(), good);
    EXPECT_EQ(doc->GetTitle(), "study.vrx");
    EXPECT_FALSE(doc->IsModified());

    // A file that cannot be opened leaves the document as it was, modified flag and all.
    doc->SetModifiedFlag();
    Log().clear();
    // IDNO answers the save question about the modified document. The missing file logs "open
    // document" but no "delete contents", and contents and flag survive.
    app->answers = {IDNO};
    app->files = {(dir.path() / "missing.vrx").string()};
    frame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(Log(), (Strings{"save modified", "open document"}));
    EXPECT_EQ(doc->contents, "hello");
    EXPECT_TRUE(doc->IsModified());
    ASSERT_FALSE(app->messages.empty());
    // rfind from position 0 tests that the last message starts with this text.
    EXPECT_EQ(app->messages.back().rfind("Failed to open document", 0), 0u);

    // A damaged file has already emptied the document: the program goes on with a new one.
    doc->SetModifiedFlag(FALSE);
    // The read fills contents and then throws. The log shows the document emptied and then renewed
    // through OnNewDocument, so contents end empty and the thrown text reaches the shown message.
    Log().clear();
    app->files = {bad};
    frame->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(Log(), (Strings{"save modified", "open document", "delete contents", "delete contents",
                              "new document, main window set", "delete contents"}));
    EXPECT_EQ(doc->contents, "");
    EXPECT_NE(app->messages.back().find("The file is damaged."), std::string::npos);

    // Cancelling the file dialog does nothing.
    Log().clear();
    // With the file queue empty the prompt reports a cancel, and the empty Log shows that
    // SaveModified was never reached.
    frame->OnCommand(ID_FILE_OPEN);
    EXPECT_TRUE(Log().empty());
}

TEST_F(DocViewTest, SaveAsAsksForANameAndSaveUsesTheDocumentsOwn)
{
    zave::testing::TempDir dir;
    const std::string file = (dir.path() / "saved.vrx").string();
    Start();
    doc->contents = "first";
    doc->SetModifiedFlag();
    app->files = {file};
    // With no path yet, Save consumes the queued name the way Save As would, and clears the
    // modified flag.
    frame->OnCommand(ID_FILE_SAVE);  // no name yet: asks
    EXPECT_EQ(doc->GetPathName(), file);
    EXPECT_FALSE(doc->IsModified());
    doc->contents = "second";
    // The empty queue afterwards proves that no prompt was made. getline reads the single line
    // that the second save wrote.
    frame->OnCommand(ID_FILE_SAVE);  // asks nothing now
    EXPECT_TRUE(app->files.empty());
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "second");
    // Cancelling Save As keeps everything.
    frame->OnCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(doc->GetPathName(), file);
}

TEST_F(DocViewTest, UpdateAllViewsReachesEveryViewButTheSenderWithHintAndObject)
{
    Start();
    frame->left->updates.clear();
    frame->right->updates.clear();
    RECT area{1, 2, 3, 4};
    // The sender is skipped. Hint 2 and the address of area arrive unchanged in the right view.
    doc->UpdateAllViews(frame->left, 2, &area);
    EXPECT_TRUE(frame->left->updates.empty());
    ASSERT_EQ(frame->right->updates.size(), 1u);
    EXPECT_EQ(frame->right->updates[0].sender, frame->left);
    EXPECT_EQ(frame->right->updates[0].hint, 2);
    EXPECT_EQ(frame->right->updates[0].object, &area);

    // A null sender reaches both views, so left now holds 1 update and right holds 2.
    doc->UpdateAllViews(nullptr, 5);
    EXPECT_EQ(frame->left->updates.size(), 1u);
    EXPECT_EQ(frame->right->updates.size(), 2u);

    // From a worker the views are updated on the main thread while the worker waits.
    zave::docview::WorkerThread worker;
    std::atomic<bool> done{false};
    // The worker's UpdateAllViews waits for the main thread. WaitServingMainThreadRequests both
    // serves that request and polls done.
    worker.Start([&](const std::atomic<bool>&) {
        doc->UpdateAllViews(nullptr, 4);
        done = true;
    });
    ASSERT_TRUE(zave::docview::WaitServingMainThreadRequests([&] { return done.load(); }));
    worker.Stop();
    // Left's two updates are hint 5 and then hint 4, and the second records the main thread's id.
    ASSERT_EQ(frame->left->updates.size(), 2u);
    EXPECT_EQ(frame->left->updates[1].hint, 4);
    EXPECT_EQ(frame->left->updates[1].thread, std::this_thread::get_id());
}

TEST_F(DocViewTest, ClosingAsksTheDocumentThenDestroysFrameAndDocument)
{
    Start();
    doc->SetModifiedFlag();
    app->answers = {IDCANCEL};
    // Cancel at the save question makes close() return false, and the frame stays visible as main
    // window.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(AfxGetMainWnd(), frame);

    // QPointer becomes null once the frame is deleted, which only happens when the deferred
    // deletes are flushed below.
    QPointer<TestFrame> guard(frame);
    app->answers = {IDNO};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(Log().back(), "document destroyed");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// The frame as a person sees it, grabbed into the build folder: each view's band sits at its
// top-left corner, the red line halfway down, the labels upright.
TEST_F(DocViewTest, FrameWithTwoViewsDrawsThroughTheUpwardScreenMapping)
{
    Start();
    // The grab is saved for a person to look at; the checks below use only the left view.
    frame->resize(800, 400);
    const QImage image = frame->grab().toImage();
    image.save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/frame_two_views.png"));

    const QImage left = frame->left->grab().toImage();
    ASSERT_GT(left.width(), 20);
    // Pixel (2,2) lies in the left view's dark blue band, and the bottom-left corner shows the
    // white background.
    EXPECT_EQ(left.pixelColor(2, 2), QColor(0, 0, 160));
    EXPECT_EQ(left.pixelColor(2, left.height() - 3), QColor(Qt::white));
    // The line at y = -9500 is in the middle of the view's height.
    const int middle = left.height() / 2;
    bool line = false;
    for (int y = middle - 2; y <= middle + 2; ++y)
        line = line || left.pixelColor(left.width() - 3, y) == QColor(200, 0, 0);
    EXPECT_TRUE(line);
}

// A window on its screen: no larger than the room its frame leaves on the screen, and moved onto
// the screen as little as it takes.
TEST(ScreenRoom, AWindowKeepsItsSizeWhereTheScreenHasRoomAndFitsItWhereNot)
{
    // Margins are left 4, top 30, right 4, bottom 4. In "too low", the lowest top that still fits
    // is 1040 - 4 - 850 = 186, which is where the window is moved.
    const QMargins titled(4, 30, 4, 4);
    const struct {
        const char* screen;
        QRect available;
        QMargins frame;
        QSize wanted;
        QPoint at;
        QRect inside;
    } cases[] = {
        {"room for it", QRect(0, 0, 1920, 1040), titled, QSize(1200, 850), QPoint(360, 95), QRect(360, 95, 1200, 850)},
        {"too low, moved up", QRect(0, 0, 1920, 1040), titled, QSize(1200, 850), QPoint(360, 300),
         QRect(360, 186, 1200, 850)},
        {"a laptop's 1366 x 768 below a panel", QRect(0, 28, 1366, 740), titled, QSize(1200, 850), QPoint(83, -41),
         QRect(83, 58, 1200, 706)},
        {"narrower than the window", QRect(0, 0, 1024, 768), titled, QSize(1200, 850), QPoint(-100, 0),
         QRect(4, 30, 1016, 734)},
        {"not framed yet", QRect(0, 0, 1366, 768), QMargins(), QSize(1200, 850), QPoint(83, -41),
         QRect(83, 0, 1200, 768)},
        {"the main window fills it", QRect(0, 28, 1366, 740), titled, QSize(1366, 740), QPoint(0, 28),
         QRect(4, 58, 1358, 706)},
        {"a frame larger than the screen", QRect(0, 0, 6, 20), titled, QSize(1200, 850), QPoint(50, 50),
         QRect(4, 30, 0, 0)},
    };
    // On the laptop, the top is at least 28 + 30 = 58 and the height at most 740 - 30 - 4 = 706. A
    // 6-pixel-wide screen leaves a negative width, which comes back as an empty rect at (4,30).
    for (const auto& c : cases)
        EXPECT_EQ(zave::docview::FitOnScreen(c.available, c.frame, c.wanted, c.at), c.inside) << c.screen;
}

// The answer Enter gives is the second button where a question says so, with a Cancel beside it
// or not.
TEST(MessageBoxes, TheSecondButtonIsTheDefaultWhereTheQuestionSaysSo)
{
    const struct {
        UINT type;
        QMessageBox::StandardButton shown;
        int answer;
    } cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, QMessageBox::No, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, QMessageBox::No, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel, IDCANCEL},
    };
    // A plain CWinApp shows a real QMessageBox, unlike the scripted TestApp.
    CWinApp app;
    for (const auto& c : cases) {
        QMessageBox::StandardButton shown = QMessageBox::NoButton;
        // The zero-delay timer fires inside the box's own event loop. It records the default
        // button and clicks it, or the first button if there is none, so DoMessageBox returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            if (box->defaultButton())
                shown = box->standardButton(box->defaultButton());
            (box->defaultButton() ? box->defaultButton() : box->buttons().front())->click();
        });
        EXPECT_EQ(app.DoMessageBox("?", c.type), c.answer);
        EXPECT_EQ(shown, c.shown);
    }
}
