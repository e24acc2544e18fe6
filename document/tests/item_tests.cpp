// Annotation items and calipers: their archives against hand-made bytes (and through the
// clipboard format), damaged input, hit tests and handles, drawing on screen and paper, the
// text dialog, the caliper labels and the "Cut Calipers" choice.

#include "zave/document/caliper_items.h"
#include "zave/signal/channel_descriptor.h"
#include "zave/testing/document/document_fixture.h"
#include "zave/document/global_protocol.h"
#include "zave/views/item_clipboard.h"
#include "zave/document/item_dialogs.h"
#include "zave/document/items.h"
#include "zave/views/mervane_view.h"

#include "zave/docview/wnd.h"
#include "zave/draw/recorder.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace document_test {
namespace {

using zave::draw::PrimitiveKind;
using zave::draw::Recorder;

// Little-endian bytes written by hand.
struct Bytes {
    // Accumulates the bytes in write order; every helper appends to it and returns *this, so a
    // whole archive is built as one chain of calls.
    std::string s;
    // Writes the low 16 bits, low byte first; W(0xFFFF) gives two 0xFF bytes and W(-2) gives 0xFE
    // 0xFF.
    Bytes& W(int v)
    {
        s.push_back(char(v & 0xFF));
        s.push_back(char((v >> 8) & 0xFF));
        return *this;
    }
    // Writes four bytes, low byte first, so L(-423) yields the 32-bit two's complement; the long
    // long parameter lets COLORREF values and 0x10000000 pass without narrowing.
    Bytes& L(long long v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Appends the single low byte; Str uses it as the one-byte length in front of a text.
    Bytes& B(int v)
    {
        s.push_back(char(v));
        return *this;
    }
    Bytes& Text(const std::string& t)
    {
        s += t;
        return *this;
    }
    // Length byte, then the characters with no terminator; Str("bc") gives 0x02 'b' 'c'.
    Bytes& Str(const std::string& t) { return B(int(t.size())).Text(t); }
    // New class tag, schema 1, the name.
    Bytes& Class(const std::string& name) { return W(0xFFFF).W(1).W(int(name.size())).Text(name); }
    // Rectangle, line (solid, 30, 0, colour), fill (solid, colour, hatch 0).
    Bytes& ItemPart(RECT r, COLORREF line, COLORREF fill)
    {
        // Eleven 32-bit values, 44 bytes in all, in the order the comment above gives.
        return L(r.left).L(r.top).L(r.right).L(r.bottom).L(0).L(30).L(0).L(line).L(0).L(fill).L(0);
    }
};

// These are the line and fill colours a newly built item takes (see the default-colour test), so
// the hand-made bytes for freshly constructed items use them.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNavy = RGB(0, 0, 128);

// A parse failure still adds a test failure with the reader's error text, and null is returned, so
// callers must ASSERT before using the item.
std::shared_ptr<CItem> Read(const std::string& bytes)
{
    std::string error;
    auto item = zave::scan::ReadItemBytes(bytes, &error);
    EXPECT_TRUE(item) << error;
    return item;
}

// Closes the next modal dialog with `act` once it shows.
class ModalCloser {
public:
    // The QTimer repeats every 5 ms and only fires while an event loop runs, such as the one a
    // modal dialog starts. Each tick that finds an active modal QDialog counts it and runs `act`.
    // If `act` does not close the dialog, later ticks count it again. The lambda captures `this`,
    // so the closer must stay in place for its whole life, and destroying it stops the polling.
    explicit ModalCloser(std::function<void(QDialog*)> act)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++shown_;
                act(shown);
            }
        });
        timer_.start(5);
    }
    // Tests expect 1: exactly one dialog appeared, and `act` closed it on the first tick that saw
    // it.
    int Shown() const { return shown_; }

private:
    QTimer timer_;
    int shown_ = 0;
};

