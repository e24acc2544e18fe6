// The paint routines of the comparison, manual measurement and measurements table screens,
// with the calipers and the comparison cursors.

#include "measurement_dlg.h"

#include "zave/draw/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace zave::measure;

bool CMeasurementDlg::PaintComparisonScreen(CDC& dc)
{
    // Draw order sets stacking: the background first, then, clipped to the large view, the basal
    // trace under the beat, then the cursors and the title.
    DrawBackground(dc, backgrounds_[kComparisonScreen]);
    SelectClip(geometry_.largeView);
    DrawBasalTrace(dc);
    DrawBeatTrace(dc);
    DrawComparisonCursors(dc);
    DrawLeadTitle(dc);
    RemoveClip();
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // Each small view gets its own clip, removed before the next view is drawn.
        SelectClip(geometry_.smallViews[lead]);
        DrawSmallBasalTrace(lead, dc);
        DrawSmallBeatTrace(lead, dc);
        RemoveClip();
    }
    // Titles, check boxes and the heart rate box are drawn last, unclipped.
    DrawSmallTitles(dc);
    amplitudeCheck_.Draw(dc);
    timeCheck_.Draw(dc);
    heartRateBox_.Draw(dc);
    return true;
}

bool CMeasurementDlg::PaintManualScreen(CDC& dc)
{
    // Same layout as the comparison screen, without the basal trace or check boxes, and with
    // calipers in place of cursors.
    DrawBackground(dc, backgrounds_[kManualScreen]);
    SelectClip(geometry_.largeView);
    DrawBeatTrace(dc);
    DrawCalipers(dc);
    DrawLeadTitle(dc);
    RemoveClip();
    for (int lead = 0; lead < kLeadCount; ++lead) {
        SelectClip(geometry_.smallViews[lead]);
        DrawSmallBeatTrace(lead, dc);
        RemoveClip();
    }
    DrawSmallTitles(dc);
    heartRateBox_.Draw(dc);
    return true;
}

void CMeasurementDlg::DrawCalipers(CDC& dc) const
{
    const SLeadInformation& lead = leads_[currentLead_];
    const std::vector<int>& trace = displays_[currentLead_].largeY;
    const auto inTrace = [&](int index) { return index >= 0 && index < static_cast<int>(trace.size()); };
    // If either caliper lies outside the large trace, nothing at all is drawn.
    if (!inTrace(calipers_[0]) || !inTrace(calipers_[1])) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const int x = LargeX(calipers_[i]);
        const int y = trace[calipers_[i]];
        DrawDot(dc, x, y);
        if (draggingPoint_ && draggedIndex_ == i) {
            DrawCrossHair(dc, x, y, resources_.crossHairPen);
        }
    }
    // During a drag only the dots and the cross-hair show.
    if (draggingPoint_ || draggingBeat_) {
        return;
    }
    // The marker runs from the lower to the higher sample index, whichever caliper is which.
    const int first = calipers_[0] < calipers_[1] ? calipers_[0] : calipers_[1];
    const int second = calipers_[0] < calipers_[1] ? calipers_[1] : calipers_[0];
    MarkerRecord marker{LargeX(first), trace[first], LargeX(second), trace[second], "", "", ""};
    // Calipers at 100 and 350 with a period of 2 ms give 500 ms.
    marker.text = FormatFixed(std::abs(calipers_[1] - calipers_[0]) * static_cast<double>(period_), 0) + " ms";
    DrawIntervalMarker(marker, dc);
    // Taken from the lead's own samples rather than the screen trace, so the display gain does not
    // change it; qStep µV times 0.001 gives mV.
    const double rise = static_cast<double>(lead.samples[calipers_[1]]) - lead.samples[calipers_[0]];
    marker.text = FormatFixed(std::fabs(rise) * qStep_ * 0.001, 2) + " mV";
    DrawAmplitudeMarker(marker, dc);
}

