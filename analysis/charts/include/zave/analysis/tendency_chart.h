#pragma once
// TendencyChart: the rules of one chart of the tendencies bar, a scrolling strip chart. It
// keeps what its two pictures hold: the static background (frame, grid dots, scale, title,
// time labels and the cursor read-out, drawn in order since the background was last built)
// and the plot, which scrolls one pixel to the left for every value appended, so the last
// values of a series fill the plot width. Painting draws both through the device context,
// then the exercise-event limits, the cursor, the pressure marks and the document's marks.
//
// Coordinates are pixels of the chart's client area; times are ms of the test. The chart
// window (CErgoPlotTendenciesWnd) forwards its size, mouse and timer messages here; the bar
// (TendencyChartOwner) moves the review position. Everything runs on the main thread.

#include "zave/exercise/ergo_event_table.h"

#include "zave/wintypes.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class CDC;

namespace zave::analysis {

// What a chart asks of the bar it lies on.
class TendencyChartOwner {
public:
    // Moves the review position to a chart time.
    virtual void MoveDocumentTo(UINT time) = 0;
    virtual void SetDragging(bool dragging) = 0;
    virtual const std::vector<TErgoEvent>& GetErgoEvents() = 0;
    // The document's marks (positions, read as times).
    virtual std::vector<UINT> GetMarks() = 0;

protected:
    ~TendencyChartOwner() = default;
};

// What a chart asks of its window.
class TendencyChartWindow {
public:
    virtual void SetTimer(UINT id, UINT elapseMs) = 0;
    virtual void KillTimer(UINT id) = 0;
    virtual void Invalidate() = 0;

protected:
    ~TendencyChartWindow() = default;
};

class TendencyChart {
public:
    static constexpr int kDisplaySize = 300;
    static constexpr int kBuckets = 150;
    static constexpr UINT kMoveTimer = 20000;  // a move while dragging, 10 ms later
    static constexpr UINT kDragEndTimer = 40000;  // the end of a drag, 50 ms after the release
    static constexpr COLORREF kBackgroundColour = RGB(0, 0, 0);
    static constexpr COLORREF kGridColour = RGB(0, 255, 255);
    static constexpr COLORREF kPlotColour = RGB(255, 255, 0);
    static constexpr COLORREF kCursorColour = RGB(255, 0, 0);
    static constexpr COLORREF kEventLimitColour = RGB(255, 240, 150);
    static constexpr COLORREF kPressureColour = RGB(0, 255, 0);
    static constexpr COLORREF kMarkColour = RGB(255, 255, 255);

    TendencyChart();
    // The bar the chart lies on and the window that shows it (either may be null).
    void SetOwner(TendencyChartOwner* owner) { m_Owner = owner; }
    void SetWindow(TendencyChartWindow* window) { m_Window = window; }

    // The size message: client and plot rectangles (plot (20, 5) to 5 pixels from the right
    // and bottom; the backgrounds then move its left edge to 70).
    void SetClientSize(int width, int height);
    void UseHeartRateLayout();
    // Lead background (frame, grid dots, range labels, title); clears the plot.
    void BuildBackground();
    // Heart-rate background (frame, grid dots, title, "PS:", "PD:"); clears the plot.
    void BuildHeartRateBackground();
    void SetRange(double minimum, double maximum, int decimals);
    void SetTitle(const std::string& title, bool heartRate);
    void SetHeartRateLabels(const std::string& systolic, const std::string& diastolic);
    void SetLengthSeconds(int seconds) { m_Length = seconds; }
    void SetSpan(float ms) { m_Span = ms; }
    void SetHeartRateFlag(bool on) { m_HeartRate = on; }
    void SetEventsFlag(bool on) { m_Events = on; }

    // The values of the series: sized here, written by the caller.
    void SetPointCount(int count);
    std::vector<float>& Raw() { return m_Raw; }
    // Stretches a short series, buckets it into 149 means and appends each twice.
    void DrawSeries();
    // Scrolls the plot one step and draws from the last value to this one; the last value.
    double AppendPoint(double value);
    void DrawHeartRateScale();
    void DrawTimeLabels();

    void SetCursorTime(UINT time);
    int GetCursorTime() const;

    // Mouse and timers, in client pixels.
    void OnLButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnLButtonUp();
    void OnTimer(UINT id);

    void Paint(CDC& dc) const;

    // y of a value in the plot.
    LONG ValueY(double value) const;
    // x of a chart time.
    LONG TimeX(double time) const;

    bool IsHeartRate() const { return m_HeartRate; }
    bool HasEvents() const { return m_Events; }
    int GetPointCount() const { return m_PointCount; }
    const std::vector<float>& GetDisplay() const { return m_Display; }
    const RECT& GetPlotRect() const { return m_Plot; }
    const RECT& GetClientRect() const { return m_Client; }
    double GetPixelsPerMs() const { return m_PixelsPerMs; }
    int GetCursorX() const { return m_CursorX; }
    const std::string& GetTitle() const { return m_Title; }
    // The plotted segments, oldest first, as (x1, y1, x2, y2) in client pixels.
    struct Segment {
        LONG x1, y1, x2, y2;
    };
    std::vector<Segment> VisibleSegments() const;

private:
    enum class Background { None, Lead, HeartRate };
    struct Text {
        LONG x, y;
        std::string text;
    };
    void ShowCursorValue(double value, UINT time);
    void PaintBackground(CDC& dc) const;
    void PaintPlot(CDC& dc) const;
    void PaintOverlay(CDC& dc) const;
    UINT TimeAtX(int x) const;

    TendencyChartOwner* m_Owner = nullptr;
    TendencyChartWindow* m_Window = nullptr;

    int m_PointCount = 0;
    std::vector<float> m_Raw;
    std::vector<float> m_Display;
    bool m_HeartRate = false;
    bool m_Events = false;
    int m_Length = 0;  // s
    float m_Span = 0.0f;  // ms
    int m_Shift = 1;
    int m_Decimals = 2;
    std::string m_Title;
    std::string m_SystolicLabel = "PS:";
    std::string m_DiastolicLabel = "PD:";
    double m_Current = 0.0;
    double m_Previous = 0.0;
    double m_PixelsPerMs = 0.0;
    int m_LastMouseX = 0;
    bool m_DragTimerIdle = true;
    int m_HalfShift = 0;
    int m_PixelsPerPoint = 1;
    double m_Minimum = -1.0;
    double m_Maximum = 1.0;
    double m_Range = 2.0;
    double m_VerticalFactor = 1.0;
    RECT m_Client{};
    RECT m_Plot{};
    int m_CursorX = 0;
    bool m_ButtonDown = false;

    // The background picture: its kind and what was drawn on it since it was built.
    Background m_Background = Background::None;
    bool m_ScaleDrawn = false;
    bool m_TimeLabelsDrawn = false;
    int m_LabelledLength = 0;
    std::vector<Text> m_Readout;
    // The plot picture: the segments still inside the plot, oldest first, with their y.
    struct Plotted {
        LONG y1, y2;
    };
    std::deque<Plotted> m_Segments;
};

}  // namespace zave::analysis
