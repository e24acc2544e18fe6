// The signal views on the screen: mapping, selection and its colours, the clipboard format,
// and the live sweep drawn from a sampler's blocks.

#include "zave/signal/channel_descriptor.h"
#include "zave/testing/document/document_fixture.h"
#include "zave/testing/views/made_up_ecg.h"
#include "zave/document/caliper_items.h"
#include "zave/views/item_clipboard.h"
#include "zave/document/items.h"
#include "zave/signal/lead_protocol.h"
#include "zave/views/mervane_view.h"

#include "zave/archive.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using document_test::DocumentFixture;
using document_test::TestDocument;
using zave::testing::FakeSampler;

// An annotation item with a rectangle and two colours, as the item kinds have.
class CNoteItem : public zave::Serial<CNoteItem, CItem> {
public:
    // The class name and schema are what the item bytes carry: the clipboard test expects schema 1
    // and these nine characters right after the tag.
    static constexpr std::string_view kClassName = "CNoteItem";
    static constexpr WORD kSchema = 1;

    // The base part goes first, then the three fields in one fixed order; loading must read them
    // in the same order as storing wrote them, or the values land in the wrong fields.
    void Serialize(zave::CArchive& ar) override
    {
        CItem::Serialize(ar);
        if (ar.IsStoring())
            ar << rect << line << fill;
        else
            ar >> rect >> line >> fill;
    }
    // The colour message's first argument chooses between these two: 1 sets the line colour, 0 the
    // fill, as the recolour test checks.
    void SetLineColor(COLORREF color) override { line = color; }
    void SetFillColor(COLORREF color) override { fill = color; }
    RECT GetBounds() override { return rect; }

    // Spans x 1000 to 3000 and y -2000 to -4000, so the cut-and-paste test's hit point (2000,
    // -3000) is its centre.
    RECT rect{1000, -2000, 3000, -4000};
    COLORREF line = 0x0000FF;
    COLORREF fill = 0x00FF00;
};

// ---- mapping and selection -----------------------------------------------------------------

TEST(SignalView, TheFullScreenWidthIs20000UnitsAndTheClientHeight19000)
{
    // 960 pixels is half of a 1920-pixel screen, so half of 20000 units: 10000 across, and pixel
    // 480 for unit 5000.
    CMervaneView view;
    view.resize(960, 333);
    view.show();
    view.SetScreenSize(SIZE{1920, 1080});
    EXPECT_EQ(view.GetLogicalWidth(), 10000);
    const POINT corner = view.ClientToDoc(POINT{960, 333});
    EXPECT_EQ(corner.x, 10000);
    EXPECT_EQ(corner.y, -19000);
    const POINT back = view.DocToClient(POINT{5000, -9500});
    EXPECT_EQ(back.x, 480);

    // The events are processed so the new size reaches the view before its width is read; the test
    // expects a width of 0 for a 5-pixel view.
    view.resize(5, 333);
    QApplication::processEvents();
    EXPECT_EQ(view.GetLogicalWidth(), 0);
}

TEST(SignalView, ADisplayChangeGivesTheNewScreenSizeWithoutAWarning)
{
    // Static because a QtMessageHandler is a plain function pointer, so the lambda cannot capture
    // a local.
    static std::vector<QString> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.push_back(text); });
    CMervaneView view;
    view.resize(960, 333);
    view.show();
    view.OnInitialUpdate();
    // A second initial update must not warn either.
    view.OnInitialUpdate();
    // The old handler is restored before any expectation so gtest's own output is not caught. The
    // streamed front() runs only when the list is not empty.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();

    QScreen* shown = view.screen();
    ASSERT_TRUE(shown);
    // Emitting the screen's signal directly stands for a display change without touching the real
    // screen.
    emit shown->geometryChanged(QRect(0, 0, 2560, 1440));
    EXPECT_EQ(view.GetScreenSize().cx, 2560);
    EXPECT_EQ(view.GetScreenSize().cy, 1440);
}

TEST(SignalView, Message0x500RecoloursOnlyTheSelectedItem)
{
    CMervaneView view;
    auto item = std::make_shared<CNoteItem>();
    // With no selection the message must change nothing and must not fail.
    view.SendUserMessage(CMervaneView::WM_ITEM_COLOR, 1, 0x123456);  // nothing selected
    view.SelectItem(item.get());
    ASSERT_EQ(CMervaneView::GetSelectedItem(), item.get());
    EXPECT_TRUE(item->IsSelected());
    view.SendUserMessage(CMervaneView::WM_ITEM_COLOR, 1, 0x112233);
    view.SendUserMessage(CMervaneView::WM_ITEM_COLOR, 0, 0x445566);
    EXPECT_EQ(item->line, 0x112233u);
    EXPECT_EQ(item->fill, 0x445566u);
    view.SelectItem(nullptr);
    EXPECT_FALSE(item->IsSelected());
    EXPECT_EQ(CMervaneView::GetSelectedItem(), nullptr);
}

