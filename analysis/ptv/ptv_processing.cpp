// The processing of an input file: initial template, detection, matching, averaging, noise.

#include "ptv_input_file.h"
#include "zave/analysis/ptv_analysis.h"

#include "zave/registry.h"
#include "zave/paths.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zave::analysis {

namespace {

constexpr int kBefore = 200;           // samples of the window before the beat
constexpr int kWindow = kPtvBeatLength; // before + after
constexpr int kSecond = 1000;          // samples read per second
// Each second, the last kWindow samples are moved to the front and the next kSecond are read
// behind them. A window starting at any p < kSecond therefore ends inside the buffer.
constexpr int kLeadBuffer = kSecond + kWindow;  // last 400 of the previous second, then this one
// Bounds a run to 500 seconds of signal, whatever the beat counts.
constexpr int kMaximumSeconds = 500;
constexpr int kInitialTemplateBeats = 30;
constexpr int kDetectorLook = 6000;    // samples the detector examines per search
constexpr int kNoiseSamples = 30;      // filtered samples per noise beat, from sample 300 on
// Correlation thresholds for template matching. The higher one holds from the first renewal to the
// end of the run.
constexpr float kInitialThreshold = 0.7f;
constexpr float kRenewedThreshold = 0.9f;

// The R-wave detector: band-pass, envelope and a decaying adaptive threshold.
struct DetectorChain {
    // Delay lines with the newest value at index 0: the input samples, the band-pass output and
    // the second filter's output.
    double x[4] = {};  // x[n-1] ... x[n-4]
    double h[4] = {};
    double z[4] = {};
    double envelope = 0;
    double peak = 0;
    double threshold = 0;
    // Advances 0.001 per sample, so the chain assumes 1000 samples a second.
    double t = 0;  // seconds since the last detection

    bool Step(double sample)
    {
        const double hn = 0.949703 * (sample + x[3]) - 3.7988122 * (x[0] + x[2]) + 5.6982183 * x[1] +
                          3.8967993 * h[0] - 5.6956896 * h[1] + 3.7008239 * h[2] - 0.9019358 * h[3];
        const double zn = 0.0001 * hn + 3.78735 * z[0] - 5.38409 * z[1] + 3.40483 * z[2] - 0.80812 * z[3];
        // z[1] is still the output from two samples back here, because the pushes come after.
        envelope = std::fabs(zn + z[1]);
        Push(x, sample);
        Push(h, hn);
        Push(z, zn);

        bool detected = false;
        // For about 320 samples after a detection no new one can fire; the threshold just follows
        // the largest envelope.
        if (t < 0.32) {
            peak = std::max(peak, envelope);
            threshold = peak;
        } else if (envelope >= threshold) {
            detected = true;
            // After a detection, the peak restarts from the threshold that was crossed.
            peak = threshold;
        } else if (0.3 * peak >= threshold) {
            threshold = 0.3 * peak;
        } else {
            threshold = peak * std::exp(-1.666 * (t - 0.32));
        }
        t = detected ? 0.0 : t + 0.001;
        return detected;
    }

    // Shifts a four-deep delay line and drops its oldest value.
    static void Push(double (&line)[4], double value)
    {
        line[3] = line[2];
        line[2] = line[1];
        line[1] = line[0];
        line[0] = value;
    }
};

// One processing run: the working data the dialog allocates for it and frees after it.
class PtvRun {
public:
    PtvRun(PtvInputFile& file, const PtvParameters& parameters, std::atomic<bool>& run, PtvProgress* progress)
        : m_File(file), m_P(parameters), m_RunFlag(run), m_Progress(progress)
    {
        // The options come from edit texts; none of them can be negative.
        m_P.beatsToProcess = std::max(m_P.beatsToProcess, 0);
        // Kept at least 0 so that the noise-beat comparisons and divisions in Run and MeasureNoise
        // never see a negative count.
        m_P.noiseBeats = std::max(m_P.noiseBeats, 0);
        // At least 1, so that the step size below stays finite.
        const int n = std::max(m_P.beatsToProcess, 1);
        // The running average moves by 2μ per beat, so an old value's weight (1 − 2μ)^k falls to
        // 1% after about 1.6·n beats. For n = 100, μ ≈ 0.0144 and that takes about 160 beats.
        m_Mu = std::log(100.0) / (0.8 * 4.0 * n);
        // The matching lead is clamped to X, Y or Z.
        m_Lead = std::clamp(m_P.matchingLead, 0, 2);
    }

