/*
 * These tests check command routing, command states and the frame's bindings. They use a
 * single-document frame split into two views over one document, and each target's handler appends
 * a labelled entry to a shared log. SetUp swaps in an application with handlers of its own, starts
 * the fixture and clears the log. Each test then runs commands, refreshes states, triggers
 * actions, clicks buttons, sends keys or waits on timers, and checks the log and the widget
 * states.
 */
#include "fixture.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>

using namespace docview_test;

namespace {

// Each target records the handlers that ran; tables are filled as the message maps would be.
class RoutedDoc : public TestDoc {
public:
    // Ids 100 and 101 are also handled by other targets, so the log shows which target wins. The
    // range covers nine ids: running one sets tool to its offset, and the radio mark goes on 29999
    // + tool, so tool 2 marks 30001.
    RoutedDoc()
    {
        AddCommand(100, [] { Log().push_back("document 100"); });
        AddCommand(101, [] { Log().push_back("document 101"); });
        AddCommand(ID_FILE_SAVE, [] { Log().push_back("document's own save"); });  // replaces the base's
        AddUpdateCommandUI(106, [this](CCmdUI* ui) { ui->Enable(enable106); });
        AddCommand(106, [] { Log().push_back("document 106"); });
        AddCommandRange(29999, 30007, [this](UINT id) { tool = int(id - 29999); });
        AddUpdateCommandUIRange(29999, 30007, [this](CCmdUI* ui) { ui->SetRadio(ui->m_nID == UINT(29999 + tool)); });
        AddUpdateCommandUI(32797, [this](CCmdUI* ui) { ui->SetText("patient " + std::to_string(tool)); });
        AddUpdateCommandUI(107, [this](CCmdUI* ui) { ui->SetCheck(checked ? 1 : 0); });
        AddCommand(107, [this] { checked = !checked; });
    }
    bool enable106 = true;
    bool checked = false;
    int tool = 0;
};

class RoutedView : public TestView {
public:
    explicit RoutedView(QWidget* parent, std::string name = "view") : TestView(parent, name)
    {
        AddCommand(100, [this] { Log().push_back(this->name + " 100"); });
        AddCommand(105, [this] { Log().push_back(this->name + " 105"); });
    }
};

class RoutedFrame : public TestFrame {
public:
    RoutedFrame()
    {
        AddCommand(100, [] { Log().push_back("frame 100"); });
        AddCommand(101, [] { Log().push_back("frame 101"); });
        AddCommand(102, [] { Log().push_back("frame 102"); });
    }
    // Both views go into a splitter and are added to the document. The first test expects the left
    // view to be the active one.
    BOOL OnCreateClient(CCreateContext* context) override
    {
        auto* splitter = new QSplitter(this);
        left = new RoutedView(splitter, "left");
        right = new RoutedView(splitter, "right");
        CreateView(context, left);
        CreateView(context, right);
        setCentralWidget(splitter);
        return TRUE;
    }
};

class RoutedApp : public TestApp {
public:
    RoutedApp()
    {
        for (UINT id : {100u, 101u, 102u, 103u})
            AddCommand(id, [id] { Log().push_back("application " + std::to_string(id)); });
    }
};

class CommandTest : public DocViewTest {
protected:
    // The application is replaced before Start, so the routed template makes the document, frame
    // and views, and the log is cleared so that creation leaves no entries.
    void SetUp() override
    {
        delete app;
        app = new RoutedApp;
        app->AddDocTemplate(CSingleDocTemplate::Make<RoutedDoc, RoutedFrame, RoutedView>(128));
        Start();
        routed = dynamic_cast<RoutedDoc*>(doc);
        Log().clear();
    }
    RoutedDoc* routed = nullptr;
};

}  // namespace

// Each id shows one step of the routing order. 100 goes to the left view, 101 goes to the document
// ahead of the frame and the application, 102 goes to the frame and 103 to the application. Nobody
// handles 104, so it reports FALSE and is disabled.
TEST_F(CommandTest, CommandsGoToTheActiveViewItsDocumentTheFrameAndTheApplicationFirstHandlerWins)
{
    for (UINT id : {100u, 101u, 102u, 103u, 104u})
        frame->OnCommand(id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"left 100", "document 101", "frame 102", "application 103"}));
    EXPECT_FALSE(frame->OnCommand(104));
    EXPECT_FALSE(zave::docview::QueryCommandState(*frame, 104).IsEnabled());
    EXPECT_TRUE(zave::docview::QueryCommandState(*frame, 103).IsEnabled());

    // The other view becomes active when it is clicked or focused.
    Log().clear();
    frame->right->Activate();
    EXPECT_EQ(frame->GetActiveView(), frame->right);
    EXPECT_EQ(frame->right->activations, 1);
    frame->OnCommand(105);
    frame->OnCommand(ID_FILE_SAVE);
    EXPECT_EQ(Log(), (std::vector<std::string>{"right 105", "document's own save"}));
}

