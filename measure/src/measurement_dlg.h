#pragma once
// CMeasurementDlg: everything of one measurement run except the window: the lead records and
// the settings the interface passes, the display records, the results, the texts, the four
// screens with their labels, mouse handling and paint routines, the two frame buffers, the
// coalesced repaint and the picture capture. The window (a QDialog, see measurement_window.h)
// exists only during a modal run and forwards its events here; without it the object still
// initialises, measures, reacts to the mouse and renders, which is what tests drive.

#include "labels.h"
#include "lead_display.h"
#include "markers.h"
#include "measurement_layout.h"
#include "texts.h"
#include "wave_measurements.h"
#include "zave/peltrix.h"

#include "zave/wintypes.h"

#include <QImage>

#include <array>
#include <string>
#include <vector>

class CDC;
class QPainter;

namespace zave::measure {

using peltrix::kResultAccepted;
using peltrix::kResultCancelled;
using peltrix::kResultNoWindow;
using peltrix::kResultPicture;

// The repaint timer: any number of requests within its period give one render.
inline constexpr int kRepaintTimerId = 3001;
inline constexpr int kRepaintTimerMs = 2;

// The fixed client area of the dialog, the size of its screen backgrounds.
inline constexpr int kClientWidth = 1021;
inline constexpr int kClientHeight = 679;

// The automatic J-to-ST distance: 80 ms, or 60 ms from this heart rate on.
inline constexpr float kFastHeartRate = 120.0f;

enum Screen : int { kMeasurementScreen, kComparisonScreen, kManualScreen, kTableScreen };

// The dragged index of the baseline on the measurement screen (points are 0 to 10).
inline constexpr int kBaselineIndex = -1;

// The marker routines, one per measurement label: the interval labels, the wave check labels,
// the ST labels.
inline constexpr int kMarkerCount = 18;
inline constexpr int kFirstWaveMarker = 8;
inline constexpr int kFirstStMarker = 15;

// What the window does for the dialog.
class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual void SetDialogTimer(int id, int elapseMs) = 0;
    virtual void KillDialogTimer(int id) = 0;
    virtual void Invalidate() = 0;
    virtual void EndDialog(int result) = 0;
    virtual void SetWindowText(const std::string& text) = 0;
    virtual void CopyToClipboard(const QImage& frame) = 0;
};

// Keys the dialog reacts to while Ctrl is held.
enum class DialogKey { Other, C, Keypad3, F1, P };

// One tooltip tool: a button's rectangle and its text (empty texts show nothing).
struct Tool {
    int id = 0;
    RECT rect{};
    std::string text;
};

}  // namespace zave::measure

class CMeasurementDlg {
public:
    using DialogHost = zave::measure::DialogHost;

    CMeasurementDlg();
    CMeasurementDlg(const CMeasurementDlg&) = delete;
    CMeasurementDlg& operator=(const CMeasurementDlg&) = delete;

    // Settings of the interface.
    void SetPeriod(float period) { period_ = period; }
    float GetPeriod() const { return period_; }
    void SetSignalLength(int n) { signalLength_ = n; }
    int GetSignalLength() const { return signalLength_; }
    void SetBasalSignalLength(int n) { basalSignalLength_ = n; }
    int GetBasalSignalLength() const { return basalSignalLength_; }
    void SetQStep(float q) { qStep_ = q; }
    float GetQStep() const { return qStep_; }
    void SetHeartRate(float bpm);
    float GetHeartRate() const { return heartRate_; }
    void SetJSTDistance(float ms) { jstDistance_ = ms; }
    float GetJSTDistance() const { return jstDistance_; }
    SLeadInformation* GetLeadInformation() { return leads_.data(); }
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& GetTitle() const { return title_; }
    void SetBasalAnalysis(bool on) { basalAnalysis_ = on; }
    bool GetBasalAnalysis() const { return basalAnalysis_; }
    void Reset();
    bool SetLanguage(int language);
    int GetLanguage() const { return language_; }
    void SetPrintingState(bool allowed) { printingState_ = allowed; }
    bool GetPrintingState() const { return printingState_; }
    const DMPrintInfo& GetPrintInfo() const { return printInfo_; }
    void ClearPicture() { printInfo_.picture = DMPicture(); }

