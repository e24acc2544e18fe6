// The measurement markers the measurement screen previews while the mouse rests on a
// measurement label: one routine per label draws its marker on the current lead and writes the
// measurement of all twelve leads in the small views' value boxes.

#include "lead_points.h"
#include "measurement_dlg.h"

#include "zave/draw/dc.h"

#include <cmath>
#include <cstdlib>

using namespace zave::measure;

// Entries are called by position, so reordering them changes which label previews which marker.
// Two positions hold MarkNothing, so their labels preview nothing.
const CMeasurementDlg::MarkerRoutine CMeasurementDlg::kMarkerRoutines[kMarkerCount] = {
    &CMeasurementDlg::MarkPd,        &CMeasurementDlg::MarkRr,         &CMeasurementDlg::MarkQrsd,
    &CMeasurementDlg::MarkQt,        &CMeasurementDlg::MarkTd,         &CMeasurementDlg::MarkQtc,
    &CMeasurementDlg::MarkPrSegment, &CMeasurementDlg::MarkPrInterval, &CMeasurementDlg::MarkP,
    &CMeasurementDlg::MarkNothing,   &CMeasurementDlg::MarkQ,          &CMeasurementDlg::MarkR,
    &CMeasurementDlg::MarkS,         &CMeasurementDlg::MarkNothing,    &CMeasurementDlg::MarkT,
    &CMeasurementDlg::MarkQrs,       &CMeasurementDlg::MarkSt,         &CMeasurementDlg::MarkStSlope,
};

namespace {

void DrawLines(CDC& dc, const std::vector<MarkerLine>& lines, const CPen& pen)
{
    // One pen serves all lines, and the previous pen is put back, leaving the context as it was
    // found.
    const CPen previous = dc.SelectObject(pen);
    for (const MarkerLine& line : lines) {
        dc.MoveTo(line.from.x, line.from.y);
        dc.LineTo(line.to.x, line.to.y);
    }
    dc.SelectObject(previous);
}

}  // namespace

void CMeasurementDlg::DrawMarkerDots(const MarkerRecord& marker, CDC& dc) const
{
    DrawDot(dc, marker.x1, marker.y1);
    DrawDot(dc, marker.x2, marker.y2);
}