    bool Run();

    // The result beats. Each sample holds the running value from before the latest beat was
    // blended in.
    std::array<PtvBeat, 3> averaged{};
    PtvProgressCounts counts;

private:
    bool BuildInitialTemplate();
    void ComputeTemplateStatistics();
    int DetectNextBeat();
    void InitWindowStatistics(int position);
    bool MatchTemplate(int position);
    void UpdateAverage(int sample, int position);
    void RenewTemplate();
    void MeasureNoise();
    double NoiseFilter(int position);

    PtvInputFile& m_File;
    PtvParameters m_P;
    std::atomic<bool>& m_RunFlag;
    PtvProgress* m_Progress;
    double m_Mu = 0;
    int m_Lead = 0;

    // Per lead: the last kWindow samples of the previous second, followed by the current second.
    std::array<std::array<std::int16_t, kLeadBuffer>, 3> m_Leads{};
    std::array<PtvBeat, 3> m_Running{};

    std::array<double, kWindow> m_Template{};
    double m_TemplateMean = 0;
    double m_TemplateVariance = 0;
    double m_WindowMean = 0;
    double m_WindowVariance = 0;
    double m_LastCorrelation = 0;
    // Reset to the initial value at the start of Run and raised on renewal.
    double m_Threshold = kInitialThreshold;

    DetectorChain m_Detector;
    // One second of matching-lead samples peeked ahead for the detector. The index is advanced
    // before each use, and wrapping past kSecond peeks the next second.
    std::array<std::int16_t, kSecond> m_DetectorBuffer{};
    int m_DetectorPosition = 0;

