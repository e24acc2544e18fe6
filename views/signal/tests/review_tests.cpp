// The review pane: which frames a position shows, the page drawn from them, the full-disclosure
// commands and the review view on a recording.

#include "zave/testing/document/document_fixture.h"
#include "zave/testing/views/made_up_ecg.h"
#include "zave/signal/lead_protocol.h"
#include "zave/views/mervane_view.h"
#include "zave/views/review_page.h"
#include "zave/views/sweep_painter.h"
#include "zave/views/sweep_state.h"

#include "zave/draw/recorder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

namespace {

using document_test::DocumentFixture;
using document_test::TestDocument;
using zave::testing::FakeSampler;
using zave::draw::Primitive;
using zave::draw::PrimitiveKind;

// ---- the frames of a position --------------------------------------------------------------

TEST(ReviewLayout, TheWindowReadsOnlyFramesTheStoreHolds)
{
    struct Case {
        DWORD position;
        LONG width;
        SHORT speed;
        UINT stored;
        DWORD first, last;
        UINT count;
    };
    const Case cases[] = {
        {1000, 20000, 25, 20000, 1000, 9000, 8001},  // 8000 ms at 25 mm/s
        {1000, 20000, 50, 20000, 1000, 5000, 4001},
        {1000, 20000, 25, 5000, 1000, 5000, 4000},   // the store ends inside the window
        {5000, 20000, 25, 5000, 5000, 5000, 0},      // at the end of the store: nothing to read
        {90000, 20000, 25, 5000, 5000, 5000, 0},     // beyond it
        {0, 20000, 25, 0, 0, 0, 0},                  // no recording (or no sampler)
        {DWORD(-10), 20000, 25, 5000, 5000, 5000, 0},  // no wrap-around near the largest frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " stored " << c.stored);
        const ReviewFrames frames = ReviewLayout::FramesFor(c.position, 0, c.width, c.speed, c.stored);
        EXPECT_EQ(frames.first, c.first);
        EXPECT_EQ(frames.last, c.last);
        EXPECT_EQ(frames.count, c.count);
    }
    EXPECT_EQ(ReviewLayout::WindowEnd(1000, 12500, 25), 6000u);
    EXPECT_EQ(ReviewLayout::WindowEnd(DWORD(-10), 12500, 25), DWORD(-1));
}

TEST(ReviewLayout, ZonesAndBookmarksFallInsideTheWindowOnly)
{
    const ReviewFrames frames = ReviewLayout::FramesFor(1000, 0, 10000, 25, 20000);  // 1000 to 5000
    // An open zone that starts left of the view fills up to the last frame drawn.
    auto span = ReviewLayout::ZoneSpan(200, DWORD(-1), 1000, frames, 25);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->left, 0);
    EXPECT_EQ(span->right, 10000);
    span = ReviewLayout::ZoneSpan(2000, 3000, 1000, frames, 25);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->left, 2500);
    EXPECT_EQ(span->right, 5000);
    EXPECT_FALSE(ReviewLayout::ZoneSpan(100, 999, 1000, frames, 25));
    EXPECT_FALSE(ReviewLayout::ZoneSpan(5001, DWORD(-1), 1000, frames, 25));

    EXPECT_EQ(ReviewLayout::BookmarkX(1400, 1000, frames, 25), 1000);
    EXPECT_FALSE(ReviewLayout::BookmarkX(999, 1000, frames, 25));
    EXPECT_FALSE(ReviewLayout::BookmarkX(5001, 1000, frames, 25));

    // Vertical grid lines every 40 ms, from one step right of the left edge.
    const std::vector<LONG> xs = ReviewLayout::GridVerticals(500, 25);
    EXPECT_EQ(xs, (std::vector<LONG>{100, 200, 300, 400}));
}

// ---- the page ------------------------------------------------------------------------------

