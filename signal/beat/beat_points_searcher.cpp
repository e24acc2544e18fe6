#include "zave/signal/beat_points_searcher.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quenvar::beatPoints {

namespace {

constexpr int kFrameWords = 16;
constexpr int kSmoothHalfWidth = 15;  // 31-sample mean
constexpr int kSumHalfWidth = 20;     // 41-sample sums of the P and T searches

// The window of one beat: half of each RR interval around R, kept off the neighbouring R waves
// and brought to 800 to 1000 samples.
struct Window {
    std::int64_t start;
    std::int64_t end;
};

Window BeatWindow(DWORD r, DWORD previousR, DWORD nextR)
{
    Window w;
    w.start = static_cast<std::int64_t>(static_cast<double>(r) - static_cast<double>(r - previousR) * 0.5);
    w.end = static_cast<std::int64_t>(static_cast<double>(r) + static_cast<double>(nextR - r) * 0.5);
    if (w.end >= nextR)
        w.end = static_cast<std::int64_t>(nextR) - 10;
    if (previousR >= w.start)
        w.start = static_cast<std::int64_t>(previousR) + 10;
    if (w.end - w.start < 400) {
        w.start = static_cast<std::int64_t>(r) - 400;
        w.end = static_cast<std::int64_t>(r) + 400;
    } else if (w.end - w.start > 1000) {
        w.start = static_cast<std::int64_t>(r) - 400;
        w.end = static_cast<std::int64_t>(r) + 600;
    }
    return w;
}

// How many of the n differences |a(i) - a(i + step)|, i = first, first + step, ..., read
// through `at`, are below a limit.
template <class At>
int CountSmallSteps(At at, int first, int n, int step, int limit)
{
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const int i = first + k * step;
        if (std::abs(at(i) - at(i + step)) < limit)
            ++count;
    }
    return count;
}

}  // namespace

CBeatPointsSearcher::CBeatPointsSearcher(BeatAnalysisDocument& document) : m_Document(document) {}

CBeatPointsSearcher::~CBeatPointsSearcher() = default;

std::unique_ptr<CBeatPoints> CBeatPointsSearcher::Search(DWORD r, DWORD previousR, DWORD nextR)
{
    auto points = std::make_unique<CBeatPoints>(r, previousR, nextR);
    if (!(previousR < r && r < nextR))
        return points;

    const Window window = BeatWindow(r, previousR, nextR);
    // The sampler takes a signed word index, and a negative one would replace its recording
    // with our buffer: a window that starts before the recording cannot be read.
    if (window.start < 0 || window.start > INT_MAX / kFrameWords - 1000)
        return points;
    m_R = r;
    m_WindowStart = static_cast<DWORD>(window.start);
    m_WindowEnd = static_cast<DWORD>(window.end);
    m_WindowLength = m_WindowEnd - m_WindowStart;

    const int heartRate = static_cast<int>(120000 / (nextR - previousR));
    const int stStep = heartRate > 119 ? 60 : 80;

    if (!ReadWindow(m_WindowStart, m_Raw)) {
        FreeWindow(m_Raw);
        return points;
    }
    SmoothWindow(m_Raw, m_Smoothed);
    for (int lead = 0; lead < kLeadCount; ++lead)
        SearchLead(lead, stStep, *points);
    FreeWindow(m_Raw);
    return points;
}

bool CBeatPointsSearcher::ReadWindow(DWORD start, LeadArrays& raw)
{
    const zave::com::ComPtr<ISampler> sampler = m_Document.GetSampler();
    if (!sampler)
        return false;
    const std::size_t length = m_WindowLength;
    m_Block.assign(length * kFrameWords, 0);
    const HRESULT hr = sampler->GetRTBlock(static_cast<INT>(start * kFrameWords), m_Block.data(),
                                           static_cast<UINT>(m_Block.size()));
    if (FAILED(hr))
        return false;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        std::vector<SHORT>& samples = raw[lead];
        samples.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            samples[i] = m_Block[i * kFrameWords + lead];
    }
    return true;
}

void CBeatPointsSearcher::SmoothWindow(const LeadArrays& raw, LeadArrays& smoothed)
{
    const int length = static_cast<int>(m_WindowLength);
    constexpr int width = 2 * kSmoothHalfWidth + 1;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        const std::vector<SHORT>& in = raw[lead];
        std::vector<SHORT>& out = smoothed[lead];
        out.assign(length, 0);
        if (length < width)
            continue;
        int sum = 0;
        for (int k = 0; k < width; ++k)
            sum += in[k];
        for (int i = kSmoothHalfWidth; i <= length - kSmoothHalfWidth - 1; ++i) {
            if (i > kSmoothHalfWidth)
                sum += in[i + kSmoothHalfWidth] - in[i - kSmoothHalfWidth - 1];
            out[i] = static_cast<SHORT>(sum / width);
        }
        std::fill(out.begin(), out.begin() + kSmoothHalfWidth, out[kSmoothHalfWidth]);
        std::fill(out.end() - kSmoothHalfWidth, out.end(), out[length - kSmoothHalfWidth - 1]);
    }
}