// ---- clipboard -----------------------------------------------------------------------------

TEST(ItemClipboard, AnItemCopiedAndPastedKeepsItsClassAndBytes)
{
    CNoteItem item;
    item.rect = RECT{-5, 6, 700, -800};
    item.line = 0xABCDEF;
    const std::string bytes = zave::scan::WriteItemBytes(item);
    // New-class tag, schema 1, the name's length and the name.
    ASSERT_GE(bytes.size(), 15u);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFF\x01\x00\x09\x00", 6));
    EXPECT_EQ(bytes.substr(6, 9), "CNoteItem");

    // Rewriting the pasted item and comparing the bytes checks that every stored field came back,
    // not only the class.
    zave::scan::CopyItemToClipboard(item);
    EXPECT_TRUE(zave::scan::ClipboardOffersItem());
    const std::shared_ptr<CItem> pasted = zave::scan::PasteItemFromClipboard();
    ASSERT_TRUE(dynamic_cast<CNoteItem*>(pasted.get()));
    EXPECT_EQ(zave::scan::WriteItemBytes(*pasted), bytes);
}

TEST(ItemClipboard, AnythingButAnItemInTheFormatIsRefused)
{
    // A real archived object that is not an item, written in the same archive format.
    CChannelDescriptor foreign;
    zave::MemoryStream stream;
    {
        zave::CArchive ar(stream, zave::CArchive::store);
        ar.WriteObject(&foreign);
        ar.Close();
    }
    const std::string item = zave::scan::WriteItemBytes(CNoteItem());
    // The rejected inputs are the foreign object, two 2-byte strings and an item cut short by
    // three bytes; each must yield no item and a non-empty error, both from the reader and through
    // the clipboard.
    for (const std::string& bytes : {stream.Bytes(), std::string("\x01\x02", 2), std::string(2, '\0'),
                                     item.substr(0, item.size() - 3)}) {
        std::string error;
        EXPECT_EQ(zave::scan::ReadItemBytes(bytes, &error), nullptr);
        EXPECT_FALSE(error.empty());
        // setMimeData gives the clipboard ownership of the data, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData(zave::scan::kItemMimeType, QByteArray(bytes.data(), qsizetype(bytes.size())));
        QApplication::clipboard()->setMimeData(data);
        EXPECT_EQ(zave::scan::PasteItemFromClipboard(), nullptr);
    }
}

// ---- the views on a study ------------------------------------------------------------------

class SweepDocument : public TestDocument {
public:
    // Points at the sampler the document holds through its ComPtr; it stays null until the
    // document creates its sampler.
    FakeSampler* sampler = nullptr;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        auto made = FakeSampler::Make(views_test::MadeUpEcg(4000));
        sampler = made.Get();
        return zave::com::ComPtr<ISampler>(sampler);
    }
};

class ScanViewFixture : public DocumentFixture {
protected:
    // The document is made once, on first use; the cast holds because this is the only place that
    // creates it.
    SweepDocument& Study()
    {
        if (!document) {
            document = std::make_unique<SweepDocument>();
            EXPECT_TRUE(document->OnNewDocument());
        }
        return static_cast<SweepDocument&>(*document);
    }
};

TEST_F(ScanViewFixture, CutAndPasteMoveAnItemThroughTheClipboardFormat)
{
    SweepDocument& doc = Study();
    CScanView view;
    doc.AddView(&view);
    auto item = std::make_shared<CNoteItem>();
    view.AddItem(item);
    ASSERT_EQ(doc.GetItems().size(), 1u);
    EXPECT_EQ(item->GetDocument(), &doc);
    EXPECT_EQ(view.HitTestItem(POINT{2000, -3000}), item.get());
    view.SelectItem(item.get());
    const std::string bytes = zave::scan::WriteItemBytes(*item);
    view.OnCommand(ID_EDIT_CUT);
    EXPECT_TRUE(doc.GetItems().empty());
    EXPECT_EQ(CMervaneView::GetSelectedItem(), nullptr);
    // After the cut the clipboard holds an item, so Paste is enabled; nothing is selected, so Copy
    // is not.
    EXPECT_TRUE(zave::docview::QueryCommandState(view, ID_EDIT_PASTE).IsEnabled());
    EXPECT_FALSE(zave::docview::QueryCommandState(view, ID_EDIT_COPY).IsEnabled());

    view.OnCommand(ID_EDIT_PASTE);
    ASSERT_EQ(doc.GetItems().size(), 1u);
    CItem* pasted = doc.GetItems().front().get();
    EXPECT_EQ(CMervaneView::GetSelectedItem(), pasted);
    EXPECT_EQ(pasted->GetDocument(), &doc);
    EXPECT_EQ(zave::scan::WriteItemBytes(*pasted), bytes);

    // Another program's data under the same name adds nothing.
    auto* data = new QMimeData;
    // The same header shape but naming a three-character class; the paste must refuse it.
    data->setData(zave::scan::kItemMimeType, QByteArray("\xFF\xFF\x01\x00\x03\x00Foo", 9));
    QApplication::clipboard()->setMimeData(data);
    view.OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(doc.GetItems().size(), 1u);
    // The selection is shared by all views, so it is cleared before this view goes.
    CMervaneView::ClearSelection();
}

