#pragma once
// The main frame's bars that belong to other parts of the program: heart rate, filters, the
// stress test, its plots and trends, blood pressure, the print-preview bars, signals data, the
// store bar and the channel buttons. Each shows its controls as its template lays them out;
// the operations the frame calls are here with the work of their own parts still to come.

#include "zave/signal/data_analizer.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/exercise/ui/pressure_bar_rules.h"
#include "zave/shell/dialog_bar.h"

#include <QPushButton>
#include <QToolBar>

#include <string>
#include <vector>

class CBloodPressure;
class CDisplayWnd;
class CErgoPlot;
class CErgoPlotTendencies;
class CGlobalProtocol;
class CMacSliderCtrl;
class CMervaneDoc;
class QCheckBox;
class QRadioButton;

namespace zave::analysis {
class ErgoPlotHost;
class TendenciesBarHost;
}  // namespace zave::analysis

// The beating heart of the heart-rate bar (animation 268): a short run of frames played once
// per R wave, resting on its first frame.
class CHeartAnimation : public QWidget {
public:
    static constexpr int kFrameCount = 8;
    explicit CHeartAnimation(QWidget* parent = nullptr);
    // Plays every frame from the first to the last once, then rests on the first.
    void Play();
    int GetFrame() const { return frame_; }
    int GetPlayCount() const { return plays_; }
    BOOL IsPlaying() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class QTimer* timer_ = nullptr;
    int frame_ = 0;
    int plays_ = 0;
};

// The heart-rate bar: the rate, its share of the age-predicted maximum, the beating heart and
// the lead the R waves are detected on.
class CRateBar : public CDialogBar {
public:
    // Fills the lead list with the protocol's 15 lead names, selects the name of lead `lead`
    // and hands its position (0 when not found) to the frame as the heart-rate lead. The
    // protocol is kept for the choices that follow.
    void FillLeadCombo(CGlobalProtocol* protocol, int lead);
    // The channel whose input is `label` (0 when none) becomes the heart-rate lead; the list's
    // selection stays.
    void SelectLead(const std::string& label);
    void PlayBeatAnimation();
    int GetBeatCount() const { return beats_; }
    CHeartAnimation* GetAnimation() const { return animation_; }

protected:
    void BuildControls(QWidget* body) override;

private:
    // A lead chosen in the list: its place in the lead table is handed to the frame (the
    // detector watches that lead) and kept as the study's heart-rate lead preference.
    void OnLeadChosen(int index);
    void SetPulseRateLead(int lead);

    int beats_ = 0;
    CGlobalProtocol* protocol_ = nullptr;  // not owned
    class QComboBox* lead_ = nullptr;
    CHeartAnimation* animation_ = nullptr;
};

class CFilterBar : public CDialogBar {
public:
    void SetLineFilter(int value);
    void SetMuscleFilter(int value);
    void SetBaselineFilter(int value);
    BOOL IsLineFilterOn() const;
    BOOL IsMuscleFilterOn() const;
    int GetBaselineFilter() const;
    // Reads the filter values through the frame's document.
    void LoadSettings();

protected:
    void BuildControls(QWidget* body) override;

private:
    QCheckBox* line_ = nullptr;
    QCheckBox* muscle_ = nullptr;
    QRadioButton* baseline_[3] = {};
};

