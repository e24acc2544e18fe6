#include "zave/analysis/ergo_tendencies.h"

#include <algorithm>
#include <cstdint>

using quenvar::beatPoints::CBeatPoints;
using quenvar::beatPoints::CBeatPointsList;

namespace zave::analysis {

namespace {

constexpr double kH27[27] = {
    3.637188e-09,      -1.39622772e-07,   2.263427439e-06,   -2.1892114632e-05, 0.000145569084949,
    -0.000718018134344, 0.00275244543667,  -0.008456885164594, 0.021276312527615, -0.044501878210747,
    0.07823053879723,  -0.116467636524761, 0.147592867088909, 0.8403328995437,   0.14759286708891,
    -0.116467636524761, 0.07823053879723,  -0.044501878210747, 0.021276312527615, -0.008456885164594,
    0.00275244543667,  -0.000718018134344, 0.000145569084949, -2.1892114632e-05, 2.263427439e-06,
    -1.39622772e-07,   3.637188e-09};

constexpr double kH29[29] = {
    3.681842e-09,      1.03265377e-07,    1.396254985e-06,   1.2118197798e-05,  7.5837580405e-05,
    0.000364449652041, 0.001398529306902, 0.004399460690981, 0.011557872841458, 0.025701627477422,
    0.048860243287875, 0.079987681301144, 0.113350849144283, 0.139534559415238, 0.149510535804502,
    0.139534559415238, 0.113350849144283, 0.079987681301144, 0.048860243287875, 0.025701627477422,
    0.011557872841458, 0.004399460690981, 0.001398529306902, 0.000364449652041, 7.5837580405e-05,
    1.2118197798e-05,  1.396254985e-06,   1.03265377e-07,    3.681842e-09};

// One output value: each tap's product is formed in double and the sum kept as float, tap by tap.
template <std::size_t Taps>
float Tap(const double (&h)[Taps], const std::vector<float>& x, std::size_t n, std::size_t stride, std::size_t lead)
{
    float y = 0.0f;
    for (std::size_t j = 0; j < Taps; ++j)
        y = static_cast<float>(y + h[j] * static_cast<double>(x[(n - j) * stride + lead]));
    return y;
}

bool UsesReference(const CBeatPoints& beat, int lead, int parameter)
{
    switch (parameter) {
    case CErgoTendencies::kPAmplitude:
    case CErgoTendencies::kQAmplitude:
    case CErgoTendencies::kRAmplitude:
    case CErgoTendencies::kSAmplitude:
    case CErgoTendencies::kTAmplitude:
    case CErgoTendencies::kSTLevel:
        return true;
    case CErgoTendencies::kQRSAmplitude:
        // Measured from the reference only when neither Q nor S was found.
        return !beat.IsPointMeasured(lead, quenvar::beatPoints::kQ) &&
               !beat.IsPointMeasured(lead, quenvar::beatPoints::kS);
    default:
        return false;
    }
}

bool Presence(const CBeatPoints& beat, int lead, int parameter)
{
    switch (parameter) {
    case CErgoTendencies::kPAmplitude: return beat.HasP(lead);
    case CErgoTendencies::kQAmplitude: return beat.HasQ(lead);
    case CErgoTendencies::kRAmplitude: return beat.HasR(lead);
    case CErgoTendencies::kSAmplitude: return beat.HasS(lead);
    case CErgoTendencies::kTAmplitude: return beat.HasT(lead);
    case CErgoTendencies::kQRSAmplitude: return beat.HasQRS(lead);
    case CErgoTendencies::kSTLevel: return beat.HasST(lead);
    case CErgoTendencies::kSTSlope: return beat.HasSTSlope(lead);
    case CErgoTendencies::kPDuration: return beat.HasP(lead);
    case CErgoTendencies::kQRSDuration: return beat.HasQRSDuration(lead);
    case CErgoTendencies::kTDuration: return beat.HasTDuration(lead);
    case CErgoTendencies::kPRSegment: return beat.HasPR(lead);
    case CErgoTendencies::kPRInterval: return beat.HasPR(lead);
    case CErgoTendencies::kQTInterval: return beat.HasQT(lead);
    default: return false;
    }
}

}  // namespace

bool IsParameterMeasured(const CBeatPoints& beat, int lead, int parameter)
{
    if (!Presence(beat, lead, parameter))
        return false;
    if (UsesReference(beat, lead, parameter) && !beat.IsPointMeasured(lead, quenvar::beatPoints::kIsoelectric))
        return false;
    if (parameter == CErgoTendencies::kSTSlope &&
        beat.GetPointOffset(lead, quenvar::beatPoints::kST1) == beat.GetPointOffset(lead, quenvar::beatPoints::kST2))
        return false;
    return true;
}

float GetParameterValue(const CBeatPoints& beat, int lead, int parameter)
{
    switch (parameter) {
    case CErgoTendencies::kPAmplitude: return beat.GetPAmplitude(lead);
    case CErgoTendencies::kQAmplitude: return beat.GetQAmplitude(lead);
    case CErgoTendencies::kRAmplitude: return beat.GetRAmplitude(lead);
    case CErgoTendencies::kSAmplitude: return beat.GetSAmplitude(lead);
    case CErgoTendencies::kTAmplitude: return beat.GetTAmplitude(lead);
    case CErgoTendencies::kQRSAmplitude: return beat.GetQRSAmplitude(lead);
    case CErgoTendencies::kSTLevel: return beat.GetSTLevel(lead);
    case CErgoTendencies::kSTSlope: return beat.GetSTSlope(lead);
    case CErgoTendencies::kPDuration: return beat.GetPDuration(lead);
    case CErgoTendencies::kQRSDuration: return beat.GetQRSDuration(lead);
    case CErgoTendencies::kTDuration: return beat.GetTDuration(lead);
    case CErgoTendencies::kPRSegment: return beat.GetPRSegment(lead);
    case CErgoTendencies::kPRInterval: return beat.GetPRInterval(lead);
    case CErgoTendencies::kQTInterval: return beat.GetQTInterval(lead);
    default: return CBeatPoints::kNotMeasured;
    }
}

std::vector<float> SmoothHeartRate(const std::vector<float>& raw)
{
    std::vector<float> out(raw.size(), 0.0f);
    for (std::size_t n = 0; n < raw.size(); ++n)
        out[n] = n < 27 ? raw[n] : Tap(kH27, raw, n, 1, 0);
    return out;
}

std::vector<float> SmoothParameter(const std::vector<float>& raw)
{
    constexpr std::size_t kLeads = CErgoTendencies::kLeadCount;
    const std::size_t rows = raw.size() / kLeads;
    std::vector<float> out(rows * kLeads, 0.0f);
    // Row by row, the twelve leads of a row side by side: each value still sums its taps in
    // order, and the twelve sums no longer wait for one another.
    for (std::size_t n = 0; n < rows; ++n) {
        float* y = out.data() + n * kLeads;
        if (n < 29) {
            std::copy_n(raw.data() + n * kLeads, kLeads, y);
            continue;
        }
        for (std::size_t j = 0; j < 29; ++j) {
            const float* x = raw.data() + (n - j) * kLeads;
            for (std::size_t lead = 0; lead < kLeads; ++lead)
                y[lead] = static_cast<float>(y[lead] + kH29[j] * static_cast<double>(x[lead]));
        }
    }
    return out;
}

}  // namespace zave::analysis

