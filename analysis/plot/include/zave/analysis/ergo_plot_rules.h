#pragma once
// The rules of the plot bar ("ZAVE Plot Bar"): during a test it draws either the trends of the
// test (heart rate with the age-predicted maximal and target lines, blood-pressure marks, ST
// level, over 40 minutes) or an overlay of the last two beats of one lead. The bar widget
// (CErgoPlot) owns one ErgoPlotRules, forwards the frame's calls and its controls to it, and
// paints it; the document and the recording are reached through ErgoPlotHost.
//
// Coordinates are pixels of the bar's client area. Times are ms of the acquisition clock.
// Everything runs on the main thread.

#include "zave/analysis/recording_source.h"

#include "zave/wintypes.h"

#include <QDate>

#include <optional>
#include <string>
#include <vector>

class CDC;

namespace zave::analysis {

// The lead names of a channel protocol, for the lead list.
class PlotLeadProtocol {
public:
    virtual std::string GetLeadName(int lead) = 0;

protected:
    ~PlotLeadProtocol() = default;
};

// What the plot bar needs of the document and the recording.
class ErgoPlotHost : public RecordingSource {
public:
    // The acquisition clock (ms).
    virtual UINT GetCurrentTime() = 0;
    // The patient's birth date; nothing when the study has none.
    virtual std::optional<QDate> GetPatientBirthDate() = 0;
    virtual QDate GetToday() = 0;
    // The fraction of the age-predicted maximal rate drawn as the target line.
    virtual float GetTargetHrFraction() = 0;
    // The document keeps the lead chosen in the bar's list as its heart-rate lead: the lead's
    // place in the lead table, as the rate bar keeps it.
    virtual void SetLeadFrecuency(int lead) = 0;

protected:
    ~ErgoPlotHost() = default;
};

// Whole years from the birth date to the day, as a calendar counts them.
int CalendarAge(const QDate& birth, const QDate& today);

class ErgoPlotRules {
public:
    static constexpr RECT kUpperArea{20, 5, 223, 142};  // heart rate, its lines, pressures
    static constexpr RECT kLowerArea{20, 154, 223, 235};  // ST level
    static constexpr RECT kBeatArea{20, 5, 223, 235};     // beat overlay
    static constexpr UINT kTrendSpanMs = 2400000;  // 40 minutes across the trend areas
    static constexpr int kGathered = 5;            // values averaged into one trend point
    static constexpr int kBeatPoints = 200;        // one every 4 frames
    static constexpr int kBeatFrames = 800;
    static constexpr int kInitialBeatOffset = 137;  // 60 % of the beat area's height
    static constexpr int kBeatMode = 1;
    static constexpr int kTrendMode = 2;
    static constexpr int kLeadCount = 15;

    explicit ErgoPlotRules(ErgoPlotHost& host);

    // A new document: every series and both overlays emptied, time origin and age unknown
    // again, trend mode, target fraction 0.85, lead word 1.
    void ResetAll();
    // Start Test: the heart-rate and ST series and their sums emptied, time origin unknown;
    // the pressure marks stay.
    void ResetTrends();
    void ToggleMode();

    // The lead list: the names of leads 0 to 14 and the entry to select (-1 for none). The
    // selected entry's index becomes the lead word. The protocol is kept for later choices.
    struct LeadList {
        std::vector<std::string> names;
        int selected = -1;
    };
    LeadList FillLeadCombo(PlotLeadProtocol* protocol, int lead);
    // The user chose the list's entry `index`: the lead's place in the lead table becomes the
    // lead word and the document's heart-rate lead. An index outside the list changes nothing.
    void OnLeadSelected(int index);

    // One heart-rate update of the test; every fifth adds their mean to the curve.
    void AddHeartRate(int rate);
    // One ST value; every fifth adds their mean to the ST curve.
    void AddST(double value);
    // A blood-pressure reading at a time (ms).
    void AddPressure(int systolic, int diastolic, int time);
    // A detected beat: the frame 400 before its R. The overlay is always one beat late: it
    // shows the 800 frames from the position of the call before, which are recorded by now.
    void SetBeat(DWORD position);

    // The first paint of the trends reads the patient's age; every one reads the target
    // fraction. The bar calls it before it paints the trends.
    void PrepareTrendPaint();
    // Draws the areas of the current mode.
    void Paint(CDC& dc) const;

    // Scales.
    static LONG TimeX(UINT time, int origin);
    static LONG HeartRateY(int value);
    static LONG StY(double value);

    int GetMode() const { return m_Mode; }
    int GetLeadWord() const { return m_LeadWord; }
    int GetTimeOrigin() const { return m_TimeOrigin; }
    // -1 until the first trend paint; then the age, or -1 when the patient's is unknown.
    int GetAge() const { return m_Age; }
    bool IsAgeRead() const { return m_AgeRead; }
    int GetBeatOffset() const { return m_BeatOffset; }
    const std::vector<POINT>& GetHeartRatePoints() const { return m_HeartRatePoints; }
    const std::vector<POINT>& GetStPoints() const { return m_StPoints; }
    const std::vector<POINT>& GetSystolicPoints() const { return m_SystolicPoints; }
    const std::vector<POINT>& GetPreviousBeat() const { return m_PreviousBeat; }
    const std::vector<POINT>& GetCurrentBeat() const { return m_CurrentBeat; }
    DWORD GetPendingBeat() const { return m_PendingBeat; }
    // The levels of the maximal and target lines in the upper area: the age-predicted maximal
    // rate (220 - age) and the target fraction of it; nothing while the age is unknown.
    std::optional<LONG> MaximalRateY() const;
    std::optional<LONG> TargetRateY() const;

private:
    bool Gathering();
    void AddHeartRatePoint(int value, UINT time);
    void PaintBeat(CDC& dc) const;
    void PaintTrends(CDC& dc) const;

    ErgoPlotHost& m_Host;
    PlotLeadProtocol* m_Protocol = nullptr;  // not owned
    int m_LeadWord = 1;
    DWORD m_PendingBeat = 0;
    int m_BeatOffset = kInitialBeatOffset;
    std::vector<POINT> m_PreviousBeat;
    std::vector<POINT> m_CurrentBeat;
    int m_Mode = kTrendMode;
    float m_TargetFraction = 0.85f;
    int m_HeartRateSum = 0;
    int m_HeartRateCount = 0;
    double m_StSum = 0.0;
    int m_StCount = 0;
    int m_TimeOrigin = -1;
    std::vector<POINT> m_HeartRatePoints;
    std::vector<POINT> m_StPoints;
    std::vector<POINT> m_SystolicPoints;
    std::vector<POINT> m_DiastolicPoints;
    int m_Age = -1;
    bool m_AgeRead = false;
};

}  // namespace zave::analysis
