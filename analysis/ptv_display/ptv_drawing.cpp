// The late-potential drawings: progress, results, vector magnitude plot, frequency views.

#include "zave/analysis/ptv_display.h"

#include "zave/draw/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zave::analysis {

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kCountColor = RGB(0, 20, 240);
constexpr COLORREF kLastFortyColor = RGB(250, 0, 13);
constexpr COLORREF kMarkerColor = RGB(0, 10, 255);
constexpr const char* kTextFace = "Times New Roman";
constexpr const char* kAxisFace = "Arial";

// Rounds to the nearest integer, with halves going away from zero.
int Round(double value) { return static_cast<int>(std::lround(value)); }
// Converts an index for container access. Callers pass only non-negative values.
std::size_t U(int i) { return static_cast<std::size_t>(i); }

CFont Font(int height, const char* face = kTextFace)
{
    CFont font;
    font.CreateFont(height, FW_NORMAL, face);
    return font;
}

// Sets the alignment on every call, so one call's alignment never carries over to the next.
void Text(CDC& dc, int x, int y, const std::string& text, UINT align = TA_LEFT | TA_TOP)
{
    dc.SetTextAlign(align);
    dc.TextOut(x, y, text);
}

void Line(CDC& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

// Sizes of the variant's texts and strokes.
int AxisFontHeight(const PtvCanvas& canvas) { return canvas.print ? 280 : 14; }
// Paper sizes are in the paper's units, 20 and about 22 times the screen pixel sizes.
int TitleFontHeight(const PtvCanvas& canvas) { return canvas.print ? 400 : 18; }

}  // namespace

// ---- rules -----------------------------------------------------------------------------------

std::string FormatSignificant(double value, int digits)
{
    // NaN and infinities are shown as "0".
    if (!std::isfinite(value))
        return "0";
    if (value == 0)
        return "0";
    // magnitude is the decimal exponent: 1234.5 gives 3 and 0.0456 gives -2.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // Enough decimals for digits significant figures. Example with 4 digits: 0.0456 gets 5
    // decimals, which prints "0.04560" and trims to "0.0456". 1234.5 gets 0 decimals and prints
    // "1235".
    const int decimals = std::max(0, digits - 1 - magnitude);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result(text);
    // Trailing zeros are removed only after a decimal point, so "1200" keeps its zeros.
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.')
            result.pop_back();
    }
    return result == "-0" ? "0" : result;
}

// A QRSd up to 120 inclusive is normal, a LAS40 below 39 is normal, and an RMS40 of at least 20 is
// normal.
COLORREF QrsdColor(int qrsd) { return qrsd <= 120 ? kPtvNormalColor : kPtvAbnormalColor; }
COLORREF Las40Color(int las40) { return las40 < 39 ? kPtvNormalColor : kPtvAbnormalColor; }
COLORREF Rms40Color(float rms40) { return rms40 >= 20.0f ? kPtvNormalColor : kPtvAbnormalColor; }

// Index 0 is the highest class. MagnitudeClassColor and DrawPhaseLegend use the same order.
const std::array<COLORREF, 7> kPtvClassColors = {RGB(255, 0, 0),   RGB(128, 0, 0),   RGB(255, 0, 255), RGB(0, 255, 0),
                                                 RGB(255, 255, 0), RGB(0, 126, 125), RGB(0, 0, 255)};

// Tests the bounds from the highest one down and returns the colour of the first bound exceeded. A
// value equal to a bound falls into the class below it. Zero, negative values and NaN all give
// index 6.
COLORREF MagnitudeClassColor(float percent)
{
    // The class bounds from the top: 30, 15, 3, 1.5, 0.8, 0.5 %; anything else is the lowest.
    for (int i = 0; i < 6; ++i)
        if (percent > kPtvMagnitudeClassBounds[5 - i])
            return kPtvClassColors[U(i)];
    return kPtvClassColors[6];
}

float DrawingMaximum(const PtvSpectralMap& map)
{
    // A map whose maximum is zero or negative is drawn against 1, so the divisions by it stay
    // finite.
    const float maximum = PtvAnalysis::MapMaximum(map);
    return maximum > 0 ? maximum : 1.0f;
}

