// The measurement-picture pages of the beat-measurement, measurement-table and beat-comparison lists and of
// the current ECG: header, stage line (stage pages only), the dialog's picture of one screen for the page's
// beat, rendered unseen, and footer. With no picture (no beat there, or none made) the page prints without.

#include "zave/print/print_menu_view.h"
#include "zave/print/print_planning.h"
#include "page_constants.h"

#include <algorithm>
#include <climits>

namespace zave::print {

namespace {

constexpr int kPictureTop = -5700;
constexpr int kPictureBottom = -19200;
// The basal beat of the comparison pages lies 20 s into the recording.
constexpr int kBasalBeatPosition = 20000;

// The measurement dialog's screens by page list.
int ScreenOf(StagePageKind kind)
{
    switch (kind) {
    case StagePageKind::Table: return 2;
    case StagePageKind::Compare: return 3;
    case StagePageKind::Beat:
    case StagePageKind::Ecg: break;
    }
    return 1;
}

}  // namespace

std::optional<RECT> StagePictureBox(const RECT& page, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return std::nullopt;
    const long long pageWidth = std::max(0, Width(page));
    long long height = kPictureTop - kPictureBottom;
    long long width = static_cast<long long>(pictureWidth) * height / pictureHeight;
    if (width > pageWidth) {
        width = pageWidth;
        height = width * pictureHeight / pictureWidth;
    }
    const int left = static_cast<int>(pageWidth / 2 - width / 2);
    return RECT{left, kPictureTop, left + static_cast<int>(width), kPictureTop - static_cast<int>(height)};
}

std::optional<int> CurrentPicturePosition(PrintStudy& study)
{
    const int step = std::clamp(study.GetPrintJobState().currentEcgBeatStep, 1, 12);
    const long long position = static_cast<long long>(study.GetCurrentPosition()) + static_cast<long long>(step) * kBeatStepFrames;
    const long long lower = study.IsStoredStudy() ? 4000 : 3500;
    const long long upper = static_cast<long long>(study.GetTestTime()) - 3500;
    if (position <= lower || position >= upper)
        return std::nullopt;
    return static_cast<int>(position);
}

}  // namespace zave::print

using namespace zave::print;

namespace {

void DrawPicture(CDC* dc, const RECT& page, const QImage& picture)
{
    if (const std::optional<RECT> box = StagePictureBox(page, picture.width(), picture.height()))
        dc->StretchImage(*box, picture, RECT{0, 0, picture.width(), picture.height()});
}

}  // namespace

void CPrintMenuView::DrawBeatMeasurementPage(CDC* dc, CPrintInfo* info, int index)
{
    DrawStagePicturePage(dc, info, index, StagePageKind::Beat);
}

void CPrintMenuView::DrawMeasurementTablePage(CDC* dc, CPrintInfo* info, int index)
{
    DrawStagePicturePage(dc, info, index, StagePageKind::Table);
}

void CPrintMenuView::DrawBeatComparisonPage(CDC* dc, CPrintInfo* info, int index)
{
    DrawStagePicturePage(dc, info, index, StagePageKind::Compare);
}

void CPrintMenuView::DrawCurrentBeatPage(CDC* dc, CPrintInfo* info, int index)
{
    DrawCurrentPicturePage(dc, info, index, 1);
}

void CPrintMenuView::DrawCurrentTablePage(CDC* dc, CPrintInfo* info, int index)
{
    DrawCurrentPicturePage(dc, info, index, 2);
}

void CPrintMenuView::DrawStagePicturePage(CDC* dc, CPrintInfo* info, int index, StagePageKind kind)
{
    const int lineKind = static_cast<int>(kind);
    // The page's body starts 10 mm lower; the print information keeps it for the whole page.
    info->m_rectDraw.top += 1000;
    const PageFrame frame(info->m_rectDraw);
    DrawStagePageHeader(dc, frame.HeaderBox(), index, lineKind);
    DrawStageLine(dc, frame.StageLineBox(), 0, index, lineKind);

    const TStageTables& tables = m_Study.GetPrintJobState().stageTables;
    const TStageRow* entry = tables.PageEntry(kind, index);
    const TStageRow* row = entry ? tables.EventRow(kind, entry->EventIndex) : nullptr;
    if (row) {
        const int e = entry->EventIndex;
        const long long beat = static_cast<long long>(row->WindowStart) + static_cast<long long>(row->BeatStep) * kBeatStepFrames;
        // The measurement dialog finds the beat where the document holds it.
        const int position = static_cast<int>(std::clamp<long long>(HeldPosition(m_Study, e, beat), 0, INT_MAX));
        if (kind == StagePageKind::Compare)
            m_Study.SetBasalBeat(kBasalBeatPosition);
        // Only a picture made for this page is printed, never one an earlier page left.
        if (m_Study.PrintBeatMeasurements(position, ScreenOf(kind), std::clamp(row->Lead, 0, 11)))
            DrawPicture(dc, info->m_rectDraw, m_Study.GetMeasurementPicture());
    }
    DrawEcgFooter(dc, frame.FooterBox(), info, m_Study.GetNormalPrintFormat(), 4);
}

void CPrintMenuView::DrawCurrentPicturePage(CDC* dc, CPrintInfo* info, int index, int screen)
{
    info->m_rectDraw.top += 1000;
    const PageFrame frame(info->m_rectDraw);
    DrawEcgPageHeader(dc, frame.HeaderBox(), index, 5);
    if (const std::optional<int> position = CurrentPicturePosition(m_Study)) {
        const int lead = std::clamp(m_Study.GetPrintJobState().currentEcgLead, 0, 11);
        if (m_Study.PrintBeatMeasurements(*position, screen, lead))
            DrawPicture(dc, info->m_rectDraw, m_Study.GetMeasurementPicture());
    }
    DrawEcgFooter(dc, frame.FooterBox(), info, m_Study.GetNormalPrintFormat(), 4);
}
