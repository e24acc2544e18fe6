// The time-domain and frequency-domain measurements of the averaged beats, and the options.

#include "zave/analysis/ptv_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zave::analysis {

namespace {

constexpr int N = kPtvBeatLength;
constexpr float kLas40Level = 32.0f;  // 40 uV in units of 1.25 uV

// 4th-order high-pass at about 40 Hz for 1000 samples a second.
constexpr double kB0 = 0.720912015, kB1 = 2.883648064, kB2 = 4.325472096;
constexpr double kA1 = 3.348323016, kA2 = 4.249011745, kA3 = 2.417542414;
constexpr double kA4Forward = 0.5197715047;
constexpr double kA4Backward = 0.519715077;

// Converts signed indices for std::array subscripts. A negative index would wrap to a huge value,
// so every caller keeps its indices non-negative.
std::size_t U(int i) { return static_cast<std::size_t>(i); }

// Computes the per-sample Euclidean length of the three leads; for example, 3, 4 and 0 give 5.
PtvBeat VectorMagnitude(const PtvBeat& x, const PtvBeat& y, const PtvBeat& z)
{
    PtvBeat vm{};
    for (std::size_t n = 0; n < vm.size(); ++n)
        vm[n] = std::sqrt(x[n] * x[n] + y[n] * y[n] + z[n] * z[n]);
    return vm;
}

}  // namespace

// Each stored byte is bit-reversed. Both bytes are reversed back, the high byte becomes bits 8 to
// 15, and the result is read as two's complement. For example, low 0x80 decodes to 1, and high
// 0x01 becomes 0x8000, which is -32768.
std::int16_t PtvAnalysis::DecodeSample(std::uint8_t low, std::uint8_t high)
{
    // Reverses the byte in three swaps: the two nibbles, then the bit pairs, then adjacent bits.
    const auto reverse = [](std::uint8_t b) {
        b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
        return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    };
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(reverse(high) << 8 | reverse(low)));
}

// Runs a recursive 4th-order filter over the beat in double precision and stores each result as
// float. y[0] stays 0.
PtvBeat PtvAnalysis::ForwardHighPass(const PtvBeat& x)
{
    PtvBeat y{};
    // The first output is formed from zero outputs and stands in for outputs 1 to 3 as well.
    y[4] = static_cast<float>(kB0 * (x[4] + x[0]) - kB1 * (x[3] + x[1]) + kB2 * x[2]);
    y[1] = y[2] = y[3] = y[4];
    // At n = 5 the oldest output read is y[1], so y[0] never enters the recursion.
    for (int n = 5; n < N; ++n)
        y[U(n)] = static_cast<float>(kB0 * (x[U(n)] + x[U(n - 4)]) - kB1 * (x[U(n - 1)] + x[U(n - 3)]) +
                                     kB2 * x[U(n - 2)] + kA1 * y[U(n - 1)] - kA2 * y[U(n - 2)] +
                                     kA3 * y[U(n - 3)] - kA4Forward * y[U(n - 4)]);
    return y;
}

// Runs the same recursion in reverse time, starting at sample 395 and going down to onset + 51.
// Outputs outside that span keep their forward values. For example, onset 100 leaves samples 0 to
// 150 and 395 onward unchanged.
PtvBeat PtvAnalysis::BackwardHighPass(const PtvBeat& x, const PtvBeat& forward, int onset)
{
    PtvBeat y = forward;
    constexpr int e = 395;
    const int stop = onset + 51;
    // If stop lies above 391, the seed would fall below the end of the pass, so the forward result
    // is returned whole. Onset 341, for example, gives stop 392.
    if (e - 4 < stop)
        return y;
    // No reverse-time outputs exist past e yet, so the forward outputs at e-3 to e act as the
    // earlier outputs for the first step.
    y[U(e - 4)] = static_cast<float>(kB0 * (x[U(e - 4)] + x[U(e)]) - kB1 * (x[U(e - 3)] + x[U(e - 1)]) +
                                     kB2 * x[U(e - 2)] + kA1 * forward[U(e - 3)] - kA2 * forward[U(e - 2)] +
                                     kA3 * forward[U(e - 1)] - kA4Backward * forward[U(e)]);
    y[U(e - 3)] = y[U(e - 2)] = y[U(e - 1)] = y[U(e - 4)];
    for (int j = e - 5; j >= stop; --j)
        y[U(j)] = static_cast<float>(kB0 * (x[U(j)] + x[U(j + 4)]) - kB1 * (x[U(j + 1)] + x[U(j + 3)]) +
                                     kB2 * x[U(j + 2)] + kA1 * y[U(j + 1)] - kA2 * y[U(j + 2)] +
                                     kA3 * y[U(j + 3)] - kA4Backward * y[U(j + 4)]);
    return y;
}

