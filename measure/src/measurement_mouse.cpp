// The mouse on the dialog: the buttons of the top row on every screen, and per screen the
// handlers that move fiducial points, the baseline, calipers and cursors, switch waves on and
// off, zoom, drag traces, choose the lead, preview markers and follow the table's rows. Every
// change goes into the records at once, recomputes what depends on it and asks for a repaint.

#include "lead_points.h"
#include "measurement_dlg.h"
#include "point_rules.h"

#include <cstdlib>
#include <optional>

using namespace zave::measure;

// Sends the press to the top-row buttons first, then to the current screen's handler; a null entry
// in routines_ means that screen ignores the event.
void CMeasurementDlg::OnLButtonDown(int x, int y)
{
    HandleScreenButtons(x, y);
    // After a switch, the new screen's handler sees the same click.
    if (routines_.leftDown != nullptr) {
        (this->*routines_.leftDown)(x, y);
    }
}

// Like the other forwarding handlers, it calls the current screen's routine through its member
// pointer, or does nothing when the pointer is null.
void CMeasurementDlg::OnLButtonUp(int x, int y)
{
    if (routines_.leftUp != nullptr) {
        (this->*routines_.leftUp)(x, y);
    }
}

void CMeasurementDlg::OnMouseMove(int x, int y)
{
    if (routines_.move != nullptr) {
        (this->*routines_.move)(x, y);
    }
}

void CMeasurementDlg::OnRButtonDown(int x, int y)
{
    if (routines_.rightDown != nullptr) {
        (this->*routines_.rightDown)(x, y);
    }
}

void CMeasurementDlg::OnRButtonUp(int x, int y)
{
    if (routines_.rightUp != nullptr) {
        (this->*routines_.rightUp)(x, y);
    }
}

// All seven tests run without an early return; the button rectangles in the layout do not overlap,
// so one click acts on at most one button.
void CMeasurementDlg::HandleScreenButtons(int x, int y)
{
    if (Contains(kAcceptButton, x, y) && host_ != nullptr) {
        host_->EndDialog(kResultAccepted);
    }
    if (Contains(kCancelButton, x, y) && host_ != nullptr) {
        host_->EndDialog(kResultCancelled);
    }
    // Switches only when the click is inside the button, the screen is allowed and it is not
    // already showing; a click on the current screen's button does nothing and keeps that screen's
    // state.
    const auto screenButton = [&](const RECT& button, int screen, bool allowed, void (CMeasurementDlg::*setUp)()) {
        if (Contains(button, x, y) && allowed && currentScreen_ != screen) {
            (this->*setUp)();
            RequestRepaint();
        }
    };
    screenButton(kMeasurementScreenButton, kMeasurementScreen, true, &CMeasurementDlg::SetUpMeasurementScreen);
    // The comparison screen can be reached only when basalAnalysis_ is set.
    screenButton(kComparisonScreenButton, kComparisonScreen, basalAnalysis_, &CMeasurementDlg::SetUpComparisonScreen);
    screenButton(kManualScreenButton, kManualScreen, true, &CMeasurementDlg::SetUpManualScreen);
    screenButton(kTableScreenButton, kTableScreen, true, &CMeasurementDlg::SetUpTableScreen);
    // Printing requests no repaint.
    if (Contains(kPrintButton, x, y)) {
        PictureCapture();
    }
}

// Clicks outside both zoom rectangles return at once. A zoom changes the gain of the current lead
// only and rebuilds its beat display; withBasal also rebuilds the basal display, and only the
// comparison screen passes true.
void CMeasurementDlg::HandleZoom(int x, int y, bool withBasal)
{
    const bool in = Contains(geometry_.zoomIn, x, y);
    const bool out = Contains(geometry_.zoomOut, x, y);
    if (!in && !out) {
        return;
    }
    float& gain = displays_[currentLead_].gain;
    gain = ZoomedGain(gain, in);
    ComputeBeatDisplay(currentLead_);
    if (withBasal) {
        ComputeBasalDisplay(currentLead_);
    }
    RequestRepaint();
}

