// The shell's small dialogs: the bar list.

#include "shell_fixture.h"

#include "zave/shell/small_dialogs.h"

#include <QDialog>
#include <QToolBar>

namespace shell_test {
namespace {

TEST(ToolBarsDialog, ListsEachBarOnceAfterACancel)
{
    QToolBar first(QStringLiteral("First"));
    QToolBar second(QStringLiteral("Second"));
    CToolBarsDialog bars;
    bars.AddBar(&first);
    bars.AddBar(&second);
    std::unique_ptr<QDialog> dialog(bars.CreateDialogWindow());
    dialog->reject();
    EXPECT_TRUE(bars.GetBars().empty());
    bars.AddBar(&first);
    bars.AddBar(&second);
    EXPECT_EQ(bars.GetBars().size(), 2u);
    bars.ApplyChecks({false, true});
    EXPECT_TRUE(first.isHidden());
    EXPECT_FALSE(second.isHidden());
    EXPECT_TRUE(bars.GetBars().empty());
}

}  // namespace
}  // namespace shell_test