// The threshold is the mean plus three population standard deviations of the baseline window
// [start, start + count). The scan then moves away from start, one step at a time, until a sample
// lies strictly above the threshold. It returns -1 if the window leaves the beat or no sample
// qualifies. For example, alternating ±1 gives a threshold of 3, so a sample of exactly 3.0 is not
// taken.
int PtvAnalysis::FindQrsEdge(const PtvBeat& vm, bool forward, int start, int count)
{
    if (count <= 0 || start < 0 || start + count > N)
        return -1;
    double mean = 0;
    for (int i = start; i < start + count; ++i)
        mean += vm[U(i)];
    mean /= count;
    double variance = 0;
    for (int i = start; i < start + count; ++i)
        variance += (vm[U(i)] - mean) * (vm[U(i)] - mean);
    const double threshold = mean + 3.0 * std::sqrt(variance / count);
    if (forward) {
        for (int i = start + 1; i < N; ++i)
            if (vm[U(i)] > threshold)
                return i;
    } else {
        for (int i = start - 1; i >= 0; --i)
            if (vm[U(i)] > threshold)
                return i;
    }
    return -1;
}

// Returns how many samples back from the offset the nearest sample at or above the level lies. For
// example, with 200 up to sample 240 and offset 270, the result is 30. It returns 0 if the offset
// sample itself qualifies, if no sample does, or if the offset lies outside the beat.
int PtvAnalysis::MeasureLas40(const PtvBeat& vm, int offset)
{
    if (offset < 0 || offset >= N)
        return 0;
    for (int i = 0; i <= offset; ++i)
        if (vm[U(offset - i)] >= kLas40Level)
            return i;
    return 0;
}

// Takes the RMS of up to 40 samples before the offset, excluding the offset itself, and scales it
// to microvolts. Near the start it uses only the samples that exist: offset 10 averages 10
// samples.
float PtvAnalysis::MeasureRms40(const PtvBeat& vm, int offset)
{
    const int end = std::clamp(offset, 0, N);
    const int begin = std::max(end - 40, 0);
    // This holds only when the offset is 0 or less; returning here avoids dividing by zero.
    if (end == begin)
        return 0;
    double sum = 0;
    for (int n = begin; n < end; ++n)
        sum += static_cast<double>(vm[U(n)]) * vm[U(n)];
    return static_cast<float>(kPtvMicrovoltsPerUnit * std::sqrt(sum / (end - begin)));
}

// Uses a fixed 40-sample window, samples 290 to 329, whatever the QRS edges are.
float PtvAnalysis::MeasureNoiseRms(const PtvBeat& signal)
{
    double sum = 0;
    for (int n = 290; n < 330; ++n)
        sum += static_cast<double>(signal[U(n)]) * signal[U(n)];
    return static_cast<float>(kPtvMicrovoltsPerUnit * std::sqrt(sum / 40));
}