// The first small view that contains the point wins; the interval, amplitude and wave-check texts
// then follow the new current lead. A click in no view changes nothing.
void CMeasurementDlg::SelectLeadAt(int x, int y)
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        if (Contains(geometry_.smallViews[lead], x, y)) {
            currentLead_ = lead;
            RefreshWaveChecks();
            RefreshIntervalTexts();
            RefreshAmplitudeTexts();
            RequestRepaint();
            return;
        }
    }
}

// The result can lie outside the signal, so every caller checks it against the matching signal
// length before using it.
int CMeasurementDlg::SampleAt(int x, int xOffset) const
{
    return SampleAtX(x, geometry_.largeView.left, xOffset, transform_.largeXScale, transform_.inverseLargeXScale);
}

void CMeasurementDlg::DragBeatTrace(int x, int y)
{
    // The vertical offset belongs to the current lead, while the horizontal offset is shared by
    // all leads, so every lead's display is rebuilt.
    displays_[currentLead_].beatOffset -= (y - lastY_) * transform_.inverseLargeYScale;
    // The sum is cast to int, so any fraction of a sample is dropped at each move.
    beatXOffset_ = static_cast<int>(beatXOffset_ + (x - lastX_) * transform_.inverseLargeXScale);
    // Each move is measured from the previous event, not from the grab point.
    lastX_ = x;
    lastY_ = y;
    ComputeAllBeatDisplays();
}

void CMeasurementDlg::DragBasalTrace(int x, int y)
{
    displays_[currentLead_].basalOffset -= (y - lastY_) * transform_.inverseLargeYScale;
    basalXOffset_ = static_cast<int>(basalXOffset_ + (x - lastX_) * transform_.inverseLargeXScale);
    lastX_ = x;
    lastY_ = y;
    ComputeAllBasalDisplays();
}

// Measurement screen --------------------------------------------------------------------------

void CMeasurementDlg::MeasurementLeftDown(int x, int y)
{
    SLeadInformation& lead = leads_[currentLead_];
    // Seven wave check labels map through kWaveLabelPoints to fiducial points; the first label
    // that takes the click sets presence from its new checked state, and the dependent
    // measurements and label sides are redone.
    for (int i = 0; i < 7; ++i) {
        if (waveLabels_[i].Click(x, y)) {
            const int point = kWaveLabelPoints[i];
            SwitchWave(lead, point, waveLabels_[i].GetChecked(), signalLength_);
            RemeasureAfterPointChange(point);
            ApplyLabelSideRule(lead, displays_[currentLead_]);
            RequestRepaint();
            break;
        }
    }
    // The zoom buttons lie inside the large view: a click on one also picks below.
    HandleZoom(x, y, false);
    if (Contains(geometry_.largeView, x, y)) {
        // The baseline first, then the points in order; a point that is not present is not
        // drawn and cannot be picked.
        std::optional<int> xs[1 + peltrix::kPointCount];
        xs[0] = LargeX(lead.baseline);
        for (int point = 0; point < peltrix::kPointCount; ++point) {
            if (lead.present[point]) {
                xs[1 + point] = LargeX(PointIndex(lead, point));
            }
        }
        const int picked = PickNearest(xs, x);
        if (picked >= 0) {
            draggedIndex_ = picked - 1;
            draggingPoint_ = true;
        }
    } else {
        // A click outside the large view can only choose a lead.
        SelectLeadAt(x, y);
    }
}

