#pragma once
// Runs pages through the back ends of the drawing layer: a printer (a real one or a PDF file)
// and an image for the preview. Each page gets a fresh device context in the printing
// coordinates and its print information, and is drawn by the same call whatever the output.

#include "zave/print/page_geometry.h"

#include <QImage>
#include <QPageSize>

#include <functional>
#include <string>

class QPrinter;

namespace zave::print {

using PageDrawer = std::function<void(CDC& dc, CPrintInfo& info)>;
// Whether page p prints upright; an empty one keeps the printer's orientation.
using PageOrientation = std::function<bool(int page)>;

// Prints pages first to last (numbered from 1) of a job of `pageTotal` pages (0: the last page
// is the total). A page that clears m_bContinuePrinting ends the job after it. False with a
// reason when the printer cannot be painted on.
bool PrintPages(QPrinter& printer, int firstPage, int lastPage, const PageOrientation& portrait,
                const PageDrawer& draw, std::string* error = nullptr, int pageTotal = 0);

// The rectangle PrintPages draws a page on, upright or across: the printer's printable area of
// its paper, in printing units (0.01 mm, y downwards negative).
RECT PrintableRect(QPrinter& printer, bool portrait);

// One page as a picture of the paper (white, the whole sheet printable) at `dpi`.
QImage RenderPage(const QPageSize& size, bool portrait, int dpi, int page, int lastPage, const PageDrawer& draw);

}  // namespace zave::print