struct DrawnPage {
    zave::draw::Recorder recorder;
    std::vector<Primitive> traces;  // in channel order
    std::vector<Primitive> grid;
    std::vector<Primitive> fills;
};

void Draw(const ReviewPage& page, const std::vector<SHORT>& words, DrawnPage& out)
{
    CDC dc(out.recorder);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(20000, -19000);
    dc.SetViewportExt(1920, 1000);
    DrawReviewPage(&dc, page, words);
    for (const Primitive& p : out.recorder.Primitives()) {
        if (p.kind == PrimitiveKind::Polyline)
            out.traces.push_back(p);
        else if (p.kind == PrimitiveKind::Line && p.pen.GetColor() == kSweepGridColor)
            out.grid.push_back(p);
        else if (p.kind == PrimitiveKind::FillRect)
            out.fills.push_back(p);
    }
}

ReviewPage ThreeChannelPage(UINT frames)
{
    ReviewPage page;
    page.area = RECT{0, 0, 20000, -19000};
    page.channelHeight = MulDiv(19000, 1, 3);
    page.frames = ReviewLayout::FramesFor(0, 0, 20000, 25, frames);
    page.channels = {
        {0, 1.0f, false, 0xFFFFFF},  // unclipped, 1 mV
        {1, 4.0f, true, 0x00FFFF},   // clipped, far beyond its strip
        {2, 0.0f, false, 0xFF00FF},  // gain 0
    };
    return page;
}

TEST(ReviewPage, TracesAreScaledIntoTheirStripsAndClippedOnesStayThere)
{
    ReviewPage page = ThreeChannelPage(100);
    std::vector<SHORT> words(100 * 16, 1024);
    for (UINT k = 0; k < 100; ++k) {
        words[k * 16 + 0] = 1024 + 1000;
        words[k * 16 + 1] = 1024 + 2000;
        words[k * 16 + 2] = 1024 + 2000;
    }
    DrawnPage drawn;
    Draw(page, words, drawn);
    ASSERT_EQ(drawn.traces.size(), 3u);
    const LONG h = page.channelHeight;
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(drawn.traces[n].points.size(), 100u);
    // 1 mV at gain 1: MulDiv(2000, h, 4096) above the middle of the first strip.
    EXPECT_EQ(drawn.traces[0].points[5].y, -h + h / 2 + MulDiv(2000, h, 4096));
    EXPECT_EQ(drawn.traces[0].points[10].x, 25);  // 10 ms at 25 mm/s
    // The clipped channel at its strip's top edge, the gain-0 one flat on its baseline.
    for (const POINT& p : drawn.traces[1].points)
        EXPECT_EQ(p.y, -2 * h + h);
    for (const POINT& p : drawn.traces[2].points)
        EXPECT_EQ(p.y, -3 * h + h / 2);
    // No grid in the gain-0 strip.
    ASSERT_FALSE(drawn.grid.empty());
    for (const Primitive& line : drawn.grid)
        for (const POINT& p : line.points)
            EXPECT_GE(p.y, -2 * h);

    // An unclipped channel may cross into its neighbours.
    page.channels[1].clipped = false;
    DrawnPage unclipped;
    Draw(page, words, unclipped);
    EXPECT_GT(unclipped.traces[1].points[0].y, -h);
}

