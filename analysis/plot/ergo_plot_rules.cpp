#include "zave/analysis/ergo_plot_rules.h"

#include <algorithm>
#include <cmath>

namespace zave::analysis {

namespace {

LONG Height(const RECT& r) { return r.bottom - r.top; }
LONG Width(const RECT& r) { return r.right - r.left; }

LONG Limit(LONG y, const RECT& area) { return std::clamp(y, area.top, area.bottom); }

}  // namespace

int CalendarAge(const QDate& birth, const QDate& today)
{
    int age = today.year() - birth.year();
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --age;
    return age;
}

ErgoPlotRules::ErgoPlotRules(ErgoPlotHost& host) : m_Host(host) {}

void ErgoPlotRules::ResetAll()
{
    ResetTrends();
    m_SystolicPoints.clear();
    m_DiastolicPoints.clear();
    m_Age = -1;
    m_AgeRead = false;
    m_Mode = kTrendMode;
    m_TargetFraction = 0.85f;
    m_PreviousBeat.clear();
    m_CurrentBeat.clear();
    m_PendingBeat = 0;
    m_LeadWord = 1;
}

void ErgoPlotRules::ResetTrends()
{
    m_HeartRatePoints.clear();
    m_StPoints.clear();
    m_HeartRateSum = 0;
    m_HeartRateCount = 0;
    m_StSum = 0.0;
    m_StCount = 0;
    m_TimeOrigin = -1;
}

void ErgoPlotRules::ToggleMode() { m_Mode = m_Mode == kTrendMode ? kBeatMode : kTrendMode; }

ErgoPlotRules::LeadList ErgoPlotRules::FillLeadCombo(PlotLeadProtocol* protocol, int lead)
{
    m_Protocol = protocol;
    LeadList list;
    if (!protocol)
        return list;
    for (int i = 0; i < kLeadCount; ++i)
        list.names.push_back(protocol->GetLeadName(i));
    if (lead >= 0 && lead < kLeadCount) {
        const auto found = std::find(list.names.begin(), list.names.end(), list.names[lead]);
        list.selected = int(found - list.names.begin());
        m_LeadWord = list.selected;
    }
    return list;
}

// The list holds the lead table in its order, so an entry's index is the lead's place there:
// the one kind of index the heart-rate lead setting holds, whichever bar wrote it.
void ErgoPlotRules::OnLeadSelected(int index)
{
    if (!m_Protocol || index < 0 || index >= kLeadCount)
        return;
    m_LeadWord = index;
    m_Host.SetLeadFrecuency(index);
}

// ---- scales ----------------------------------------------------------------------------------

LONG ErgoPlotRules::TimeX(UINT time, int origin)
{
    // Unsigned, as the clock is: a time before the origin lies far beyond the 40 minutes.
    const std::uint64_t elapsed = std::uint32_t(time - std::uint32_t(origin));
    return LONG(kUpperArea.left + elapsed * std::uint64_t(Width(kUpperArea)) / kTrendSpanMs);
}

LONG ErgoPlotRules::HeartRateY(int value)
{
    return Limit(kUpperArea.bottom - (value - 20) * Height(kUpperArea) / 200, kUpperArea);
}

LONG ErgoPlotRules::StY(double value)
{
    const LONG height = Height(kLowerArea);
    const double y = (kLowerArea.bottom - height * value / 6.0) - (height * 2 / 3);
    return Limit(LONG(std::trunc(y)), kLowerArea);
}

// ---- values of the test ----------------------------------------------------------------------

bool ErgoPlotRules::Gathering()
{
    // Nothing is gathered before the first trend paint has read the age.
    if (!m_AgeRead)
        return false;
    if (m_TimeOrigin == -1)
        m_TimeOrigin = int(m_Host.GetCurrentTime());
    return true;
}

void ErgoPlotRules::AddHeartRate(int rate)
{
    if (!Gathering())
        return;
    m_HeartRateSum += rate;
    if (++m_HeartRateCount < kGathered)
        return;
    AddHeartRatePoint(m_HeartRateSum / m_HeartRateCount, m_Host.GetCurrentTime());
    m_HeartRateSum = 0;
    m_HeartRateCount = 0;
}

// The overlay is not drawn from here: the beat overlay follows the detected R waves alone, and
// the acquisition clock points at frames not yet recorded.
void ErgoPlotRules::AddHeartRatePoint(int value, UINT time)
{
    if (std::uint32_t(time - std::uint32_t(m_TimeOrigin)) < kTrendSpanMs)
        m_HeartRatePoints.push_back({TimeX(time, m_TimeOrigin), HeartRateY(value)});
}

void ErgoPlotRules::AddST(double value)
{
    if (!Gathering())
        return;
    m_StSum += value;
    if (++m_StCount < kGathered)
        return;
    const UINT time = m_Host.GetCurrentTime();
    if (std::uint32_t(time - std::uint32_t(m_TimeOrigin)) < kTrendSpanMs)
        m_StPoints.push_back({TimeX(time, m_TimeOrigin), StY(m_StSum / kGathered)});
    m_StSum = 0.0;
    m_StCount = 0;
}

void ErgoPlotRules::AddPressure(int systolic, int diastolic, int time)
{
    if (std::uint32_t(std::uint32_t(time) - std::uint32_t(m_TimeOrigin)) >= kTrendSpanMs)
        return;
    const LONG x = TimeX(UINT(time), m_TimeOrigin);
    m_SystolicPoints.push_back({x, HeartRateY(systolic)});
    m_DiastolicPoints.push_back({x, HeartRateY(diastolic)});
}

void ErgoPlotRules::SetBeat(DWORD position)
{
    const DWORD p = m_PendingBeat;
    m_PendingBeat = position;
    if (p == 0)
        return;
    // Only recorded frames are read: a beat whose frames are not all there draws nothing.
    if (m_LeadWord < 0 || m_LeadWord >= kFrameWords || !IsWindowRecorded(m_Host, p, kBeatFrames))
        return;
    std::vector<SHORT> frames(std::size_t(kBeatFrames) * kFrameWords);
    if (!m_Host.ReadFrames(p, kBeatFrames, frames.data()))
        return;

    int values[kBeatPoints];
    float sum = 0.0f;
    for (int i = 0; i < kBeatPoints; ++i) {
        const int sample = frames[std::size_t(4 * i) * kFrameWords + m_LeadWord];
        values[i] = (sample - 1024) * 100 / 1000;  // 0.1 pixel a microvolt
        sum += float(values[i]);
    }
    const float mean = sum / kBeatPoints;

    const RECT& area = kBeatArea;
    for (int i = 0; i < kBeatPoints; ++i) {
        const int e = int(float(values[i]) - mean);
        if (area.top + 20 >= area.top + m_BeatOffset - e)
            m_BeatOffset = e + 20;
        const int y = area.top + m_BeatOffset - e;
        if (y >= area.bottom - 20)
            m_BeatOffset += area.bottom - y - 20;
    }
    m_PreviousBeat = std::move(m_CurrentBeat);
    m_CurrentBeat.clear();
    for (int i = 0; i < kBeatPoints; ++i) {
        const LONG y = area.top + m_BeatOffset - LONG(float(values[i]) - mean);
        m_CurrentBeat.push_back({area.left + i, Limit(y, area)});
    }
}

// ---- age and the rate lines -------------------------------------------------------------------

void ErgoPlotRules::PrepareTrendPaint()
{
    if (!m_AgeRead) {
        m_AgeRead = true;
        const std::optional<QDate> birth = m_Host.GetPatientBirthDate();
        const QDate today = m_Host.GetToday();
        if (birth && birth->isValid() && today.isValid() && *birth <= today)
            m_Age = CalendarAge(*birth, today);
    }
    m_TargetFraction = m_Host.GetTargetHrFraction();
}

// The upper area spans 220 (top) down to 20 beats a minute; the maximal rate, 220 - age for every
// patient, lies `age` below the top.
std::optional<LONG> ErgoPlotRules::MaximalRateY() const
{
    if (m_Age < 0)
        return std::nullopt;
    return kUpperArea.top + Height(kUpperArea) * m_Age / 200;
}

std::optional<LONG> ErgoPlotRules::TargetRateY() const
{
    if (m_Age < 0)
        return std::nullopt;
    const double level = 220.0 - (220 - m_Age) * double(m_TargetFraction);
    return kUpperArea.top + LONG(std::trunc(Height(kUpperArea) * level / 200.0));
}

}  // namespace zave::analysis