// ---- progress --------------------------------------------------------------------------------

void ClearPtvScreen(CDC& dc) { dc.FillSolidRect(&kPtvScreenArea, kWhite); }

// Uses fixed screen pixel positions. The X, Y and Z letters sit 10 pixels above the trace
// baselines 187, 324 and 461 that DrawAveragedSegment uses.
void DrawProgressLabels(CDC& dc, const PtvDisplayTexts& texts)
{
    dc.SelectObject(Font(15));
    dc.SetTextColor(kBlack);
    dc.SetBkColor(kWhite);
    // OPAQUE mode makes the labels cover whatever lies beneath them.
    dc.SetBkMode(OPAQUE);
    Text(dc, 5, 45, texts.rateLabel);
    Text(dc, 5, 65, texts.beatsLabel);
    Text(dc, 10, 80, texts.toProcessLabel);
    Text(dc, 10, 95, texts.processedLabel);
    Text(dc, 10, 110, texts.acceptedLabel);
    Text(dc, 10, 125, texts.rejectedLabel);
    Text(dc, 5, 145, texts.inputNoiseLabel);
    Text(dc, 5, 160, texts.outputNoiseLabel);
    Text(dc, 730, 177, "X");
    Text(dc, 730, 314, "Y");
    Text(dc, 730, 451, "Z");
}

// Also clears the trace area, so each accepted beat starts its averaged curve on blank ground.
// DrawProgress relies on this when it redraws from sample 1.
void DrawProgressCounts(CDC& dc, const PtvProgressCounts& counts)
{
    const RECT traces = {165, 45, 725, 600};
    dc.FillSolidRect(&traces, kWhite);
    // The last counts go first: a number drawn again and again over itself would thicken the
    // edges of its glyphs.
    const RECT numbers[] = {{80, 45, 165, 62}, {100, 80, 165, 142}, {120, 145, 165, 177}};
    for (const RECT& area : numbers)
        dc.FillSolidRect(&area, kWhite);
    dc.SelectObject(Font(15));
    dc.SetTextColor(kCountColor);
    dc.SetBkMode(TRANSPARENT);
    Text(dc, 80, 45, std::to_string(counts.heartRate) + "  ");
    Text(dc, 100, 80, std::to_string(counts.beatsToProcess));
    Text(dc, 100, 95, std::to_string(counts.processed));
    Text(dc, 100, 110, std::to_string(counts.accepted));
    Text(dc, 100, 125, std::to_string(counts.rejected));
    // The noise figures are shown with 4 significant digits.
    Text(dc, 120, 145, FormatSignificant(counts.inputNoise, 4));
    Text(dc, 120, 160, FormatSignificant(counts.outputNoise, 4));
}

// Joins sample-1 to sample for each lead. x spreads 400 samples over 550 pixels from 170, so
// sample 400 lands at 720. y rises one pixel per 140 units above the lead's baseline.
void DrawAveragedSegment(CDC& dc, int sample, const std::array<float, 3>& previous, const std::array<float, 3>& value)
{
    if (sample < 1)
        return;
    static constexpr int kBase[3] = {187, 324, 461};
    static constexpr COLORREF kColor[3] = {RGB(0, 0, 0), RGB(255, 128, 128), RGB(0, 0, 192)};
    const auto x = [](int s) { return Round(170 + s * 550.0 / 400.0); };
    for (std::size_t lead = 0; lead < 3; ++lead) {
        dc.SelectObject(CPen(PS_SOLID, 0, kColor[lead]));
        Line(dc, x(sample - 1), Round(kBase[lead] - previous[lead] / 140.0), x(sample),
             Round(kBase[lead] - value[lead] / 140.0));
    }
}

// ---- results text ----------------------------------------------------------------------------

