// The four screens of the dialog: each set-up installs the screen's paint and mouse routines,
// places its views, recomputes what depends on them and rebuilds the tooltips.

#include "measurement_dlg.h"

using namespace zave::measure;

// Codes 0 and 1 both open the measurement screen, 2 the table and 3 the comparison screen, and the
// manual screen has no code here. An unknown code empties the routine table and returns false, so
// no screen is set up.
bool CMeasurementDlg::SetUpScreenByCode(int screenCode)
{
    switch (screenCode) {
    case 0:
    case 1: SetUpMeasurementScreen(); return true;
    case 2: SetUpTableScreen(); return true;
    case 3: SetUpComparisonScreen(); return true;
    default: routines_ = ScreenRoutines(); return false;
    }
}

// The geometry is stored first because the transform is built from its large view and its first
// small view, so smallViews must hold at least one view. The dragged index goes back to 0 because
// the views have moved. The beat displays are recomputed last, after the new transform.
void CMeasurementDlg::PlaceViews(const ScreenGeometry& geometry)
{
    geometry_ = geometry;
    draggedIndex_ = 0;
    transform_ = ComputeTransform(geometry_.largeView, geometry_.smallViews[0], period_, qStep_);
    ComputeAllBeatDisplays();
}

void CMeasurementDlg::SetUpMeasurementScreen()
{
    currentScreen_ = kMeasurementScreen;
    // The six entries are, in order: paint, move, left down, release, trace grab and trace
    // release. The manual screen reuses CursorRelease from the comparison screen and
    // TraceGrab/TraceRelease from this one.
    routines_ = {&CMeasurementDlg::PaintMeasurementScreen, &CMeasurementDlg::MeasurementMove,
                 &CMeasurementDlg::MeasurementLeftDown,    &CMeasurementDlg::PointRelease,
                 &CMeasurementDlg::TraceGrab,              &CMeasurementDlg::TraceRelease};
    PlaceViews(MeasurementGeometry());
    RefreshWaveChecks();
    RefreshIntervalTexts();
    RefreshAmplitudeTexts();
    RefreshAxisTexts();
    RebuildTooltips(true);
}

void CMeasurementDlg::SetUpComparisonScreen()
{
    currentScreen_ = kComparisonScreen;
    routines_ = {&CMeasurementDlg::PaintComparisonScreen, &CMeasurementDlg::ComparisonMove,
                 &CMeasurementDlg::ComparisonLeftDown,    &CMeasurementDlg::CursorRelease,
                 &CMeasurementDlg::ComparisonTraceGrab,   &CMeasurementDlg::ComparisonTraceRelease};
    PlaceViews(WideGeometry());
    ComputeAllBasalDisplays();
    RebuildTooltips(true);
}

void CMeasurementDlg::SetUpManualScreen()
{
    currentScreen_ = kManualScreen;
    routines_ = {&CMeasurementDlg::PaintManualScreen, &CMeasurementDlg::ManualMove,
                 &CMeasurementDlg::ManualLeftDown,    &CMeasurementDlg::CursorRelease,
                 &CMeasurementDlg::TraceGrab,         &CMeasurementDlg::TraceRelease};
    PlaceViews(WideGeometry());
    RebuildTooltips(true);
}

void CMeasurementDlg::SetUpTableScreen()
{
    // The table keeps the views of the screen before it.
    currentScreen_ = kTableScreen;
    // Only paint and hover are set, and the other four entries are null. geometry_ is left as the
    // previous screen placed it, and no row is hovered until the mouse moves over one.
    routines_ = {&CMeasurementDlg::PaintTableScreen, &CMeasurementDlg::RowHover, nullptr, nullptr, nullptr, nullptr};
    hoveredRow_ = -1;
    // The table picture draws no zoom buttons, so no zoom tooltips are added.
    RebuildTooltips(false);
}

// Each tooltip text is found at its id minus kFirstTooltipId. The zoom entries read their
// rectangles from geometry_, so PlaceViews must run before this for them to match the screen.
// rebuildingTooltips_ is true only while tools_ is being refilled.
void CMeasurementDlg::RebuildTooltips(bool withZoom)
{
    rebuildingTooltips_ = true;
    tools_.clear();
    for (int button = 0; button < kDialogButtonCount; ++button) {
        const int id = kButtonTooltipIds[button];
        tools_.push_back({id, kDialogButtons[button], texts_.tooltips[id - kFirstTooltipId]});
    }
    if (withZoom) {
        tools_.push_back({kZoomInTooltipId, geometry_.zoomIn, texts_.tooltips[kZoomInTooltipId - kFirstTooltipId]});
        tools_.push_back({kZoomOutTooltipId, geometry_.zoomOut, texts_.tooltips[kZoomOutTooltipId - kFirstTooltipId]});
    }
    rebuildingTooltips_ = false;
}