void CBeatPointsSearcher::FreeWindow(LeadArrays& raw)
{
    for (auto& samples : raw)
        samples.clear();
}

void CBeatPointsSearcher::SearchLead(int lead, int stStep, CBeatPoints& points)
{
    m_Lead = lead;
    m_Found.fill({0, 0});
    SearchR();
    SearchOnset();
    SearchJ(stStep);
    SearchQ();
    SearchS();
    SearchP();
    SearchT();
    for (int point = 0; point < kPointCount; ++point) {
        const FoundPoint& found = m_Found[point];
        if (found.position != 0)
            points.SetPoint(lead, point, static_cast<DWORD>(found.position) + m_WindowStart, found.value);
    }
}

int CBeatPointsSearcher::Raw(int position) const
{
    const std::vector<SHORT>& samples = m_Raw[m_Lead];
    return position >= 0 && position < static_cast<int>(samples.size()) ? samples[position] : 0;
}

int CBeatPointsSearcher::Smoothed(int position) const
{
    const std::vector<SHORT>& samples = m_Smoothed[m_Lead];
    return position >= 0 && position < static_cast<int>(samples.size()) ? samples[position] : 0;
}

int CBeatPointsSearcher::Sum(int index) const
{
    return index >= 0 && index < static_cast<int>(m_Sums.size()) ? m_Sums[index] : 0;
}

void CBeatPointsSearcher::SetFound(int point, int position)
{
    m_Found[point] = {position, static_cast<SHORT>(Raw(position))};
}

// Point 6: the largest raw sample from 150 samples before the detector's R to 9 after it
// (the first of equal ones).
void CBeatPointsSearcher::SearchR()
{
    const int u = static_cast<int>(m_R - m_WindowStart);
    const int from = u <= 150 ? 0 : u - 150;
    int best = from;
    for (int i = from + 1; i <= u + 9; ++i) {
        if (Raw(i) > Raw(best))
            best = i;
    }
    SetFound(kR, best);
}

// Point 4: walking back from just before R, the first place where the smoothed signal has
// been flat over the last 10 samples and changes little over the 20 before; point 3 lies 40
// samples before it.
void CBeatPointsSearcher::SearchOnset()
{
    const int r = m_Found[kR].position;
    const int lower = r <= 80 ? 0 : r - 80;
    int onset = lower;
    const auto smoothed = [this](int i) { return Smoothed(i); };
    for (int u = r - 6; u >= lower + 10; --u) {
        const int flat = 1 + CountSmallSteps(smoothed, u, 10, -1, 4);
        if (flat >= 8 && std::abs(Smoothed(u) - Smoothed(u - 10)) < 12 &&
            std::abs(Smoothed(u - 10) - Smoothed(u - 20)) < 12) {
            onset = u;
            break;
        }
    }
    SetFound(kQrsOnset, onset);
    SetFound(kIsoelectric, onset <= 40 ? 0 : onset - 40);
}

// Point 8: walking on from 16 samples after R, the first place where the smoothed signal
// levels off; points 9 and 10 follow it by the ST step and 20 more, kept inside the window.
void CBeatPointsSearcher::SearchJ(int stStep)
{
    const int r = m_Found[kR].position;
    const int length = static_cast<int>(m_WindowLength);
    const int end = r + 130 >= length ? length - 2 : r + 130;
    int j = end;
    const auto smoothed = [this](int i) { return Smoothed(i); };
    for (int i = r + 16; i <= end - 10; ++i) {
        const int flat = 1 + CountSmallSteps(smoothed, i, 10, 1, 4);
        if (flat >= 6 && std::abs(Smoothed(i) - Smoothed(i + 10)) < 8 &&
            std::abs(Smoothed(i - 10) - Smoothed(i + 20)) < 8) {
            j = i;
            break;
        }
    }
    SetFound(kJ, j);
    int st1 = j + stStep;
    if (st1 >= length)
        st1 = length - 5;
    int st2 = st1 + 20;
    if (st2 >= length)
        st2 = length - 2;
    SetFound(kST2, st2);
    SetFound(kST1, st2 - 20);
}