    double m_NoiseOut[4] = {};  // y[n-1] ... y[n-4] of the noise filter
    std::vector<float> m_Noise;
};

// Averages the first beats, up to 30, that its own detector chain finds on the matching lead. It
// peeks a second at a time from the current file position, so the position Run starts from is
// unchanged. Returns false when the file ends before any beat is found.
bool PtvRun::BuildInitialTemplate()
{
    std::array<double, kWindow + 2> sum{};  // a beat fills positions 0-401; 0-399 are used
    std::array<std::int16_t, kBefore + kSecond> buffer{};  // history, then the peeked second
    DetectorChain chain;
    int detections = 0;
    int fill = -1;  // next template position of the beat being added, -1 when none
    std::uint64_t at = m_File.Position();
    while (true) {
        // Fails only when no byte is left; a partial last second is padded with zeros.
        if (!m_File.PeekLeadAt(at, m_Lead, buffer.data() + kBefore, kSecond))
            break;
        at += std::uint64_t{kSecond} * PtvInputFile::kFrameBytes;
        for (int i = kBefore; i < kBefore + kSecond; ++i) {
            const std::int16_t sample = buffer[static_cast<std::size_t>(i)];
            // A detection while a beat is still being filled is ignored and not counted.
            if (chain.Step(sample) && fill < 0) {
                ++detections;
                // The kBefore samples before the detection come from the history part of the
                // buffer, which holds zeros during the first second. The detected sample itself
                // lands at template index 200.
                for (int j = 0; j < kBefore; ++j)
                    sum[static_cast<std::size_t>(j)] += buffer[static_cast<std::size_t>(i - kBefore + j)];
                fill = kBefore;
            }
            if (fill >= 0) {
                sum[static_cast<std::size_t>(fill++)] += sample;
                // A beat spans 402 samples and may run on into the next second, since fill
                // survives the outer loop.
                if (fill == kWindow + 2) {
                    fill = -1;
                    // Stops right after the 30th beat is complete, so detections never exceed 30.
                    if (detections >= kInitialTemplateBeats)
                        break;
                }
            }
        }
        if (detections >= kInitialTemplateBeats && fill < 0)
            break;
        // Keeps the last kBefore samples as history for a detection early in the next second.
        std::copy(buffer.end() - kBefore, buffer.end(), buffer.begin());
    }
    // Without a single beat there is nothing to match against.
    if (detections == 0)
        return false;
    // Dividing by the number of detections makes each template sample the mean over the beats
    // found.
    for (int i = 0; i < kWindow; ++i)
        m_Template[static_cast<std::size_t>(i)] = sum[static_cast<std::size_t>(i)] / detections;
    ComputeTemplateStatistics();
    return true;
}

// Population mean and variance (divided by kWindow), the form the correlation in MatchTemplate
// uses.
void PtvRun::ComputeTemplateStatistics()
{
    double mean = 0;
    for (double v : m_Template)
        mean += v;
    mean /= kWindow;
    double variance = 0;
    for (double v : m_Template)
        variance += (v - mean) * (v - mean);
    m_TemplateMean = mean;
    m_TemplateVariance = variance / kWindow;
}

int PtvRun::DetectNextBeat()
{
    // Restarting t opens the 0.32 s blanking period, so a detection can never come at i = 0. A
    // return of 0 therefore means no beat within 6000 samples, or the file ran out.
    m_Detector.t = 0;
    for (int i = 0; i < kDetectorLook; ++i) {
        if (++m_DetectorPosition >= kSecond) {
            m_DetectorPosition = 0;
            // Peeks at the file's current position, which is where the next ReadLeads continues.
            if (!m_File.PeekLead(m_Lead, m_DetectorBuffer.data(), kSecond))
                return 0;
        }
        // On a detection, returns the number of samples stepped before the detecting one.
        if (m_Detector.Step(m_DetectorBuffer[static_cast<std::size_t>(m_DetectorPosition)]))
            return i;
    }
    return 0;
}

// Statistics over the indices position+1 to position+kWindow.
void PtvRun::InitWindowStatistics(int position)
{
    const auto& lead = m_Leads[static_cast<std::size_t>(m_Lead)];
    double mean = 0;
    for (int i = 1; i <= kWindow; ++i)
        mean += lead[static_cast<std::size_t>(position + i)];
    mean /= kWindow;
    double variance = 0;
    for (int i = 1; i <= kWindow; ++i) {
        const double d = lead[static_cast<std::size_t>(position + i)] - mean;
        variance += d * d;
    }
    m_WindowMean = mean;
    m_WindowVariance = variance / kWindow;
}

bool PtvRun::MatchTemplate(int position)
{
    const auto& lead = m_Leads[static_cast<std::size_t>(m_Lead)];
    const std::int16_t* w = lead.data() + position;
    double product = 0;
    for (int i = 0; i < kWindow; ++i)
        product += w[i] * m_Template[static_cast<std::size_t>(i)];
    // Pearson correlation: the mean of the products minus the product of the means, divided by the
    // root of both variances. It ranges from -1 to 1.
    const double spread = m_TemplateVariance * m_WindowVariance;
    // A flat window (or template) correlates with nothing.
    const double r = spread > 0 ? (product / kWindow - m_TemplateMean * m_WindowMean) / std::sqrt(spread) : 0.0;

    // Slide the window statistics on by one sample: two additions instead of 400.
    const double first = w[0];
    // Sliding update. The new mean gains (next − first)/kWindow.
    const double next = w[kWindow];
    const double mean = m_WindowMean + (next - first) / kWindow;
    // The old mean square is variance + mean². Adding (next² − first²)/kWindow gives the new mean
    // square, and subtracting the new mean squared leaves the new variance.
    m_WindowVariance = ((next * next - first * first) / kWindow + m_WindowMean * m_WindowMean + m_WindowVariance) -
                       mean * mean;
    m_WindowMean = mean;

    // The correlation has just passed its peak.
    const bool detected = r >= m_Threshold && r < m_LastCorrelation;
    // On a detection, m_LastCorrelation keeps the earlier, higher value.
    if (!detected)
        m_LastCorrelation = r;
    return detected;
}

void PtvRun::UpdateAverage(int sample, int position)
{
    // Beat sample L, 0 to kWindow-1, is taken from m_Leads at index `position` on every lead.
    const auto L = static_cast<std::size_t>(sample);
    for (std::size_t lead = 0; lead < 3; ++lead) {
        float& a = m_Running[lead][L];
        // `averaged` receives the value from before this beat's sample is blended in.
        averaged[lead][L] = a;
        const float x = m_Leads[lead][static_cast<std::size_t>(position)];
        // Moves the running value 2μ of the way toward the new sample: with 2μ = 0.0288, a = 100
        // and x = 200 give 102.88.
        a = static_cast<float>(a - 2.0 * m_Mu * (a - x));
    }
}

void PtvRun::RenewTemplate()
{
    // The averaged beat of the matching lead becomes the template, and its statistics are
    // recomputed to match.
    const PtvBeat& beat = averaged[static_cast<std::size_t>(m_Lead)];
    std::copy(beat.begin(), beat.end(), m_Template.begin());
    ComputeTemplateStatistics();
    // Stays at 0.9 for the rest of the run.
    m_Threshold = kRenewedThreshold;
}

void PtvRun::MeasureNoise()
{
    // Uses no more beats than have been stored, at 30 filtered samples each.
    const int beats = std::min<int>(std::max(m_P.noiseBeats, 0), static_cast<int>(m_Noise.size() / kNoiseSamples));
    if (beats == 0)
        return;
    double means = 0;
    for (int b = 0; b < beats; ++b) {
        double sum = 0;
        for (int i = 0; i < kNoiseSamples; ++i)
            sum += std::fabs(m_Noise[static_cast<std::size_t>(b * kNoiseSamples + i)]);
        means += sum / kNoiseSamples;
    }
    // The mean absolute filtered value of each beat, averaged over the beats and scaled by 3.75: a
    // mean of 2.0 gives 7.5.
    counts.inputNoise = static_cast<float>(1.25 * 3.0 * (means / beats));
    // Divided by √(0.8·beatsToProcess): with 100 beats, 7.5 / √80 ≈ 0.84.
    counts.outputNoise = static_cast<float>(counts.inputNoise / std::sqrt(0.8 * std::max(m_P.beatsToProcess, 1)));
}

// The 40 Hz high-pass on lead X at the newest sample of the second.
double PtvRun::NoiseFilter(int position)
{
    const auto& x = m_Leads[kPtvLeadX];
    // at(0) is the current second's sample at `position`, and at(1) to at(4) are the four before
    // it. For position < 4 these reach into the carried-over tail of the previous second.
    const auto at = [&](int back) { return static_cast<double>(x[static_cast<std::size_t>(kWindow + position - back)]); };
    const double y = 0.721 * (at(0) + at(4)) - 2.884 * (at(1) + at(3)) + 4.326 * at(2) + 3.348 * m_NoiseOut[0] -
                     4.249 * m_NoiseOut[1] + 2.417 * m_NoiseOut[2] - 0.519 * m_NoiseOut[3];
    // The output history is kept across samples and seconds.
    DetectorChain::Push(m_NoiseOut, y);
    return y;
}

bool PtvRun::Run()
{
    if (!BuildInitialTemplate())
        return false;

    // The template was built by peeking, so the detector buffer and the lead buffers start at the
    // same file position. The ReadLeads below then moves it on by kLeadBuffer frames.
    if (!m_File.PeekLead(m_Lead, m_DetectorBuffer.data(), kSecond))
        return false;
    if (!m_File.ReadLeads(m_Leads[0].data(), m_Leads[1].data(), m_Leads[2].data(), kLeadBuffer))
        return false;

    InitWindowStatistics(0);
    m_Detector.threshold = 0;
    m_Detector.peak = 0;
    m_DetectorPosition = 0;
    // `distance` counts down one per sample from the detector's offset less 210. Once it goes
    // below -199 without a template match, the detector's beat counts as rejected. For example, a
    // detection after 800 samples gives 590, and the rejection comes 790 samples later.
    int distance = DetectNextBeat() - (kBefore + 10);

    if (m_Progress)
        m_Progress->OnProcessingStarted();
    counts = PtvProgressCounts{};
    counts.beatsToProcess = m_P.beatsToProcess;
    m_Threshold = kInitialThreshold;

    bool averaging = false;
    int sample = 0;
    std::int64_t previousBeat = 0;
    // Runs until one beat more than beatsToProcess has been accepted, 500 seconds have passed, or
    // the flag is cleared, either here or from outside.
    for (int seconds = 0; counts.accepted <= m_P.beatsToProcess && seconds < kMaximumSeconds && m_RunFlag; ++seconds) {
        for (int p = 0; p < kSecond && m_RunFlag; ++p) {
            const double noise = NoiseFilter(p);
            // No matching is done while a beat is being averaged.
            const bool matched = !averaging && MatchTemplate(p);

            if (distance < -199) {
                distance = DetectNextBeat();
                if (distance == 0) {
                    // No further beat within 6000 samples, or the end of the file: the run stops
                    // and returns false.
                    m_RunFlag = false;
                    break;
                }
                ++counts.rejected;
            }

            if (matched) {
                distance = DetectNextBeat();
                if (distance == 0)
                    m_RunFlag = false;
                // Samples since the run began, at 1000 a second.
                const std::int64_t beat = std::int64_t{seconds} * kSecond + p;
                // An interval of 800 samples gives 75 beats per minute. For the first beat,
                // previousBeat is 0, so the rate is measured from the start.
                counts.heartRate = beat > previousBeat ? static_cast<int>(60000 / (beat - previousBeat)) : 0;
                previousBeat = beat;
                // `processed` is reported before `accepted` includes this beat.
                counts.processed = counts.accepted + counts.rejected;
                if (m_Progress)
                    m_Progress->OnBeatAccepted(counts);
                ++counts.accepted;
                // With an interval of 50, the template is renewed after the 50th, 100th and every
                // later 50th accepted beat.
                if (m_P.renewalInterval > 0 && counts.accepted % m_P.renewalInterval == 0)
                    RenewTemplate();
                averaging = true;
                sample = 0;
                // Runs once noiseBeats beats have stored their samples: with noiseBeats 10, the
                // 11th accepted beat triggers it over indices 0-299. With 0, nothing is stored and
                // the noise stays 0.
                if (counts.accepted == m_P.noiseBeats + 1)
                    MeasureNoise();
            }

            if (averaging) {
                UpdateAverage(sample, p);
                const auto L = static_cast<std::size_t>(sample);
                if (m_Progress)
                    m_Progress->OnAveragedPoint(sample, averaged[0][L], averaged[1][L], averaged[2][L]);
                // Noise comes from beat samples 300-329 of the first noiseBeats accepted beats,
                // each beat at its own block of 30.
                if (counts.accepted <= m_P.noiseBeats && sample >= 300 && sample < 300 + kNoiseSamples) {
                    const auto index = static_cast<std::size_t>((counts.accepted - 1) * kNoiseSamples + sample - 300);
                    if (m_Noise.size() <= index)
                        m_Noise.resize(index + 1, 0.0f);
                    m_Noise[index] = static_cast<float>(noise);
                }
                // After kWindow samples matching resumes. The window statistics are recomputed,
                // since they were not slid during averaging.
                if (++sample == kWindow) {
                    averaging = false;
                    InitWindowStatistics(p);
                }
            }
            --distance;
        }

        // Moves the last kWindow samples of each lead to the front; the next second is read in
        // behind them.
        for (auto& lead : m_Leads)
            std::copy(lead.begin() + kSecond, lead.end(), lead.begin());
        // Only a read that gets no bytes at all ends the run; a short last second is processed as
        // zeros.
        if (m_RunFlag &&
            !m_File.ReadLeads(m_Leads[0].data() + kWindow, m_Leads[1].data() + kWindow, m_Leads[2].data() + kWindow, kSecond))
            m_RunFlag = false;
    }
    // A run stopped by a missing beat, by the end of the file or from outside returns false even
    // when beats were accepted.
    counts.processed = counts.accepted + counts.rejected;
    // Running out of seconds without a single beat averaged is no result.
    return m_RunFlag && counts.accepted > 0;
}

}  // namespace