namespace {

// The fourteen parameters of the twelve leads of one beat of the list.
class BeatValues {
public:
    struct Entry {
        bool measured = false;
        float value = 0.0f;
    };

    const Entry& At(int lead, int parameter) const { return entries_[lead * CErgoTendencies::kParameterCount + parameter]; }

    // Holds the values of beat `index`, taken from `other` when it holds them already.
    void MoveTo(const CBeatPointsList& list, std::size_t index, const BeatValues& other)
    {
        if (index_ == index)
            return;
        if (other.index_ == index) {
            *this = other;
            return;
        }
        index_ = index;
        const CBeatPoints& beat = *list[index];
        for (int lead = 0; lead < CErgoTendencies::kLeadCount; ++lead)
            for (int k = 0; k < CErgoTendencies::kParameterCount; ++k) {
                Entry& entry = entries_[lead * CErgoTendencies::kParameterCount + k];
                entry.measured = zave::analysis::IsParameterMeasured(beat, lead, k);
                entry.value = entry.measured ? zave::analysis::GetParameterValue(beat, lead, k) : 0.0f;
            }
    }

private:
    std::size_t index_ = static_cast<std::size_t>(-1);
    std::array<Entry, CErgoTendencies::kLeadCount * CErgoTendencies::kParameterCount> entries_{};
};

}  // namespace

