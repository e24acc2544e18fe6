#pragma once
// CPtvDlg: the late-potential analysis dialog ("LPA", template 355). It is the analysis
// (PtvAnalysis) with its window: "Procesar" processes the input file on a thread of its own and
// shows the run's progress; "Temporal", "Frontal" and "Fase" draw the time-domain results and
// the two frequency-domain views; "Config" opens the options dialog; "Print" closes the dialog
// with OK for the caller to print; "Exit" closes it. The print entry points draw the same
// pictures on a printer page.
//
// Threads: the processing thread never touches a widget. It keeps what the progress display
// shows (counts and the averaged beats so far) under the progress lock and asks the main thread
// to draw it; the main thread draws from a copy taken under that lock. The analysis results are
// published by the analysis itself under its own lock when a run ends. Closing or destroying the
// dialog stops a run and waits for its thread, which never waits for the main thread.

#include "zave/analysis/ptv_analysis.h"
#include "zave/analysis/ptv_config.h"
#include "zave/analysis/ptv_display.h"
#include "zave/docview/main_thread.h"
#include "zave/wintypes.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDC;
class QPushButton;

class CPtvDlg : public QDialog, public zave::analysis::PtvAnalysis {
public:
    static constexpr UINT kTemplateId = 355;
    static constexpr int kProcessButton = 1550;
    static constexpr int kTemporalButton = 1551;
    static constexpr int kFrontalButton = 1552;
    static constexpr int kPhaseButton = 1553;
    static constexpr int kPrintButton = 1554;
    static constexpr int kConfigButton = 1562;
    static constexpr int kExitButton = 2;
    // The canvas the views and the progress are drawn on, in dialog pixels.
    static constexpr int kCanvasWidth = 850;
    static constexpr int kCanvasHeight = 600;
    static constexpr const char* kFirstProcessText = "Primero Seleccione PROCESAR";

    explicit CPtvDlg(QWidget* parent = nullptr);
    ~CPtvDlg() override;

    // The dialog modally: IDOK after Print, IDCANCEL after Exit.
    int DoModal();

    // The buttons.
    void OnProcess();
    void OnTemporal();
    void OnFrontal();
    void OnPhase();
    void OnPrintButton();
    void OnConfig();

    // Print offers itself only once the caller can print the late-potential pages.
    void EnablePrint(bool enable);
    // The options dialog, replaced by tests: IDOK with its choices, or anything else.
    std::function<int(zave::analysis::PtvConfigChoices&)> runConfig;

    // The print variants, drawn into the page's plot rectangle, of which only its right and
    // bottom are used. The time-domain page analyses the averaged beats first when its results
    // are not current; the frequency pages draw the spectra last computed.
    void PrintTimeDomain(CDC* dc, const RECT& plot);
    void PrintFrontal(CDC* dc, const RECT& plot);
    void PrintPhase(CDC* dc, const RECT& plot);

    // The screen variants, onto any device context laid out as the canvas.
    void DrawResults(CDC& dc, int x, int y);
    void DrawVectorMagnitudePlot(CDC& dc);
    void DrawTimeDomainView(CDC& dc);
    void DrawFrontalView(CDC& dc);
    void DrawPhaseView(CDC& dc);

    // The input file "Procesar" reads: the setting PtvPath followed directly by "ECG.DAT".
    static std::filesystem::path InputFile();
    const QImage& GetCanvas() const { return m_Canvas; }
    bool IsRunning() const { return m_Busy; }
    // Waits (serving the main thread) until the running processing has ended and shown its end.
    void WaitForProcessing();
    // The texts the drawings show, in the chosen language.
    static zave::analysis::PtvDisplayTexts LanguageTexts();

protected:
    void done(int result) override;

private:
    class Progress;
    class CanvasView;
    // A view needs a processed recording; otherwise the user is told so.
    bool RequireProcessed();
    std::array<zave::analysis::PtvSpectralMap, 3> LeadMaps() const;
    // Draws the progress kept by the processing thread (main thread).
    void DrawProgress();
    void OnProcessingEnded(bool told);
    void StopProcessing();
    template <class F>
    void DrawOnCanvas(F&& draw);
    void ShowSpectralView(const std::function<void(CDC&)>& draw);
    QPushButton* Button(int id) const;

    QImage m_Canvas;
    CanvasView* m_CanvasView = nullptr;
    std::vector<QPushButton*> m_Buttons;
    bool m_PrintEnabled = false;
    zave::analysis::PtvDisplayTexts m_Texts;
    std::unique_ptr<Progress> m_Progress;
    // What the canvas shows of the run so far (main thread).
    int m_DrawnBeats = -1;
    int m_DrawnSample = -1;
    std::atomic<bool> m_Busy{false};  // from "Procesar" until its end has been shown
    zave::docview::WorkerThread m_Worker;
};