// Filters the leads forward and finds the onset from their magnitude. It then refilters backward
// from just after the onset and takes the offset from the combined magnitude. All later
// measurements derive from that offset.
PtvTimeDomain PtvAnalysis::TimeDomainAnalysis(const PtvBeat& x, const PtvBeat& y, const PtvBeat& z)
{
    PtvTimeDomain r;
    const PtvBeat fx = ForwardHighPass(x), fy = ForwardHighPass(y), fz = ForwardHighPass(z);
    r.vm = VectorMagnitude(fx, fy, fz);

    // An edge that never rises above its threshold is taken at the start of its search, so
    // that the measurements stay within the beat; edgesFound tells the display.
    constexpr int kOnsetSearch = 200 - 140;
    // Samples 60 to 79 set the baseline, and the rise is the first sample after 60 above it.
    const int rise = FindQrsEdge(r.vm, true, kOnsetSearch, 20);
    r.onset = (rise >= 0 ? rise : kOnsetSearch) - 1;

    // The backward pass changes only samples from onset + 51 on, so the earlier samples of each
    // lead remain forward-only.
    r.x = BackwardHighPass(x, fx, r.onset);
    r.y = BackwardHighPass(y, fy, r.onset);
    r.z = BackwardHighPass(z, fz, r.onset);
    const PtvBeat vm = VectorMagnitude(r.x, r.y, r.z);
    // Sample onset + 50 is unchanged by the backward pass, so copying from there on matches the
    // leads. The min keeps both iterators inside the beat for a late onset.
    std::copy(vm.begin() + std::min(r.onset + 50, N), vm.end(), r.vm.begin() + std::min(r.onset + 50, N));

    const int offsetSearch = std::min(r.onset + 160, N - 1);
    // The baseline window sits 160 samples past the onset. Scanning backward finds the last sample
    // above that noise level, which is the offset. A window past the beat's end gives -1, and the
    // fallback is clamped to N - 1.
    const int fall = FindQrsEdge(r.vm, false, r.onset + 160, 30);
    r.offset = fall >= 0 ? fall : offsetSearch;
    r.edgesFound = rise >= 0 && fall >= 0;

    r.qrsd = r.offset - r.onset;
    r.las40 = MeasureLas40(r.vm, r.offset);
    r.rms40 = MeasureRms40(r.vm, r.offset);
    r.noiseVm = MeasureNoiseRms(r.vm);
    r.noiseX = MeasureNoiseRms(r.x);
    r.noiseY = MeasureNoiseRms(r.y);
    r.noiseZ = MeasureNoiseRms(r.z);
    return r;
}

// Transforms in place with an iterative radix-2 FFT in the forward direction and without scaling;
// an impulse gives all ones. n must be a power of two. Inputs are first reordered by bit reversal,
// then combined in butterflies of doubling length.
void PtvAnalysis::Fft(float* real, float* imaginary, int n)
{
    // j holds the bit-reversed value of i. Its increment clears the leading ones from the top bit
    // down and then sets the next bit. Swapping only when i < j exchanges each pair once.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
    }
    for (int length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / length;
        for (int i = 0; i < n; i += length)
            for (int k = 0; k < length / 2; ++k) {
                const double wr = std::cos(angle * k), wi = std::sin(angle * k);
                const int a = i + k, b = i + k + length / 2;
                const double tr = real[b] * wr - imaginary[b] * wi;
                const double ti = real[b] * wi + imaginary[b] * wr;
                real[b] = static_cast<float>(real[a] - tr);
                imaginary[b] = static_cast<float>(imaginary[a] - ti);
                real[a] = static_cast<float>(real[a] + tr);
                imaginary[a] = static_cast<float>(imaginary[a] + ti);
            }
    }
}