void CMeasurementDlg::DrawIntervalMarker(const MarkerRecord& marker, CDC& dc) const
{
    // The shape is laid out against the large view and supplies the guides, arrow, text box and
    // both label boxes.
    const MarkerShape shape = IntervalMarkerShape(marker, geometry_.largeView);
    DrawLines(dc, shape.guides, resources_.guidePen);
    DrawLines(dc, shape.arrow, resources_.arrowPen);
    const CFont previous = dc.SelectObject(resources_.markFont);
    dc.SetTextColor(RGB(0, 0, 0));
    RECT text = shape.textBox;
    dc.DrawText(marker.text, &text, shape.textFormat);
    DrawMarkerDots(marker, dc);
    // The point names are drawn in the mark pen's colour after the dots, so they sit over them.
    dc.SetTextColor(resources_.markPen.GetColor());
    const std::string* labels[2] = {&marker.label1, &marker.label2};
    for (int k = 0; k < 2; ++k) {
        RECT box = shape.labelBoxes[k];
        dc.DrawText(*labels[k], &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
}

void CMeasurementDlg::DrawAmplitudeMarker(const MarkerRecord& marker, CDC& dc) const
{
    const MarkerShape shape = AmplitudeMarkerShape(marker, geometry_.largeView);
    DrawLines(dc, shape.guides, resources_.guidePen);
    DrawLines(dc, shape.arrow, resources_.arrowPen);
    // Amplitude markers carry no point names, only the text and the two dots.
    const CFont previous = dc.SelectObject(resources_.markFont);
    dc.SetTextColor(RGB(0, 0, 0));
    RECT text = shape.textBox;
    dc.DrawText(marker.text, &text, shape.textFormat);
    dc.SelectObject(previous);
    DrawMarkerDots(marker, dc);
}

void CMeasurementDlg::WriteValueColumn(int slot, CDC& dc) const
{
    // The clip is lifted so the value boxes can be written outside the large view. It is then set
    // back to the large view, whatever clip the caller had.
    RemoveClip();
    const CFont previous = dc.SelectObject(resources_.smallFont);
    dc.SetTextColor(RGB(0, 0, 0));
    for (int lead = 0; lead < kLeadCount; ++lead) {
        RECT box = geometry_.valueBoxes[lead];
        // Writes this slot's value for all twelve leads, whatever lead is current.
        dc.DrawText(FormatSlot(slot, results_.Result(lead, slot)), &box,
                    DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
    SelectClip(geometry_.largeView);
}

MarkerRecord CMeasurementDlg::MarkerBetween(int index1, int index2) const
{
    // Both ends come from the current lead's large-view trace, so callers must keep both indices
    // inside largeY; the three texts start empty.
    const std::vector<int>& trace = displays_[currentLead_].largeY;
    return {LargeX(index1), trace[index1], LargeX(index2), trace[index2], "", "", ""};
}

bool CMeasurementDlg::IntervalMarkerRoutine(CDC& dc, int slot, int point1, int point2, const std::string& caption)
{
    const SLeadInformation& lead = leads_[currentLead_];
    const int size = static_cast<int>(displays_[currentLead_].largeY.size());
    const int i1 = PointIndex(lead, point1);
    const int i2 = PointIndex(lead, point2);
    // Presence flags are not read here. A result marked not available, or either index outside the
    // trace (including an empty trace), draws nothing and leaves the value column unwritten.
    if (results_.Result(currentLead_, slot) == kNotAvailable || i1 < 0 || i1 >= size || i2 < 0 || i2 >= size) {
        return false;
    }
    MarkerRecord marker = MarkerBetween(i1, i2);
    // The two ends are labelled with the point names, such as Pi and Pf for the P duration.
    marker.label1 = texts_.pointNames[point1];
    marker.label2 = texts_.pointNames[point2];
    marker.text = caption;
    DrawIntervalMarker(marker, dc);
    WriteValueColumn(slot, dc);
    return true;
}

bool CMeasurementDlg::AmplitudeMarkerRoutine(CDC& dc, int slot, int index, const std::string& text)
{
    const SLeadInformation& lead = leads_[currentLead_];
    const int size = static_cast<int>(displays_[currentLead_].largeY.size());
    const int baseline = lead.baseline;
    if (results_.Result(currentLead_, slot) == kNotAvailable || index < 0 || index >= size || baseline < 0 ||
        baseline >= size) {
        return false;
    }
    // The marker always runs from the earlier sample to the later one. With baseline 120, index
    // 150 spans 120 to 150 and index 90 spans 90 to 120.
    MarkerRecord marker = index <= baseline ? MarkerBetween(index, baseline) : MarkerBetween(baseline, index);
    marker.text = text;
    DrawAmplitudeMarker(marker, dc);
    WriteValueColumn(slot, dc);
    return true;
}

bool CMeasurementDlg::MarkPd(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotPDuration, peltrix::kPi, peltrix::kPf, intervalLabels_[0].GetCaption());
}

bool CMeasurementDlg::MarkRr(CDC& dc)
{
    // RR has no marker: its values alone, with the points left in view.
    WriteValueColumn(kSlotRr, dc);
    return false;
}

bool CMeasurementDlg::MarkQrsd(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotQrsDuration, peltrix::kQi, peltrix::kJ, intervalLabels_[2].GetCaption());
}

bool CMeasurementDlg::MarkQt(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotQt, peltrix::kQi, peltrix::kTf, intervalLabels_[3].GetCaption());
}

bool CMeasurementDlg::MarkTd(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotTDuration, peltrix::kTi, peltrix::kTf, intervalLabels_[4].GetCaption());
}

bool CMeasurementDlg::MarkQtc(CDC& dc)
{
    // QTc marks the same Qi to Tf span as QT; only its slot and caption differ.
    return IntervalMarkerRoutine(dc, kSlotQtc, peltrix::kQi, peltrix::kTf, intervalLabels_[5].GetCaption());
}

bool CMeasurementDlg::MarkPrSegment(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotPrSegment, peltrix::kPf, peltrix::kQi, intervalLabels_[6].GetCaption());
}

bool CMeasurementDlg::MarkPrInterval(CDC& dc)
{
    return IntervalMarkerRoutine(dc, kSlotPrInterval, peltrix::kPi, peltrix::kQi, intervalLabels_[7].GetCaption());
}

bool CMeasurementDlg::MarkP(CDC& dc)
{
    // The P marker carries the value itself rather than its caption.
    const std::string text = FormatMillivolts(results_.Result(currentLead_, kSlotPAmplitude));
    return AmplitudeMarkerRoutine(dc, kSlotPAmplitude, leads_[currentLead_].P, text);
}