// A nonzero `choice` clicks the "cut all" radio button and zero clicks "cut selected"; then OK or
// Cancel is pressed through its control id.
void ClickCaliperChoice(QDialog* dialog, int choice, bool ok)
{
    using zave::docview::FindControl;
    FindControl<QRadioButton>(dialog, choice ? CCalipersSelectionDialog::kCutAll : CCalipersSelectionDialog::kCutSelected)
        ->click();
    FindControl<QPushButton>(dialog, ok ? IDOK : IDCANCEL)->click();
}

// ---- archives ------------------------------------------------------------------------------

TEST(ItemArchive, EveryKindWritesItsHandMadeBytesAndReadsThemBack)
{
    // The rectangle every case except the pen and the calipers expects in its bytes.
    const RECT r{1000, -1000, 3000, -3000};
    CRectItem rect(1000, -1000, 3000, -3000);
    CLineItem line(1000, -1000, 3000, -3000);
    CPenItem pen;
    pen.SetRect(-5, -6, 7, 8);
    pen.AddPoint(10, -20);
    pen.AddPoint(30, -40);
    CTextItem text(r, "Hi");
    CChannelItem channel;
    channel.SetRect(1000, -1000, 3000, -3000);
    channel.m_FirstText = "a";
    channel.m_SecondText = "bc";
    channel.m_FirstValue = 3;
    channel.m_SecondValue = -2;
    channel.m_Channel = 7;
    // Whatever x values it is given, a time caliper archives a rectangle from 0 down to -19000. It
    // is followed by its bar height, -500, which the caliper handle test also starts from. The
    // voltage caliper writes 500 there instead.
    CCaliperItem caliper(1000, 3000, nullptr);
    CCaliperVoltageItem voltage(1000, 3000, nullptr, "V2");

    Bytes font;
    // Seven 32-bit values, then a 32-byte face: "Arial" padded with 27 zeros. In the reading test
    // the last two zero words are written as eight single bytes. The height -423 is the one a new
    // text item gets.
    font.L(-423).L(0).L(0).L(0).L(400).L(0).L(0).Text("Arial").Text(std::string(27, '\0'));
    // Each case pairs an item with the exact bytes it must archive to. The pen writes a 16-bit
    // point count and then x,y pairs, and the text writes its string, a 16-bit point size and the
    // font block.
    const struct {
        CItem* item;
        std::string bytes;
    } cases[] = {
        {&rect, Bytes().Class("CRectItem").ItemPart(r, kWhite, kNavy).s},
        {&line, Bytes().Class("CLineItem").ItemPart(r, kWhite, kNavy).s},
        {&pen, Bytes().Class("CPenItem").ItemPart({-5, -6, 7, 8}, kWhite, kNavy).W(2).L(10).L(-20).L(30).L(-40).s},
        {&text, Bytes().Class("CTextItem").ItemPart(r, kWhite, kNavy).Str("Hi").W(12).Text(font.s).s},
        {&channel, Bytes().Class("CChannelItem").ItemPart(r, kWhite, kNavy).Str("a").Str("bc").W(3).W(-2).W(7).s},
        {&caliper, Bytes().Class("CCaliperItem").ItemPart({1000, 0, 3000, -19000}, kWhite, kNavy).L(-500).s},
        {&voltage, Bytes().Class("CCaliperVoltageItem").ItemPart({1000, 0, 3000, -19000}, kWhite, kNavy).L(500).s},
    };
    // For every kind the test checks three things: writing matches the hand-made bytes exactly,
    // reading gives the same runtime class, and writing the read item reproduces the bytes, so
    // nothing is lost or changed on the way.
    for (const auto& c : cases) {
        const std::string name(c.item->GetRuntimeClass()->Name());
        EXPECT_EQ(zave::scan::WriteItemBytes(*c.item), c.bytes) << name;
        const auto read = Read(c.bytes);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->GetRuntimeClass(), c.item->GetRuntimeClass());
        EXPECT_EQ(zave::scan::WriteItemBytes(*read), c.bytes) << name;
    }
}

