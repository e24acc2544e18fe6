// The measurement screen: its paint routine and the drawing of the traces, the fiducial
// points, the lead names and the labels, all into the device context of the back buffer.

#include "lead_points.h"
#include "measurement_dlg.h"

#include "zave/draw/dc.h"

#include <QPainter>

#include <vector>

using namespace zave::measure;

namespace {

constexpr UINT kLabelFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// A caption on the left and a value on the right of a label's frame; a check label keeps
// its check box at the left.
void DrawLabel(CDC& dc, const CFont& font, const RECT& frame, const std::string& caption, const std::string& value,
               int captionIndent = 5)
{
    dc.SetTextColor(RGB(0, 0, 0));
    const CFont previous = dc.SelectObject(font);
    RECT captionRect{frame.left + captionIndent, frame.top, frame.right, frame.bottom};
    dc.DrawText(caption, &captionRect, kLabelFormat | DT_LEFT);
    RECT valueRect{frame.left, frame.top, frame.right - 5, frame.bottom};
    dc.DrawText(value, &valueRect, kLabelFormat | DT_RIGHT);
    dc.SelectObject(previous);
}

void DrawCheckMark(CDC& dc, const RECT& frame)
{
    const CPen previous = dc.SelectObject(CPen(PS_SOLID, 3, RGB(30, 150, 60)));
    const int left = frame.left;
    const int top = frame.top;
    dc.MoveTo(left + 6, top + 13);
    dc.LineTo(left + 11, top + 19);
    dc.LineTo(left + 20, top + 7);
    dc.SelectObject(previous);
}

// The small triangle under a sample that marks the baseline and the ST point.
void DrawTriangle(CDC& dc, int x, int y)
{
    dc.MoveTo(x, y + 1);
    dc.LineTo(x - 4, y + 8);
    dc.LineTo(x + 4, y + 8);
    dc.LineTo(x, y + 1);
}

}  // namespace

bool CMeasurementDlg::PaintMeasurementScreen(CDC& dc)
{
    const RECT all{0, 0, kClientWidth, kClientHeight};
    dc.StretchImage(all, measurementBackground_, all);
    SelectClip(largeView_);
    DrawBeatTrace(dc);
    DrawFiducialPoints(dc);
    DrawLeadTitle(dc);
    RemoveClip();
    for (int lead = 0; lead < kLeadCount; ++lead) {
        SelectClip(smallViews_[lead]);
        DrawSmallBeatTrace(lead, dc);
        RemoveClip();
    }
    DrawSmallTitles(dc);
    DrawAllLabels(dc);
    DrawHeartRateBox(dc);
    return true;
}

