// The store bar's state and texts, and the tag list's rows, commands and size.
#include "shell_fixture.h"

#include "zave/shell/frame_bars.h"
#include "zave/shell/side_windows.h"

#include <QPushButton>
#include <QTableWidget>

namespace shell_test {
namespace {

class CommandSink : public QWidget, public CWnd {
public:
    CommandSink() : CWnd(this) {}
    BOOL OnCommand(UINT id) override
    {
        commands.push_back(id);
        return TRUE;
    }
    std::vector<UINT> commands;
};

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
    EXPECT_EQ(bar.GetStart(), 2000u);
    EXPECT_EQ(bar.GetEnd(), 5000u);
    EXPECT_EQ(text(CStoreBar::kStorageButton), "Start Storage");
    bar.StartErasure(100);
    EXPECT_EQ(text(CStoreBar::kErasureButton), "End Erasure");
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
    EXPECT_EQ(list.windowTitle(), "Tag List");
    EXPECT_EQ(list.width(), 260);
    list.AddCapture("", 61001);
    list.AddCapture("peak", 120000);
    EXPECT_EQ(list.GetList()->item(0, 1)->text(), "0:01:01:001");
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    list.DeleteSelected();  // nothing selected: nothing removed
    EXPECT_EQ(list.GetCount(), 2);
    list.GetList()->selectRow(1);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    for (UINT id : {CCapturesFrameWnd::kAddCommand, CCapturesFrameWnd::kRemoveCommand, CCapturesFrameWnd::kGoToCommand})
        qobject_cast<QPushButton*>(list.GetDlgItem(int(id)))->click();
    EXPECT_EQ(parent.commands, (std::vector<UINT>{32825, 32826, 32827}));

    list.show();
    frame->grab();  // settles the window
    const QString picture = QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR) + "/tag_list.png";
    list.grab().save(picture);
    list.ToggleRolledUp();
    EXPECT_TRUE(list.IsRolledUp());
    list.ToggleRolledUp();
    EXPECT_FALSE(list.IsRolledUp());
    EXPECT_EQ(list.width(), 80);
    EXPECT_EQ(list.height(), 130);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
}  // namespace shell_test
