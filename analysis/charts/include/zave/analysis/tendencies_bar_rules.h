#pragma once
// The rules of the tendencies bar: the per-second trends of a finished test or of a stored
// study in thirteen charts (the heart rate with the exercise events' pressures and limits, and
// one beat parameter chosen from a list in each of the twelve leads), a time cursor common to
// all of them that follows the review position, and the review position moved by a click or a
// drag in a chart. In a stored study whose stages were kept as segments, chart times and
// review positions are mapped through the stage files.
//
// The bar widget (CErgoPlotTendencies) owns one TendenciesBarRules and its charts' windows;
// the document is TendenciesBarHost. Everything runs on the main thread.

#include "zave/analysis/ergo_tendencies.h"
#include "zave/analysis/tendency_chart.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zave::analysis {

class TendenciesBarHost {
public:
    // The length of the recording the trends cover, in frames (ms): for a stored study the
    // length it was loaded with, for a live one the frames recorded.
    virtual DWORD GetRecordingLength() = 0;
    virtual const std::vector<TErgoEvent>& GetErgoEventArray() = 0;
    // A stored study whose stages were saved as segments (save format not 0).
    virtual bool IsSegmentedStudy() = 0;
    // The first frame of each loaded stage file in the joined recording (entry 0 is 0).
    virtual std::vector<int> GetFirstFrames() = 0;
    virtual DWORD GetCurrentPosition() = 0;
    // Sets the review position; the frame answers with SetCurrentTime.
    virtual void SetCurrentPosition(DWORD position) = 0;
    // The parameter the printed trend pages print; -1 for none.
    virtual void SetSelectedTrendParameter(int index) = 0;
    virtual std::vector<UINT> GetMarks() = 0;

protected:
    ~TendenciesBarHost() = default;
};

// One entry of the parameter list: its range, the divisor from the series' unit to the
// chart's, and the trend series it shows.
struct TrendParameter {
    const char* text;  // the list's text
    double maximum;
    double minimum;
    double divisor;
};
inline constexpr int kTrendParameterCount = 14;
extern const std::array<TrendParameter, kTrendParameterCount> kTrendParameters;
inline constexpr int kStParameter = 6;

class TendenciesBarRules : public TendencyChartOwner {
public:
    static constexpr int kCharts = 13;
    static constexpr RECT kHeartRateChart{10, 10, 381, 100};
    // Chart k (1 to 12) lies at (10, 42k + 65) to (381, 42k + 107).
    static RECT LeadChartRect(int k) { return {10, 42 * k + 65, 381, 42 * k + 107}; }

    explicit TendenciesBarRules(TendenciesBarHost& host);

    // Sizes the charts and builds their backgrounds; the titles are "FC" and the leads' names,
    // the heart-rate labels "PS:" and "PD:", in the chosen language.
    struct Titles {
        std::string heartRate = "FC";
        std::string systolic = "PS:";
        std::string diastolic = "PD:";
        std::array<std::string, 12> leads = {"D1", "D2", "D3", "AVR", "AVL", "AVF", "V1", "V2", "V3", "V4", "V5", "V6"};
    };
    void CreateCharts(const Titles& titles);

    // Shows the trends: the heart rate in chart 0, then the ST level in the lead charts.
    void SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies);
    // The user chose a parameter (-1: none chosen).
    void OnSelectParameter(int index);
    // The review position moved.
    void SetCurrentTime(DWORD position);

    // TendencyChartOwner
    void MoveDocumentTo(UINT time) override;
    void SetDragging(bool dragging) override;
    const std::vector<TErgoEvent>& GetErgoEvents() override { return m_Host.GetErgoEventArray(); }
    std::vector<UINT> GetMarks() override { return m_Host.GetMarks(); }

    TendencyChart& Chart(int index) { return m_Charts[index]; }
    const TendencyChart& Chart(int index) const { return m_Charts[index]; }
    int GetSelectedParameter() const { return m_Selected; }
    const std::string& GetTimeText() const { return m_TimeText; }
    bool IsDragging() const { return m_Dragging; }
    const std::shared_ptr<const CErgoTendencies>& GetTendencies() const { return m_Tendencies; }

private:
    void ShowParameter(const std::vector<float>& series, double divisor);
    // Stage intervals of a segmented study: interval i (0 to n - 2) runs from the time of row
    // s(i) (row i, or the stage row before a comment) to the time of row i + 1.
    int IntervalStart(int i) const;
    int FindInterval(UINT time) const;

    TendenciesBarHost& m_Host;
    std::array<TendencyChart, kCharts> m_Charts;
    std::shared_ptr<const CErgoTendencies> m_Tendencies;
    bool m_FirstCall = true;
    UINT m_DraggedTime = 0;
    bool m_Dragging = false;
    int m_Selected = -1;
    double m_RangeMaximum = 0.0;
    double m_RangeMinimum = 0.0;
    std::string m_TimeText;
    // An interval no search gives, until the first drag.
    std::int16_t m_RememberedInterval = INT16_MIN;
    bool m_IntervalSearchPending = false;
};

}  // namespace zave::analysis
