#pragma once
// The main frame's bars that belong to other parts of the program: heart rate, filters, the
// stress test, its plots and trends, blood pressure, the print-preview bars, signals data, the
// store bar and the channel buttons. Each shows its controls as its template lays them out;
// the operations the frame calls are here with the work of their own parts still to come.

#include "data_analizer.h"
#include "zave/shell/dialog_bar.h"

#include <QToolBar>

#include <string>
#include <vector>

class CDisplayWnd;
class CGlobalProtocol;
class CMacSliderCtrl;
class CMervaneDoc;
class QPushButton;
class QCheckBox;
class QRadioButton;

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
    // A lead chosen in the list: the channel showing it (0 when none) is handed to the frame
    // and kept as the study's heart-rate lead preference.
    void OnLeadChosen(const QString& name);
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

// The test-control bar, which the document also feeds frame by frame as an analyser.
class CErgoBar : public CDialogBar, public CDataAnalizer {
public:
    void EnableTiming(BYTE enable) { timing_ = enable; }
    BOOL IsTestRunning() const { return running_; }
    void NextStage(int fromWarning);
    void AutoNextStage();
    void EditBasalPressure();
    void UpdateTimes(LONG timeMs);
    void Reset() override;

protected:
    void BuildControls(QWidget* body) override;

private:
    BYTE timing_ = 0;
    BOOL running_ = FALSE;
};

class CErgoPlot : public CDialogBar {
public:
    void AddHeartRate(int rate);
    void AddST(double level);
    void SetBeat(LONG position);
    void AddPressure(int systolic, int diastolic, LONG time);
    void FillLeadCombo(CGlobalProtocol* protocol, int lead);
    void ResetAll();
    const std::vector<int>& GetHeartRates() const { return rates_; }
    const std::vector<double>& GetStLevels() const { return st_; }
    LONG GetBeat() const { return beat_; }

protected:
    void BuildControls(QWidget* body) override;

private:
    std::vector<int> rates_;
    std::vector<double> st_;
    LONG beat_ = -1;
};

class CErgoPlotTendencies : public CDialogBar {
public:
    void SetDocument(CMervaneDoc* document) { document_ = document; }
    void SetCurrentTime(LONG timeMs);

protected:
    void BuildControls(QWidget* body) override;

private:
    CMervaneDoc* document_ = nullptr;
    CDisplayWnd* time_ = nullptr;
};

class CPressBar : public CDialogBar {
public:
    void Reset();
    void SetPressure(int systolic, int diastolic, int flag);

protected:
    void BuildControls(QWidget* body) override;
};

// The print-preview button bar.
class CPrintMenuBarra : public CDialogBar {
protected:
    void BuildControls(QWidget* body) override;
};

// The print-window slider bar.
class CPrintMenuBarraDesp : public CDialogBar {
protected:
    void BuildControls(QWidget* body) override;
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

// The print-position toolbar: a slider over the printed window.
class CPrintMenuPosition : public QToolBar {
public:
    explicit CPrintMenuPosition(QWidget* parent = nullptr) : QToolBar(parent) {}
    void CreatePositionSlider();
    CMacSliderCtrl* GetSlider() const { return slider_; }

private:
    CMacSliderCtrl* slider_ = nullptr;
};

// One button per display channel beside a signal view; the buttons run the commands
// `firstCommand` + i.
class CChannelsBar : public QToolBar {
public:
    explicit CChannelsBar(UINT firstCommand = 32808);
    BOOL Create(class CFrameWnd* parent, int buttons);
    void SetChannelButtonText(int i, const QString& text, const QString& tip);
    void ShowChannelButton(int i, BOOL show);
    QPushButton* GetChannelButton(int i) const;
    const std::vector<int>& GetVisibleList() const { return visible_; }

private:
    UINT firstCommand_;
    std::vector<QPushButton*> buttons_;
    std::vector<int> visible_;
};

// The review pane's channel buttons.
class CStaticChannelsBar : public CChannelsBar {
public:
    CStaticChannelsBar() : CChannelsBar(32843) {}
};
