// The measurement boxes under the rhythm strip: heart rate, amplitudes, ST, durations,
// intervals and the electrical axes of the selected beat of the rhythm lead.

#include "zave/core/helpers.h"
#include "zave/print/print_menu_view.h"

#include "zave/signal/beat_points.h"
#include "print_texts.h"

#include <cmath>

using namespace zave::print;
using quenvar::beatPoints::CBeatPoints;

namespace {

// The value a measurement holds when it was not taken; each result below passes it on rather than
// computing with it.
constexpr double kMissing = 30000.0;
// Factor turning atan2's radians into the printed degrees.
constexpr double kDegreesPerRadian = 57.29564553093965;
constexpr COLORREF kRateColor = 0x0000FA;  // red, in the 0x00BBGGRR form
constexpr unsigned kNoBeatText = 5300;     // "No beat was analysed at this position..."
// The items each language names in its own words: "HR(bpm) : %d", "ST slope(mv) : %.2f",
// "PRseg(ms) :  %.2f", "PRint(ms) :  %.2f" in English.
constexpr unsigned kRateItemText = 6350;
constexpr unsigned kSlopeItemText = 6351;
constexpr unsigned kPrSegmentItemText = 6352;
constexpr unsigned kPrIntervalItemText = 6353;
constexpr int kLeadI = 0;                  // D1 of the beat's lead table
constexpr int kLeadAvf = 5;

bool Missing(double value) { return value == kMissing; }

}  // namespace

// The frontal P axis, with aVF's P amplitude as y and lead I's as x; equal positive amplitudes
// give about 45 degrees. A missing amplitude in either lead makes the axis missing.
double CPrintMenuView::GetPAxis(const CBeatPoints& beat)
{
    const double p5 = beat.GetPAmplitude(kLeadAvf);
    const double p0 = beat.GetPAmplitude(kLeadI);
    return Missing(p5) || Missing(p0) ? kMissing : std::atan2(p5, p0) * kDegreesPerRadian;
}

double CPrintMenuView::GetTAxis(const CBeatPoints& beat)
{
    const double t5 = beat.GetTAmplitude(kLeadAvf);
    const double t0 = beat.GetTAmplitude(kLeadI);
    return Missing(t5) || Missing(t0) ? kMissing : std::atan2(t5, t0) * kDegreesPerRadian;
}

// Each lead's QRS is the sum of its Q, R and S amplitudes with missing waves left out. Only a lead
// whose three waves are all missing makes the axis missing.
double CPrintMenuView::GetQrsAxis(const CBeatPoints& beat)
{
    const auto sum = [&](int lead, bool& allMissing) {
        const double waves[3] = {beat.GetQAmplitude(lead), beat.GetRAmplitude(lead), beat.GetSAmplitude(lead)};
        double total = 0;
        allMissing = true;
        for (const double wave : waves) {
            if (!Missing(wave)) {
                total += wave;
                allMissing = false;
            }
        }
        return total;
    };
    bool missing5 = false;
    bool missing0 = false;
    const double y = sum(kLeadAvf, missing5);
    const double x = sum(kLeadI, missing0);
    return missing5 || missing0 ? kMissing : std::atan2(y, x) * kDegreesPerRadian;
}

double CPrintMenuView::GetQtc(const CBeatPoints& beat, int lead)
{
    // RR is the distance from the previous beat's R to this one's, taken in long long so the
    // subtraction cannot overflow.
    const long long rr = static_cast<long long>(beat.GetR()) - static_cast<long long>(beat.GetPrevR());
    if (!beat.HasQT(lead) || rr <= 0)
        return kMissing;
    // QT x sqrt(1000 / RR), RR in ms: a QT of 400 at an RR of 640 gives 400 x 1.25 = 500.
    return beat.GetQTInterval(lead) * std::sqrt(1000.0 / static_cast<double>(rr));
}

// The measurement box with stage false; DrawStageMeasurementBox passes true.
void CPrintMenuView::DrawCurrentMeasurementBox(CDC* dc, const RECT& box, int pageIndex, int lead)
{
    DrawMeasurementBox(dc, box, false, pageIndex, lead);
}

void CPrintMenuView::DrawStageMeasurementBox(CDC* dc, const RECT& box, int pageIndex, int lead)
{
    DrawMeasurementBox(dc, box, true, pageIndex, lead);
}

