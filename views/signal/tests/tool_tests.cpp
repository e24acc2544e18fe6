// The mouse tools on the signal views: each drawing tool makes its item with a drag, the
// selection tool moves it and its handles, Cut deletes it, and the review pane's items come
// back from a study file; the zoom tool's speed steps and the measurement tool's moment.

#include "zave/document/caliper_items.h"
#include "zave/testing/document/document_fixture.h"
#include "zave/document/items.h"
#include "zave/views/mervane_view.h"
#include "zave/views/tools.h"
#include "zave/testing/fake_sampler.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>

namespace {

using document_test::DocumentFixture;
using document_test::TestDocument;
using zave::testing::FakeSampler;

class ToolDocument : public TestDocument {
public:
    using CMervaneDoc::OpenStudyFile;
    using CMervaneDoc::WriteDocumentFile;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        auto made = FakeSampler::Make(20000, [](std::uint64_t, int) { return SHORT(0); });
        return zave::com::ComPtr<ISampler>(made.Get());
    }
};

// A view 1000 x 950 pixels on a screen 2000 pixels wide: a pixel is 10 units across and 20
// down, so client (x, y) is logical (10 x, -20 y).
template <class View>
class ToolFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        document = std::make_unique<ToolDocument>();
        ASSERT_TRUE(document->OnNewDocument());
        document->AddView(&view);
        view.resize(1000, 950);
        view.show();
        view.OnInitialUpdate();
        view.SetScreenSize(SIZE{2000, 1080});
        QApplication::processEvents();
    }
    void TearDown() override
    {
        CMervaneView::ClearSelection();
        document->RemoveView(&view);
    }

    void Choose(UINT tool) { view.OnCommand(tool); }
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(p), QPointF(view.mapToGlobal(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        Send(QEvent::MouseButtonPress, p, button, button);
        Send(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }

    View view;
};

using ReviewTools = ToolFixture<CStaticView>;
using LiveTools = ToolFixture<CScanView>;

// Answers the text dialog that the text tool opens at once.
class DialogAnswer {
public:
    explicit DialogAnswer(int button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++answered;
                zave::docview::FindControl<QPushButton>(shown, button)->click();
            }
        });
        timer_.start(5);
    }
    int answered = 0;

private:
    QTimer timer_;
};

RECT Normal(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Each drawing tool: its item from the drag's two ends, selected at the release; the calipers
// hand the mouse back to the selection tool, the others stay current.
TEST_F(ReviewTools, EachDrawingToolMakesItsItemFromTheDrag)
{
    DialogAnswer cancel(IDCANCEL);  // a text box keeps its text "Text"
    struct Case {
        UINT command;
        const std::type_info& kind;
        RECT rect;  // from the drag (100, 100) to (300, 200)
        WORD toolAfter;
    };
    const Case cases[] = {
        {30002, typeid(CRectItem), RECT{1000, -2000, 3000, -4000}, 3},
        {30003, typeid(CLineItem), RECT{1000, -2000, 3000, -4000}, 4},
        {30004, typeid(CPenItem), RECT{1000, -4000, 3000, -2000}, 5},
        {30005, typeid(CTextItem), RECT{1000, -2000, 3000, -4000}, 6},
        {30001, typeid(CCaliperItem), RECT{1000, 0, 3000, -19000}, 0},
        {30006, typeid(CCaliperVoltageItem), RECT{0, -2000, 10000, -4000}, 0},
    };
    auto& items = document->GetMonitoringProtocol()->GetItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Choose(c.command);
        EXPECT_EQ(view.GetCurrentTool(), c.command - kFirstToolCommand);
        const std::size_t before = items.size();
        Drag(QPoint(100, 100), QPoint(300, 200));
        ASSERT_EQ(items.size(), before + 1);
        CItem* made = items.back().get();
        EXPECT_EQ(typeid(*made), c.kind);
        const RECT r = c.kind == typeid(CPenItem) ? made->GetBounds() : made->GetRect();
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        EXPECT_EQ(CMervaneView::GetSelectedItem(), made);
        EXPECT_EQ(made->GetDocument(), document.get());
        EXPECT_EQ(view.GetCurrentTool(), c.toolAfter);
        EXPECT_FALSE(view.HasCapture());
    }
    EXPECT_EQ(cancel.answered, 1);
    EXPECT_EQ(dynamic_cast<CTextItem&>(*std::next(items.begin(), 3)->get()).GetText(), "Text");
    view.grab().save(QDir::current().filePath("review_tool_items.png"));
}

