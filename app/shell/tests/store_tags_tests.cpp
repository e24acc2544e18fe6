// The store bar's state and texts, and the tag list's rows, commands and size.
#include "shell_fixture.h"

#include "zave/views/mervane_view.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/side_windows.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

namespace shell_test {
namespace {

// Stands in as the tag list's parent so the test can see which command ids the list's buttons pass
// up; it is both a Qt widget and a CWnd wrapped around that same widget.
class CommandSink : public QWidget, public CWnd {
public:
    CommandSink() : CWnd(this) {}
    // Records each command id it receives, in arrival order, and reports it handled by returning
    // TRUE.
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    std::vector<UINT> commands;
};

// Checks the bar on its own, not docked in the program: each button's label follows whether its
// stretch is under way.
TEST_F(ShellFixture, StoreBarKeepsItsStretchAndNamesTheNextStep)
{
    Start();
    CStoreBar bar;
    bar.Create(frame, 0, CBRS_ALIGN_TOP, 0);
    auto text = [&](int id) { return qobject_cast<QPushButton*>(bar.GetDlgItem(id))->text().toStdString(); };
    EXPECT_EQ(text(CStoreBar::kStorageButton), "Start Storage");
    bar.StartStorage(5000);
    EXPECT_TRUE(bar.IsStoring());
    EXPECT_EQ(text(CStoreBar::kStorageButton), "End Storage");
    // Ending before the start swaps the two.
    bar.EndStorage(2000);
    EXPECT_FALSE(bar.IsStoring());
    // Started at 5000 and ended at 2000, the bar keeps 2000 as the start and 5000 as the end.
    EXPECT_EQ(bar.GetStart(), 2000u);
    EXPECT_EQ(bar.GetEnd(), 5000u);
    EXPECT_EQ(text(CStoreBar::kStorageButton), "Start Storage");
    // Erasure has its own button, whose label turns the same way as the storage button's.
    bar.StartErasure(100);
    EXPECT_EQ(text(CStoreBar::kErasureButton), "End Erasure");
    // Reset ends the erasure and puts both ends back to zero.
    bar.Reset();
    EXPECT_FALSE(bar.IsErasing());
    EXPECT_EQ(bar.GetStart(), 0u);
    EXPECT_EQ(bar.GetEnd(), 0u);
    EXPECT_EQ(text(CStoreBar::kErasureButton), "Start Erasure");
}

TEST_F(ShellFixture, TagListPassesItsButtonsOnAndRollsUpToItsCaption)
{
    Start();
    CommandSink parent;
    CCapturesFrameWnd list(&parent);
    // A new list is titled "Tag List" and is 260 wide.
    EXPECT_EQ(list.windowTitle(), "Tag List");
    EXPECT_EQ(list.width(), 260);
    // An empty description is accepted; position 61001 is shown in column 1 as 0:01:01:001, that
    // is 1 minute, 1 second and 1 thousandth.
    list.AddCapture("", 61001);
    list.AddCapture("peak", 120000);
    EXPECT_EQ(list.GetList()->item(0, 1)->text(), "0:01:01:001");
    // -1 means that no row is selected.
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    list.DeleteSelected();  // nothing selected: nothing removed
    EXPECT_EQ(list.GetCount(), 2);
    list.GetList()->selectRow(1);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    // Each click must reach the parent's OnCommand with the list's own command id, in click order.
    for (UINT id : {CCapturesFrameWnd::kAddCommand, CCapturesFrameWnd::kRemoveCommand, CCapturesFrameWnd::kGoToCommand})
        qobject_cast<QPushButton*>(list.GetDlgItem(int(id)))->click();
    EXPECT_EQ(parent.commands, (std::vector<UINT>{32825, 32826, 32827}));

    list.show();
    frame->grab();  // settles the window
    const QString picture = QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/tag_list.png";
    list.grab().save(picture);
    // Rolling up twice brings the list back unrolled, and it then measures 80 by 130 rather than
    // its first 260 width.
    list.ToggleRolledUp();
    EXPECT_TRUE(list.IsRolledUp());
    list.ToggleRolledUp();
    EXPECT_FALSE(list.IsRolledUp());
    EXPECT_EQ(list.width(), 80);
    EXPECT_EQ(list.height(), 130);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

// Asks the frame's command-state query, as a menu or button update would, whether the command is
// enabled.
bool Enabled(CMainFrame* frame, UINT id) { return zave::docview::QueryCommandState(*frame, id).IsEnabled(); }

// Copies each store zone's start and end so the document's whole zone list can be compared in one
// expectation.
std::vector<std::pair<DWORD, DWORD>> Zones(CMervaneDoc* document)
{
    std::vector<std::pair<DWORD, DWORD>> zones;
    for (const CStoreZone* zone : document->GetStoreZones())
        zones.emplace_back(zone->GetStart(), zone->GetEnd());
    return zones;
}

// The store bar in the program: docked in the frame, its buttons greyed by the other stretch's
// state; a stretch runs from the review position to the review window's right edge, or is
// swapped when it ends before it began; erasing trims it again.
TEST_F(ShellFixture, TheStoreBarKeepsAndErasesStretchesOfTheReview)
{
    Start();
    CStoreBar& bar = frame->GetStoreBar();
    EXPECT_EQ(frame->toolBarArea(&bar), Qt::BottomToolBarArea);
    EXPECT_TRUE(bar.isVisible());
    CMacSliderCtrl* slider = frame->GetPositionToolBar()->GetSlider();
    ASSERT_TRUE(slider);
    // With no stretch under way, storage and erasure are enabled and Reset is greyed.
    EXPECT_TRUE(Enabled(frame, CStoreBar::kStorageButton));
    EXPECT_TRUE(Enabled(frame, CStoreBar::kErasureButton));
    EXPECT_FALSE(Enabled(frame, CStoreBar::kResetButton));

    document->SetCurrentPosition(2000);
    // Sending the storage id to the frame starts a stretch at the current position, 2000, and
    // marks a range on the position slider.
    frame->OnCommand(CStoreBar::kStorageButton);
    EXPECT_TRUE(bar.IsStoring());
    EXPECT_TRUE(slider->HasRange());
    // While storing, erasure is greyed and Reset is enabled.
    EXPECT_FALSE(Enabled(frame, CStoreBar::kErasureButton));
    EXPECT_TRUE(Enabled(frame, CStoreBar::kResetButton));
    Grab("store_bar_storing");
    bar.grab().save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/store_bar.png");

    document->SetCurrentPosition(5000);
    // The stretch ends at the review window's right edge rather than at 5000, so the expected end
    // is read from the view and must lie past 5000.
    const DWORD windowEnd = frame->GetReviewView()->GetWindowEndPosition();
    ASSERT_GT(windowEnd, 5000u);
    frame->OnCommand(CStoreBar::kStorageButton);
    EXPECT_FALSE(bar.IsStoring());
    EXPECT_FALSE(slider->HasRange());
    EXPECT_EQ(Zones(document), (std::vector<std::pair<DWORD, DWORD>>{{2000, windowEnd}}));

    // Ended before its start: the two are swapped.
    document->SetCurrentPosition(90000);
    // Started at 90000 and ended at 80000, this stretch becomes {80000, 90000} and is appended
    // after the first zone.
    frame->OnCommand(CStoreBar::kStorageButton);
    document->SetCurrentPosition(80000);
    frame->OnCommand(CStoreBar::kStorageButton);
    EXPECT_EQ(Zones(document), (std::vector<std::pair<DWORD, DWORD>>{{2000, windowEnd}, {80000, 90000}}));

    document->SetCurrentPosition(85000);
    // Erasure from 85000 back to 84000 is swapped in the same way and cut out of {80000, 90000},
    // leaving {80000, 84000} and {85000, 90000}.
    frame->OnCommand(CStoreBar::kErasureButton);
    // Storage is greyed while an erasure is under way.
    EXPECT_FALSE(Enabled(frame, CStoreBar::kStorageButton));
    document->SetCurrentPosition(84000);
    frame->OnCommand(CStoreBar::kErasureButton);
    EXPECT_EQ(Zones(document), (std::vector<std::pair<DWORD, DWORD>>{{2000, windowEnd}, {80000, 84000}, {85000, 90000}}));

    // Reset drops a stretch being marked.
    frame->OnCommand(CStoreBar::kStorageButton);
    // Reset leaves the three kept zones untouched.
    frame->OnCommand(CStoreBar::kResetButton);
    EXPECT_FALSE(bar.IsStoring());
    EXPECT_FALSE(slider->HasRange());
    EXPECT_EQ(Zones(document).size(), 3u);
}

// The tag list's buttons in the program: Add asks for the description and tags the review
// position; Remove and Go To work on the selected row and are greyed without one.
TEST_F(ShellFixture, TheTagListAddsRemovesAndGoesToTags)
{
    Start();
    // Stops the fixture's automatic dialog answerer so that this test's own timer fills the
    // description dialog; it is restarted at the end.
    answerDialogs->stop();
    CCapturesFrameWnd* list = frame->GetCapturesFrame();
    ASSERT_TRUE(list);
    // One description is used per Add, in order; once the list is empty, dialogs are left alone.
    QStringList typed{QStringLiteral("ST depression"), QStringLiteral("")};
    QTimer typist;
    // Every 5 ms, if a modal dialog is up, types the next description into its edit field and
    // accepts the dialog.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!shown || typed.isEmpty())
            return;
        zave::docview::FindControl<QLineEdit>(shown, CNewCaptureDialog::kDescriptionEdit)->setText(typed.takeFirst());
        shown->accept();
    });
    typist.start(5);

