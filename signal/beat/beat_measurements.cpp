// The measurements of one lead of a beat from its fiducial points.

#include "zave/signal/beat_points.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace quenvar::beatPoints {

namespace {

// True only when every listed point of the lead is measured.
bool AllMeasured(const CBeatPoints& beat, int lead, std::initializer_list<int> points)
{
    for (int point : points)
        if (!beat.IsPointMeasured(lead, point))
            return false;
    return true;
}

std::int32_t Value(const CBeatPoints& beat, int lead, int point)
{
    return beat.GetValue(lead, point);
}

std::int32_t Offset(const CBeatPoints& beat, int lead, int point)
{
    return beat.GetPointOffset(lead, point);
}

// The amplitude of a point above the isoelectric reference. A record may lack the reference
// (read from a file, or cleared by hand); its value is then meaningless, so the amplitude is
// not measured either.
float Amplitude(const CBeatPoints& beat, int lead, int point)
{
    if (!beat.IsPointMeasured(lead, kIsoelectric))
        return CBeatPoints::kNotMeasured;
    // Value difference times QStep. For example, R at 1274 over an isoelectric 1024 gives 250 *
    // QStep.
    return static_cast<float>(Value(beat, lead, point) - Value(beat, lead, kIsoelectric)) * CBeatPoints::QStep;
}

float Duration(const CBeatPoints& beat, int lead, int from, int to)
{
    // Offsets are relative to R, so points before R are negative. QRS onset at -40 and J at +60
    // give 100 samples times SamplePeriod.
    return static_cast<float>(Offset(beat, lead, to) - Offset(beat, lead, from)) * CBeatPoints::SamplePeriod;
}

}  // namespace

// Only the offset changes to kNotFound; the stored value is kept. An out-of-range lead or point is
// ignored.
void CBeatPoints::ClearPoint(int lead, int point)
{
    if (lead >= 0 && lead < kLeadCount && point >= 0 && point < kPointCount)
        m_Points[lead][point].offset = kNotFound;
}

bool CBeatPoints::HasP(int lead) const { return AllMeasured(*this, lead, {kPOnset, kPPeak, kPEnd}); }
bool CBeatPoints::HasQ(int lead) const { return IsPointMeasured(lead, kQ); }
bool CBeatPoints::HasR(int lead) const { return IsPointMeasured(lead, kR); }
bool CBeatPoints::HasS(int lead) const { return IsPointMeasured(lead, kS); }
bool CBeatPoints::HasT(int lead) const { return AllMeasured(*this, lead, {kTOnset, kTPeak, kTEnd}); }
bool CBeatPoints::HasQRS(int lead) const
{
    // QRS needs R and at least one of Q and S.
    return IsPointMeasured(lead, kR) && (IsPointMeasured(lead, kQ) || IsPointMeasured(lead, kS));
}
bool CBeatPoints::HasST(int lead) const { return AllMeasured(*this, lead, {kJ, kST1}); }
bool CBeatPoints::HasSTSlope(int lead) const { return AllMeasured(*this, lead, {kJ, kST1, kST2}); }
// PR needs the whole P wave and the QRS onset, even though the PR intervals use only P onset, P
// end and QRS onset.
bool CBeatPoints::HasPR(int lead) const { return AllMeasured(*this, lead, {kPOnset, kPPeak, kPEnd, kQrsOnset}); }
bool CBeatPoints::HasQRSDuration(int lead) const { return AllMeasured(*this, lead, {kQrsOnset, kJ}); }
bool CBeatPoints::HasTDuration(int lead) const { return HasT(lead); }
bool CBeatPoints::HasQT(int lead) const { return AllMeasured(*this, lead, {kQrsOnset, kTOnset, kTPeak, kTEnd}); }

// Each amplitude also needs the lead's isoelectric point; without it, Amplitude gives
// kNotMeasured.
float CBeatPoints::GetPAmplitude(int lead) const { return HasP(lead) ? Amplitude(*this, lead, kPPeak) : kNotMeasured; }
float CBeatPoints::GetQAmplitude(int lead) const { return HasQ(lead) ? Amplitude(*this, lead, kQ) : kNotMeasured; }
float CBeatPoints::GetRAmplitude(int lead) const { return HasR(lead) ? Amplitude(*this, lead, kR) : kNotMeasured; }
float CBeatPoints::GetSAmplitude(int lead) const { return HasS(lead) ? Amplitude(*this, lead, kS) : kNotMeasured; }
float CBeatPoints::GetTAmplitude(int lead) const { return HasT(lead) ? Amplitude(*this, lead, kTPeak) : kNotMeasured; }
float CBeatPoints::GetSTLevel(int lead) const { return HasST(lead) ? Amplitude(*this, lead, kST1) : kNotMeasured; }

float CBeatPoints::GetQRSAmplitude(int lead) const
{
    if (!IsPointMeasured(lead, kR))
        return kNotMeasured;
    const bool q = IsPointMeasured(lead, kQ);
    const bool s = IsPointMeasured(lead, kS);
    // With neither Q nor S, the result is R above the isoelectric level, which needs that point.
    // Otherwise it is the larger distance from R to Q or to S, which does not. For example, R 300,
    // Q 280 and S 100 give max(20, 200) = 200 units.
    if (!q && !s)
        return GetRAmplitude(lead);
    const std::int32_t r = Value(*this, lead, kR);
    const std::int32_t d = q ? std::abs(Value(*this, lead, kQ) - r) : 0;
    const std::int32_t e = s ? std::abs(Value(*this, lead, kS) - r) : 0;
    return static_cast<float>(d > e ? d : e) * QStep;
}

float CBeatPoints::GetSTSlope(int lead) const
{
    if (!HasSTSlope(lead))
        return kNotMeasured;
    // Samples between the two ST points.
    const std::int32_t run = Offset(*this, lead, kST2) - Offset(*this, lead, kST1);
    // Points placed by the search never share an offset; a hand-made record may.
    if (run == 0)
        return kNotMeasured;
    // Only the whole quotient is scaled: 50 units over 20 frames is 2000, not 2500.
    const std::int32_t rise = (Value(*this, lead, kST2) - Value(*this, lead, kST1)) / run;
    // Whole units per sample, converted by QStep over SamplePeriod and multiplied by 1000.
    return static_cast<float>(rise) * QStep / SamplePeriod * 1000.0f;
}

float CBeatPoints::GetPDuration(int lead) const { return HasP(lead) ? Duration(*this, lead, kPOnset, kPEnd) : kNotMeasured; }
float CBeatPoints::GetQRSDuration(int lead) const
{
    return HasQRSDuration(lead) ? Duration(*this, lead, kQrsOnset, kJ) : kNotMeasured;
}
float CBeatPoints::GetTDuration(int lead) const { return HasTDuration(lead) ? Duration(*this, lead, kTOnset, kTEnd) : kNotMeasured; }
// The PR segment runs from P end to QRS onset, and the PR interval from P onset.
float CBeatPoints::GetPRSegment(int lead) const { return HasPR(lead) ? Duration(*this, lead, kPEnd, kQrsOnset) : kNotMeasured; }
float CBeatPoints::GetPRInterval(int lead) const { return HasPR(lead) ? Duration(*this, lead, kPOnset, kQrsOnset) : kNotMeasured; }
// QT runs from QRS onset to T end.
float CBeatPoints::GetQTInterval(int lead) const { return HasQT(lead) ? Duration(*this, lead, kQrsOnset, kTEnd) : kNotMeasured; }

}  // namespace quenvar::beatPoints