// Handles the trace drag, the point drag, the marker preview and the label hover in turn, then
// repaints once if any of them changed something.
void CMeasurementDlg::MeasurementMove(int x, int y)
{
    bool changed = false;
    if (draggingBeat_) {
        DragBeatTrace(x, y);
        changed = true;
    }
    SLeadInformation& lead = leads_[currentLead_];
    if (draggingPoint_ && Contains(geometry_.largeView, x, y)) {
        const int index = SampleAt(x, beatXOffset_);
        // Positions outside the signal are ignored, so the point stays at its last valid sample.
        if (index >= 0 && index < signalLength_) {
            if (draggedIndex_ == kBaselineIndex) {
                // The values follow at the release; the labels show the stored ones meanwhile.
                lead.baseline = index;
                RefreshAmplitudeTexts();
                RefreshAxisTexts();
                ApplyLabelSideRule(lead, displays_[currentLead_]);
                changed = true;
            } else if (MovePoint(lead, draggedIndex_, index, signalLength_)) {
                RemeasureAfterPointChange(draggedIndex_);
                ApplyLabelSideRule(lead, displays_[currentLead_]);
                changed = true;
            }
        }
    }

    // The preview is cleared on every move and rebuilt below, so each move repaints while a
    // preview is showing.
    if (hoverPreview_) {
        hoverPreview_ = false;
        changed = true;
    }
    // Only the first label under the pointer sets the preview, in the order interval, ST, wave.
    // Interval labels use routines 0 to 7, and the others are offset by kFirstStMarker and
    // kFirstWaveMarker; these numbers index kMarkerRoutines in the paint code.
    const auto preview = [&](const CLabel& label, int routine) {
        if (!hoverPreview_ && label.Contains(x, y)) {
            hoverRoutine_ = routine;
            hoverPreview_ = true;
            changed = true;
        }
    };
    for (int i = 0; i < 8; ++i) {
        preview(intervalLabels_[i], i);
    }
    for (int i = 0; i < 3; ++i) {
        preview(stLabels_[i], kFirstStMarker + i);
    }
    for (int i = 0; i < 7; ++i) {
        preview(waveLabels_[i], kFirstWaveMarker + i);
    }

    // Hover is placed before || so that it runs for every label even after changed is already
    // true.
    for (CLabel& label : intervalLabels_) {
        changed = label.Hover(x, y) || changed;
    }
    for (CLabel& label : stLabels_) {
        changed = label.Hover(x, y) || changed;
    }
    for (CCheckLabel& label : waveLabels_) {
        changed = label.Hover(x, y) || changed;
    }
    for (CLabel& label : axisLabels_) {
        changed = label.Hover(x, y) || changed;
    }
    changed = heartRateBox_.Hover(x, y) || changed;
    if (changed) {
        RequestRepaint();
    }
}

// Points were remeasured while they moved; only the baseline waits for the release to rebuild all
// displays and amplitudes.
void CMeasurementDlg::PointRelease(int, int)
{
    if (!draggingPoint_) {
        return;
    }
    draggingPoint_ = false;
    if (draggedIndex_ == kBaselineIndex) {
        ComputeAllBeatDisplays();
        RemeasureAmplitudes();
    }
    RequestRepaint();
}

// A drag starts only inside the large view, and the press position becomes the anchor for the
// deltas.
void CMeasurementDlg::TraceGrab(int x, int y)
{
    if (Contains(geometry_.largeView, x, y)) {
        draggingBeat_ = true;
        lastX_ = x;
        lastY_ = y;
    }
}

void CMeasurementDlg::TraceRelease(int, int)
{
    draggingBeat_ = false;
    RequestRepaint();
}

// Comparison screen ---------------------------------------------------------------------------

void CMeasurementDlg::ComparisonLeftDown(int x, int y)
{
    // A click that toggles a check label is used up there; because of the ||, at most one of the
    // two labels toggles.
    if (amplitudeCheck_.Click(x, y) || timeCheck_.Click(x, y)) {
        RequestRepaint();
        return;
    }
    HandleZoom(x, y, true);
    if (Contains(geometry_.largeView, x, y)) {
        // Cursor 0 sits on the beat trace with the beat offset. Cursor 1 sits on the basal trace
        // with the basal offset and can be picked only when a basal trace exists. The picked slot
        // is the cursor index itself.
        std::optional<int> xs[2];
        xs[0] = LargeX(cursors_[0]);
        if (!displays_[currentLead_].basalLargeY.empty()) {
            xs[1] = ScreenX(geometry_.largeView.left, cursors_[1], basalXOffset_, transform_.largeXScale);
        }
        const int picked = PickNearest(xs, x);
        if (picked >= 0) {
            draggedIndex_ = picked;
            draggingPoint_ = true;
        }
    } else {
        SelectLeadAt(x, y);
    }
    RequestRepaint();
}

