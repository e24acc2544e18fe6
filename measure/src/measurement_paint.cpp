// The measurement screen's paint routine and the drawing every screen shares: the background,
// the traces, the lead names and gains, the fiducial points, cross-hairs and dots, and the
// labels, all into the device context of the back buffer.

#include "lead_points.h"
#include "measurement_dlg.h"

#include "zave/draw/dc.h"

#include <QPainter>

using namespace zave::measure;

namespace {

// The small triangle under a sample that marks the baseline and the ST point.
void DrawTriangle(CDC& dc, int x, int y)
{
    // Apex 1 px below the sample, base 8 px below it and 8 px wide, so the trace line itself stays
    // visible.
    dc.MoveTo(x, y + 1);
    dc.LineTo(x - 4, y + 8);
    dc.LineTo(x + 4, y + 8);
    dc.LineTo(x, y + 1);
}

// Checked before every indexing of a trace, since points, the baseline and the ST sample can lie
// outside it.
bool InTrace(const std::vector<int>& trace, int index)
{
    return index >= 0 && index < static_cast<int>(trace.size());
}

}  // namespace

// Layers are drawn back to front: background, the clipped large view (trace, marker or points,
// title), each small view under its own clip, then the titles, labels and heart-rate box.
bool CMeasurementDlg::PaintMeasurementScreen(CDC& dc)
{
    DrawBackground(dc, backgrounds_[kMeasurementScreen]);
    SelectClip(geometry_.largeView);
    DrawBeatTrace(dc);
    // A marker previewed from its label hides the points; a routine that draws no marker
    // leaves them.
    bool marked = false;
    // hoverRoutine_ is checked against kMarkerCount before it indexes kMarkerRoutines.
    if (hoverPreview_ && hoverRoutine_ >= 0 && hoverRoutine_ < kMarkerCount) {
        const MarkerRoutine routine = kMarkerRoutines[hoverRoutine_];
        marked = (this->*routine)(dc);
    }
    if (!marked) {
        DrawFiducialPoints(dc);
    }
    DrawLeadTitle(dc);
    RemoveClip();
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // Each small view is clipped separately, so a trace cannot spill into its neighbours.
        SelectClip(geometry_.smallViews[lead]);
        DrawSmallBeatTrace(lead, dc);
        RemoveClip();
    }
    DrawSmallTitles(dc);
    DrawAllLabels(dc);
    heartRateBox_.Draw(dc);
    return true;
}

void CMeasurementDlg::DrawBackground(CDC& dc, const QImage& picture) const
{
    // Without an image, the whole client area is filled with white; otherwise the image is drawn
    // at its own size, because the source and target rectangles are the same.
    if (picture.isNull()) {
        const RECT all{0, 0, kClientWidth, kClientHeight};
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        return;
    }
    const RECT size{0, 0, picture.width(), picture.height()};
    dc.StretchImage(size, picture, size);
}

void CMeasurementDlg::SelectClip(const RECT& view) const
{
    if (renderPainter_ != nullptr) {
        // QRect takes a width and a height; for example, the measurement large view {208, 94, 559,
        // 564} becomes QRect(208, 94, 351, 470).
        renderPainter_->setClipRect(QRect(view.left, view.top, view.right - view.left, view.bottom - view.top));
    }
}

void CMeasurementDlg::RemoveClip() const
{
    if (renderPainter_ != nullptr) {
        renderPainter_->setClipping(false);
    }
}

int CMeasurementDlg::LargeX(int sample) const
{
    // Always uses the beat offset; basal positions call ScreenX with basalXOffset_ directly.
    return ScreenX(geometry_.largeView.left, sample, beatXOffset_, transform_.largeXScale);
}

int CMeasurementDlg::SmallX(int lead, int sample) const
{
    return ScreenX(geometry_.smallViews[lead].left, sample, beatXOffset_, transform_.smallXScale);
}

