#pragma once
// libPeltrix.so: the wave-measurement dialog. A program hands it the 12 leads of one beat with
// their fiducial points, runs the modal dialog in which the user reviews and moves the points,
// and reads the corrected points back from the same records, or asks for a picture of one
// screen to print.
//
// This header is all a client needs: it uses no Qt type and no other header of the system.
// Every member runs on the caller's user-interface thread; Start, StartPrint and StartClose
// need a QApplication in the calling program (without one they end at once with -1, or no
// picture).

#include <cstdint>
#include <string>
#include <vector>

#define PELTRIX_EXPORT __attribute__((visibility("default")))

namespace peltrix {

// The eleven fiducial points in record order; also the order of SLeadInformation::present.
enum Point : int { kPi, kP, kPf, kQi, kQ, kR, kS, kJ, kTi, kT, kTf, kPointCount };

// The leads in record order.
enum Lead : int { kI, kII, kIII, kAVR, kAVL, kAVF, kV1, kV2, kV3, kV4, kV5, kV6, kLeadCount };

// Results of Start and StartClose.
inline constexpr int kResultAccepted = 1;
inline constexpr int kResultCancelled = 2;
inline constexpr int kResultPicture = 5;
inline constexpr int kResultNoWindow = -1;

// Screen codes of StartPrint.
inline constexpr int kPrintInteractive = 0;
inline constexpr int kPrintMeasurementScreen = 1;
inline constexpr int kPrintTableScreen = 2;
inline constexpr int kPrintComparisonScreen = 3;

}  // namespace peltrix

// One lead of the beat. Indices count samples from the first sample of the lead's buffer; a
// point's index is read only when its presence flag is set. The dialog moves the indices and
// flags of the beat; it never touches the buffers, the basal fields or previousR.
struct SLeadInformation {
    const float* samples = nullptr;  // the caller's buffer of GetSignalLength() values
    std::int32_t Pi = 0;
    std::int32_t P = 0;
    std::int32_t Pf = 0;
    std::int32_t Qi = 0;
    std::int32_t Q = 0;
    std::int32_t R = 0;
    std::int32_t S = 0;
    std::int32_t J = 0;
    std::int32_t Ti = 0;
    std::int32_t T = 0;
    std::int32_t Tf = 0;
    std::int32_t baseline = 0;  // the isoelectric reference sample; always present
    bool present[peltrix::kPointCount] = {};
    const float* basalSamples = nullptr;  // GetBasalSignalLength() values, basal analysis only
    std::int32_t basalBaseline = 0;
    std::int32_t basalR = 0;
    bool basalRPresent = false;
    std::int32_t previousR = 0;  // R of the previous beat, negative when before the buffer
};

// A picture of one screen of the dialog: rows from top to bottom, each pixel 0xFFRRGGBB (the
// layout of QImage::Format_RGB32). It is an ordinary value: a copy owns its pixels and stays
// valid whatever happens to the interface that made it. Empty when no picture was made.
struct DMPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsNull() const { return pixels.empty(); }
};

struct DMRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The result of a picture capture.
struct DMPrintInfo {
    DMPicture picture;
    DMRect clientRect;        // the rendered client area, (0, 0, width, height)
    std::int32_t screen = 0;  // 0 measurement, 1 comparison, 2 manual measurement, 3 table
};

class CMeasurementDlg;

class PELTRIX_EXPORT CPeltrixInterface {
public:
    CPeltrixInterface();
    ~CPeltrixInterface();
    CPeltrixInterface(const CPeltrixInterface&) = delete;
    CPeltrixInterface& operator=(const CPeltrixInterface&) = delete;

    // Samples per millisecond; the dialog keeps the period 1 / fs.
    void SetFs(float fs);
    float GetFs() const;
    void SetSignalLength(int n);
    int GetSignalLength() const;
    void SetBasalSignalLength(int n);
    int GetBasalSignalLength() const;
    // Microvolts per sample unit.
    void SetQStep(float q);
    float GetQStep() const;
    void SetHeartRate(float bpm);
    float GetHearRate() const;
    // Milliseconds from J to the ST point; -1.0 lets the dialog choose by the heart rate.
    void SetJSTDistance(float ms);
    float GetJSTDistance() const;
    // The 12 records in lead order; they live as long as the interface.
    SLeadInformation* GetLeadInformation() const;
    // UTF-8.
    void SetDialogTitle(std::string title);
    void SetBasalAnalysis(bool on);
    void Reset();
    // 0 English, 1 Spanish, 2 Portuguese; false and no change for any other value.
    bool SetLanguage(int language);
    void SetPrintingState(bool allowed);

    int Start();
    void StartPrint(int screenCode, int lead);
    int StartClose();
    const DMPrintInfo& GetPrintInfo() const;

private:
    CMeasurementDlg* m_pDlg;
};