bool CMeasurementDlg::MarkNothing(CDC&)
{
    return false;
}

bool CMeasurementDlg::MarkQ(CDC& dc)
{
    return AmplitudeMarkerRoutine(dc, kSlotQAmplitude, leads_[currentLead_].Q, waveLabels_[2].GetCaption());
}

bool CMeasurementDlg::MarkR(CDC& dc)
{
    return AmplitudeMarkerRoutine(dc, kSlotRAmplitude, leads_[currentLead_].R, waveLabels_[3].GetCaption());
}

bool CMeasurementDlg::MarkS(CDC& dc)
{
    return AmplitudeMarkerRoutine(dc, kSlotSAmplitude, leads_[currentLead_].S, waveLabels_[4].GetCaption());
}

bool CMeasurementDlg::MarkT(CDC& dc)
{
    return AmplitudeMarkerRoutine(dc, kSlotTAmplitude, leads_[currentLead_].T, waveLabels_[6].GetCaption());
}

bool CMeasurementDlg::MarkQrs(CDC& dc)
{
    using namespace ::peltrix;
    const SLeadInformation& lead = leads_[currentLead_];
    const int size = static_cast<int>(displays_[currentLead_].largeY.size());
    // Unlike the other amplitude routines, this one ignores the baseline: it spans R and whichever
    // of Q or S lies farther from R in amplitude.
    if (results_.Result(currentLead_, kSlotQrsAmplitude) == kNotAvailable || lead.samples == nullptr) {
        return false;
    }
    const double r = lead.samples[lead.R];
    // An absent wave scores -1 and so never wins; when both are absent the tie picks R to S.
    // Example: Q 150 units and S 300 units from R give the R-to-S pair.
    const double dq = lead.present[kQ] ? std::fabs(lead.samples[lead.Q] - r) : -1.0;
    const double ds = lead.present[kS] ? std::fabs(lead.samples[lead.S] - r) : -1.0;
    int first = dq > ds ? lead.Q : lead.R;
    int second = dq > ds ? lead.R : lead.S;
    // Ordering the pair lets a single check, first at least 0 and second below the trace size,
    // cover both indices.
    if (first > second) {
        std::swap(first, second);
    }
    if (first < 0 || second >= size) {
        return false;
    }
    MarkerRecord marker = MarkerBetween(first, second);
    marker.text = stLabels_[0].GetCaption();
    DrawAmplitudeMarker(marker, dc);
    WriteValueColumn(kSlotQrsAmplitude, dc);
    return true;
}

bool CMeasurementDlg::MarkSt(CDC& dc)
{
    // The ST point lies jstSamples_ samples after J, and the marker measures it against the
    // baseline.
    return AmplitudeMarkerRoutine(dc, kSlotStLevel, leads_[currentLead_].J + jstSamples_,
                                  stLabels_[1].GetCaption());
}

bool CMeasurementDlg::MarkStSlope(CDC& dc)
{
    const SLeadInformation& lead = leads_[currentLead_];
    const std::vector<int>& trace = displays_[currentLead_].largeY;
    if (results_.Result(currentLead_, kSlotStSlope) == kNotAvailable) {
        return false;
    }
    const int a = lead.J + jstSamples_;
    // The slope line joins the ST point to the sample slopeStep_ later; both must fall inside the
    // signal and the trace.
    const int b = a + slopeStep_;
    if (b >= signalLength_ || a < 0 || b >= static_cast<int>(trace.size())) {
        return false;
    }
    const int xa = LargeX(a);
    const int xb = LargeX(b);
    // Equal screen x would divide by zero below; at a scale under one pixel per sample, two
    // samples can share a column.
    if (xb == xa) {
        return false;
    }
    const int ya = trace[a];
    const int yb = trace[b];
    // k is the change in screen y per pixel of x, and the line extends 40 pixels past each end
    // along it. Example: ya 200, yb 180, xa 300 and xb 320 give k = -1, so the line runs from
    // (260, 240) to (360, 140).
    const double k = static_cast<double>(yb - ya) / (xb - xa);
    const CPen previous = dc.SelectObject(resources_.stSlopePen);
    dc.MoveTo(xa - 40, static_cast<int>(ya - 40 * k));
    dc.LineTo(xb + 40, static_cast<int>(yb + 40 * k));
    dc.SelectObject(previous);
    WriteValueColumn(kSlotStSlope, dc);
    return true;
}
