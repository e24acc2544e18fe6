/*
 * Draws through PainterDevice onto real images and a PDF printer, then checks the result by pixels
 * or by extracted text. The tests cover shapes and upright text under a y-up mapping, a focus
 * rectangle that XOR-inverts and clears itself, and text and font embedding in a PDF checked with
 * the pdftotext and pdffonts tools. Every painter is ended before its target is inspected.
 */
#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>


using zave::draw::PainterDevice;

namespace {

// 10 logical units a pixel, y upwards from the top edge, as the signal views map.
void MapTenUnitsAPixelUpwards(CDC& dc, int width, int height)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    // The negative window height makes y grow upwards, and width * 10 units over width pixels
    // gives 10 units a pixel.
    dc.SetWindowExt(width * 10, -height * 10);
    dc.SetViewportExt(width, height);
}

// qGray weighs the channels, so pure red (87) and pure blue (39) count as ink as well as black.
bool IsInk(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that fails to start, runs past 60 seconds or exits nonzero yields an empty string,
    // which callers test for.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

TEST(Painter, ShapesAndTextLandWhereTheUpwardMappingPutsThemAndTextIsUpright)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PainterDevice device(painter, PainterDevice::ForImage(image));
        CDC dc(device);
        MapTenUnitsAPixelUpwards(dc, 400, 300);
        // At 10 units a pixel, this block covers device pixels 0 to 99 across and 0 to 49 down.
        const RECT block{0, 0, 1000, -500};
        dc.FillSolidRect(&block, RGB(0, 0, 0));
        dc.SelectObject(CPen(PS_SOLID, 20, RGB(255, 0, 0)));
        // Logical y -2500 is 250 pixels down, and the 20-unit pen is 2 pixels wide.
        dc.MoveTo(0, -2500);
        dc.LineTo(4000, -2500);
        CFont font;
        font.CreateFont(-800, FW_BOLD, "Arial");
        dc.SelectObject(font);
        dc.SetBkMode(TRANSPARENT);
        // The reference point is device (200, 50).
        dc.TextOut(2000, -500, "T");
        // In device pixels the box spans x 200 to 380 and y 160 to 240, below the rows scanned for
        // the T.
        RECT box{2000, -1600, 3800, -2400};
        dc.SelectObject(CPen(PS_SOLID, 0, RGB(0, 0, 255)));
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&box);
        dc.SelectStockObject(DEFAULT_GUI_FONT);
        dc.DrawText("upright text in a box", &box, DT_WORDBREAK | DT_CENTER);
    }
    image.save(QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/painter_upward_mapping.png"));

    EXPECT_TRUE(IsInk(image, 50, 25));     // inside the block at the top-left corner
    EXPECT_FALSE(IsInk(image, 150, 25));
    EXPECT_FALSE(IsInk(image, 50, 100));
    EXPECT_EQ(image.pixelColor(200, 250), QColor(255, 0, 0));  // y -2500 is 250 pixels down
    EXPECT_EQ(image.pixelColor(200, 249).red(), 255);          // 20 units are two pixels

    // The "T" hangs below its reference point (y 50) and its bar is at the top of its ink.
    int top = -1, bottom = -1, widestRow = -1, widest = 0;
    // Rows 0 to 159 in columns 200 to 299 are scanned for the first and last inked rows and for
    // the row with the most ink. That widest row should be the T's bar, within the top quarter of
    // the ink.
    for (int y = 0; y < 160; ++y) {
        int ink = 0;
        for (int x = 200; x < 300; ++x)
            ink += IsInk(image, x, y);
        if (ink > 0) {
            if (top < 0)
                top = y;
            bottom = y;
        }
        if (ink > widest) {
            widest = ink;
            widestRow = y;
        }
    }
    ASSERT_GE(top, 50);
    ASSERT_GT(bottom, top + 20);
    EXPECT_LT(widestRow, top + (bottom - top) / 4);
}

TEST(Painter, AFocusRectangleDrawnTwiceLeavesNoTrace)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(40, 80, 120));
    const QImage before = image.copy();
    QPainter painter(&image);
    PainterDevice device(painter, PainterDevice::ForImage(image));
    CDC dc(device);
    const RECT r{10, 10, 60, 50};
    dc.DrawFocusRect(&r);
    painter.end();
    EXPECT_NE(image, before);
    painter.begin(&image);
    dc.DrawFocusRect(&r);
    painter.end();
    EXPECT_EQ(image, before);
}

// A strip as a page prints it, through the printer to PDF; the text must come back out of the
// file, in the font the pages ask for ("Arial" is drawn with Liberation Sans).
TEST(Painter, PdfThroughThePrinterKeepsItsTextInTheRightFace)
{
    // QFontInfo reports the family actually matched, so this check fails when the mapped face is
    // not installed.
    QFont arial(QString::fromStdString(zave::draw::MapFaceName("Arial")));
    ASSERT_EQ(QFontInfo(arial).family(), QStringLiteral("Liberation Sans"))
        << "fonts-liberation2 is missing: text would print in another face";

    // Kept in the build folder for a person to look at.
    const QString file = QString::fromUtf8(ZAVE_TEST_OUTPUT_DIR "/painter_strip.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        PainterDevice device(painter, PainterDevice::ForPrinter(printer));
        CDC dc(device);
        ASSERT_TRUE(dc.IsPrinting());
        // In hundredths of a millimetre, the dotted verticals fall every 5 mm from 0 to 250 mm and
        // span 20 to 60 mm down the page.
        dc.SetMapMode(MM_HIMETRIC);
        dc.SelectObject(CPen(PS_DOT, 0, RGB(255, 0, 0)));
        for (int x = 0; x <= 25000; x += 500) {
            dc.MoveTo(x, -2000);
            dc.LineTo(x, -6000);
        }
        dc.SelectObject(CPen(PS_SOLID, 20, RGB(0, 0, 0)));
        std::vector<POINT> wave;
        for (int x = 0; x <= 25000; x += 100)
            wave.push_back({x, -4000 + ((x / 100) % 8 == 0 ? 1000 : 0)});
        dc.Polyline(wave.data(), int(wave.size()));
        CFont font;
        font.CreateFont(-300, FW_NORMAL, "Arial");
        dc.SelectObject(font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(200, -1000, "V5  25 mm/s  10 mm/mV");
        RECT box{200, -6500, 12000, -9000};
        // The accented words exercise the UTF-8 path through QString::fromStdString into the PDF's
        // text.
        dc.DrawText("Ritmo sinusal, sem alteração significativa do segmento ST", &box, DT_WORDBREAK);
    }

    const QString text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) found no text";
    // simplified collapses runs of whitespace, so the drawn double spaces compare as single ones.
    const QString flat = text.simplified();
    EXPECT_TRUE(flat.contains(QStringLiteral("V5 25 mm/s 10 mm/mV"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("Ritmo sinusal"))) << flat.toStdString();
    EXPECT_TRUE(flat.contains(QStringLiteral("alteração"))) << flat.toStdString();
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
}