// Point 5: walking back from 4 samples before R towards the QRS onset, at most 26 samples,
// the first local dip of more than 5 units on both sides.
void CBeatPointsSearcher::SearchQ()
{
    const int r = m_Found[kR].position;
    const int onset = m_Found[kQrsOnset].position;
    for (int j = r - 4, n = 0; j > onset + 4 && n < 26; --j, ++n) {
        if (Raw(j + 3) - Raw(j) > 5 && Raw(j - 3) - Raw(j) > 5) {
            SetFound(kQ, j);
            return;
        }
    }
}

// Point 7: walking on from 3 samples after R towards the J point, at most 26 samples, the
// first local dip of more than 5 units on both sides.
void CBeatPointsSearcher::SearchS()
{
    const int r = m_Found[kR].position;
    const int j = m_Found[kJ].position;
    for (int i = std::min(r + 3, static_cast<int>(m_WindowLength)), n = 0; i < j - 3 && n < 26; ++i, ++n) {
        if (Raw(i - 6) - Raw(i) > 5 && Raw(i + 6) - Raw(i) > 5) {
            SetFound(kS, i);
            return;
        }
    }
}

// Points 0 to 2, in the 250 samples that end 10 before the QRS onset.
void CBeatPointsSearcher::SearchP()
{
    const int onset = m_Found[kQrsOnset].position;
    if (onset <= 80)
        return;
    const int to = onset - 10;
    const int from = onset > 260 ? onset - 250 : 0;
    SearchWave(from, to, 60, true, 30, 30, kPOnset, kPPeak, kPEnd);
}

// Points 11 to 13, in the 345 samples from 5 after the J point, when the window reaches 200
// samples past it.
void CBeatPointsSearcher::SearchT()
{
    const int j = m_Found[kJ].position;
    const int length = static_cast<int>(m_WindowLength);
    if (length < j + 200)
        return;
    const int from = j + 5;
    const int to = j + 350 >= length ? length - 10 : j + 350;
    SearchWave(from, to, 100, false, 40, 50, kTOnset, kTPeak, kTEnd);
}

void CBeatPointsSearcher::SearchWave(int from, int to, int minimum, bool pWave, int onsetThreshold,
                                     int endThreshold, int onsetPoint, int peakPoint, int endPoint)
{
    const int n = to - from;
    if (n <= minimum)
        return;

    // The distance from a line of the region's slope (a whole number of units per sample),
    // in 16 bits. A falling region is measured from its first sample, a rising or level one
    // from its last; the P and T searches lay the line's origin at opposite ends, as the
    // stored measurements have always been made.
    const float e = static_cast<float>((Raw(from) - Raw(to)) / n);
    const int anchor = e > 0 ? Raw(from) : Raw(to);
    m_Magnitude.resize(n);
    for (int k = 0; k < n; ++k) {
        const float level = pWave == (e > 0) ? e * static_cast<float>(k) : e * static_cast<float>(k - n);
        const int distance = static_cast<int>(static_cast<float>(Raw(from + k) - anchor) - level);
        m_Magnitude[k] = static_cast<SHORT>(std::abs(distance));
    }

    // 41-sample sums, kept in 16 bits as they always were: a large wave wraps around.
    m_Sums.assign(n, 0);
    for (int u = kSumHalfWidth; u <= n - kSumHalfWidth - 2; ++u) {
        int sum = 0;
        for (int k = u - kSumHalfWidth; k <= u + kSumHalfWidth; ++k)
            sum += m_Magnitude[k];
        m_Sums[u] = static_cast<SHORT>(sum);
    }

    int peak = 0;
    int highest = 0;
    for (int i = 0; i < n; ++i) {
        if (m_Sums[i] > highest) {
            highest = m_Sums[i];
            peak = i;
        }
    }
    SetFound(peakPoint, from + peak);

    const auto sharpSteps = [this](int first, int step, int threshold) {
        int count = 0;
        for (int k = 0; k < 5; ++k) {
            const int i = first + k * step;
            if (std::abs(Sum(i) - Sum(i + step)) > threshold)
                ++count;
        }
        return count;
    };
    for (int j = 1; j - 1 < peak - 15; ++j) {
        if (sharpSteps(j, 1, onsetThreshold) == 4) {
            SetFound(onsetPoint, from + j);
            break;
        }
    }
    for (int i = n - 1; i + 1 > peak + 15; --i) {
        if (sharpSteps(i, -1, endThreshold) == 4) {
            SetFound(endPoint, from + i);
            break;
        }
    }
}

}  // namespace quenvar::beatPoints