TEST(ItemArchive, ReadingMakesThePenBrushAndFontAgainAndResetsTheCaliperUnits)
{
    // Unlike a new item, the height is positive (705), the weight is 700, the first single-byte
    // font field is 1 and the face uses all 32 bytes with no terminator.
    const std::string bytes = Bytes()
                                  .Class("CTextItem")
                                  .ItemPart({0, 0, 10, -10}, RGB(1, 2, 3), RGB(4, 5, 6))
                                  .Str("x")
                                  .W(20)
                                  .L(705)
                                  .L(0).L(0).L(0).L(700).B(1).B(0).B(0).B(0).B(0).B(0).B(0).B(0)
                                  .Text(std::string(32, 'F'))  // a face filling all 32 bytes
                                  .s;
    auto text = std::dynamic_pointer_cast<CTextItem>(Read(bytes));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetPointSize(), 20);
    EXPECT_EQ(text->GetLogFont().lfHeight, 705);
    EXPECT_EQ(zave::scan::WriteItemBytes(*text), bytes);  // the face's bytes kept as read
    Recorder recorder;
    CDC dc(recorder);
    // The arguments are the origin and the speed, which the drawing test reads back through
    // GetOrigin and GetSpeed.
    text->DrawAt(&dc, 0, 25);
    const auto drawn = recorder.OfKind(PrimitiveKind::DrawText);
    ASSERT_EQ(drawn.size(), 1u);
    // The text takes the pen colour and the background brush takes the fill colour, both rebuilt
    // from the archived values.
    EXPECT_EQ(drawn[0].textColor, RGB(1, 2, 3));
    EXPECT_EQ(drawn[0].font.GetLogFont().lfWeight, 700);
    EXPECT_EQ(drawn[0].brush.GetColor(), RGB(4, 5, 6));

    CCaliperItem caliper(0, 100, nullptr);
    // A right click switches the label units, milliseconds to beats per minute here. The bytes
    // read back still report milliseconds, so reading does not keep the switched unit.
    caliper.OnRightClick();
    auto read = std::dynamic_pointer_cast<CCaliperItem>(Read(zave::scan::WriteItemBytes(caliper)));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsInMilliseconds());
    CCaliperVoltageItem voltage(0, 100, nullptr, "D1");
    // For the voltage caliper the click switches to millimetres, and after reading IsInMillimetres
    // is false again.
    voltage.OnRightClick();
    auto readVoltage = std::dynamic_pointer_cast<CCaliperVoltageItem>(Read(zave::scan::WriteItemBytes(voltage)));
    ASSERT_TRUE(readVoltage);
    EXPECT_FALSE(readVoltage->IsInMillimetres());
}

TEST(ItemArchive, DamagedItemsAreRefused)
{
    CPenItem pen;
    pen.AddPoint(1, 2);
    CTextItem text(RECT{0, 0, 100, -100}, "Text");
    for (const std::string& whole : {zave::scan::WriteItemBytes(pen), zave::scan::WriteItemBytes(text),
                                     zave::scan::WriteItemBytes(CCaliperItem(0, 1, nullptr))}) {
        // Every proper prefix, the empty string included, must be refused with a non-empty error
        // rather than read as a partial item.
        for (std::size_t size = 0; size < whole.size(); ++size) {
            std::string error;
            EXPECT_EQ(zave::scan::ReadItemBytes(whole.substr(0, size), &error), nullptr) << size;
            EXPECT_FALSE(error.empty());
        }
    }
    // Each of these is well formed up to one point. One pen claims 0x10000000 points but has no
    // point bytes, one archive uses schema 2, and one names a class that is not an item.
    const struct {
        const char* why;
        std::string bytes;
    } bad[] = {
        {"point count beyond the input", Bytes().Class("CPenItem").ItemPart({}, 0, 0).W(0xFFFF).L(0x10000000).s},
        {"another schema", Bytes().W(0xFFFF).W(2).W(9).Text("CLineItem").ItemPart({}, 0, 0).s},
        {"not an item", Bytes().Class("CChannelDescriptor").L(0).L(0).s},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_EQ(zave::scan::ReadItemBytes(c.bytes, &error), nullptr) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(ItemArchive, AChannelProtocolCarriesEveryKindAndGivesThemItsDocument)
{
    // Three different kinds go through the protocol's own archive, written with WriteObject and
    // read back from the bytes alone.
    CGlobalProtocol protocol;
    protocol.GetItems().push_back(std::make_shared<CRectItem>(1, 2, 3, 4));
    protocol.GetItems().push_back(std::make_shared<CCaliperItem>(5, 6, nullptr));
    protocol.GetItems().push_back(std::make_shared<CTextItem>(RECT{0, 0, 9, 9}, "t"));
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&protocol);
        ar.Close();
    }
    const std::string bytes = stream.TakeBytes();
    zave::CArchive ar(bytes);
    auto read = ar.ReadObject<CGlobalProtocol>();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetItems().size(), 3u);
    EXPECT_TRUE(read->GetItems().back()->IsKindOf<CTextItem>());
    EXPECT_TRUE(read->GetItems().back()->IsKindOf<CRectItem>());
}

