#pragma once
// The fiducial points of one measured beat: for each of the 15 leads, 14 points as (offset from
// the beat's R, stored sample word), with the R positions of the beat and its neighbours.
//
// Offsets are samples (one a millisecond) relative to the R position; 30000 marks a point that
// was not found. Values are stored sample words, lead value plus 1024, as the sampler keeps them.

#include "zave/wintypes.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace zave {
class CArchive;
}

namespace quenvar::beatPoints {

inline constexpr int kLeadCount = 15;
inline constexpr int kPointCount = 14;
inline constexpr SHORT kNotFound = 30000;

// Point indices within a lead.
enum PointIndex : int {
    kPOnset,
    kPPeak,
    kPEnd,
    kIsoelectric,
    kQrsOnset,
    kQ,
    kR,
    kS,
    kJ,
    kST1,
    kST2,
    kTOnset,
    kTPeak,
    kTEnd,
};

struct BeatPoint {
    SHORT offset;  // position minus R, or kNotFound
    SHORT value;   // stored sample word at the position; 0 for a point not found
};

class CBeatPoints {
public:
    // The size of one record in the measurements file: three positions, then the point table.
    static constexpr std::size_t kArchiveBytes = 3 * 4 + kLeadCount * kPointCount * 2 * 2;

    // Every offset is "not found".
    CBeatPoints(DWORD r, DWORD previousR, DWORD nextR);
    // Reads one record as Store writes it; throws zave::ArchiveError when the input ends.
    explicit CBeatPoints(zave::CArchive& ar);
    virtual ~CBeatPoints() = default;

    CBeatPoints(const CBeatPoints&) = default;
    CBeatPoints& operator=(const CBeatPoints&) = default;

    // Stores the point at an absolute sample position; the offset from R is kept in 16 bits.
    // A lead or point outside the table is ignored.
    void SetPoint(int lead, int point, DWORD position, SHORT value);

    // The point of a lead; leads and points outside the table read as not found.
    BeatPoint GetPoint(int lead, int point) const;
    SHORT GetOffset(int lead, int point) const { return GetPoint(lead, point).offset; }
    SHORT GetValue(int lead, int point) const { return GetPoint(lead, point).value; }
    bool IsFound(int lead, int point) const { return GetOffset(lead, point) != kNotFound; }

    DWORD GetR() const { return m_R; }
    DWORD GetPrevR() const { return m_PrevR; }
    DWORD GetNextR() const { return m_NextR; }

    // Measurements of one lead (beat_measurements.cpp). Amplitudes are value differences from
    // the isoelectric reference point times QStep; durations are offset differences times
    // SamplePeriod. A measurement whose points were not all found gives kNotMeasured.
    static constexpr float kNotMeasured = 30000.0f;
    // Both scales stay 1.0: amplitudes in sample units (microvolts), durations in ms.
    static constexpr float QStep = 1.0f;
    static constexpr float SamplePeriod = 1.0f;

    SHORT GetPointOffset(int lead, int point) const { return GetOffset(lead, point); }
    bool IsPointMeasured(int lead, int point) const { return IsFound(lead, point); }
    // Marks the point not found; its value stays.
    void ClearPoint(int lead, int point);
    float GetQStep() const { return QStep; }
    float GetSamplingRate() const { return 1.0f / SamplePeriod; }  // samples per ms

    bool HasP(int lead) const;
    bool HasQ(int lead) const;
    bool HasR(int lead) const;
    bool HasS(int lead) const;
    bool HasT(int lead) const;
    bool HasQRS(int lead) const;
    bool HasST(int lead) const;
    bool HasSTSlope(int lead) const;
    bool HasPR(int lead) const;
    bool HasQRSDuration(int lead) const;
    bool HasTDuration(int lead) const;
    bool HasQT(int lead) const;

    float GetPAmplitude(int lead) const;
    float GetQAmplitude(int lead) const;
    float GetRAmplitude(int lead) const;
    float GetSAmplitude(int lead) const;
    float GetTAmplitude(int lead) const;
    float GetQRSAmplitude(int lead) const;
    float GetSTLevel(int lead) const;
    float GetSTSlope(int lead) const;
    float GetPDuration(int lead) const;
    float GetQRSDuration(int lead) const;
    float GetTDuration(int lead) const;
    float GetPRSegment(int lead) const;
    float GetPRInterval(int lead) const;
    float GetQTInterval(int lead) const;

    // Writes the record: R, previous R, next R, then for lead 0 to 14 and point 0 to 13 the
    // offset and the value.
    void Store(zave::CArchive& ar) const;

    bool operator==(const CBeatPoints& other) const;

private:
    BeatPoint m_Points[kLeadCount][kPointCount];
    DWORD m_R;
    DWORD m_PrevR;
    DWORD m_NextR;
};

// Measured beats in the order they were measured, each owned by the list.
using CBeatPointsList = std::vector<std::unique_ptr<CBeatPoints>>;

}  // namespace quenvar::beatPoints