// The test-control bar, which the document also feeds frame by frame as an analyser. Its rules
// are zave::exercise::ErgoBarRules; the bar shows their texts, opens the blood-pressure dialogs
// and reaches the document and the frame for them. OnSample runs on the sampler's worker thread
// and only posts the stage-timing messages to the frame; everything else runs on the main thread.
class CErgoBar : public CDialogBar,
                 public CDataAnalizer,
                 private zave::exercise::ErgoBarView,
                 private zave::exercise::ErgoBarHost {
public:
    CErgoBar();
    ~CErgoBar() override;

    // The analyser's slots: each new frame, and a new study.
    void OnSample(UINT frame) override { ProcessTick(frame); }
    void ProcessTick(UINT frame) { rules_.ProcessTick(frame); }
    void Reset() override { rules_.Reset(); }

    // The protocol of the test (not owned); the study document becomes its host.
    void SetProtocol(CErgoProtocol* protocol);
    CErgoProtocol* GetProtocol() const { return rules_.GetProtocol(); }
    void SetTestRunning(BOOL running) { rules_.SetTestRunning(running); }
    BOOL IsTestRunning() const { return rules_.IsTestRunning(); }
    void SetTestStartTime(int ms) { rules_.SetTestStartTime(ms); }
    int GetTestStartTime() const { return rules_.GetTestStartTime(); }
    void SetStageStartTime(int ms) { rules_.SetStageStartTime(ms); }
    void UpdateTimes(LONG timeMs) { rules_.UpdateTimes(int(timeMs)); }
    void ShowEndTestButton() { rules_.ShowEndTestButton(); }
    BYTE IsInLastStage() const { return rules_.IsInLastStage(); }
    BYTE IsTestEnded() const { return rules_.IsTestEnded(); }
    BYTE WasTestStarted() const { return rules_.WasTestStarted(); }
    void EnableTiming(BYTE enable) { rules_.EnableTiming(enable); }
    void StartTest() { rules_.StartTest(); }
    void NextStage(int advise) { rules_.NextStage(advise); }
    void AutoNextStage() { rules_.AutoNextStage(); }
    BYTE GoToRecovery(int fromTimer) { return rules_.GoToRecovery(fromTimer); }
    void EndTest() { rules_.EndTest(); }
    void EditBasalPressure() { rules_.EditBasalPressure(); }
    // The scan stopped: the prompts still open close (a reading typed in one is recorded), and
    // the stage timing ends.
    void ScanStopped() { rules_.ScanStopped(); }
    // When the frame enables Start Test, Next and Comment.
    const zave::exercise::ErgoBarRules& GetRules() const { return rules_; }

protected:
    void BuildControls(QWidget* body) override;

private:
    CMervaneDoc* GetDocument() const;

    // ErgoBarView
    void SetControlText(int id, const std::string& text) override;
    void EnableControl(int id, bool enable) override;
    // ErgoBarHost
    UINT GetCurrentTime() override;
    std::optional<zave::exercise::ui::BasalValues> AskBasalPressures(const std::string& title) override;
    std::optional<std::pair<int, int>> AskBloodPressure(const std::string& stageName) override;
    std::vector<zave::exercise::ui::TypedPressure> CloseBloodPressurePrompts() override;
    void TellUser(const std::string& text) override;
    zave::exercise::ui::BasalPositions GetBasalPositions() override;
    void SetBasalPressures(const zave::exercise::ui::BasalValues& values) override;
    void AddPAEventAt(const zave::exercise::ui::PressureReading& reading) override;
    void AddStageChangeAt(const std::string& name, int time) override;
    float GetWeight() override;
    bool GetAutoPrintNextStage() override;
    void SendPrintCommand() override;
    void StopExerciseDevices() override;
    void ResendBicycleLoad() override;
    void SetTestEndTime() override;
    int GetRecoveryNumber() override;
    void SetRecoveryNumber(int number) override;
    void AddRecoveryStages() override;
    void SendTimingMessage(WPARAM code) override;

    zave::exercise::ErgoBarRules rules_;
    // The blood-pressure prompts open now, innermost last.
    std::vector<CBloodPressure*> m_OpenPrompts;
};

// The plot bar ("ZAVE Plot Bar", template 237): the running test's heart rate, pressures and ST,
// or the last beats of a lead, drawn by the CErgoPlot it holds.
class CErgoPlotBar : public CDialogBar {
public:
    explicit CErgoPlotBar(zave::analysis::ErgoPlotHost& host) : host_(host) {}
    CErgoPlot* GetPlot() const { return plot_; }

protected:
    void BuildControls(QWidget* body) override;

private:
    zave::analysis::ErgoPlotHost& host_;
    CErgoPlot* plot_ = nullptr;
};

// The tendencies bar (template 282): the per-second trends of a finished test or a stored study,
// drawn by the CErgoPlotTendencies it holds.
class CErgoPlotTendenciesBar : public CDialogBar {
public:
    explicit CErgoPlotTendenciesBar(zave::analysis::TendenciesBarHost& host) : host_(host) {}
    CErgoPlotTendencies* GetTendencies() const { return tendencies_; }

protected:
    void BuildControls(QWidget* body) override;
    bool ScrollsItsBody() const override { return true; }

private:
    zave::analysis::TendenciesBarHost& host_;
    CErgoPlotTendencies* tendencies_ = nullptr;
};

// The blood-pressure bar: the latest reading and its change, blinking red and sounding while
// out of the alarm limits. Its rules are zave::exercise::ui::PressureBarRules; the bar forwards
// its timers and check boxes to them and shows what they say.
class CPressBar : public CDialogBar, private zave::exercise::ui::PressureBarWindow {
public:
    CPressBar();
    ~CPressBar() override;
    void Reset() { rules_.Reset(); }
    void SetPressure(int systolic, int diastolic, int restartCount) { rules_.SetPressure(systolic, diastolic, BYTE(restartCount != 0)); }
    void OnTimer(UINT_PTR id) override;
    const zave::exercise::ui::PressureBarRules& GetRules() const { return rules_; }

protected:
    void BuildControls(QWidget* body) override;

private:
    // PressureBarWindow
    void SetTimer(UINT id, UINT elapseMs) override;
    void KillTimer(UINT id) override;
    void SetFieldText(int entry, const std::string& text) override;
    void SetCheckBoxes(bool blinking, bool beeping) override;
    void PlayAlarmSound() override;