bool PtvAnalysis::Process(PtvProgress* progress)
{
    std::string folder;
    CRegKey key;
    // The folder comes from the machine-wide PtvPath value. When that value is missing, the file
    // name is mapped on its own.
    if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General") == ERROR_SUCCESS) {
        char buffer[260] = {};
        ULONG size = sizeof buffer;
        if (key.QueryStringValue("PtvPath", buffer, &size) == ERROR_SUCCESS)
            folder = buffer;
    }
    // The setting ends with its separator: the file name follows it directly.
    return ProcessFile(paths::MapWindowsPath(folder + "ECG.DAT"), progress);
}

bool PtvAnalysis::ProcessFile(const std::filesystem::path& file, PtvProgress* progress)
{
    // One processing at a time: a call during another returns false at once, and Done clears the
    // flag on every return.
    if (m_Processing.exchange(true))
        return false;
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{m_Processing};

    PtvInputFile input;
    if (!input.Open(file))
        return false;

    // m_Run is the run's stop flag, held by reference; clearing it from another thread ends the
    // run at the next sample.
    m_Run = true;
    // Built on the heap, which keeps its fixed-size arrays off the stack.
    auto run = std::make_unique<PtvRun>(input, GetParameters(), m_Run, progress);
    const bool ok = run->Run();
    {
        // Results are stored even when the run failed, and they replace the earlier ones.
        std::lock_guard lock(m_ResultLock);
        m_Averaged = run->averaged;
        m_Counts = run->counts;
        m_Processed = ok;
        m_TimeDomainCurrent = false;
    }
    // The stop flag is cleared only after the results are stored.
    m_Run = false;
    if (progress)
        progress->ShowMessage(ok ? kProcessedText : kNotProcessedText);
    return ok;
}

}  // namespace zave::analysis