void DrawPtvResults(CDC& dc, const PtvCanvas& canvas, int x, int y, const PtvTimeDomain& result)
{
    // cell is the column unit and step the row pitch: 20 and 23 pixels on screen, 350 and 540 on
    // paper.
    const int cell = canvas.print ? 350 : 20;
    const int step = canvas.print ? 540 : 23;
    dc.SelectObject(Font(canvas.print ? 450 : 20));
    dc.SetBkMode(TRANSPARENT);
    struct Row {
        const char* label;
        std::string value;
        const char* unit;
        COLORREF color;
        bool noise;
    };
    // RMS40 is truncated to an integer for display, while its colour is chosen from the float
    // value.
    const Row rows[] = {
        {"QRSd", std::to_string(result.qrsd), "ms", QrsdColor(result.qrsd), false},
        {"LAS40", std::to_string(result.las40), "ms", Las40Color(result.las40), false},
        {"RMS40", std::to_string(static_cast<int>(result.rms40)), "uV", Rms40Color(result.rms40), false},
        {"VM Noise", FormatSignificant(result.noiseVm, 2), "uV", kPtvNormalColor, true},
        {"X Noise", FormatSignificant(result.noiseX, 2), "uV", kPtvNormalColor, true},
        {"Y Noise", FormatSignificant(result.noiseY, 2), "uV", kPtvNormalColor, true},
        {"Z Noise", FormatSignificant(result.noiseZ, 2), "uV", kPtvNormalColor, true},
    };
    int line = 0;
    for (const Row& row : rows) {
        if (row.noise && line == 3)
            ++line;  // one blank row after RMS40
        // canvas.down sets the direction in which rows advance. On screen the rows are y, y+23,
        // y+46 and so on.
        const int top = y + canvas.down * line * step;
        // Noise rows start their colon, value and unit one cell further right.
        const int shift = row.noise ? cell : 0;
        dc.SetTextColor(kBlack);
        Text(dc, x, top, row.label);
        Text(dc, x + 6 * cell + shift, top, ":");
        dc.SetTextColor(row.color);
        Text(dc, x + 8 * cell + shift, top, row.value);
        dc.SetTextColor(kBlack);
        Text(dc, x + 12 * cell + shift, top, row.unit);
        ++line;
    }
}

// ---- vector magnitude plot ---------------------------------------------------------------------

