// The parts every ECG page shares: the grid of a cell or strip and the footer line.

#include "zave/core/helpers.h"
#include "zave/print/print_menu_view.h"

#include "print_texts.h"

#include <ctime>

using namespace zave::print;


// Works in the box's own coordinates, with the origin at its top-left and y running from 0 down to
// the negative h. Each flag bit adds its part on its own, and bits may combine.
void CPrintMenuView::DrawCellGrid(CDC* dc, const RECT& box, int flags)
{
    const OriginScope origin(*dc, box);
    const int w = Width(box);
    const int h = Height(box);
    int x0 = 0;
    if (flags & 0x100) {
        dc->MoveTo(0, 0);
        dc->LineTo(w, 0);
        dc->LineTo(w, h);
        dc->LineTo(0, h);
        dc->LineTo(0, 0);
    }
    // Bit 0x20 frames a 750-unit column at the left and sets x0 past it, so the dots and the
    // vertical lines start right of it; the horizontal lines still run from 0.
    if (flags & 0x20) {
        dc->MoveTo(0, 0);
        dc->LineTo(750, 0);
        dc->LineTo(750, h);
        dc->LineTo(0, h);
        dc->LineTo(0, 0);
        x0 = 750;
    }
    // Dots every 100 units; bit 0x800 shrinks each cross from 25 to 5 units either side.
    if (flags & 0x200)
        DrawGridDots(dc, x0, w, h, 100, RGB(0x99, 0x99, 0x99), (flags & 0x800) ? 5 : 25);
    if (flags & 0x400)
        DrawGridLines(dc, x0, w, h, 500, RGB(0x55, 0x55, 0x55));
}

namespace {

// The rows of a grid: from the cell's middle (its baseline) up to its top and down to its
// bottom, one step apart (h is negative).
std::vector<int> GridRows(int h, int step)
{
    // Example: h -2000, step 100 gives -1000, -900 ... -100 and then -1100 ... -1900. The rows lie
    // symmetric about the middle, and neither edge, 0 or h, is included.
    std::vector<int> rows;
    for (int y = h / 2; y < 0; y += step)
        rows.push_back(y);
    for (int y = h / 2 - step; y > h; y -= step)
        rows.push_back(y);
    return rows;
}

}  // namespace

void CPrintMenuView::DrawGridDots(CDC* dc, int x0, int w, int h, int step, COLORREF color, int half)
{
    // A step that is not positive would never end the loops below.
    if (step <= 0)
        return;
    // The old pen goes back at the end; width 0 draws one device pixel.
    const CPen old = dc->SelectObject(CPen(PS_SOLID, 0, color));
    for (const int y : GridRows(h, step)) {
        // Each grid point is a small plus sign reaching `half` units each way.
        for (int x = x0; x < w; x += step) {
            dc->MoveTo(x - half, y);
            dc->LineTo(x + half, y);
            dc->MoveTo(x, y - half);
            dc->LineTo(x, y + half);
        }
    }
    dc->SelectObject(old);
}

void CPrintMenuView::DrawGridLines(CDC* dc, int x0, int w, int h, int step, COLORREF color)
{
    if (step <= 0)
        return;
    const CPen old = dc->SelectObject(CPen(PS_DOT, 0, color));
    for (const int y : GridRows(h, step)) {
        dc->MoveTo(0, y);
        dc->LineTo(w, y);
    }
    for (int x = x0; x < w; x += step) {
        dc->MoveTo(x, 0);
        dc->LineTo(x, h);
    }
    dc->SelectObject(old);
}

// Writes one line: the filter caption at the left, the print date right-aligned 5000 units before
// the right edge and the study date centred in bold. Only a print job adds the page number flush
// right.
void CPrintMenuView::DrawEcgFooter(CDC* dc, const RECT& footer, CPrintInfo* info, const CPrintFormat& format, int kind)
{
    const OriginScope origin(*dc, footer);
    const DrawStateScope state(*dc);
    const int w = Width(footer);
    // The caption describes the filters at the sample where printing starts.
    const std::string caption = m_Study.GetFilterCaption(m_Study.GetPrintStartSample());

    dc->SelectObject(PrintFont(300));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    // Kind 4 puts the caption into resource string 2228 with 25 and the sensitivity divided by 10,
    // since the format holds tenths of a millimetre per millivolt.
    dc->TextOut(0, 0,
                kind == 4 ? FormatResourceString(2228, 25, format.GetmmPermV() / 10, caption.c_str())
                          : FormatCLocale("Filters: %s", caption.c_str()));

    const std::tm now = m_Clock();
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(w - 5000, 0, FormatResourceString(2229, FormatPrintDate(now).c_str()));

    dc->SelectObject(PrintFont(300, FW_BOLD));
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    // A study without a stored date shows the current time instead.
    const std::tm studyDate = m_Study.GetStudyDateTime().value_or(now);
    dc->TextOut(w / 2, 0, FormatResourceString(2295, FormatPrintDate(studyDate).c_str()));

    // The main view's own pages carry no page number.
    if (!info)
        return;
    dc->SelectObject(PrintFont(250));
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(w, 0, FormatResourceString(2175, static_cast<int>(info->m_nCurPage), static_cast<int>(info->GetMaxPage())));
}