// Drags whichever trace is vertically nearer to the pointer at the pointer's column. A sample out
// of range scores 10000, and ties go to the basal trace; for example, at y = 300 a beat value of
// 310 scores 10 and a basal value of 295 scores 5, so the basal trace moves.
void CMeasurementDlg::ComparisonTraceGrab(int x, int y)
{
    if (!Contains(geometry_.largeView, x, y)) {
        return;
    }
    const SLeadDisplay& display = displays_[currentLead_];
    const auto distance = [y](const std::vector<int>& trace, int index, int length) {
        if (index < 0 || index >= length || index >= static_cast<int>(trace.size())) {
            return 10000;
        }
        return std::abs(y - trace[index]);
    };
    const int beat = distance(display.largeY, SampleAt(x, beatXOffset_), signalLength_);
    const int basal = distance(display.basalLargeY, SampleAt(x, basalXOffset_), basalSignalLength_);
    if (beat < basal) {
        draggingBeat_ = true;
    } else {
        draggingBasal_ = true;
    }
    lastX_ = x;
    lastY_ = y;
}

void CMeasurementDlg::ComparisonMove(int x, int y)
{
    bool changed = false;
    if (draggingBeat_) {
        DragBeatTrace(x, y);
        changed = true;
    }
    if (draggingBasal_) {
        DragBasalTrace(x, y);
        changed = true;
    }
    if (draggingPoint_ && Contains(geometry_.largeView, x, y)) {
        // Each cursor uses its own trace's offset and is limited by its own signal length.
        if (draggedIndex_ == 0) {
            const int index = SampleAt(x, beatXOffset_);
            if (index >= 0 && index < signalLength_) {
                cursors_[0] = index;
                changed = true;
            }
        } else if (draggedIndex_ == 1) {
            const int index = SampleAt(x, basalXOffset_);
            if (index >= 0 && index < basalSignalLength_) {
                cursors_[1] = index;
                changed = true;
            }
        }
    }
    changed = amplitudeCheck_.Hover(x, y) || changed;
    changed = timeCheck_.Hover(x, y) || changed;
    if (changed) {
        RequestRepaint();
    }
}

void CMeasurementDlg::CursorRelease(int, int)
{
    draggingPoint_ = false;
    RequestRepaint();
}

// Both drag flags are cleared, because this screen can drag either trace.
void CMeasurementDlg::ComparisonTraceRelease(int, int)
{
    draggingBeat_ = false;
    RequestRepaint();
    draggingBasal_ = false;
    RequestRepaint();
}

// Manual measurement screen -------------------------------------------------------------------

void CMeasurementDlg::ManualLeftDown(int x, int y)
{
    HandleZoom(x, y, false);
    if (Contains(geometry_.largeView, x, y)) {
        // Both calipers can always be picked, and the picked slot becomes the caliper index.
        const std::optional<int> xs[2] = {LargeX(calipers_[0]), LargeX(calipers_[1])};
        const int picked = PickNearest(xs, x);
        if (picked >= 0) {
            draggedIndex_ = picked;
            draggingPoint_ = true;
        }
    } else {
        SelectLeadAt(x, y);
    }
    RequestRepaint();
}

void CMeasurementDlg::ManualMove(int x, int y)
{
    bool changed = false;
    if (draggingBeat_) {
        DragBeatTrace(x, y);
        changed = true;
    }
    // draggedIndex_ is shared with the other screens, so only the values 0 and 1 are accepted here
    // as caliper indices.
    if (draggingPoint_ && (draggedIndex_ == 0 || draggedIndex_ == 1) && Contains(geometry_.largeView, x, y)) {
        const int index = SampleAt(x, beatXOffset_);
        if (index >= 0 && index < signalLength_) {
            calipers_[draggedIndex_] = index;
            changed = true;
        }
    }
    if (changed) {
        RequestRepaint();
    }
}

// Measurements table screen -------------------------------------------------------------------

void CMeasurementDlg::RowHover(int, int y)
{
    // Repaints only when the hovered row changes, not on every move within a row.
    const int row = TableRowAt(y);
    if (row != hoveredRow_) {
        hoveredRow_ = row;
        RequestRepaint();
    }
}
