#pragma once
// PtvAnalysis: the signal-averaging analysis of ventricular late potentials, without its
// window. From an input file of three orthogonal leads X, Y, Z at 1000 samples a second it
// builds a QRS template, aligns the incoming beats on it by correlation, averages several
// hundred of them per lead, and measures the averaged beat in the time domain (bidirectional
// 40 Hz high-pass, vector magnitude, QRS onset and offset, QRSd, LAS40, RMS40, noise) and in
// the frequency domain (spectro-temporal maps of the differentiated beat).
//
// The analysis dialog derives from it (or owns one) and draws what it reports. Process runs
// on a thread of its own, one run at a time; everything else runs on the main thread. The run
// publishes its results under the result lock only when it ends, so the main thread may read
// and analyse the last completed processing while a new one runs.
//
// Input file: 6-byte frames (X, Y, Z, each low byte first), every stored byte bit-reversed;
// the sample is the signed 16-bit value of the restored bytes, one unit 1.25 uV.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace zave::analysis {

inline constexpr int kPtvBeatLength = 400;    // samples of a template, window and averaged beat
inline constexpr int kPtvMapRows = 137;       // rows of a spectral map, of which 0-134 are filled
inline constexpr int kPtvFilledMapRows = 135;
inline constexpr int kPtvMapBins = 32;        // magnitudes kept per row (15.625 Hz apart)
inline constexpr float kPtvMicrovoltsPerUnit = 1.25f;
// The percentages of a map's maximum that separate its colour classes.
inline constexpr float kPtvMagnitudeClassBounds[7] = {0.5f, 0.8f, 1.5f, 3.0f, 15.0f, 30.0f, 100.0f};

enum PtvLead : int { kPtvLeadX = 0, kPtvLeadY = 1, kPtvLeadZ = 2 };
enum PtvWindowFunction : int { kPtvBlackman = 1, kPtvHamming = 2, kPtvHanning = 3 };

using PtvBeat = std::array<float, kPtvBeatLength>;
using PtvSpectralMap = std::array<std::array<float, kPtvMapBins>, kPtvMapRows>;

// The processing options the options dialog sets for the next run.
struct PtvParameters {
    int beatsToProcess = 350;    // N: the run ends once more than N beats were accepted
    int noiseBeats = 50;         // accepted beats whose filtered samples give the noise
    int renewalInterval = 15;    // every so many accepted beats renew the template
    int matchingLead = kPtvLeadX;
    int windowFunction = kPtvBlackman;
    bool operator==(const PtvParameters&) const = default;
};

// What the progress display shows at each accepted beat.
struct PtvProgressCounts {
    int heartRate = 0;  // beats/min from the last two accepted beats
    int beatsToProcess = 0;
    int processed = 0;  // accepted + rejected
    int accepted = 0;
    int rejected = 0;
    float inputNoise = 0;   // uV
    float outputNoise = 0;  // uV
};

// The dialog's side of a processing run; every call comes on the processing thread.
class PtvProgress {
public:
    virtual void OnProcessingStarted() {}
    virtual void OnBeatAccepted(const PtvProgressCounts& counts) { (void)counts; }
    // Sample L of the three averaged beats, as the averaging reaches it.
    virtual void OnAveragedPoint(int sample, float x, float y, float z) { (void)sample, (void)x, (void)y, (void)z; }
    // "SE PROCESO CORRECTAMENTE" or "NO SE PUDO PROCESAR" at the end of a run.
    virtual void ShowMessage(const std::string& text) { (void)text; }

protected:
    ~PtvProgress() = default;
};

// Results of the time-domain analysis. Indices are samples of the 400-sample beat (ms).
struct PtvTimeDomain {
    PtvBeat x{}, y{}, z{};  // filtered averaged beats
    PtvBeat vm{};           // vector magnitude of the filtered beats
    int onset = 0;
    int offset = 0;
    bool edgesFound = false;  // both QRS edges rose above their thresholds
    int qrsd = 0;             // ms
    int las40 = 0;            // ms
    float rms40 = 0;          // uV
    float noiseVm = 0, noiseX = 0, noiseY = 0, noiseZ = 0;  // uV
};

class PtvAnalysis {
public:
    static constexpr const char* kProcessedText = "SE PROCESO CORRECTAMENTE";
    static constexpr const char* kNotProcessedText = "NO SE PUDO PROCESAR";