    // Remove and Go To are greyed while no row is selected.
    EXPECT_FALSE(Enabled(frame, CCapturesFrameWnd::kRemoveCommand));
    EXPECT_FALSE(Enabled(frame, CCapturesFrameWnd::kGoToCommand));
    document->SetCurrentPosition(61001);
    frame->OnCommand(CCapturesFrameWnd::kAddCommand);
    document->SetCurrentPosition(7000);
    frame->OnCommand(CCapturesFrameWnd::kAddCommand);  // an empty description is kept as it is
    // ASSERT rather than EXPECT, so that the indexing below stays in range.
    ASSERT_EQ(document->GetCaptures().size(), 2u);
    EXPECT_EQ(document->GetCaptures()[0]->GetDescription(), "ST depression");
    EXPECT_EQ(document->GetCaptures()[0]->GetPosition(), 61001u);
    EXPECT_EQ(document->GetCaptures()[1]->GetDescription(), "");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetList()->item(0, 1)->text(), "0:01:01:001");

    // A description typed over in the list is the tag's, and the study is changed.
    document->SetModifiedFlag(FALSE);
    // Editing column 0 of row 1 writes the new text back to the second tag.
    list->GetList()->item(1, 0)->setText(QStringLiteral("Recovery"));
    EXPECT_EQ(document->GetCaptures()[1]->GetDescription(), "Recovery");
    EXPECT_TRUE(document->IsModified());