TEST(ReviewPage, ZonesAndBookmarksAreDrawnOnlyInTheWindow)
{
    ReviewPage page = ThreeChannelPage(20000);
    page.position = 1000;
    page.frames = ReviewLayout::FramesFor(1000, 0, 10000, 25, 20000);
    page.area.right = 10000;
    page.zones = {{200, DWORD(-1)}, {7000, 8000}};
    page.bookmarks = {{1400, 1}, {9000, 2}};
    std::vector<SHORT> words(std::size_t(page.frames.count) * 16, 1024);
    DrawnPage drawn;
    Draw(page, words, drawn);
    std::vector<RECT> zones;
    std::vector<Primitive> dots;
    for (const Primitive& fill : drawn.fills) {
        if (fill.brush.GetColor() == kStoredZoneColor)
            zones.push_back(fill.rect);
        else if (fill.brush.GetColor() == RGB(0, 255, 0))
            dots.push_back(fill);
    }
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].left, 0);
    EXPECT_EQ(zones[0].right, 10000);
    // A dot every 150 units from -150 down to no lower than -18850, at the bookmark's x.
    ASSERT_EQ(dots.size(), 125u);
    EXPECT_EQ(dots.front().rect.left, 1000);
    EXPECT_EQ(dots.front().rect.top, -150);
    EXPECT_EQ(dots.back().rect.top, -18750);
    for (const Primitive& fill : drawn.fills)
        EXPECT_NE(fill.brush.GetColor(), RGB(255, 255, 0));
}

// ---- full disclosure -----------------------------------------------------------------------

TEST(FullDisclosure, TheLeadCommandsApplyOnlyToARecording)
{
    TFullDisclosureState state;
    state.lead = 6;
    EXPECT_FALSE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34005, FALSE, FALSE));
    EXPECT_FALSE(state.mode);
    EXPECT_EQ(state.lead, 6);

    EXPECT_TRUE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34005, TRUE, FALSE));
    EXPECT_TRUE(state.mode);
    EXPECT_EQ(state.lead, 8);
    EXPECT_TRUE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34000, TRUE, FALSE));
    EXPECT_TRUE(state.mode);
    EXPECT_EQ(state.lead, 3);
    EXPECT_TRUE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34011, FALSE, TRUE));  // an opened study
    EXPECT_EQ(state.lead, 14);
    EXPECT_TRUE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34012, TRUE, FALSE));
    EXPECT_EQ(state.lead, 0);
    EXPECT_FALSE(CMervaneDoc::ApplyFullDisclosureCommand(state, 34013, TRUE, TRUE));
}

// ---- the view on a recording ---------------------------------------------------------------

class RecordingDocument : public TestDocument {
public:
    FakeSampler* sampler = nullptr;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        auto made = FakeSampler::Make(views_test::MadeUpEcg(6000));
        sampler = made.Get();
        return zave::com::ComPtr<ISampler>(sampler);
    }
};

class ReviewViewFixture : public DocumentFixture {
protected:
    RecordingDocument& Study()
    {
        if (!document) {
            document = std::make_unique<RecordingDocument>();
            EXPECT_TRUE(document->OnNewDocument());
        }
        return static_cast<RecordingDocument&>(*document);
    }
    // The view shown on the study at `position`, 5000 ms wide at 25 mm/s.
    void Show(CStaticView& view, DWORD position)
    {
        Study().AddView(&view);
        view.resize(1200, 700);
        view.show();
        view.OnInitialUpdate();
        view.SetScreenSize(SIZE{1920, 1080});  // 12500 units
        Study().SetCurrentPosition(position);
        QApplication::processEvents();
    }
};

TEST_F(ReviewViewFixture, DoubleClickLeavesFullDisclosureForTheStartOfTheRecording)
{
    RecordingDocument& doc = Study();
    doc.SetCurrentPosition(3000);
    EXPECT_FALSE(doc.LeaveFullDisclosure());
    EXPECT_EQ(doc.GetCurrentPosition(), 3000u);
    doc.GetFullDisclosureState().mode = TRUE;
    EXPECT_TRUE(doc.LeaveFullDisclosure());
    EXPECT_FALSE(doc.IsFullDisclosure());
    EXPECT_EQ(doc.GetCurrentPosition(), 0u);
}

