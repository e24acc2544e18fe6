/*
 * Sends pages drawn through the CDC interface onto Qt devices. PrintPages prints a page range on a
 * QPrinter, PrintableRect measures the printable area for an orientation, and RenderPage draws one
 * page into a white image for preview. Each path goes through DrawOne, which wraps the device in a
 * CDC, records the page number and page count in CPrintInfo, runs PreparePrintingDC and only then
 * calls the caller's drawer.
 */
#include "zave/print/page_output.h"

#include "zave/draw/painter_device.h"
#include "zave/draw/recorder.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zave::print {

namespace {

void DrawOne(zave::draw::DrawDevice& device, int page, int lastPage, const PageDrawer& draw, CPrintInfo& info)
{
    CDC dc(device);
    info.m_nCurPage = static_cast<UINT>(page);
    info.SetMaxPage(static_cast<UINT>(lastPage));
    PreparePrintingDC(dc, info);
    draw(dc, info);
}

}  // namespace

bool PrintPages(QPrinter& printer, int firstPage, int lastPage, const PageOrientation& portrait,
                const PageDrawer& draw, std::string* error, int pageTotal)
{
    // The count given to the drawer is at least pageTotal. Printing pages 2 to 3 with pageTotal 5
    // therefore reports a maximum page of 5.
    const int total = std::max(pageTotal, lastPage);
    const auto orient = [&](int page) {
        if (portrait)
            printer.setPageOrientation(portrait(page) ? QPageLayout::Portrait : QPageLayout::Landscape);
    };
    if (firstPage < 1 || lastPage < firstPage) {
        if (error)
            *error = "no pages to print";
        return false;
    }
    orient(firstPage);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = "the printer cannot be painted on";
        return false;
    }
    // A later page's orientation is set before newPage. The loop stops early when the drawer
    // clears m_bContinuePrinting, and the result is that of ending the painter.
    for (int page = firstPage; page <= lastPage; ++page) {
        if (page > firstPage) {
            orient(page);
            if (!printer.newPage()) {
                if (error)
                    *error = "the printer refused a new page";
                painter.end();
                return false;
            }
        }
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForPrinter(printer));
        CPrintInfo info;
        DrawOne(device, page, total, draw, info);
        if (!info.m_bContinuePrinting)
            break;
    }
    return painter.end();
}

RECT PrintableRect(QPrinter& printer, bool portrait)
{
    const QPageLayout::Orientation kept = printer.pageLayout().orientation();
    // The orientation is switched only while the recorder is built from the printer, then
    // restored, so the printer keeps its layout.
    printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    zave::draw::Recorder device(zave::draw::PainterDevice::ForPrinter(printer));
    printer.setPageOrientation(kept);
    CDC dc(device);
    CPrintInfo info;
    PreparePrintingDC(dc, info);
    return info.m_rectDraw;
}

QImage RenderPage(const QPageSize& size, bool portrait, int dpi, int page, int lastPage, const PageDrawer& draw)
{
    QSize pixels = size.sizePixels(dpi);
    if (!portrait)
        pixels.transpose();
    QImage image(pixels, QImage::Format_RGB32);
    // White is every byte 0xFF in this format: one memset, several times faster than a fill at
    // printer resolutions.
    std::memset(image.bits(), 0xFF, static_cast<size_t>(image.sizeInBytes()));
    // Dots per metre from dots per inch: 300 dpi gives 300 / 0.0254, about 11811.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    zave::draw::DeviceInfo info = zave::draw::PainterDevice::ForImage(image);
    info.printing = true;
    info.physicalWidth = image.width();
    info.physicalHeight = image.height();
    zave::draw::PainterDevice device(painter, info);
    CPrintInfo printInfo;
    printInfo.m_bPreview = TRUE;
    DrawOne(device, page, lastPage, draw, printInfo);
    return image;
}

}  // namespace zave::print