    // A modal run: the mode, then the window's initialisation and events.
    void SetMode(int screenCode, int lead, bool closeAtOnce);
    // The whole initialisation; ends the dialog through the host in print and close modes.
    void OnInitDialog(DialogHost& host);
    // The window is gone: no host any more.
    void OnDestroy();
    void OnClose();
    void OnTimer(int id);
    void OnKeyDown(zave::measure::DialogKey key, bool ctrlDown);
    // Mouse messages in client pixels; each goes to the current screen's handler.
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnMouseMove(int x, int y);
    void OnRButtonDown(int x, int y);
    void OnRButtonUp(int x, int y);
    // Copies the front buffer to the window.
    void OnPaint(QPainter& painter);
    // The frame to show; empty before the first render.
    const QImage& FrontBuffer() const { return *front_; }
    // Asks for one render soon; requests before it happens collapse into it.
    void RequestRepaint();
    void Render();
    // Draws the current screen whole into a device context; what Render does into the back
    // buffer, and what tests record.
    bool PaintScreen(CDC& dc);
    void PictureCapture();
    void ClipboardCopy();

    // The tooltip tools of the current screen, and the text to show at a point: empty when
    // no tool with a text is there or the dialog is not ready.
    const std::vector<zave::measure::Tool>& GetTools() const { return tools_; }
    std::string TooltipAt(int x, int y) const;

    // State read by the window and by tests.
    bool IsInitialised() const { return initialised_; }
    bool IsReady() const { return ready_; }
    int GetCurrentScreen() const { return currentScreen_; }
    int GetCurrentLead() const { return currentLead_; }
    int GetJstSamples() const { return jstSamples_; }
    int GetSlopeStep() const { return slopeStep_; }
    int GetRenderCount() const { return renderCount_; }
    const std::array<int, 2>& GetCalipers() const { return calipers_; }
    int GetBeatCursor() const { return cursors_[0]; }
    int GetBasalCursor() const { return cursors_[1]; }
    int GetBeatXOffset() const { return beatXOffset_; }
    int GetBasalXOffset() const { return basalXOffset_; }
    int GetDraggedIndex() const { return draggedIndex_; }
    bool IsDraggingPoint() const { return draggingPoint_; }
    bool IsDraggingBeat() const { return draggingBeat_; }
    bool IsDraggingBasal() const { return draggingBasal_; }
    bool IsHoverPreviewOn() const { return hoverPreview_; }
    int GetHoverRoutine() const { return hoverRoutine_; }
    int GetHoveredRow() const { return hoveredRow_; }
    const zave::measure::SLeadDisplay& GetDisplay(int lead) const { return displays_[lead]; }
    const zave::measure::WaveMeasurements& GetResults() const { return results_; }
    const zave::measure::PeltrixTexts& GetTexts() const { return texts_; }
    // The label captions, taken from the texts at the initialisation.
    const zave::measure::PeltrixTexts& GetCaptions() const { return captions_; }
    const std::string& GetHeartRateText() const { return heartRateBox_.GetValueText(); }
    const RECT& GetLargeView() const { return geometry_.largeView; }
    const zave::measure::ScreenGeometry& GetGeometry() const { return geometry_; }
    const zave::measure::DisplayTransform& GetTransform() const { return transform_; }
    const zave::measure::CLabel& GetIntervalLabel(int i) const { return intervalLabels_[i]; }
    const zave::measure::CCheckLabel& GetWaveLabel(int i) const { return waveLabels_[i]; }
    const zave::measure::CLabel& GetStLabel(int i) const { return stLabels_[i]; }
    const zave::measure::CLabel& GetAxisLabel(int i) const { return axisLabels_[i]; }
    const zave::measure::CLabel& GetHeartRateBox() const { return heartRateBox_; }
    const zave::measure::CCheckLabel& GetAmplitudeCheck() const { return amplitudeCheck_; }
    const zave::measure::CCheckLabel& GetTimeCheck() const { return timeCheck_; }
    // Screen x of a beat sample in the large view.
    int LargeX(int sample) const;
    zave::measure::MeasureContext Context() const;

private:
    using PaintRoutine = bool (CMeasurementDlg::*)(CDC&);
    using MouseRoutine = void (CMeasurementDlg::*)(int, int);
    using MarkerRoutine = bool (CMeasurementDlg::*)(CDC&);