void CPrintMenuView::DrawMeasurementBox(CDC* dc, const RECT& box, bool stage, int pageIndex, int lead)
{
    const OriginScope origin(*dc, box);
    const DrawStateScope state(*dc);
    const int w = Width(box);
    const int h = Height(box);
    // The frame is drawn first, so the box is outlined even when no window or beat follows.
    dc->MoveTo(0, 0);
    dc->LineTo(w, 0);
    dc->LineTo(w, h);
    dc->LineTo(0, h);
    dc->LineTo(0, 0);

    // The beat the page's traces select.
    const std::optional<PageWindow> window = EcgPageWindow(stage, pageIndex);
    // FindPageBeat is called only when the page has a window.
    const std::optional<PageBeat> found = window ? FindPageBeat(*window) : std::nullopt;
    // Without a window, only the frame is drawn.
    if (!window)
        return;

    dc->SelectObject(PrintFont(350, FW_BOLD));
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->SetTextColor(RGB(0, 0, 0));
    const auto at = [&](int column, int row, const std::string& text) {
        // The items sit on a grid of columns 4000 units apart, each row 380 units further in
        // negative y.
        dc->TextOut(100 + 4000 * column, -100 - 380 * row, text);
    };
    // The traces print without a beat; the box says that none was analysed there, so that the
    // page does not pass for one without measurements for another reason.
    if (!found) {
        at(0, 0, ResText(kNoBeatText));
        return;
    }
    const CBeatPoints& beat = *found->beat;
    const auto item = [&](int column, int row, const char* format, const char* label, double value) {
        // A missing value prints its label followed by ": - - -" instead of the formatted number.
        at(column, row, Missing(value) ? std::string(label) + ": - - -" : FormatCLocale(format, value));
    };
    // An item of the language library: its label is what stands before the colon.
    const auto namedItem = [&](int column, int row, unsigned text, double value) {
        const std::string format = ResText(text);
        // The label is the format's text before its first colon; a format without a colon is used
        // whole as the label.
        item(column, row, format.c_str(), format.substr(0, format.find(':')).c_str(), value);
    };

    const long long rr = static_cast<long long>(beat.GetR()) - static_cast<long long>(beat.GetPrevR());
    // The heart rate prints in red, only for a positive RR: an RR of 750 ms gives 60000 / 750 =
    // 80.
    if (rr > 0) {
        dc->SetTextColor(kRateColor);
        at(0, 0, FormatCLocale(ResText(kRateItemText).c_str(), static_cast<int>(60000 / rr)));
        dc->SetTextColor(RGB(0, 0, 0));
    }
    // Amplitudes, ST level and ST slope are held in microvolts and print in millivolts. Durations
    // and intervals below print as they are.
    const auto mv = [](double microvolts) { return Missing(microvolts) ? kMissing : microvolts / 1000; };
    item(0, 1, "P(mv) :   %.2f", "P(mv) ", mv(beat.GetPAmplitude(lead)));
    item(0, 2, "Q(mv) :   %.2f", "Q(mv) ", mv(beat.GetQAmplitude(lead)));
    item(1, 0, "R(mv) :  %.2f", "R(mv) ", mv(beat.GetRAmplitude(lead)));
    item(1, 1, "S(mv) :  %.2f", "S(mv) ", mv(beat.GetSAmplitude(lead)));
    item(1, 2, "T(mv) :  %.2f", "T(mv) ", mv(beat.GetTAmplitude(lead)));
    item(2, 0, "QRS(mv) :     %.2f", "QRS(mv) ", mv(beat.GetQRSAmplitude(lead)));
    item(2, 1, "ST(mv) :      %.2f", "ST(mv) ", mv(beat.GetSTLevel(lead)));
    namedItem(2, 2, kSlopeItemText, mv(beat.GetSTSlope(lead)));
    item(3, 0, "Pd(ms) :   %.2f", "Pd(ms) ", beat.GetPDuration(lead));
    item(3, 1, "QRSd(ms) : %.2f", "QRSd(ms) ", beat.GetQRSDuration(lead));
    item(3, 2, "Td(ms) :   %.2f", "Td(ms) ", beat.GetTDuration(lead));
    // RR prints for every beat found, as the unsigned difference of the two R positions.
    at(4, 0, FormatCLocale("RR(ms) :  %u", static_cast<unsigned>(beat.GetR() - beat.GetPrevR())));
    item(4, 1, "QT(ms) :  %.2f", "QT(ms) ", beat.GetQTInterval(lead));
    item(4, 2, "QTc(ms) : %.2f", "QTc(ms) ", GetQtc(beat, lead));
    namedItem(5, 0, kPrSegmentItemText, beat.GetPRSegment(lead));
    namedItem(5, 1, kPrIntervalItemText, beat.GetPRInterval(lead));
    // A row of dashes fills the last cell of column 5.
    at(5, 2, "------");
    const double axes[3] = {GetPAxis(beat), GetQrsAxis(beat), GetTAxis(beat)};
    for (int row = 0; row < 3; ++row) {
        // The axis labels are the language texts 2607, 2608 and 2609, in the P, QRS, T order of
        // `axes`.
        const std::string label = ResText(2607u + static_cast<unsigned>(row));
        at(6, row, label + (Missing(axes[row]) ? std::string(" : - - -") : FormatCLocale(" %.2f", axes[row])));
    }
}