double DrawVectorMagnitudePlot(CDC& dc, const PtvCanvas& canvas, int a, int b, int c, int d,
                               const PtvTimeDomain& result, const PtvDisplayTexts& texts)
{
    const int down = canvas.down;
    const int unit = canvas.unit;
    // q and r are margins of 14 % of the width and height. The beat spans 72 % of the width.
    // Example: with a = 0 and c = 800, q is 112 and sample kPtvBeatLength lands at 688.
    const double q = 0.14 * c;
    const double r = 0.14 * d;
    const auto X = [&](double n) { return Round(a + q + n * 0.72 * c / kPtvBeatLength); };
    // The baseline lies a margin r inside the far edge of the d-high box, measured in the down
    // direction.
    const double base = b + down * (d - r);
    float maximum = 0;
    // The maximum is taken over samples 2 to 349 only, so vm must hold at least 350 samples.
    for (int n = 2; n < 350; ++n)
        maximum = std::max(maximum, result.vm[U(n)]);
    if (maximum <= 0)
        maximum = 1;
    // The curve's maximum reaches the margin r from the top, so the curve fills d minus 2r.
    const double scale = (d - 2 * r) / maximum;
    const auto Y = [&](double vm) { return Round(base - down * vm * scale); };
    const int baseline = Round(base);

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SelectObject(CBrush::Stock(NULL_BRUSH));
    // On paper the box gets a frame and the time-domain title at 1.3 b. On screen only the
    // vector-magnitude title is drawn, at b.
    if (canvas.print) {
        dc.Rectangle(a, b, a + c, b + down * d);
        dc.SelectObject(Font(TitleFontHeight(canvas), kAxisFace));
        Text(dc, Round(a + c / 2.0), Round(1.3 * b), texts.timeDomainTitle, TA_CENTER | TA_TOP);
    } else {
        dc.SelectObject(Font(TitleFontHeight(canvas), kAxisFace));
        Text(dc, Round(a + c / 2.0), b, texts.vectorMagnitudeTitle, TA_CENTER | TA_TOP);
    }

    // The curve: thin up to 40 ms before the offset, wide and red over the last 40 ms of the
    // QRS, then black again.
    const int lastForty = result.offset - 40;
    // Each piece is clamped to samples 25 to 339 and skipped when empty. Adjacent pieces share
    // their end sample, so the curve has no gap. Example: offset 120 gives black 25 to 80, red 80
    // to 120, then black 120 to 339.
    const auto curve = [&](int from, int to, const CPen& pen) {
        from = std::max(from, 25);
        to = std::min(to, 339);
        if (to <= from)
            return;
        std::vector<POINT> points;
        for (int n = from; n <= to; ++n)
            points.push_back(POINT{X(n), Y(result.vm[U(n)])});
        dc.SelectObject(pen);
        dc.Polyline(points.data(), static_cast<int>(points.size()));
    };
    curve(25, lastForty, CPen(PS_SOLID, 0, kBlack));
    curve(lastForty, result.offset, CPen(PS_SOLID, canvas.print ? 20 : 2, kLastFortyColor));
    curve(result.offset, 339, CPen(PS_SOLID, canvas.print ? 10 : 1, kBlack));

    // The time axis along the baseline.
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    Line(dc, X(0), baseline, X(kPtvBeatLength), baseline);
    // Ticks fall every 50 samples and are labelled with the sample number, with "ms" past the end.
    for (int n = 0; n <= kPtvBeatLength; n += 50) {
        Line(dc, X(n), baseline, X(n), baseline + down * 5 * unit);
        Text(dc, X(n), baseline + down * 6 * unit, std::to_string(n), TA_CENTER | TA_TOP);
    }
    Text(dc, X(kPtvBeatLength) + 18 * unit, baseline + down * 6 * unit, "ms");

    // The amplitude axis at the right end, in uV.
    const int right = X(kPtvBeatLength);
    // Ticks fall every 10 uV and labels every 40 uV. The ticks stop more than 20 uV short of the
    // curve's top.
    const double topMicrovolts = maximum * kPtvMicrovoltsPerUnit;
    Line(dc, right, baseline, right, Y(maximum));
    for (int uv = 0; uv < topMicrovolts - 20; uv += 10) {
        // Divides by kPtvMicrovoltsPerUnit to convert back to vm units for Y.
        const int y = Y(uv / kPtvMicrovoltsPerUnit);
        Line(dc, right, y, right + 5 * unit, y);
        if (uv % 40 == 0)
            Text(dc, right + 7 * unit, y - down * AxisFontHeight(canvas) / 2, std::to_string(uv));
    }
    Text(dc, right, Y(maximum) - down * (AxisFontHeight(canvas) + 2 * unit), "uV", TA_CENTER | TA_TOP);

    // Onset and offset, and where the last 40 ms begin.
    dc.SelectObject(CPen(PS_DOT, 0, kMarkerColor));
    dc.SetTextColor(kMarkerColor);
    // The markers stay below their labels: 60 of 80 pixels on screen, 240 of 300 on paper.
    const int marker = canvas.print ? 240 : 60;
    for (int edge : {result.onset, result.offset}) {
        Line(dc, X(edge), baseline, X(edge), baseline - down * marker);
        Text(dc, X(edge), baseline - down * (canvas.print ? 300 : 80), std::to_string(edge), TA_CENTER | TA_BOTTOM);
    }
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SetTextColor(kBlack);
    // The range check comes before vm is indexed at lastForty.
    if (lastForty >= 0 && lastForty < kPtvBeatLength)
        Line(dc, X(lastForty), baseline, X(lastForty), Y(result.vm[U(lastForty)]));

    // 40 uV, the level the late potential is measured against.
    const int level = Y(32);
    // The level line runs from the amplitude axis left to a + 2q. Its label is right-aligned just
    // before that end.
    Line(dc, right, level, Round(a + 2 * q), level);
    Text(dc, Round(a + 2 * q) - 3 * unit, level - down * AxisFontHeight(canvas) / 2, "40 uV", TA_RIGHT | TA_TOP);
    // Returns scale, the drawing units per vm unit.
    return scale;
}