    struct ScreenRoutines {
        PaintRoutine paint = nullptr;
        MouseRoutine move = nullptr;
        MouseRoutine leftDown = nullptr;
        MouseRoutine leftUp = nullptr;
        MouseRoutine rightDown = nullptr;
        MouseRoutine rightUp = nullptr;
    };

    static const MarkerRoutine kMarkerRoutines[zave::measure::kMarkerCount];

    void SetUpLabels();
    void TakeCaptions();
    void InitialPlacement();
    void ComputeBeatDisplay(int lead);
    void ComputeAllBeatDisplays();
    void ComputeBasalDisplay(int lead);
    void ComputeAllBasalDisplays();

    // Screen set-ups (measurement_screens.cpp).
    bool SetUpScreenByCode(int screenCode);
    void SetUpMeasurementScreen();
    void SetUpComparisonScreen();
    void SetUpManualScreen();
    void SetUpTableScreen();
    void PlaceViews(const zave::measure::ScreenGeometry& geometry);
    void RebuildTooltips(bool withZoom);

    // Label texts from the results of the current lead.
    void RefreshIntervalTexts();
    void RefreshAmplitudeTexts();
    void RefreshAxisTexts();
    void RefreshSlotText(int slot);
    void RefreshWaveChecks();
    void RemeasureAfterPointChange(int point);
    void RemeasureAmplitudes();

    // Mouse handling (measurement_mouse.cpp).
    void HandleScreenButtons(int x, int y);
    void HandleZoom(int x, int y, bool withBasal);
    void SelectLeadAt(int x, int y);
    void DragBeatTrace(int x, int y);
    void DragBasalTrace(int x, int y);
    int SampleAt(int x, int xOffset) const;
    void MeasurementMove(int x, int y);
    void MeasurementLeftDown(int x, int y);
    void PointRelease(int x, int y);
    void TraceGrab(int x, int y);
    void TraceRelease(int x, int y);
    void ComparisonMove(int x, int y);
    void ComparisonLeftDown(int x, int y);
    void CursorRelease(int x, int y);
    void ComparisonTraceGrab(int x, int y);
    void ComparisonTraceRelease(int x, int y);
    void ManualMove(int x, int y);
    void ManualLeftDown(int x, int y);
    void RowHover(int x, int y);

    // Painting (measurement_paint.cpp, screen_paint.cpp), all into one device context.
    bool PaintMeasurementScreen(CDC& dc);
    bool PaintComparisonScreen(CDC& dc);
    bool PaintManualScreen(CDC& dc);
    bool PaintTableScreen(CDC& dc);
    void DrawBackground(CDC& dc, const QImage& picture) const;
    void DrawTrace(CDC& dc, const std::vector<int>& y, const RECT& view, int xOffset, float xScale,
                   const CPen& pen) const;
    void DrawBeatTrace(CDC& dc) const;
    void DrawBasalTrace(CDC& dc) const;
    void DrawSmallBeatTrace(int lead, CDC& dc) const;
    void DrawSmallBasalTrace(int lead, CDC& dc) const;
    void DrawLeadTitle(CDC& dc) const;
    void DrawSmallTitles(CDC& dc) const;
    void DrawFiducialPoints(CDC& dc) const;
    void DrawCalipers(CDC& dc) const;
    void DrawComparisonCursors(CDC& dc) const;
    void DrawAllLabels(CDC& dc) const;
    void DrawCrossHair(CDC& dc, int x, int y, const CPen& pen) const;
    void DrawDot(CDC& dc, int x, int y) const;
    std::string GainLabel(int lead) const;
    int SmallX(int lead, int sample) const;
    // Clipping of the views: the drawing layer has no clip regions, so the render's painter
    // clips what the device context draws through it.
    void SelectClip(const RECT& view) const;
    void RemoveClip() const;

