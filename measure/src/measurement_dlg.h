#pragma once
// CMeasurementDlg: everything of one measurement run except the window: the lead records and
// the settings the interface passes, the display records, the results, the texts, the two
// frame buffers, the coalesced repaint and the picture capture. The window (a QDialog, see
// measurement_window.h) exists only during a modal run and forwards its events here; without
// it the object still initialises, measures and renders, which is what tests drive.

#include "lead_display.h"
#include "measurement_layout.h"
#include "texts.h"
#include "wave_measurements.h"
#include "zave/peltrix.h"

#include "wintypes.h"

#include <QImage>

#include <array>
#include <string>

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
    void OnLButtonDown(int x, int y);
    // Copies the front buffer to the window.
    void OnPaint(QPainter& painter);
    // The frame to show; empty before the first render.
    const QImage& FrontBuffer() const { return *front_; }
    // Asks for one render soon; requests before it happens collapse into it.
    void RequestRepaint();
    void Render();
    void PictureCapture();
    void ClipboardCopy();

    // State read by the window and by tests.
    bool IsInitialised() const { return initialised_; }
    bool IsReady() const { return ready_; }
    int GetCurrentScreen() const { return currentScreen_; }
    int GetCurrentLead() const { return currentLead_; }
    int GetJstSamples() const { return jstSamples_; }
    int GetSlopeStep() const { return slopeStep_; }
    int GetRenderCount() const { return renderCount_; }
    const std::array<int, 2>& GetCalipers() const { return calipers_; }
    int GetBeatCursor() const { return beatCursor_; }
    int GetBasalCursor() const { return basalCursor_; }
    int GetBeatXOffset() const { return beatXOffset_; }
    int GetBasalXOffset() const { return basalXOffset_; }
    const zave::measure::SLeadDisplay& GetDisplay(int lead) const { return displays_[lead]; }
    const zave::measure::WaveMeasurements& GetResults() const { return results_; }
    const zave::measure::PeltrixTexts& GetTexts() const { return texts_; }
    // The label captions, taken from the texts at the initialisation.
    const zave::measure::PeltrixTexts& GetCaptions() const { return captions_; }
    const std::string& GetHeartRateText() const { return heartRateText_; }
    const RECT& GetLargeView() const { return largeView_; }
    zave::measure::MeasureContext Context() const;

private:
    using PaintRoutine = bool (CMeasurementDlg::*)(CDC&);

    void InitialPlacement();
    void ComputeAllBeatDisplays();
    void SetUpMeasurementScreen();
    bool SetUpScreen(int screenCode);

    // Painting (measurement_paint.cpp), all into the device context of the back buffer.
    bool PaintMeasurementScreen(CDC& dc);
    void DrawBeatTrace(CDC& dc) const;
    void DrawSmallBeatTrace(int lead, CDC& dc) const;
    void DrawLeadTitle(CDC& dc) const;
    void DrawSmallTitles(CDC& dc) const;
    void DrawFiducialPoints(CDC& dc) const;
    void DrawAllLabels(CDC& dc) const;
    void DrawHeartRateBox(CDC& dc) const;
    std::string GainLabel(int lead) const;
    int LargeX(int sample) const;
    int SmallX(int lead, int sample) const;
    // Clipping of the views: the drawing layer has no clip regions, so the render's painter
    // clips what the device context draws through it.
    void SelectClip(const RECT& view) const;
    void RemoveClip() const;

    // Mode of the current run.
    int screenCode_ = 0;
    int currentLead_ = 0;
    bool closeAtOnce_ = false;
    PaintRoutine paint_ = nullptr;
    bool initialised_ = false;
    bool painting_ = false;

    zave::measure::DisplayTransform transform_;
    RECT largeView_{};
    RECT titleBox_{};
    RECT gainBox_{};
    std::array<RECT, zave::measure::kLeadCount> smallViews_{};

    int language_ = 0;
    zave::measure::PeltrixTexts texts_;
    zave::measure::PeltrixTexts captions_;
    std::string heartRateText_;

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
    int draggedIndex_ = 0;
    bool draggingPoint_ = false;
    bool draggingBeat_ = false;
    bool draggingBasal_ = false;
    bool hoverPreview_ = false;
    std::array<int, 2> calipers_{};
    int beatCursor_ = 0;
    int basalCursor_ = 0;

    // Two frames: the front one is shown and captured, the back one drawn.
    QImage buffers_[2];
    QImage* front_ = &buffers_[0];
    QImage* back_ = &buffers_[1];

    zave::measure::DrawingResources resources_;
    QImage measurementBackground_;
    QPainter* renderPainter_ = nullptr;  // during a render

    std::string title_;
    DMPrintInfo printInfo_;
    bool ready_ = false;
    bool printingState_ = true;
    DialogHost* host_ = nullptr;
};