void CMeasurementDlg::SelectClip(const RECT& view) const
{
    if (renderPainter_ != nullptr) {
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
    return ScreenX(largeView_.left, sample, beatXOffset_, transform_.largeXScale);
}

int CMeasurementDlg::SmallX(int lead, int sample) const
{
    return ScreenX(smallViews_[lead].left, sample, beatXOffset_, transform_.smallXScale);
}

std::string CMeasurementDlg::GainLabel(int lead) const
{
    const float gain = displays_[lead].gain;
    if (gain == 0.5f) {
        return texts_.gainHalf;
    }
    return gain == 1.0f ? std::string() : texts_.gainDouble;
}

void CMeasurementDlg::DrawBeatTrace(CDC& dc) const
{
    const std::vector<int>& y = displays_[currentLead_].largeY;
    if (y.empty()) {
        return;
    }
    std::vector<POINT> points(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        points[i] = {LargeX(static_cast<int>(i)), y[i]};
    }
    const CPen previous = dc.SelectObject(resources_.tracePen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawSmallBeatTrace(int lead, CDC& dc) const
{
    const std::vector<int>& y = displays_[lead].smallY;
    if (y.empty()) {
        return;
    }
    std::vector<POINT> points(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        points[i] = {SmallX(lead, static_cast<int>(i)), y[i]};
    }
    const CPen previous = dc.SelectObject(lead == currentLead_ ? resources_.currentTracePen : resources_.tracePen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawLeadTitle(CDC& dc) const
{
    dc.SetTextColor(RGB(0, 0, 0));
    const CFont previous = dc.SelectObject(resources_.titleFont);
    RECT title = titleBox_;
    dc.DrawText(texts_.leadNames[currentLead_], &title, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    dc.SelectObject(resources_.gainFont);
    RECT gain = gainBox_;
    dc.DrawText(GainLabel(currentLead_), &gain, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawSmallTitles(CDC& dc) const
{
    dc.SetTextColor(RGB(0, 0, 0));
    const CFont previous = dc.SelectObject(resources_.smallTitleFont);
    for (int lead = 0; lead < kLeadCount; ++lead) {
        RECT name = SmallNameBox(smallViews_[lead]);
        dc.DrawText(texts_.leadNames[lead], &name, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
    dc.SelectObject(resources_.smallFont);
    for (int lead = 0; lead < kLeadCount; ++lead) {
        RECT gain = SmallGainBox(smallViews_[lead]);
        dc.DrawText(GainLabel(lead), &gain, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawFiducialPoints(CDC& dc) const
{
    const SLeadInformation& lead = leads_[currentLead_];
    const SLeadDisplay& display = displays_[currentLead_];
    if (display.largeY.empty() || lead.samples == nullptr) {
        return;
    }
    const auto yOf = [&](int sample) { return display.largeY[sample]; };
    const CPen previousPen = dc.SelectObject(resources_.baselinePen);
    const CBrush previousBrush = dc.SelectObject(resources_.pointBrush);
    const CFont previousFont = dc.SelectObject(resources_.markFont);
    dc.SetTextColor(resources_.markPen.GetColor());

    DrawTriangle(dc, LargeX(lead.baseline), yOf(lead.baseline));

    const RECT& view = largeView_;
    for (int point = 0; point < peltrix::kPointCount; ++point) {
        if (!lead.present[point]) {
            continue;
        }
        const int index = PointIndex(lead, point);
        const int x = LargeX(index);
        const int y = yOf(index);
        dc.SelectObject(resources_.markPen);
        dc.Ellipse(x - 3, y - 3, x + 3, y + 3);
        // The tick and the name stay inside the view when the point lies near or past an edge.
        int t1 = y - 25;
        int t2 = y + 25;
        int ly = display.labelAbove[point] ? y - 35 : y + 31;
        if (t1 > view.bottom - 20) {
            t1 = view.bottom - 20;
            ly = t1 - 10;
        }
        if (t2 < view.top + 20) {
            t2 = view.top + 20;
            ly = view.top + 26;
        }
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

    const int st = lead.J + jstSamples_;
    if (lead.present[peltrix::kJ] && st >= 0 && st < signalLength_) {
        dc.SelectObject(resources_.stPen);
        DrawTriangle(dc, LargeX(st), yOf(st));
    }
    dc.SelectObject(previousPen);
    dc.SelectObject(previousBrush);
    dc.SelectObject(previousFont);
}

void CMeasurementDlg::DrawAllLabels(CDC& dc) const
{
    const auto& results = results_.Results(currentLead_);
    const CFont& font = resources_.buttonFont;
    // Intervals in label order Pd, RR, QRSd, QT, Td, QTc, PR Seg., PR Int.
    static constexpr int kIntervalSlots[8] = {kSlotPDuration, kSlotRr, kSlotQrsDuration, kSlotQt,
                                              kSlotTDuration, kSlotQtc, kSlotPrSegment, kSlotPrInterval};
    for (int i = 0; i < 8; ++i) {
        DrawLabel(dc, font, IntervalLabel(i), captions_.intervalLabels[i], FormatMilliseconds(results[kIntervalSlots[i]]));
    }
    // Wave check labels P, Qi, Q, R, S, J, T: checked when the point is present.
    static constexpr int kWavePoints[7] = {peltrix::kP, peltrix::kQi, peltrix::kQ, peltrix::kR,
                                           peltrix::kS, peltrix::kJ,  peltrix::kT};
    static constexpr int kWaveSlots[7] = {kSlotPAmplitude, -1, kSlotQAmplitude, kSlotRAmplitude,
                                          kSlotSAmplitude, -1, kSlotTAmplitude};
    for (int i = 0; i < 7; ++i) {
        const RECT frame = WaveLabel(i);
        if (leads_[currentLead_].present[kWavePoints[i]]) {
            DrawCheckMark(dc, frame);
        }
        const std::string value = kWaveSlots[i] < 0 ? std::string() : FormatMillivolts(results[kWaveSlots[i]]);
        DrawLabel(dc, font, frame, captions_.waveLabels[i], value, kCheckSize + 5);
    }
    for (int i = 0; i < 3; ++i) {
        DrawLabel(dc, font, StLabel(i), captions_.stLabels[i], FormatSlot(kSlotQrsAmplitude + i, results[kSlotQrsAmplitude + i]));
    }
    for (int i = 0; i < 3; ++i) {
        DrawLabel(dc, font, AxisLabel(i), captions_.axisLabels[i], FormatDegrees(results[kSlotPAxis + i]));
    }
}

void CMeasurementDlg::DrawHeartRateBox(CDC& dc) const
{
    DrawLabel(dc, resources_.buttonFont, kHeartRateBox, captions_.heartRateCaption, heartRateText_);
}