TEST_F(ReviewViewFixture, TheViewDrawsTheRecordingFromThePositionOnDarkPaper)
{
    RecordingDocument& doc = Study();
    ASSERT_TRUE(doc.sampler);
    CGlobalProtocol* review = doc.GetReviewProtocol();
    ASSERT_TRUE(review);
    ASSERT_GT(review->GetVisibleChannelCount(), 0);
    doc.GetStoreZones().push_back(new CStoreZone(DWORD(3500)));  // open, up to the store's end

    CStaticView view;
    Show(view, 1000);
    EXPECT_EQ(view.GetWindowEndPosition(), 6000u);
    EXPECT_EQ(view.GetGlobalProtocol(), review);

    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir::current().filePath("review_view_page.png"));
    int tracePixels = 0;
    int zonePixels = 0;
    std::set<QRgb> traceColours;
    for (int n = 0; n < review->GetVisibleChannelCount(); ++n) {
        const COLORREF c = CProtocol::ColorFromIndex(review->GetVisibleDescriptor(n)->GetColorIndex());
        traceColours.insert(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y) | 0xFF000000u;
            tracePixels += traceColours.count(p) ? 1 : 0;
            zonePixels += p == qRgb(0x50, 0x50, 0x50) ? 1 : 0;
        }
    EXPECT_GT(tracePixels, 2000);
    // The zone covers frames 3500 to 5999 of the 1000 to 6000 shown: about half the width.
    EXPECT_GT(zonePixels, shot.width() * shot.height() / 4);
    EXPECT_EQ(doc.sampler->NegativeReads(), 0);

    // A position past the recording shows the paper and reads nothing.
    doc.SetCurrentPosition(DWORD(INT_MAX));
    const QImage past = view.grab().toImage();
    EXPECT_FALSE(past.isNull());
    EXPECT_EQ(doc.sampler->NegativeReads(), 0);
}

// A stored study opens its basal rows at one time: the names and the readings of the rows each
// stand on a line of their own under the first, and a stage at another time keeps its place.
TEST_F(ReviewViewFixture, EventsAtOneTimeShowTheirTextsOnLinesOfTheirOwn)
{
    RecordingDocument& doc = Study();
    CGlobalProtocol* review = doc.GetReviewProtocol();
    ASSERT_TRUE(review);
    for (const char* name : {"Basal Acostado", "Basal Sentado", "Basal Parado"})
        review->AddStageChangeAt(name, 2000);
    review->AddPAEventAt(120, 80, 0, 2000);
    review->AddPAEventAt(125, 82, 0, 2000);
    review->AddStageChangeAt("Pre-Esfuerzo", 5500);
    review->AddPAEventAt(130, 85, 1, 5500);

    CStaticView view;
    Show(view, 1000);
    view.grab().save(QDir::current().filePath("review_view_basal_rows.png"));

    zave::draw::Recorder recorder;
    CDC dc(recorder);
    view.OnPrepareDC(&dc);
    view.OnDraw(&dc);
    std::map<std::string, POINT> at;
    for (const Primitive& text : recorder.OfKind(PrimitiveKind::TextOut))
        at[text.text] = text.points.at(0);
    const LONG line = dc.GetTextExtent("Seated basal").cy;
    ASSERT_GT(line, 0);
    const struct {
        const char* text;
        int lines;  // under the first line
    } expected[] = {{"Lying basal", 0},
                    {"Seated basal", 1},
                    {"Standing basal", 2},
                    {"B.P. Syst: 120 - Dia: 80", 0},
                    {"B.P. Syst: 125 - Dia: 82", 1},
                    {"Pre-effort", 0},
                    {"B.P. Syst: 130 - Dia: 85", 0}};
    for (const auto& e : expected) {
        ASSERT_EQ(at.count(e.text), 1u) << e.text;
        EXPECT_EQ(at[e.text].y, -100 - e.lines * line) << e.text;
    }
    // Each text keeps its place across: beside its time line.
    EXPECT_EQ(at["Seated basal"].x, at["Lying basal"].x);
    EXPECT_EQ(at["B.P. Syst: 125 - Dia: 82"].x, at["B.P. Syst: 120 - Dia: 80"].x);
}

}  // namespace