    list->GetList()->selectRow(0);
    EXPECT_TRUE(Enabled(frame, CCapturesFrameWnd::kGoToCommand));
    // Go To moves the current position to the selected tag's position, 61001.
    frame->OnCommand(CCapturesFrameWnd::kGoToCommand);
    EXPECT_EQ(document->GetCurrentPosition(), 61001u);
    // Remove deletes the tag of the selected row 0, leaving only the tag at 7000.
    frame->OnCommand(CCapturesFrameWnd::kRemoveCommand);
    ASSERT_EQ(document->GetCaptures().size(), 1u);
    EXPECT_EQ(document->GetCaptures()[0]->GetPosition(), 7000u);
    EXPECT_EQ(list->GetCount(), 1);
    answerDialogs->start(50);
}

// A study file dropped on the window opens as File Open opens it.
TEST_F(ShellFixture, AStudyFileDroppedOnTheWindowOpens)
{
    Start();
    document->SetInterpretation("Sinus rhythm");
    // Saves a study with a known interpretation and then clears it, so that seeing the
    // interpretation again after the drop proves the file was read.
    const std::filesystem::path file = dataRoot.path() / "dropped.vrx";
    ASSERT_TRUE(document->OnSaveDocument(file.c_str()));
    document->SetInterpretation("");

    // The mime data is shared by both events and deleted only after the drop.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    const QPoint centre = frame->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    // The drop is only sent once the frame has accepted the drag-enter.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    // Opening may finish later from the event loop, so the test waits until the frame's document
    // shows the saved interpretation.
    ASSERT_TRUE(WaitFor([&] { return frame->GetMervaneDoc() && frame->GetMervaneDoc()->GetInterpretation() == "Sinus rhythm"; }));
    EXPECT_EQ(frame->GetMervaneDoc()->GetPathName(), file.string());
    delete data;
}

}  // namespace
}  // namespace shell_test