// With 106 disabled, neither OnCommand nor the action's trigger runs it, so the log stays empty.
// Only tools[2] (id 30001) is checked, and the pane bound to 32797 reads patient 2.
TEST_F(CommandTest, StateHandlersDisableCheckAndChooseAndADisabledCommandDoesNotRun)
{
    QAction* disabled = frame->GetAction(106);
    QAction* check = frame->GetAction(107);
    std::vector<QAction*> tools;
    for (UINT id = 29999; id <= 30007; ++id)
        tools.push_back(frame->GetAction(id));
    EXPECT_EQ(zave::docview::GetControlId(disabled), 106);

    routed->enable106 = false;
    routed->tool = 2;
    frame->UpdateCommandStates();
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_FALSE(frame->OnCommand(106));
    disabled->trigger();
    EXPECT_TRUE(Log().empty());
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i]->isChecked(), i == 2) << i;
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(frame->pane->text(), QStringLiteral("patient 2"));

    // Choosing a tool through its action moves the radio mark at the next refresh.
    tools[5]->trigger();
    check->trigger();
    routed->enable106 = true;
    frame->UpdateCommandStates();
    EXPECT_EQ(routed->tool, 5);
    for (size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools[i]->isChecked(), i == 5) << i;
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(frame->OnCommand(106));
    EXPECT_EQ(Log(), (std::vector<std::string>{"document 106"}));
}

// Opening the menu refreshes its item at once. After that the item follows enable106 in both
// directions with no explicit refresh, so the idle timer is what updates it.
TEST_F(CommandTest, MenusRefreshWhenTheyOpenAndTheIdleTimerRefreshesTheRest)
{
    QAction* item = frame->GetAction(106);
    frame->menu->addAction(item);
    routed->enable106 = false;
    emit frame->menu->aboutToShow();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(frame->menuFills, 1);

    // Nobody refreshes explicitly now: the idle timer does.
    routed->enable106 = true;
    EXPECT_TRUE(WaitFor([&] { return item->isEnabled(); }));
    routed->enable106 = false;
    EXPECT_TRUE(WaitFor([&] { return !item->isEnabled(); }));
}

// The button carries its id as its object name, and GetDlgItem finds the pane the same way. A
// click routes 106 to the document, and a refresh disables the button just as it does an action.
TEST_F(CommandTest, ButtonsAcceleratorsAndPanesAreBoundByCommandId)
{
    auto* button = new QPushButton(QStringLiteral("Next"), frame);
    zave::docview::SetControlId(button, 106);
    frame->BindCommandWidget(106, button);
    EXPECT_EQ(zave::docview::FindControl<QPushButton>(frame, 106), button);
    EXPECT_EQ(frame->GetDlgItem(32797), frame->pane);

    button->click();
    EXPECT_EQ(Log(), (std::vector<std::string>{"document 106"}));
    routed->enable106 = false;
    frame->UpdateCommandStates();
    EXPECT_FALSE(button->isEnabled());

    const QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
    frame->SetAccelerator(ID_EDIT_COPY, keys);
    QAction* copy = frame->GetAction(ID_EDIT_COPY);
    EXPECT_EQ(copy->shortcuts(), keys);
    EXPECT_EQ(copy->shortcutContext(), Qt::WindowShortcut);
    EXPECT_TRUE(frame->actions().contains(copy));  // works without being in a menu
}

// Focus may not be granted, so the keys go to the frame when there is no focus widget, and the
// view's count is checked only when the view received the keys.
TEST_F(CommandTest, KeysPassThroughTheFrameFirstAndConsumedKeysStopThere)
{
    frame->activateWindow();
    frame->left->setFocus();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
    QApplication::sendEvent(target, &space);
    EXPECT_EQ(frame->keysSeen, 2);  // each key once, however far it travels
    if (target == frame->left) {
        EXPECT_EQ(frame->left->keysSeen, 1);  // only the key the frame did not consume
    }
}

TEST_F(CommandTest, WindowTimersAndDelayedCommands)
{
    // The handler kills this timer on its first tick, so after 100 ms there is still one tick and
    // KillTimer finds no such timer.
    frame->SetTimer(21000, 10);
    EXPECT_TRUE(WaitFor([&] { return !frame->timerTicks.empty(); }));
    // The handler killed its timer: no second tick comes.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(frame->timerTicks, (std::vector<UINT_PTR>{21000}));
    EXPECT_FALSE(frame->KillTimer(21000));

    frame->killTimerOnTick = false;
    frame->SetTimer(20000, 5);
    EXPECT_TRUE(WaitFor([&] { return frame->timerTicks.size() >= 3; }));
    EXPECT_TRUE(frame->KillTimer(20000));

    // Command 101, posted 20 ms ahead, has not run when PostCommand returns. When it runs, the
    // document takes it, as in the first test.
    frame->PostCommand(101, 20);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(WaitFor([] { return !Log().empty(); }));
    EXPECT_EQ(Log(), (std::vector<std::string>{"document 101"}));
}