// The selection tool: a click on empty paper with nothing selected does nothing; a rectangle
// drawn upwards is found by its normalised bounds and moved; a corner handle resizes it; Cut
// deletes it.
TEST_F(ReviewTools, SelectionMovesAndResizesAnItemAndCutDeletesIt)
{
    auto& items = document->GetMonitoringProtocol()->GetItems();
    Choose(30002);
    Drag(QPoint(300, 200), QPoint(100, 100));  // top below bottom
    ASSERT_EQ(items.size(), 1u);
    CItem* rect = items.front().get();
    CMervaneView::ClearSelection();
    rect->Select(FALSE);

    Choose(29999);
    auto* selection = dynamic_cast<CSelectionTool*>(view.GetTool(0));
    ASSERT_TRUE(selection);
    Click(QPoint(700, 700));
    EXPECT_EQ(CMervaneView::GetSelectedItem(), nullptr);
    EXPECT_EQ(selection->GetMode(), CSelectionTool::kNothing);

    Drag(QPoint(150, 150), QPoint(250, 170));  // inside, away from the handles
    EXPECT_EQ(CMervaneView::GetSelectedItem(), rect);
    EXPECT_EQ(selection->GetMode(), CSelectionTool::kMoving);
    EXPECT_EQ(Normal(rect->GetRect()).left, 2000);
    EXPECT_EQ(Normal(rect->GetRect()).right, 4000);
    EXPECT_EQ(Normal(rect->GetRect()).top, -4400);
    EXPECT_EQ(Normal(rect->GetRect()).bottom, -2400);

    // The corner at the drawing's end, (4000, -2400) now, is handle 3 of the rectangle.
    const SHORT handle = rect->HitTest(2000, -4400);
    ASSERT_GT(handle, 0);
    Drag(QPoint(200, 220), QPoint(150, 270));
    EXPECT_EQ(selection->GetMode(), CSelectionTool::kDraggingHandle);
    EXPECT_EQ(Normal(rect->GetRect()).left, 1500);
    EXPECT_EQ(Normal(rect->GetRect()).top, -5400);

    view.OnCommand(ID_EDIT_CUT);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(CMervaneView::GetSelectedItem(), nullptr);
    // The tool made the item but no longer touches it.
    Choose(30002);
    Send(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(items.empty());
}

TEST_F(ReviewTools, DraggingTheBarHandleOfATimeCaliperMovesOnlyItsBar)
{
    Choose(30001);
    Drag(QPoint(100, 100), QPoint(400, 300));
    auto* caliper = dynamic_cast<CCaliperItem*>(CMervaneView::GetSelectedItem());
    ASSERT_TRUE(caliper);
    ASSERT_EQ(view.GetCurrentTool(), 0);
    // The bar lies at y -500 (client 25) and its handle on the left bar.
    Drag(QPoint(100, 25), QPoint(180, 75));
    EXPECT_EQ(caliper->GetBarY(), -1500);
    EXPECT_EQ(caliper->GetRect().left, 1000);
    EXPECT_EQ(caliper->GetRect().right, 4000);
    // The right button switches its label between ms and beats a minute.
    EXPECT_TRUE(caliper->IsInMilliseconds());
    Click(QPoint(100, 25), Qt::RightButton);
    EXPECT_FALSE(caliper->IsInMilliseconds());
}

// What the review pane's tools drew is kept in the study file and read back as it was.
TEST_F(ReviewTools, ItemsDrawnOnTheReviewComeBackFromTheStudyFile)
{
    DialogAnswer ok(IDOK);
    for (UINT tool : {30002u, 30003u, 30004u, 30005u, 30001u, 30006u}) {
        Choose(tool);
        Drag(QPoint(100, 100 + 10 * int(tool - 30000)), QPoint(320, 260));
    }
    auto& items = document->GetMonitoringProtocol()->GetItems();
    ASSERT_EQ(items.size(), 6u);
    const std::filesystem::path file = root.path() / "drawn.vrx";
    static_cast<ToolDocument&>(*document).WriteDocumentFile(file.string());

    ToolDocument reread;
    ASSERT_TRUE(reread.OnNewDocument());
    ASSERT_TRUE(reread.OpenStudyFile(file.string()));
    const auto& back = reread.GetMonitoringProtocol()->GetItems();
    ASSERT_EQ(back.size(), items.size());
    auto original = items.begin();
    for (const auto& item : back) {
        SCOPED_TRACE(typeid(**original).name());
        EXPECT_EQ(typeid(*item), typeid(**original));
        EXPECT_EQ(item->GetRect().left, (*original)->GetRect().left);
        EXPECT_EQ(item->GetRect().top, (*original)->GetRect().top);
        EXPECT_EQ(item->GetRect().right, (*original)->GetRect().right);
        EXPECT_EQ(item->GetRect().bottom, (*original)->GetRect().bottom);
        ++original;
    }
    EXPECT_EQ(dynamic_cast<CPenItem&>(*std::next(back.begin(), 2)->get()).GetPoints(),
              dynamic_cast<CPenItem&>(*std::next(items.begin(), 2)->get()).GetPoints());
    EXPECT_EQ(dynamic_cast<CTextItem&>(*std::next(back.begin(), 3)->get()).GetText(), "Text");
}

// On the live pane the items go to the sweep's own list; the selection tool moves them there.
TEST_F(LiveTools, TheSweepKeepsItsOwnItemsAndMovesThem)
{
    Choose(30003);
    Drag(QPoint(100, 100), QPoint(300, 200));
    ASSERT_EQ(document->GetItems().size(), 1u);
    EXPECT_TRUE(document->GetMonitoringProtocol()->GetItems().empty());
    CItem* line = document->GetItems().front().get();
    EXPECT_EQ(CMervaneView::GetSelectedItem(), line);
    Choose(29999);
    // Handle 2 of a line is its end point.
    Drag(QPoint(300, 200), QPoint(350, 150));
    EXPECT_EQ(line->GetRect().right, 3500);
    EXPECT_EQ(line->GetRect().bottom, -3000);
    EXPECT_EQ(line->GetRect().left, 1000);
    view.OnCommand(ID_EDIT_CUT);
    EXPECT_TRUE(document->GetItems().empty());
}

TEST_F(ReviewTools, ZoomDoublesAndHalvesTheSpeedWithinItsLimits)
{
    struct Case {
        SHORT start;
        Qt::MouseButton button;
        std::vector<SHORT> speeds;
    };
    const Case cases[] = {
        {25, Qt::LeftButton, {50, 100, 100}},
        {100, Qt::RightButton, {50, 25, 25}},
        {10, Qt::RightButton, {25}},
    };
    CGlobalProtocol* review = document->GetReviewProtocol();
    Choose(30000);
    for (const Case& c : cases) {
        review->SetSpeed(c.start);
        for (SHORT expected : c.speeds) {
            Click(QPoint(500, 500), c.button);
            EXPECT_EQ(review->GetSpeed(), expected) << c.start;
        }
    }
    EXPECT_FALSE(view.HasCapture());
}

// The live pane's zoom is the sweep's speed command: the document, its protocol and the sweep
// agree.
TEST_F(LiveTools, ZoomOnTheSweepChangesTheMonitoringSpeed)
{
    ASSERT_EQ(document->GetMonitoringSpeed(), 25);
    Choose(30000);
    Click(QPoint(500, 500));
    EXPECT_EQ(document->GetMonitoringSpeed(), 50);
    EXPECT_EQ(document->GetMonitoringProtocol()->GetSpeed(), 50);
    Click(QPoint(500, 500), Qt::RightButton);
    EXPECT_EQ(document->GetMonitoringSpeed(), 25);
}

// The moment under the pointer: the review position plus the distance at the review speed.
TEST_F(ReviewTools, TheMeasurementToolTakesTheMomentUnderThePointer)
{
    document->GetReviewProtocol()->SetSpeed(25);
    document->SetCurrentPosition(4000);
    EXPECT_EQ(CMeasurementsTool::ClickedTime(&view, POINT{250, 10}), 4000 + 1000);
    document->GetReviewProtocol()->SetSpeed(50);
    EXPECT_EQ(CMeasurementsTool::ClickedTime(&view, POINT{250, 10}), 4000 + 500);
}

TEST_F(ReviewTools, ToolCommandsChooseTheToolOfBothViews)
{
    CScanView other;
    document->AddView(&other);
    view.OnCommand(30001);
    EXPECT_EQ(document->GetCurrentTool(), 2);
    EXPECT_EQ(other.GetCurrentTool(), 2);
    EXPECT_EQ(zave::docview::QueryCommandState(other, 30001).GetCheck(), 1);
    EXPECT_EQ(zave::docview::QueryCommandState(other, 29999).GetCheck(), 0);
    document->RemoveView(&other);
}

}  // namespace