void CMeasurementDlg::DrawComparisonCursors(CDC& dc) const
{
    // Drawn only while the amplitude or time box is ticked.
    if (!amplitudeCheck_.GetChecked() && !timeCheck_.GetChecked()) {
        return;
    }
    const SLeadDisplay& display = displays_[currentLead_];
    const RECT& view = geometry_.largeView;
    const int beat = cursors_[0];
    const int basal = cursors_[1];
    const bool hasBeat = beat >= 0 && beat < static_cast<int>(display.largeY.size());
    const bool hasBasal = basal >= 0 && basal < static_cast<int>(display.basalLargeY.size());
    const int xb = LargeX(beat);
    // The basal cursor's x uses basalXOffset_ rather than the beat's offset.
    const int xd = ScreenX(view.left, basal, basalXOffset_, transform_.largeXScale);
    // An absent cursor's y of 0 is never drawn.
    const int yb = hasBeat ? display.largeY[beat] : 0;
    const int yd = hasBasal ? display.basalLargeY[basal] : 0;
    if (hasBeat) {
        DrawDot(dc, xb, yb);
    }
    if (hasBasal) {
        DrawDot(dc, xd, yd);
    }
    // While a cursor is dragged, only its cross-hair is added and no marker is drawn.
    if (draggingPoint_) {
        if (draggedIndex_ == 0 && hasBeat) {
            DrawCrossHair(dc, xb, yb, resources_.crossHairPen);
        } else if (draggedIndex_ == 1 && hasBasal) {
            DrawCrossHair(dc, xd, yd, resources_.crossHairPen);
        }
        return;
    }
    if (draggingBeat_ || draggingBasal_ || !hasBeat || !hasBasal) {
        return;
    }
    MarkerRecord marker = xb <= xd ? MarkerRecord{xb, yb, xd, yd, "", "", ""} : MarkerRecord{xd, yd, xb, yb, "", "", ""};
    if (timeCheck_.GetChecked()) {
        // Pixels go back to samples, then to ms: 50 pixels at inverse scale 0.5 and period 2 give
        // 50 ms.
        const double ms = std::abs(xb - xd) * static_cast<double>(period_) * transform_.inverseLargeXScale;
        marker.text = FormatFixed(ms, 0) + " ms";
        DrawIntervalMarker(marker, dc);
    }
    if (amplitudeCheck_.GetChecked()) {
        // Measured on the screen, where the user has lined the two beats up.
        const double mv = std::abs(yb - yd) * static_cast<double>(transform_.inverseLargeYScale) /
                          display.gain * qStep_ * 0.001;
        // The inverse y scale and the gain undo the screen scaling before qStep gives mV, so at
        // gain 2 the same pixel gap reads half as much.
        marker.text = FormatFixed(mv, 2) + " mV";
        DrawAmplitudeMarker(marker, dc);
    }
}

// Measurements table --------------------------------------------------------------------------

bool CMeasurementDlg::PaintTableScreen(CDC& dc)
{
    DrawBackground(dc, backgrounds_[kTableScreen]);
    constexpr UINT kCell = DT_SINGLELINE | DT_CENTER | DT_TOP | DT_NOPREFIX;

    // The row of each slot is named after the label that shows it on the measurement screen.
    const std::string* captions[kTableRowCount] = {
        &captions_.waveLabels[0],     &captions_.waveLabels[2],     &captions_.waveLabels[3],
        &captions_.waveLabels[4],     &captions_.waveLabels[6],     &captions_.stLabels[0],
        &captions_.stLabels[1],       &captions_.stLabels[2],       &captions_.intervalLabels[0],
        &captions_.intervalLabels[1], &captions_.intervalLabels[6], &captions_.intervalLabels[7],
        &captions_.intervalLabels[3], &captions_.intervalLabels[5], &captions_.intervalLabels[2],
        &captions_.intervalLabels[4]};
    // Rows are slots 0 to 15, so the captions above follow the Slot order: slots before ST slope
    // are in mV, ST slope in mV/s, and the rest in ms.
    const auto unit = [](int slot) { return slot < kSlotStSlope ? " (mV)" : slot == kSlotStSlope ? " (mV/s)" : " (ms)"; };

    // The DC's earlier font is restored once the table is done.
    const CFont previousFont = dc.SelectObject(resources_.tableBoldFont);
    dc.SetTextColor(RGB(0, 0, 200));
    for (int slot = 0; slot < kTableRowCount; ++slot) {
        RECT box = TableRowNameBox(slot);
        // A long caption with its unit may pass the box a little on both sides.
        dc.DrawText(*captions[slot] + unit(slot), &box, kCell | DT_NOCLIP);
    }
    for (int lead = 0; lead < kLeadCount; ++lead) {
        // The header font and colour are chosen again for each lead, since the previous lead's
        // cells left a cell font and black text selected.
        dc.SelectObject(resources_.tableBoldFont);
        dc.SetTextColor(RGB(100, 0, 100));
        RECT header = TableHeaderCell(lead);
        dc.DrawText(texts_.leadNames[lead], &header, kCell);
        dc.SetTextColor(RGB(0, 0, 0));
        for (int slot = 0; slot < kTableRowCount; ++slot) {
            // The hovered row, counted from 1, is bold in every lead's column.
            dc.SelectObject(slot + 1 == hoveredRow_ ? resources_.tableBoldFont : resources_.tableFont);
            const float value = results_.Result(lead, slot);
            // Slots before P duration show two decimals and later slots one: 0.8 shows as 0.80 and
            // 441.66 as 441.7.
            const std::string text = value == kNotAvailable ? "-" : FormatFixed(value, slot < kSlotPDuration ? 2 : 1);
            RECT cell = TableCell(slot, lead);
            dc.DrawText(text, &cell, kCell);
        }
    }
    dc.SelectObject(previousFont);
    heartRateBox_.Draw(dc);
    return true;
}