// The sweep asks only when two calipers of a kind are on it; "all" takes every caliper.
TEST_F(ScanViewFixture, RemovingASweepCaliperAsksOnlyWhenThereAreTwoOfItsKind)
{
    SweepDocument& doc = Study();
    CScanView view;
    doc.AddView(&view);
    int asked = 0;
    int answer = IDOK;
    int choice = 1;
    QTimer closer;
    // Polls every 5 ms for a modal dialog, clicks a radio button and then the chosen push button.
    // choice stays 1, so 1042 is always the radio clicked.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            zave::docview::FindControl<QRadioButton>(shown, choice ? 1042 : 1028)->click();
            zave::docview::FindControl<QPushButton>(shown, answer)->click();
        }
    });
    closer.start(5);

    auto rect = std::make_shared<CRectItem>(0, 0, 10, 10);
    auto first = std::make_shared<CCaliperItem>(100, 200, nullptr);
    view.AddItem(rect);
    view.AddItem(first);
    // Only one time caliper is present, so it goes without a question.
    view.RemoveItem(first.get());
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(doc.GetItems().size(), 1u);

    view.AddItem(std::make_shared<CCaliperVoltageItem>(0, 0, nullptr, "D1"));
    view.AddItem(first);
    view.AddItem(std::make_shared<CCaliperItem>(300, 400, nullptr));
    answer = IDCANCEL;
    // Two time calipers now, so the dialog appears; Cancel keeps all four items.
    view.RemoveItem(first.get());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc.GetItems().size(), 4u);
    answer = IDOK;
    // OK with radio 1042 removes all three calipers, the voltage one included, and leaves only the
    // rectangle.
    view.RemoveItem(first.get());
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(doc.GetItems().size(), 1u);
    EXPECT_EQ(doc.GetItems().front(), rect);
}

TEST_F(ScanViewFixture, BlocksFromTheSamplerDrawColouredTracesOnDarkPaper)
{
    SweepDocument& doc = Study();
    ASSERT_TRUE(doc.sampler);
    CGlobalProtocol* protocol = doc.GetMonitoringProtocol();
    ASSERT_TRUE(protocol);
    ASSERT_GT(protocol->GetVisibleChannelCount(), 0);

    CScanView view;
    doc.AddView(&view);
    view.resize(1200, 700);
    view.show();
    view.OnInitialUpdate();
    view.SetScreenSize(SIZE{1920, 1080});  // 12500 units: 5000 ms at 25 mm/s
    // Blocks start every 50 frames, from 0 to 3950; the sweep ends at 4000, the end of the last
    // block.
    for (UINT frame = 0; frame < 4000; frame += 50)
        view.OnSamplesReady(frame);
    EXPECT_EQ(view.GetSweepPosition(), 4000);
    // Refilling from a point past the fed frames must never ask the sampler for a negative frame.
    view.RefillSweep(4100);
    EXPECT_EQ(doc.sampler->NegativeReads(), 0);
    QApplication::processEvents();

    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir::current().filePath("scan_view_sweep.png"));
    std::set<QRgb> traceColours;
    for (int n = 0; n < protocol->GetVisibleChannelCount(); ++n) {
        const COLORREF c = CProtocol::ColorFromIndex(protocol->GetVisibleDescriptor(n)->GetColorIndex());
        traceColours.insert(qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
    int tracePixels = 0;
    int paperPixels = 0;
    const COLORREF paper = view.GetBackgroundColor();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // Alpha is forced to opaque so the pixel compares equal to qRgb values, which are
            // always opaque.
            const QRgb p = shot.pixel(x, y) | 0xFF000000u;
            tracePixels += traceColours.count(p) ? 1 : 0;
            paperPixels += p == qRgb(GetRValue(paper), GetGValue(paper), GetBValue(paper)) ? 1 : 0;
        }
    // The counts are loose lower bounds: some pixels in trace colours, and at least a third of the
    // view in the background colour.
    EXPECT_GT(tracePixels, 2000);
    EXPECT_GT(paperPixels, shot.width() * shot.height() / 3);
}

}  // namespace