// ---- frequency views ---------------------------------------------------------------------------

void DrawFrequencyAxis(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box)
{
    // The axis covers the box's lower quarter, from 0.75 of the height to the bottom. Ticks mark
    // its ends and middle, labelled 0 and 500 Hz with "[Hz]" between, where DrawFrontalMap stacks
    // its frequency baselines.
    const int down = canvas.down;
    const int near0 = Round(box.top + down * 0.75 * box.height);
    const int depth = Round(0.25 * box.height);
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    Line(dc, x, near0, x, near0 + down * depth);
    for (int i = 0; i < 3; ++i) {
        const int y = near0 + down * Round(i * depth / 2.0);
        Line(dc, x - 4 * canvas.unit, y, x, y);
    }
    const int half = AxisFontHeight(canvas) / 2;
    Text(dc, x - 6 * canvas.unit, near0 - down * half, "0", TA_RIGHT | TA_TOP);
    Text(dc, x - 6 * canvas.unit, near0 + down * (depth - half), "500", TA_RIGHT | TA_TOP);
    Text(dc, x - 6 * canvas.unit, near0 + down * (depth / 2 - half), "[Hz]", TA_RIGHT | TA_TOP);
}

// The axis runs from 0.75 of the height up to the top, with 21 ticks. Every fifth tick is long and
// labelled 0, 5, 10, 15 and 20, the range over which DrawFrontalMap lifts its traces.
void DrawPsdAxis(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box)
{
    const int down = canvas.down;
    const int bottom = Round(box.top + down * 0.75 * box.height);
    const double length = 0.75 * box.height;
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    Line(dc, x, bottom, x, box.top);
    Text(dc, x, box.top - down * 4 * canvas.unit, "PSD[%]", TA_CENTER | TA_BOTTOM);
    // The full axis is 20 % of the map's maximum.
    for (int i = 0; i <= 20; ++i) {
        const int y = Round(bottom - down * i * length / 20);
        Line(dc, x, y, x + (i % 5 == 0 ? 6 : 3) * canvas.unit, y);
        if (i % 5 == 0)
            Text(dc, x + 8 * canvas.unit, y - down * AxisFontHeight(canvas) / 2, FormatSignificant(i, 3));
    }
}

// Draws one trace per frequency bin k from 2 to 25 across time rows 2 to 127. Each trace's
// baseline is moved down by k times 0.25 of the height over 32. lift makes 20 % of the maximum
// span 0.75 of the height. Example: with a height of 400, a point at 20 % rises 300 units.
void DrawFrontalMap(CDC& dc, const PtvCanvas& canvas, const PtvBox& box, const PtvSpectralMap& map, const char* lead)
{
    const int down = canvas.down;
    const float maximum = DrawingMaximum(map);
    const double lift = 0.75 * box.height / (0.2 * maximum);
    // Row 127 falls on the box's right edge.
    const auto X = [&](int row) { return Round(box.left + row * box.width / 127.0); };

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    dc.SelectObject(Font(TitleFontHeight(canvas), kAxisFace));
    Text(dc, box.left + box.width / 2, box.top - down * 4 * canvas.unit, lead, TA_CENTER | TA_BOTTOM);

    // Far frequencies first, so that the nearer traces are drawn over them.
    for (int k = 2; k <= 25; ++k) {
        const double base = box.top + down * (0.75 * box.height + k * 0.25 * box.height / 32);
        const auto Y = [&](int row) {
            const double y = base - down * map[U(row)][U(k)] * lift;
            // Clipped at the top of the box.
            return Round(down > 0 ? std::max<double>(y, box.top) : std::min<double>(y, box.top));
        };
        for (int row = 2; row < 127; ++row) {
            // Each segment takes the class colour of its left point.
            const float percent = 100.0f * map[U(row)][U(k)] / maximum;
            dc.SelectObject(CPen(PS_SOLID, 0, MagnitudeClassColor(percent)));
            Line(dc, X(row), Y(row), X(row + 1), Y(row + 1));
        }
    }

    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    const int labels = box.top + down * (box.height + 4 * canvas.unit);
    Text(dc, box.left, labels, "40", TA_LEFT | TA_TOP);
    Text(dc, box.left + box.width, labels, "310", TA_RIGHT | TA_TOP);
    Text(dc, box.left + box.width / 2, labels, "[ms]", TA_CENTER | TA_TOP);
}