std::string CMeasurementDlg::GainLabel(int lead) const
{
    const float gain = displays_[lead].gain;
    // Gain 0.5 shows the half text, 1 shows nothing, and any other gain shows the double text.
    if (gain == 0.5f) {
        return texts_.gainHalf;
    }
    return gain == 1.0f ? std::string() : texts_.gainDouble;
}

void CMeasurementDlg::DrawTrace(CDC& dc, const std::vector<int>& y, const RECT& view, int xOffset, float xScale,
                                const CPen& pen) const
{
    if (y.empty()) {
        return;
    }
    // x comes from the sample index through ScreenX, while y is already in client pixels.
    std::vector<POINT> points(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        points[i] = {ScreenX(view.left, static_cast<int>(i), xOffset, xScale), y[i]};
    }
    // The previous pen is restored, so callers keep whatever they had selected.
    const CPen previous = dc.SelectObject(pen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawBeatTrace(CDC& dc) const
{
    DrawTrace(dc, displays_[currentLead_].largeY, geometry_.largeView, beatXOffset_, transform_.largeXScale,
              resources_.tracePen);
}

void CMeasurementDlg::DrawBasalTrace(CDC& dc) const
{
    DrawTrace(dc, displays_[currentLead_].basalLargeY, geometry_.largeView, basalXOffset_, transform_.largeXScale,
              resources_.basalPen);
}

void CMeasurementDlg::DrawSmallBeatTrace(int lead, CDC& dc) const
{
    // The current lead's small trace uses the highlight pen.
    DrawTrace(dc, displays_[lead].smallY, geometry_.smallViews[lead], beatXOffset_, transform_.smallXScale,
              lead == currentLead_ ? resources_.currentTracePen : resources_.tracePen);
}

void CMeasurementDlg::DrawSmallBasalTrace(int lead, CDC& dc) const
{
    DrawTrace(dc, displays_[lead].basalSmallY, geometry_.smallViews[lead], basalXOffset_, transform_.smallXScale,
              resources_.basalPen);
}

void CMeasurementDlg::DrawLeadTitle(CDC& dc) const
{
    dc.SetTextColor(RGB(0, 0, 0));
    // The title and gain use two fonts, and the font selected before the call is restored at the
    // end.
    const CFont previous = dc.SelectObject(resources_.titleFont);
    RECT title = geometry_.titleBox;
    dc.DrawText(texts_.leadNames[currentLead_], &title, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    dc.SelectObject(resources_.gainFont);
    RECT gain = geometry_.gainBox;
    dc.DrawText(GainLabel(currentLead_), &gain, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawSmallTitles(CDC& dc) const
{
    dc.SetTextColor(RGB(0, 0, 0));
    const CFont previous = dc.SelectObject(resources_.smallTitleFont);
    for (int lead = 0; lead < kLeadCount; ++lead) {
        RECT name = geometry_.nameBoxes[lead];
        dc.DrawText(texts_.leadNames[lead], &name, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
    dc.SelectObject(resources_.smallFont);
    for (int lead = 0; lead < kLeadCount; ++lead) {
        RECT gain = geometry_.gainBoxes[lead];
        dc.DrawText(GainLabel(lead), &gain, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawCrossHair(CDC& dc, int x, int y, const CPen& pen) const
{
    const RECT& view = geometry_.largeView;
    const CPen previous = dc.SelectObject(pen);
    // The lines span the whole large view, so the clip set by the caller is what bounds them.
    dc.MoveTo(x, view.top);
    dc.LineTo(x, view.bottom);
    dc.MoveTo(view.left, y);
    dc.LineTo(view.right, y);
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawDot(CDC& dc, int x, int y) const
{
    const CPen previousPen = dc.SelectObject(resources_.cursorPen);
    const CBrush previousBrush = dc.SelectObject(resources_.pointBrush);
    dc.Ellipse(x - 3, y - 3, x + 3, y + 3);
    dc.SelectObject(previousPen);
    dc.SelectObject(previousBrush);
}

// Draws nothing when the large trace is empty. Otherwise the baseline gets a triangle, or a
// cross-hair while it is being dragged, and each present point gets a circle, a tick and its name.
void CMeasurementDlg::DrawFiducialPoints(CDC& dc) const
{
    const SLeadInformation& lead = leads_[currentLead_];
    const SLeadDisplay& display = displays_[currentLead_];
    const std::vector<int>& trace = display.largeY;
    if (trace.empty()) {
        return;
    }
    const CPen previousPen = dc.SelectObject(resources_.baselinePen);
    const CBrush previousBrush = dc.SelectObject(resources_.pointBrush);
    const CFont previousFont = dc.SelectObject(resources_.markFont);
    // Names take markPen's colour, so they match the circles.
    dc.SetTextColor(resources_.markPen.GetColor());

    if (InTrace(trace, lead.baseline)) {
        if (draggingPoint_ && draggedIndex_ == kBaselineIndex) {
            DrawCrossHair(dc, LargeX(lead.baseline), trace[lead.baseline], resources_.crossHairPen);
        } else {
            DrawTriangle(dc, LargeX(lead.baseline), trace[lead.baseline]);
        }
    }

    const RECT& view = geometry_.largeView;
    for (int point = 0; point < peltrix::kPointCount; ++point) {
        const int index = PointIndex(lead, point);
        if (!lead.present[point] || !InTrace(trace, index)) {
            continue;
        }
        const int x = LargeX(index);
        const int y = trace[index];
        // Switches from the baseline pen to markPen for the circles and ticks.
        dc.SelectObject(resources_.markPen);
        dc.Ellipse(x - 3, y - 3, x + 3, y + 3);
        if (draggingPoint_) {
            // While anything is dragged the ticks and names would only flicker along.
            if (draggedIndex_ == point) {
                DrawCrossHair(dc, x, y, resources_.draggedPointPen);
            }
            continue;
        }
        // The tick and the name stay inside the view when the point lies near or past an edge.
        int t1 = y - 25;
        int t2 = y + 25;
        int ly = display.labelAbove[point] ? y - 35 : y + 31;
        // For a point below the view, the tick top is pinned 20 px above the bottom with the name
        // above it; for example, with bottom 564 and y = 580, t1 becomes 544 and ly becomes 534.
        if (t1 > view.bottom - 20) {
            t1 = view.bottom - 20;
            ly = t1 - 10;
        }
        // For a point above the view, the tick bottom is pinned 20 px below the top with the name
        // just under the top.
        if (t2 < view.top + 20) {
            t2 = view.top + 20;
            ly = view.top + 26;
        }
        // A name that would leave the view flips to the other side; for example, with bottom 564,
        // a point at y = 520 labelled below gives ly 551, which is over 534, so ly becomes t1 - 10
        // = 485.
        if (ly > view.bottom - 30) {
            ly = t1 - 10;
        } else if (ly < view.top + 26) {
            ly = t2 + 6;
        }
        dc.MoveTo(x, t1);
        dc.LineTo(x, t2);
        RECT name{x - 10, ly - 10, x + 10, ly + 10};
        dc.DrawText(texts_.pointNames[point], &name, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
    }

    // The ST sample lies jstSamples_ after J and is drawn only when J is present and the sample
    // lies within both the signal and the trace.
    const int st = lead.J + jstSamples_;
    if (lead.present[peltrix::kJ] && st < signalLength_ && InTrace(trace, st)) {
        dc.SelectObject(resources_.stPen);
        DrawTriangle(dc, LargeX(st), trace[st]);
    }
    // Restores the pen, brush and font selected before the call.
    dc.SelectObject(previousPen);
    dc.SelectObject(previousBrush);
    dc.SelectObject(previousFont);
}

void CMeasurementDlg::DrawAllLabels(CDC& dc) const
{
    // Labels are drawn in a fixed order: intervals, waves, ST, then axis.
    for (const CLabel& label : intervalLabels_) {
        label.Draw(dc);
    }
    for (const CCheckLabel& label : waveLabels_) {
        label.Draw(dc);
    }
    for (const CLabel& label : stLabels_) {
        label.Draw(dc);
    }
    for (const CLabel& label : axisLabels_) {
        label.Draw(dc);
    }
}