    PtvAnalysis() = default;
    virtual ~PtvAnalysis() = default;
    PtvAnalysis(const PtvAnalysis&) = delete;
    PtvAnalysis& operator=(const PtvAnalysis&) = delete;

    // The options back at their defaults (beats 350, noise 50, renewal 15, lead X, Blackman),
    // beat counts and noise results cleared. Options changed during a run apply to the next.
    void ResetParameters();
    PtvParameters GetParameters() const;
    void SetParameters(const PtvParameters& parameters);

    // Processes the file named by the setting PtvPath followed directly by "ECG.DAT".
    bool Process(PtvProgress* progress = nullptr);
    // Processes the given input file: FALSE without a message when it cannot be opened or a
    // run is already in progress; otherwise the run ends with kProcessedText (TRUE) or
    // kNotProcessedText (FALSE) to the progress.
    bool ProcessFile(const std::filesystem::path& file, PtvProgress* progress = nullptr);
    // Clears the run flag, as pending user input does: the run ends after the current sample
    // and reports that it could not process.
    void Cancel() { m_Run = false; }
    bool IsProcessing() const { return m_Processing; }
    // The last run ended successfully.
    bool IsProcessed() const { return m_Processed; }

    // The time-domain analysis of the averaged beats; marks its results current.
    void AnalyseTimeDomain();
    bool IsTimeDomainCurrent() const { return m_TimeDomainCurrent; }
    // The four spectral maps (X, Y, Z and their mean) of the averaged beats.
    void ComputeSpectra();

    // Results of the last completed run and of the analyses; main thread.
    PtvBeat GetAveragedBeat(int lead) const;
    PtvProgressCounts GetCounts() const;
    const PtvTimeDomain& GetTimeDomain() const { return m_TimeDomain; }
    const PtvSpectralMap& GetSpectralMap(int map) const { return m_Maps.at(map); }  // 0 X, 1 Y, 2 Z, 3 mean

    // The algorithm steps, on plain arrays.
    static PtvBeat ForwardHighPass(const PtvBeat& x);
    // The backward pass after the QRS: from sample 391 down to onset + 51 it filters x in
    // reverse, starting from the forward outputs in `forward`; the rest keeps the forward result.
    static PtvBeat BackwardHighPass(const PtvBeat& x, const PtvBeat& forward, int onset);
    // The first sample beyond start whose VM is strictly above the mean + 3 standard deviations
    // of VM[start, start + count), scanning up (forward) or down; -1 when there is none or the
    // window does not lie within the beat.
    static int FindQrsEdge(const PtvBeat& vm, bool forward, int start, int count);
    // ms from the offset back to the first VM of at least 32 units (40 uV); 0 when the offset
    // itself reaches it or no sample does.
    static int MeasureLas40(const PtvBeat& vm, int offset);
    // RMS of the 40 samples before the offset, in uV (fewer when the offset lies nearer the start).
    static float MeasureRms40(const PtvBeat& vm, int offset);
    // RMS of samples 290 to 329, in uV.
    static float MeasureNoiseRms(const PtvBeat& signal);
    static PtvTimeDomain TimeDomainAnalysis(const PtvBeat& x, const PtvBeat& y, const PtvBeat& z);
    static PtvSpectralMap ComputeSpectralMap(const PtvBeat& signal, int windowFunction);
    // The maximum that scales a map: rows 0-129, bins 0-30.
    static float MapMaximum(const PtvSpectralMap& map);
    // In-place radix-2 FFT of n = 2^k complex points.
    static void Fft(float* real, float* imaginary, int n);
    // The sample of a stored pair of bytes (low first), each bit-reversed.
    static std::int16_t DecodeSample(std::uint8_t low, std::uint8_t high);

private:
    mutable std::mutex m_ParameterLock;  // the options, set on the main thread, read at a run's start
    PtvParameters m_Parameters;

    std::atomic<bool> m_Run{false};
    std::atomic<bool> m_Processing{false};
    std::atomic<bool> m_Processed{false};
    std::atomic<bool> m_TimeDomainCurrent{false};

    mutable std::mutex m_ResultLock;  // what a run publishes at its end
    std::array<PtvBeat, 3> m_Averaged{};
    PtvProgressCounts m_Counts;

    PtvTimeDomain m_TimeDomain;
    std::array<PtvSpectralMap, 4> m_Maps{};
};

}  // namespace zave::analysis