// Fills 130 time rows by bins 1 to kPtvMapBins-1, each cell 2/64 of the box width, with every cell
// coloured by its class against the map's maximum.
void DrawPhaseMap(CDC& dc, const PtvCanvas& canvas, const PtvBox& box, const PtvSpectralMap& map, const char* lead)
{
    const int down = canvas.down;
    const float maximum = DrawingMaximum(map);
    constexpr int kRows = 130;
    for (int row = 0; row < kRows; ++row) {
        const int y0 = Round(box.top + down * row * box.height / double(kRows));
        const int y1 = Round(box.top + down * (row + 1) * box.height / double(kRows));
        for (int bin = 1; bin < kPtvMapBins; ++bin) {
            // min and max keep each rectangle ordered when y runs upwards on paper.
            const RECT cell = {Round(box.left + (bin - 1) * 2.0 * box.width / 64),
                               std::min(y0, y1), Round(box.left + bin * 2.0 * box.width / 64), std::max(y0, y1)};
            dc.FillSolidRect(&cell, MagnitudeClassColor(100.0f * map[U(row)][U(bin)] / maximum));
        }
    }

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    dc.SelectObject(Font(TitleFontHeight(canvas), kAxisFace));
    Text(dc, box.left + box.width / 2, box.top - down * 4 * canvas.unit, lead, TA_CENTER | TA_BOTTOM);
    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    // The right label sits at the end of the 31st cell.
    const int right = Round(box.left + 31 * 2.0 * box.width / 64);
    const int labels = box.top + down * (box.height + 4 * canvas.unit);
    Text(dc, box.left, labels, "0", TA_LEFT | TA_TOP);
    Text(dc, right, labels, "500", TA_RIGHT | TA_TOP);
    Text(dc, (box.left + right) / 2, labels, "[Hz]", TA_CENTER | TA_TOP);
    // Time runs down the map.
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    const int axis = box.left - 3 * canvas.unit;
    Line(dc, axis, box.top, axis, box.top + down * box.height);
    Text(dc, axis - 2 * canvas.unit, box.top + down * (box.height / 2 - AxisFontHeight(canvas) / 2), "[ms]",
         TA_RIGHT | TA_TOP);
}

// Draws seven colour bands between eight ticks, highest class at the top, spanning the given box's
// height.
void DrawPhaseLegend(CDC& dc, const PtvCanvas& canvas, int x, const PtvBox& box)
{
    static constexpr const char* kBounds[8] = {"100", "30", "15", "3", "1.5", "0.8", "0.5", "0"};
    const int down = canvas.down;
    const auto Y = [&](int i) { return Round(box.top + down * i * box.height / 7.0); };
    dc.SelectObject(CPen(PS_SOLID, 0, kBlack));
    dc.SelectObject(Font(AxisFontHeight(canvas), kAxisFace));
    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    Line(dc, x, box.top, x, box.top + down * box.height);
    Text(dc, x, box.top - down * 4 * canvas.unit, "PSD[%]", TA_CENTER | TA_BOTTOM);
    for (int i = 0; i < 8; ++i) {
        Line(dc, x - 4 * canvas.unit, Y(i), x, Y(i));
        Text(dc, x - 6 * canvas.unit, Y(i) - down * AxisFontHeight(canvas) / 2, kBounds[i], TA_RIGHT | TA_TOP);
        if (i < 7) {
            const RECT colour = {x + 3 * canvas.unit, std::min(Y(i), Y(i + 1)), x + 18 * canvas.unit,
                                 std::max(Y(i), Y(i + 1))};
            dc.FillSolidRect(&colour, kPtvClassColors[U(i)]);
        }
    }
}