    zave::exercise::ui::PressureBarRules rules_;
    CDisplayWnd* fields_[4] = {};
    QCheckBox* blinking_ = nullptr;
    QCheckBox* beeping_ = nullptr;
};

class CPrintSetupDlg : public CDialogBar {
protected:
    void BuildControls(QWidget* body) override;
};

class CSignalAnalysis : public CDialogBar {
protected:
    void BuildControls(QWidget* body) override;
};

// The store bar: Start/End Storage (1049), Start/End Erasure (1037) and Reset (1033). It keeps
// the stretch being stored or erased; the frame's handlers pass it to the document. The state
// works whether or not the bar's buttons were built.
class CStoreBar : public CDialogBar {
public:
    static constexpr int kStorageButton = 1049;
    static constexpr int kErasureButton = 1037;
    static constexpr int kResetButton = 1033;
    static constexpr UINT kEndStorageText = 2278;
    static constexpr UINT kStartStorageText = 2279;
    static constexpr UINT kStartErasureText = 2280;
    static constexpr UINT kEndErasureText = 2281;
    static constexpr UINT kTitle = 2282;  // "Store Bar"

    int IsStoring() const { return storing_; }
    int IsErasing() const { return erasing_; }
    DWORD GetStart() const { return start_; }
    DWORD GetEnd() const { return end_; }
    void StartStorage(DWORD position);
    // A position before the start becomes the start and the old start the end.
    void EndStorage(DWORD position);
    void StartErasure(DWORD position);
    void EndErasure(DWORD position);
    void Reset();

protected:
    void BuildControls(QWidget* body) override;

private:
    void SetEndPosition(DWORD position);
    void SetButtonText(int id, UINT text);

    DWORD end_ = 0;
    DWORD start_ = 0;
    int erasing_ = 0;
    int storing_ = 0;
};

// The print position toolbar: a slider 300 pixels wide (481, page size 2000) whose every move
// sends the frame message 0x503, which makes its position the review position. The frame shows
// it with the print preview, or from the Toolbars dialog.
class CPrintMenuPosition : public QToolBar {
public:
    static constexpr int kSliderId = 481;
    static constexpr int kSliderWidth = 300;
    static constexpr int kPageSize = 2000;
    static constexpr UINT kTitle = 5200;  // "Print Position"

    explicit CPrintMenuPosition(QWidget* parent = nullptr) : QToolBar(parent) {}
    void CreatePositionSlider(class CFrameWnd* frame);
    CMacSliderCtrl* GetSlider() const { return slider_; }

private:
    CMacSliderCtrl* slider_ = nullptr;
};

// A channel's button: its short label and gain on white, or on orange while its channel's
// properties are shown.
class CChannelButton : public QPushButton {
public:
    static constexpr COLORREF kHighlightColor = RGB(255, 128, 64);
    static constexpr COLORREF kTextColor = RGB(0, 0, 128);

    explicit CChannelButton(QWidget* parent = nullptr);
    void SetChannel(int channel) { channel_ = channel; }
    int GetChannel() const { return channel_; }
    void SetHighlight(int highlight);
    int GetHighlight() const { return highlight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int channel_ = 0;
    int highlight_ = 0;
};

// One button per display channel beside a signal view, each beside its channel's strip; the
// buttons run the commands `firstCommand` + i.
class CChannelsBar : public QToolBar {
public:
    static constexpr int kWidth = 40;

    explicit CChannelsBar(UINT firstCommand = 32808);
    BOOL Create(class CFrameWnd* parent, int buttons);
    void SetChannelButtonText(int i, const QString& text, const QString& tip);
    void ShowChannelButton(int i, BOOL show);
    // Null when i is not below the number of buttons.
    CChannelButton* GetChannelButton(int i) const;
    // Places the visible buttons for the bar's height (ChannelButtonPlaces).
    void LayoutButtons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UINT firstCommand_;
    QWidget* body_ = nullptr;
    std::vector<CChannelButton*> buttons_;
    std::vector<int> visible_;
};

// The review pane's channel buttons.
class CStaticChannelsBar : public CChannelsBar {
public:
    CStaticChannelsBar() : CChannelsBar(32843) {}
};
