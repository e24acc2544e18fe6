#pragma once
// The drawings of the late-potential analysis: the progress of a processing run, the results
// text, the vector magnitude plot and the two frequency-domain views (frontal waterfall and
// phase colour map). Each drawing has a screen variant (pixels of the dialog, y downwards,
// small pens and fonts) and a print variant (logical units of the printed page, y upwards,
// large pens and fonts); both go through one routine with the variant's measures, on any
// device context (the dialog's canvas, a printer page, a test's recorder).

#include "zave/analysis/ptv_analysis.h"
#include "zave/draw/gdi.h"

#include <array>
#include <string>

class CDC;

namespace zave::analysis {

// ---- rules ----

// A number with `digits` significant digits, without an exponent and without trailing zeros
// ("0.46" for 0.4567 with two, "12" for 12.3, "1.5" for 1.5 with three).
std::string FormatSignificant(double value, int digits);

inline constexpr COLORREF kPtvNormalColor = RGB(0, 0, 255);
inline constexpr COLORREF kPtvAbnormalColor = RGB(200, 0, 0);
// The colour of a result: blue within the normal range, red outside it.
COLORREF QrsdColor(int qrsd);      // normal up to 120 ms
COLORREF Las40Color(int las40);    // normal below 39 ms
COLORREF Rms40Color(float rms40);  // normal from 20 uV

// The colour class of a magnitude, as a percentage of its map's maximum: red above 30 %,
// then 128/0/0, 255/0/255, green, yellow, 0/126/125 and blue above 0 %.
COLORREF MagnitudeClassColor(float percent);
// The seven class colours from the highest class down.
extern const std::array<COLORREF, 7> kPtvClassColors;
// The maximum a map is drawn against: MapMaximum, or 1 when that is 0.
float DrawingMaximum(const PtvSpectralMap& map);

// ---- the variants ----

// Where a drawing goes and how large its strokes are. Positions grow downwards on screen and
// upwards on paper: `down` is +1 or -1 and a height is always positive.
struct PtvCanvas {
    bool print = false;
    int down = 1;
    int unit = 1;  // logical units of one screen pixel: ticks, markers and gaps scale by it
    static PtvCanvas Screen() { return {false, 1, 1}; }
    static PtvCanvas Paper() { return {true, -1, 20}; }
};

// The language texts the drawings show.
struct PtvDisplayTexts {
    std::string rateLabel = "F C [lat/min]: ";
    std::string beatsLabel = "Latidos";
    std::string toProcessLabel = "A procesar     :";
    std::string processedLabel = "Procesados  :";
    std::string acceptedLabel = "Aceptados     :";
    std::string rejectedLabel = "Rechazados :";
    std::string inputNoiseLabel = "Ruido entrada[uV]:";
    std::string outputNoiseLabel = "Ruido salida[uV]   :";
    std::string vectorMagnitudeTitle = "Vector Magnitude Plot";
    std::string timeDomainTitle = "Ventricular Late Potential - Time Domain ";
    std::string frontalTitle = "   Frecuency Domain - Frontal";
    std::string phaseTitle = "Frecuency Domain - Phase";
};

// ---- drawings ----

// The screen's drawing area, filled white before a view is drawn.
inline constexpr RECT kPtvScreenArea = {0, 0, 800, 600};
void ClearPtvScreen(CDC& dc);

// The labels of a processing run, and the lead letters beside the traces.
void DrawProgressLabels(CDC& dc, const PtvDisplayTexts& texts);
// At an accepted beat: the trace area cleared and the counts in blue.
void DrawProgressCounts(CDC& dc, const PtvProgressCounts& counts);
// Sample `sample` of the three averaged beats joined to sample - 1.
void DrawAveragedSegment(CDC& dc, int sample, const std::array<float, 3>& previous, const std::array<float, 3>& value);

// The results text with its top-left corner at (x, y).
void DrawPtvResults(CDC& dc, const PtvCanvas& canvas, int x, int y, const PtvTimeDomain& result);

// The vector magnitude plot in the box with left a, top b, width c and height d (heights
// positive, measured `down` from the top). Returns the vertical scale (logical units per VM
// unit).
double DrawVectorMagnitudePlot(CDC& dc, const PtvCanvas& canvas, int a, int b, int c, int d,
                               const PtvTimeDomain& result, const PtvDisplayTexts& texts);

// A box of a map, its top-left corner and size.
struct PtvBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The waterfall of one map with its lead letter above it.
void DrawFrontalMap(CDC& dc, const PtvCanvas& canvas, const PtvBox& box, const PtvSpectralMap& map, const char* lead);
// The colour map of one map with its frequency and time axes.
void DrawPhaseMap(CDC& dc, const PtvCanvas& canvas, const PtvBox& box, const PtvSpectralMap& map, const char* lead);
// The colour classes beside the phase maps.
void DrawPhaseLegend(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box);
// The frequency-depth axis of the waterfalls (0 to 500 Hz) at x, and the PSD axis at x.
void DrawFrequencyAxis(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box);
void DrawPsdAxis(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box);

// Where the views stand: on screen the dialog's fixed places, in print the proportions of the
// page's plot rectangle (its right R and bottom B).
struct PtvViewLayout {
    std::array<PtvBox, 3> maps;
    int frequencyAxisX = 0;
    int psdAxisX = 0;
    int legendX = 0;
    POINT title{};
};
PtvViewLayout FrontalScreenLayout();
PtvViewLayout PhaseScreenLayout();
PtvViewLayout PrintLayout(const RECT& plot);

// The whole frequency-domain views: the axes and one map per lead X, Y, Z (maps 0 to 2), with
// the print title when printing.
void DrawFrontalView(CDC& dc, const PtvCanvas& canvas, const PtvViewLayout& layout,
                     const std::array<PtvSpectralMap, 3>& maps, const PtvDisplayTexts& texts);
void DrawPhaseView(CDC& dc, const PtvCanvas& canvas, const PtvViewLayout& layout,
                   const std::array<PtvSpectralMap, 3>& maps, const PtvDisplayTexts& texts);

}  // namespace zave::analysis