// Screen pixels: maps 200 wide at x 50, 275 and 500. The PSD axis stands at 725, just right of the
// last map's edge at 700.
PtvViewLayout FrontalScreenLayout()
{
    PtvViewLayout layout;
    for (int i = 0; i < 3; ++i)
        layout.maps[U(i)] = PtvBox{50 + 225 * i, 50, 200, 400};
    layout.frequencyAxisX = 37;
    layout.psdAxisX = 725;
    return layout;
}

// Phase maps are 135 wide at 177-pixel steps. The legend at 640 stands right of the last map's
// edge at 573.
PtvViewLayout PhaseScreenLayout()
{
    PtvViewLayout layout;
    const int left[3] = {84, 261, 438};
    for (int i = 0; i < 3; ++i)
        layout.maps[U(i)] = PtvBox{left[i], 80, 135, 420};
    layout.legendX = 640;
    return layout;
}

// Maps are 0.233 R wide with gaps of 0.05 R, starting at 0.1 R. Example: with R = 20000 they start
// at 2000, 7660 and 13320 and are 4660 wide.
PtvViewLayout PrintLayout(const RECT& plot)
{
    const double R = plot.right;
    const double B = plot.bottom;  // below the origin: negative on a page whose y grows upwards
    PtvViewLayout layout;
    const int width = Round(0.233 * R);
    const int top = Round(0.35 * B);
    const int height = Round(0.55 * std::fabs(B));
    for (int i = 0; i < 3; ++i)
        layout.maps[U(i)] = PtvBox{Round(0.1 * R + i * (0.233 + 0.05) * R), top, width, height};
    layout.frequencyAxisX = Round(0.075 * R);
    layout.psdAxisX = Round(0.92 * R);
    // The legend stands clear of the last map's right edge (0.899 R), its labels before it.
    layout.legendX = Round(0.95 * R);
    // The title has fixed paper coordinates, whatever the plot's size.
    layout.title = POINT{15000, -5000};
    return layout;
}

void DrawFrontalView(CDC& dc, const PtvCanvas& canvas, const PtvViewLayout& layout,
                     const std::array<PtvSpectralMap, 3>& maps, const PtvDisplayTexts& texts)
{
    // The title is drawn only on paper.
    if (canvas.print) {
        dc.SelectObject(Font(400, kAxisFace));
        dc.SetTextColor(kBlack);
        dc.SetBkMode(TRANSPARENT);
        Text(dc, layout.title.x, layout.title.y, texts.frontalTitle);
    }
    // The frequency axis stands beside the first map and the PSD axis beside the third.
    DrawFrequencyAxis(dc, canvas, layout.frequencyAxisX, layout.maps[0]);
    DrawPsdAxis(dc, canvas, layout.psdAxisX, layout.maps[2]);
    static constexpr const char* kLeads[3] = {"X", "Y", "Z"};
    for (std::size_t i = 0; i < 3; ++i)
        DrawFrontalMap(dc, canvas, layout.maps[i], maps[i], kLeads[i]);
}

void DrawPhaseView(CDC& dc, const PtvCanvas& canvas, const PtvViewLayout& layout,
                   const std::array<PtvSpectralMap, 3>& maps, const PtvDisplayTexts& texts)
{
    if (canvas.print) {
        dc.SelectObject(Font(400, kAxisFace));
        dc.SetTextColor(kBlack);
        dc.SetBkMode(TRANSPARENT);
        Text(dc, layout.title.x, layout.title.y, texts.phaseTitle);
    }
    static constexpr const char* kLeads[3] = {"X", "Y", "Z"};
    for (std::size_t i = 0; i < 3; ++i)
        DrawPhaseMap(dc, canvas, layout.maps[i], maps[i], kLeads[i]);
    // The legend takes its height from the first map's box.
    DrawPhaseLegend(dc, canvas, layout.legendX, layout.maps[0]);
}

}  // namespace zave::analysis