void CErgoTendencies::Compute(const CBeatPointsList& list)
{
    using namespace zave::analysis;

    m_HeartRate.clear();
    m_HeartRateList.clear();
    m_HeartRateRaw.clear();
    for (int k = 0; k < kParameterCount; ++k) {
        m_Parameters[k].clear();
        m_ParameterLists[k].clear();
        m_ParametersRaw[k].clear();
    }
    m_Seconds = list.empty() ? 0 : static_cast<int>(list.back()->GetR() / 1000);
    if (list.size() < 2)
        return;

    // One value a second (and twelve for each parameter) from the start of the recording.
    m_HeartRateList.reserve(std::size_t(m_Seconds) + 1);
    for (auto& parameterList : m_ParameterLists)
        parameterList.reserve((std::size_t(m_Seconds) + 1) * kLeadCount);

    std::size_t current = 0;
    std::size_t next = 1;  // == list.size() once the last beat is the current one
    // Each beat serves as the current beat and as the next one: its values are taken once.
    BeatValues currentValues;
    BeatValues nextValues;
    const std::uint32_t first = list.front()->GetR() / 1000;
    const std::uint32_t last = static_cast<std::uint32_t>(m_Seconds);
    for (std::uint64_t s = std::uint64_t{first} + 1; s <= last; ++s) {
        const std::uint64_t mark = s * 1000;
        // The beat of the second: its next R lies after the mark. A second inside a gap of the
        // list takes the first beat after the gap; the last second may have no next beat.
        while (next < list.size() && list[current]->GetNextR() <= mark) {
            current = next;
            ++next;
        }
        const CBeatPoints& beat = *list[current];
        const bool hasFollowing = next < list.size();
        currentValues.MoveTo(list, current, nextValues);
        if (hasFollowing)
            nextValues.MoveTo(list, next, currentValues);

        // 60000 over the mean of the RR intervals before and after the beat.
        const std::uint32_t span = beat.GetNextR() - beat.GetPrevR();
        m_HeartRateList.push_back(span == 0 ? 0 : static_cast<WORD>(120000u / span));

        for (int lead = 0; lead < kLeadCount; ++lead)
            for (int k = 0; k < kParameterCount; ++k) {
                const BeatValues::Entry& a = currentValues.At(lead, k);
                int value = 0;
                if (hasFollowing) {
                    const BeatValues::Entry& b = nextValues.At(lead, k);
                    if (a.measured && b.measured)
                        value = static_cast<int>((static_cast<double>(a.value) + b.value) / 2.0);
                } else if (a.measured) {
                    // The last beat has no partner: it stands alone.
                    value = static_cast<int>(a.value);
                }
                m_ParameterLists[k].push_back(value);
            }

        // The seconds before the first beat repeat the first analysed second, so that every
        // series starts at the start of the recording.
        if (s == std::uint64_t{first} + 1) {
            m_HeartRateList.insert(m_HeartRateList.end(), first, m_HeartRateList.back());
            for (auto& parameterList : m_ParameterLists) {
                const std::vector<int> row(parameterList.end() - kLeadCount, parameterList.end());
                for (std::uint32_t i = 0; i < first; ++i)
                    parameterList.insert(parameterList.end(), row.begin(), row.end());
            }
        }
    }

    m_HeartRateRaw.assign(m_HeartRateList.begin(), m_HeartRateList.end());
    for (int k = 0; k < kParameterCount; ++k)
        m_ParametersRaw[k].assign(m_ParameterLists[k].begin(), m_ParameterLists[k].end());

    m_HeartRate = SmoothHeartRate(m_HeartRateRaw);
    for (int k = 0; k < kParameterCount; ++k)
        m_Parameters[k] = SmoothParameter(m_ParametersRaw[k]);
}
