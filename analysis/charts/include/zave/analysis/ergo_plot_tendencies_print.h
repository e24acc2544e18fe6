#pragma once
// CErgoPlotTendenciesWndPrint: one trend chart of a printed results page, drawn straight onto the
// page's device context. It frames its area with a value grid, a title, a time axis with a mark
// a minute, the curve of a per-second series and, on the heart-rate chart, the limits of the
// exercise events and the blood-pressure readings. It is never shown as a window.
//
// Coordinates are the page's logical units with y growing upward (top > bottom); a value v is
// drawn at y = trunc(v * scale + origin). Every drawing restores the pen and font it found
// selected. The drawing uses the rectangle of the last SetPrintArea, DrawCurve the range of the
// last DrawValueAxis, and the time-based drawings the count of the last SetPointCount.

#include "zave/exercise/ergo_event_table.h"

#include "zave/wintypes.h"

#include <string>
#include <vector>

class CDC;
class CPrintInfo;

class CErgoPlotTendenciesWndPrint {
public:
    static constexpr int kLevels = 8;
    static constexpr COLORREF kGridColor = RGB(100, 100, 100);
    static constexpr COLORREF kCurveColor = RGB(255, 0, 0);
    static constexpr COLORREF kStageMarkColor = RGB(0, 0, 255);
    static constexpr COLORREF kPressureColor = RGB(0, 100, 100);
    static constexpr unsigned kHeartRateCaption = 3009;

    // Frames the chart, draws its grid, ticks and title. `info` is not used.
    void SetPrintArea(CDC& dc, const CPrintInfo* info, int left, int top, int right, int bottom, bool heartRate,
                      const std::string& title);
    // The value range and where its zero lies ("Top", "Bottom" or "Mid"; any other text keeps the
    // origin), and the labels with 0, 1 or 2 decimals.
    void DrawValueAxis(CDC& dc, float minimum, float maximum, const std::string& origin, short decimals);
    // The raw series is sized to n seconds; the caller writes it through Points().
    void SetPointCount(int n);
    std::vector<float>& Points() { return m_Points; }
    void DrawTimeAxis(CDC& dc);
    void DrawCurve(CDC& dc);
    // The limits of the test: the first and the last event.
    void DrawStageMarks(CDC& dc, const std::vector<TErgoEvent>& rows);
    // The stage marks, then a bar with ticks for the pressures of every event after the first.
    void DrawTrend(CDC& dc, const std::vector<TErgoEvent>& rows);

    // y of a value on the current axis.
    int ValueY(float value) const;
    // The series as DrawCurve resampled it, one value a horizontal unit.
    const std::vector<float>& GetDisplaySeries() const { return m_Display; }
    float GetScale() const { return m_Scale; }
    float GetOrigin() const { return m_Origin; }

private:
    void DrawTitle(CDC& dc, const std::string& title);
    int LevelY(int k) const { return m_Bottom + k * (m_Top - m_Bottom) / kLevels; }
    void Resample();

    std::vector<float> m_Points;   // one value a second
    std::vector<float> m_Display;  // one value a horizontal unit
    int m_Width = 0;
    float m_Origin = 0;
    int m_PointCount = 0;
    int m_LabelHeight = 200;
    float m_Scale = 0;
    float m_UnitsPerPoint = 0;
    float m_Range = 0;
    float m_Maximum = 0;
    float m_Minimum = 0;
    int m_TitleHeight = 300;
    int m_TitleY = 0;
    int m_Left = 0;
    int m_Top = 0;
    int m_Right = 0;
    int m_Bottom = 0;
    bool m_HeartRate = false;
};