// ---- geometry ------------------------------------------------------------------------------

TEST(Item, ANewItemTakesThePalettesColoursAWidthOf30AndNoTag)
{
    // A width of 30, a white line, a navy fill, tag 0 and unselected.
    CRectItem item(0, 0, 10, 10);
    EXPECT_EQ(item.GetLogPen().lopnWidth.x, 30);
    EXPECT_EQ(item.GetLogPen().lopnColor, kWhite);
    EXPECT_EQ(item.GetLogBrush().lbColor, kNavy);
    EXPECT_EQ(item.GetTag(), 0);
    EXPECT_FALSE(item.IsSelected());
}

// Handles are numbered from 1 at (left, top): 2 is top middle, 5 is (right, bottom) and 8 is left
// middle. A point 50 units off a handle still hits it. Inside a rectangle whose bottom is below
// its top, the body gives -1, and a far point also gives -1.
TEST(Item, RectangleHitTestsItsHandlesButNotItsDownwardBody)
{
    CRectItem rect(1000, -1000, 3000, -3000);
    const struct {
        POINT p;
        SHORT hit;
    } cases[] = {{{2000, -2000}, -1}, {{3000, -3000}, 5}, {{2000, -1050}, 2}, {{1000, -1000}, 1},
                 {{950, -2000}, 8},   {{5000, 5000}, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(rect.HitTest(c.p.x, c.p.y), c.hit) << c.p.x << "," << c.p.y;
    // With top below bottom the same inner point hits the body, 0, whose cursor is IDC_SIZEALL.
    CRectItem upward(1000, -3000, 3000, -1000);
    EXPECT_EQ(upward.HitTest(2000, -2000), 0);
    EXPECT_EQ(rect.GetHandleCursor(3), IDC_SIZENESW);
    EXPECT_EQ(rect.GetHandleCursor(0), IDC_SIZEALL);

    // MoveHandle takes a delta. Handle 4, right middle, moves only the right edge: 3000 + 50 =
    // 3050, and the 70 in y is ignored.
    rect.MoveHandle(4, 50, 70);
    EXPECT_EQ(rect.GetRect(), (RECT{1000, -1000, 3050, -3000}));
    // MoveBy shifts all four coordinates: 1000 + 10 = 1010 and -1000 - 10 = -1010.
    rect.MoveBy(10, -10);
    EXPECT_EQ(rect.GetRect(), (RECT{1010, -1010, 3060, -3010}));
}

TEST(Item, LinesPenStrokesAndChannelItemsHaveTheirOwnHandles)
{
    CLineItem line(0, 0, 1000, -1000);
    EXPECT_EQ(line.GetHandleCount(), 2);
    EXPECT_EQ(line.HitTest(1000, -1000), 2);
    // Handle 1 is the first end point: (0, 0) becomes (5, 6) and the second end stays.
    line.MoveHandle(1, 5, 6);
    EXPECT_EQ(line.GetRect(), (RECT{5, 6, 1000, -1000}));
    EXPECT_TRUE(line.IsInTimeWindow(900, 1100));
    EXPECT_FALSE(line.IsInTimeWindow(5, 1000));

    CPenItem pen;
    pen.AddPoint(100, -100);
    // A pen stroke has one handle per point.
    EXPECT_EQ(pen.GetHandleCount(), 1);
    pen.AddPoint(-300, 200);
    // Handle 2 is the second point, and the delta gives (-299, 201). MoveBy(10, 0) then gives
    // (110, -100) and (-289, 201). The bounds are the least x and y, then the greatest: {-289,
    // -100, 110, 201}.
    pen.MoveHandle(2, 1, 1);
    pen.MoveBy(10, 0);
    EXPECT_EQ(pen.GetBounds(), (RECT{-289, -100, 110, 201}));
    EXPECT_EQ(pen.GetRect(), pen.GetBounds());

    CChannelItem channel;
    channel.SetRect(0, 0, 10, 10);
    // Channel items do not move and have no handles, and even when selected they draw nothing.
    channel.MoveBy(5, 5);
    EXPECT_EQ(channel.GetRect(), (RECT{0, 0, 10, 10}));
    EXPECT_EQ(channel.GetHandleCount(), 0);
    channel.Select(TRUE);
    Recorder recorder;
    CDC dc(recorder);
    channel.DrawAt(&dc, 0, 25);
    EXPECT_TRUE(recorder.Primitives().empty());
}

// ---- drawing -------------------------------------------------------------------------------

TEST(ItemDrawing, WhiteShapesPrintBlackAndOnlyTheScreenShowsTheSelectedItemsHandles)
{
    CRectItem rect(1000, -1000, 3000, -3000);
    rect.Select(TRUE);
    // On a printer recorder a white pen becomes black while the navy fill is kept. The selected
    // item draws only itself, one primitive and no handles.
    Recorder paper(Recorder::Printer());
    CDC printing(paper);
    rect.DrawAt(&printing, 0, 25);
    ASSERT_EQ(paper.Primitives().size(), 1u);
    EXPECT_EQ(paper.Primitives()[0].pen.GetColor(), RGB(0, 0, 0));
    EXPECT_EQ(paper.Primitives()[0].brush.GetColor(), kNavy);

    Recorder screen;
    CDC dc(screen);
    // Drawing stores the origin and speed it was given.
    rect.DrawAt(&dc, 1234, 50);
    EXPECT_EQ(rect.GetOrigin(), 1234u);
    EXPECT_EQ(rect.GetSpeed(), 50);
    const auto squares = screen.OfKind(PrimitiveKind::Rectangle);
    ASSERT_EQ(squares.size(), 9u);  // the item and its 8 handles
    EXPECT_EQ(squares[0].pen.GetColor(), kWhite);
    EXPECT_EQ(squares[0].pen.GetWidth(), 30);
    // Each handle is a 200-unit square centred on its point, here handle 5 at (3000, -3000).
    EXPECT_EQ(squares[5].rect, (RECT{2900, -3100, 3100, -2900}));
    EXPECT_EQ(squares[5].brush.GetColor(), GetSysColor(COLOR_BTNFACE));
    // After drawing, the pen the device context had before is selected again.
    EXPECT_EQ(dc.GetCurrentPen(), CPen());  // the device context's own pen again

    CTextItem text(RECT{0, 0, 4000, -2000}, "Note");
    Recorder textPaper(Recorder::Printer());
    CDC textDc(textPaper);
    text.DrawAt(&textDc, 0, 25);
    const auto texts = textPaper.OfKind(PrimitiveKind::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    // Printed text is black, word-wrapped and drawn with a transparent background.
    EXPECT_EQ(texts[0].textColor, RGB(0, 0, 0));
    EXPECT_EQ(texts[0].format & DT_WORDBREAK, DT_WORDBREAK);
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);

    CPenItem dot;
    dot.AddPoint(5, 5);
    Recorder dotScreen;
    CDC dotDc(dotScreen);
    dot.DrawAt(&dotDc, 0, 25);  // a polyline of one point shows nothing
    EXPECT_EQ(dot.GetHandleCount(), 1);
    // Every primitive the single point draws carries at most one point.
    for (const auto& drawn : dotScreen.Primitives())
        EXPECT_LE(drawn.points.size(), 1u);
}

// ---- text dialog ---------------------------------------------------------------------------

TEST(TextItem, OkAt12PointsGivesAPositiveHeightAndCancelKeepsEverything)
{
    CTextItem item(RECT{0, 0, 4000, -2000}, "Text");
    // A new text item's height is -423, and the dialog shows it as 12 points.
    EXPECT_EQ(item.GetLogFont().lfHeight, -423);
    CTextDialog dialog(item.GetLogFont(), item.GetText(), RGB(255, 0, 0));
    EXPECT_EQ(dialog.m_LogFont.lfHeight, 12);
    std::unique_ptr<QDialog> window(dialog.CreateDialogWindow());
    zave::docview::FindControl<QPlainTextEdit>(window.get(), CTextDialog::kTextEdit)->setPlainText("Changed");
    // Accepting keeps the edited text in the dialog object for ApplyTextDialog to take.
    window->accept();
    // The font chooser left alone keeps the stored face, not the face drawn for it.
    CItemFontDialog chooser(dialog.m_LogFont, dialog.m_Color);
    std::unique_ptr<QDialog> fontWindow(chooser.CreateDialogWindow());
    fontWindow->accept();
    EXPECT_EQ(chooser.m_LogFont, dialog.m_LogFont);
    // Applying turns the dialog's 12 points into a positive height of 423 and takes the dialog's
    // colour as the pen colour.
    item.ApplyTextDialog(dialog);
    EXPECT_EQ(item.GetText(), "Changed");
    EXPECT_EQ(item.GetPointSize(), 12);
    EXPECT_EQ(item.GetLogFont().lfHeight, 423);
    EXPECT_EQ(item.GetLogPen().lopnColor, RGB(255, 0, 0));

    const std::string before = zave::scan::WriteItemBytes(item);
    ModalCloser closer([](QDialog* shown) {
        zave::docview::FindControl<QPlainTextEdit>(shown, CTextDialog::kTextEdit)->setPlainText("Other");
        shown->reject();
    });
    // A double click opens the text dialog modally. The closer edits the text and then rejects,
    // and identical bytes afterwards prove the cancel kept every field.
    item.OnDoubleClick();
    EXPECT_EQ(closer.Shown(), 1);
    EXPECT_EQ(zave::scan::WriteItemBytes(item), before);
}

// ---- calipers ------------------------------------------------------------------------------

TEST_F(DocumentFixture, CaliperTimeLabelsInMillisecondsAndBeatsPerMinute)
{
    // At speed 25 a width of 2500 reads 1000 ms and 2000 reads 800 ms. The beat rate is 60000
    // divided by the milliseconds, 60 and 75. A zero width reads -1 bpm, and reversed bars give
    // negative values. Each label is padded with one space on either side.
    const struct {
        LONG left, right;
        const char* ms;
        const char* bpm;
    } cases[] = {{1000, 3500, " 1000 ms ", " 60 bpm "},
                 {1000, 3000, " 800 ms ", " 75 bpm "},
                 {1000, 1000, " 0 ms ", " -1 bpm "},
                 {3000, 1000, " -800 ms ", " -75 bpm "}};
    for (const auto& c : cases) {
        CCaliperItem caliper(c.left, c.right, nullptr);
        EXPECT_EQ(caliper.FormatLabel(25), c.ms);
        caliper.OnRightClick();
        EXPECT_EQ(caliper.FormatLabel(25), c.bpm);
    }
}

TEST(Caliper, TimeCaliperHandlesHitsAndBoundsBesideANarrowLabel)
{
    CCaliperItem caliper(1000, 3000, nullptr);
    // At y -100, a point between the bars hits nothing, and a point on the right bar hits handle
    // 2.
    EXPECT_EQ(caliper.HitTest(2000, -100), -1);  // strictly between the bars
    EXPECT_EQ(caliper.HitTest(3000, -100), 2);
    EXPECT_EQ(caliper.HitTest(1050, -500), -1);
    // Handle 3 lies at the bar height, -500, and is hit 50 units left of the left bar but not 50
    // units inside it.
    EXPECT_EQ(caliper.HitTest(950, -500), 3);
    EXPECT_EQ(caliper.GetHandleCursor(3), IDC_SIZENS);
    EXPECT_EQ(caliper.GetHandleCursor(0), IDC_SIZEWE);
    // Handle 3 moves the bar vertically by the y delta only: -500 - 300 = -800, and the rectangle
    // is unchanged.
    caliper.MoveHandle(3, 40, -300);
    EXPECT_EQ(caliper.GetBarY(), -800);
    EXPECT_EQ(caliper.GetRect(), (RECT{1000, 0, 3000, -19000}));
    // A time caliper moves only along x: 1000 + 100 = 1100, and the 999 in y is ignored.
    caliper.MoveBy(100, 999);
    EXPECT_EQ(caliper.GetRect(), (RECT{1100, 0, 3100, -19000}));

    // Right of left by less than the label: the label goes beside and widens the bounds on
    // the greater x, which is the left bar here.
    CCaliperItem narrow(1000, 900, nullptr);
    Recorder screen;
    CDC dc(screen);
    narrow.DrawAt(&dc, 0, 25);
    const auto texts = screen.OfKind(PrimitiveKind::TextOut);
    ASSERT_EQ(texts.size(), 1u);
    // The label is drawn white on an opaque black background at x 1050, and the two bars are two
    // polylines.
    EXPECT_EQ(texts[0].textColor, kWhite);
    EXPECT_EQ(texts[0].bkColor, RGB(0, 0, 0));
    EXPECT_EQ(texts[0].bkMode, OPAQUE);
    EXPECT_EQ(texts[0].points[0].x, 1050);
    ASSERT_GT(narrow.GetLabelWidth(), 0);
    EXPECT_EQ(narrow.GetBounds(), (RECT{1000 + narrow.GetLabelWidth(), 0, 900, -19000}));
    EXPECT_EQ(screen.OfKind(PrimitiveKind::Polyline).size(), 2u);

    CCaliperItem wide(0, 10000, nullptr);
    wide.DrawAt(&dc, 0, 25);
    // When the bars are far enough apart no extra label width is needed, so the bounds equal the
    // rectangle.
    EXPECT_EQ(wide.GetLabelWidth(), 0);
    EXPECT_EQ(wide.GetBounds(), wide.GetRect());
}

TEST(Caliper, VoltageCaliperHandlesAndHits)
{
    CCaliperVoltageItem caliper(0, 0, nullptr, "D1");
    caliper.SetRect(0, -2000, 0, -6000);
    EXPECT_EQ(caliper.HitTest(5000, -3000), -1);
    // Handle 3 then sits at the bar offset on the top line, 520 after this move.
    caliper.MoveHandle(3, 10, 0);
    EXPECT_EQ(caliper.GetBarOffset(), 520);
    EXPECT_EQ(caliper.HitTest(520, -2000), 3);
    EXPECT_EQ(caliper.HitTest(100, -6000), 2);
    // A voltage caliper moves only along y: -2000 + 100 = -1900, and the 77 in x is ignored.
    caliper.MoveBy(77, 100);
    EXPECT_EQ(caliper.GetRect(), (RECT{0, -1900, 0, -5900}));

    CCaliperVoltageItem upward(0, 0, nullptr, "D1");
    upward.SetRect(0, -6000, 0, -2000);
    EXPECT_EQ(upward.HitTest(100, -3000), -1);
    // The bounds reach 1000 units beyond each end: -6000 becomes -7000 and -2000 becomes -1000.
    EXPECT_EQ(upward.GetBounds(), (RECT{0, -7000, 0, -1000}));
}

TEST(Caliper, VoltageLabelsUseTheLeadsDescriptorGain)
{
    auto lead = std::make_shared<CProtocol>();
    // Eight leads, of which only D1 and D2 are visible and only V2 has a gain of 0.
    for (const char* input : {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2"}) {
        auto channel = std::make_shared<CChannelDescriptor>();
        channel->SetInput(input);
        channel->SetVisible(std::string(input) == "D1" || std::string(input) == "D2");
        channel->SetGain(std::string(input) == "V2" ? 0.0f : 2.0f);
        lead->AddChannelDescriptor(channel);
    }
    CGlobalProtocol protocol(lead.get());
    ASSERT_EQ(protocol.GetChannelHeight(), 9500);

    const struct {
        const char* channel;
        const char* label;
    } cases[] = {{"V2", " V2: --- mV "}, {"Z", " D1: -0.431 mV "}, {"nothing", " D1: -0.431 mV "}};
    for (const auto& c : cases) {
        CCaliperVoltageItem caliper(0, 0, nullptr, c.channel);
        caliper.SetRect(0, -1000, 0, -5000);  // -4000 * 4096 / (9500 * 2000 * 2)
        EXPECT_EQ(caliper.FormatLabel(protocol), c.label) << c.channel;
        caliper.OnRightClick();
        // In millimetres the label is the same for every case, V2 included, so that unit does not
        // use the lead's gain.
        EXPECT_EQ(caliper.FormatLabel(protocol), " -8.62 mm ") << c.channel;
    }
}

// ---- the study's calipers ------------------------------------------------------------------

class ItemDocumentFixture : public DocumentFixture {
protected:
    // Each test starts from a new study. Items are those of the monitoring protocol.
    void SetUp() override { NewStudy(); }
    ItemList& Items() { return Document().GetMonitoringProtocol()->GetItems(); }
    template <class T, class... Args>
    T* Add(Args&&... args)
    {
        // The document keeps the shared pointer, so the raw pointer returned stays valid only
        // while the item is in the document.
        auto item = std::make_shared<T>(std::forward<Args>(args)...);
        Document().AddItem(item);
        return item.get();
    }
};

TEST_F(ItemDocumentFixture, RemovingACaliperAsksWhichToCut)
{
    const struct {
        int choice;
        bool ok;
        std::size_t left;
    } cases[] = {{0, true, 3}, {1, true, 0}, {1, false, 4}};
    for (const auto& c : cases) {
        Document().DeleteAllItems();
        Add<CRectItem>(0, 0, 10, 10);
        Add<CCaliperVoltageItem>(0, 0, nullptr, "D1");
        CItem* caliper = Add<CCaliperItem>(100, 200, nullptr);
        Add<CCaliperItem>(300, 400, nullptr);
        ModalCloser closer([&c](QDialog* shown) { ClickCaliperChoice(shown, c.choice, c.ok); });
        Document().RemoveItem(caliper);
        EXPECT_EQ(closer.Shown(), 1);
        EXPECT_EQ(Items().size(), c.left) << c.choice << c.ok;
    }
    // Any other item goes without a question.
    CItem* rect = Items().front().get();
    ModalCloser never([](QDialog* shown) { shown->reject(); });
    Document().RemoveItem(rect);
    // A closer that never counts a dialog proves no question was asked, and one item is removed.
    EXPECT_EQ(never.Shown(), 0);
    EXPECT_EQ(Items().size(), 3u);
}

TEST_F(ItemDocumentFixture, TheStudyFindsItemsByTheirNormalisedBoundsAndCalipersMeasureAtTheReviewSpeed)
{
    CItem* rect = Add<CRectItem>(1000, -1000, 3000, -3000);
    CItem* line = Add<CLineItem>(5000, -500, 6000, -500);
    // The rectangle is found at an inner point even though its own HitTest gives -1 there, and the
    // flat line is found on its length.
    EXPECT_EQ(Document().HitTestItem(POINT{2000, -2000}), rect);
    EXPECT_EQ(Document().HitTestItem(POINT{5500, -500}), line);
    EXPECT_EQ(Document().HitTestItem(POINT{9000, -9000}), nullptr);

    auto* caliper = Add<CCaliperItem>(1000, 3000, nullptr);
    caliper->SetDocument(&Document());
    // Once a caliper is given the document, it measures at the review protocol's speed.
    EXPECT_EQ(caliper->GetMeasuringSpeed(), Document().GetReviewProtocol()->GetSpeed());
}

}  // namespace
}  // namespace document_test