// Each row transforms one 24-sample window of the scaled first difference, with the mean removed.
// The row's window values are zero-padded to 64 points, and the first kPtvMapBins magnitudes are
// kept. Rows from kPtvFilledMapRows on stay zero.
PtvSpectralMap PtvAnalysis::ComputeSpectralMap(const PtvBeat& signal, int windowFunction)
{
    constexpr int kSegment = 24;
    constexpr int kFftLength = 64;
    constexpr double K = kSegment - 1;

    // d[0] is never set. d[331] reads signal[332], the last sample used.
    std::array<double, 332> d{};
    for (int n = 1; n <= 331; ++n)
        d[U(n)] = (signal[U(n + 1)] - signal[U(n)]) / 0.01;

    std::array<double, kSegment> w{};
    // Dividing by K = 23 makes the window symmetric over 24 points. Since segment sample 0 is
    // skipped, only w[1] to w[23] are applied.
    for (int k = 0; k < kSegment; ++k) {
        const double c1 = std::cos(2.0 * std::numbers::pi * k / K);
        switch (windowFunction) {
        case kPtvHamming: w[U(k)] = 0.54 - 0.46 * c1; break;
        case kPtvHanning: w[U(k)] = (1.0 - c1) / 2.0; break;
        // Any value other than Hamming or Hanning selects this Blackman window.
        default: w[U(k)] = 0.42 - 0.5 * c1 + 0.08 * std::cos(4.0 * std::numbers::pi * k / K); break;
        }
    }

    PtvSpectralMap map{};
    for (int row = 0; row < kPtvFilledMapRows; ++row) {
        // Rows start two samples apart. Keeping j + 23 at or below 331 allows rows up to 134,
        // whose segment starts at 308.
        const int j = 40 + 2 * row;
        // The mean covers all 24 samples, including sample 0, which does not enter the transform.
        double mean = 0;
        for (int k = 0; k < kSegment; ++k)
            mean += d[U(j + k)];
        mean /= kSegment;
        float re[kFftLength] = {}, im[kFftLength] = {};
        // Segment sample 0 does not enter the transform.
        for (int m = 0; m < kSegment - 1; ++m)
            re[m] = static_cast<float>((d[U(j + m + 1)] - mean) * w[U(m + 1)]);
        Fft(re, im, kFftLength);
        for (int b = 0; b < kPtvMapBins; ++b)
            map[U(row)][U(b)] = std::hypot(re[b], im[b]);
    }
    return map;
}

// Scans only rows 0 to 129 and bins 0 to 30. Starting from 0, an all-zero map gives 0.
float PtvAnalysis::MapMaximum(const PtvSpectralMap& map)
{
    float maximum = 0;
    for (int row = 0; row < 130; ++row)
        for (int b = 0; b < 31; ++b)
            maximum = std::max(maximum, map[U(row)][U(b)]);
    return maximum;
}

void PtvAnalysis::AnalyseTimeDomain()
{
    // The beat is read and the result and flag are written under a single lock, so readers never
    // see them out of step.
    std::lock_guard lock(m_ResultLock);
    m_TimeDomain = TimeDomainAnalysis(m_Averaged[0], m_Averaged[1], m_Averaged[2]);
    m_TimeDomainCurrent = true;
}

void PtvAnalysis::ComputeSpectra()
{
    // The parameters are read under their own lock before the result lock is taken, so this method
    // never holds both locks at once.
    const int window = GetParameters().windowFunction;
    std::lock_guard lock(m_ResultLock);
    PtvBeat mean{};
    for (std::size_t n = 0; n < mean.size(); ++n)
        mean[n] = (m_Averaged[0][n] + m_Averaged[1][n] + m_Averaged[2][n]) / 3.0f;
    for (int lead = 0; lead < 3; ++lead)
        m_Maps[U(lead)] = ComputeSpectralMap(m_Averaged[U(lead)], window);
    m_Maps[3] = ComputeSpectralMap(mean, window);
}

PtvBeat PtvAnalysis::GetAveragedBeat(int lead) const
{
    std::lock_guard lock(m_ResultLock);
    // at() throws std::out_of_range for a lead outside the array.
    return m_Averaged.at(U(lead));
}

PtvProgressCounts PtvAnalysis::GetCounts() const
{
    std::lock_guard lock(m_ResultLock);
    return m_Counts;
}

PtvParameters PtvAnalysis::GetParameters() const
{
    std::lock_guard lock(m_ParameterLock);
    return m_Parameters;
}

void PtvAnalysis::SetParameters(const PtvParameters& parameters)
{
    std::lock_guard lock(m_ParameterLock);
    m_Parameters = parameters;
}

void PtvAnalysis::ResetParameters()
{
    // The parameter lock is released before the result lock is taken.
    SetParameters(PtvParameters{});
    // A run keeps its own counts until it publishes them.
    std::lock_guard lock(m_ResultLock);
    m_Counts = PtvProgressCounts{};
}

}  // namespace zave::analysis