    // Markers (marker_routines.cpp).
    void DrawIntervalMarker(const zave::measure::MarkerRecord& marker, CDC& dc) const;
    void DrawAmplitudeMarker(const zave::measure::MarkerRecord& marker, CDC& dc) const;
    void DrawMarkerDots(const zave::measure::MarkerRecord& marker, CDC& dc) const;
    void WriteValueColumn(int slot, CDC& dc) const;
    zave::measure::MarkerRecord MarkerBetween(int index1, int index2) const;
    bool IntervalMarkerRoutine(CDC& dc, int slot, int point1, int point2, const std::string& caption);
    bool AmplitudeMarkerRoutine(CDC& dc, int slot, int index, const std::string& text);
    bool MarkPd(CDC& dc);
    bool MarkRr(CDC& dc);
    bool MarkQrsd(CDC& dc);
    bool MarkQt(CDC& dc);
    bool MarkTd(CDC& dc);
    bool MarkQtc(CDC& dc);
    bool MarkPrSegment(CDC& dc);
    bool MarkPrInterval(CDC& dc);
    bool MarkP(CDC& dc);
    bool MarkNothing(CDC& dc);
    bool MarkQ(CDC& dc);
    bool MarkR(CDC& dc);
    bool MarkS(CDC& dc);
    bool MarkT(CDC& dc);
    bool MarkQrs(CDC& dc);
    bool MarkSt(CDC& dc);
    bool MarkStSlope(CDC& dc);

    // Mode of the current run.
    int screenCode_ = 0;
    int currentLead_ = 0;
    bool closeAtOnce_ = false;
    ScreenRoutines routines_;
    bool initialised_ = false;
    bool painting_ = false;

    zave::measure::DisplayTransform transform_;
    zave::measure::ScreenGeometry geometry_;
    std::vector<zave::measure::Tool> tools_;
    bool rebuildingTooltips_ = false;

    // Screen elements.
    std::array<zave::measure::CLabel, 8> intervalLabels_;
    std::array<zave::measure::CCheckLabel, 7> waveLabels_;
    std::array<zave::measure::CLabel, 3> stLabels_;
    std::array<zave::measure::CLabel, 3> axisLabels_;
    zave::measure::CLabel heartRateBox_;
    zave::measure::CCheckLabel amplitudeCheck_;
    zave::measure::CCheckLabel timeCheck_;

    int language_ = 0;
    zave::measure::PeltrixTexts texts_;
    zave::measure::PeltrixTexts captions_;

    bool basalAnalysis_ = false;
    int jstSamples_ = 0;
    float jstDistance_ = -1.0f;
    int slopeStep_ = 0;
    float slopeSpan_ = 20.0f;
    std::array<SLeadInformation, zave::measure::kLeadCount> leads_{};
    float heartRate_ = 60.0f;
    float period_ = 1.0f;
    float qStep_ = 1.0f;
    int signalLength_ = 1200;
    int basalSignalLength_ = 1200;
    std::array<zave::measure::SLeadDisplay, zave::measure::kLeadCount> displays_;
    int beatXOffset_ = 0;
    int basalXOffset_ = 0;
    zave::measure::WaveMeasurements results_;

    bool repaintAllowed_ = true;
    bool rendering_ = false;
    int renderCount_ = 0;
    int currentScreen_ = zave::measure::kMeasurementScreen;
    // Interaction: on the measurement screen the dragged point (-1 the baseline), on the
    // manual screen the caliper, on the comparison screen the cursor (0 beat, 1 basal).
    int draggedIndex_ = 0;
    bool draggingPoint_ = false;
    bool draggingBeat_ = false;
    bool draggingBasal_ = false;
    int lastX_ = 0;
    int lastY_ = 0;
    bool hoverPreview_ = false;
    int hoverRoutine_ = 0;
    int hoveredRow_ = -1;
    std::array<int, 2> calipers_{};
    std::array<int, 2> cursors_{};  // beat, basal

    // Two frames: the front one is shown and captured, the back one drawn.
    QImage buffers_[2];
    QImage* front_ = &buffers_[0];
    QImage* back_ = &buffers_[1];

    zave::measure::DrawingResources resources_;
    // Pictures: the backgrounds of screens 0 to 3 and the check image.
    std::array<QImage, 4> backgrounds_;
    QImage checkImage_;
    QPainter* renderPainter_ = nullptr;  // during a render

    std::string title_;
    DMPrintInfo printInfo_;
    bool ready_ = false;
    bool printingState_ = true;
    DialogHost* host_ = nullptr;
};
