#pragma once
// The beat-points searcher: reads the stretch of the recording around one beat from the
// sampler and finds the 14 fiducial points of each of the 15 leads.
//
// Everything here works in samples (one a millisecond) and in stored sample words. Positions
// inside the search are window positions, counted from the window's first frame; position 0
// stands for "not found", so a point can never be found at the window's very first sample.

#include "zave/signal/beat_analysis_document.h"
#include "zave/signal/beat_points.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenvar::beatPoints {

class CBeatPointsSearcher {
public:
    // The document is asked for its sampler at every search.
    explicit CBeatPointsSearcher(BeatAnalysisDocument& document);
    virtual ~CBeatPointsSearcher();

    CBeatPointsSearcher(const CBeatPointsSearcher&) = delete;
    CBeatPointsSearcher& operator=(const CBeatPointsSearcher&) = delete;

    // Measures the beat whose R wave lies at frame r, between the R waves at previousR and
    // nextR. The record always comes back; it has every point "not found" when the window
    // cannot be read, and when the three positions are not in increasing order.
    std::unique_ptr<CBeatPoints> Search(DWORD r, DWORD previousR, DWORD nextR);

protected:
    using LeadArrays = std::array<std::vector<SHORT>, kLeadCount>;

    // Reads the frames from `start` to start + length - 1 into one array per lead (word k of
    // each frame, unchanged); false when there is no sampler or it fails.
    virtual bool ReadWindow(DWORD start, LeadArrays& raw);
    // The 31-sample moving mean of each lead, its ends held at the first and last full mean.
    virtual void SmoothWindow(const LeadArrays& raw, LeadArrays& smoothed);
    virtual void FreeWindow(LeadArrays& raw);

private:
    struct FoundPoint {
        int position;  // window position; 0 = not found
        SHORT value;
    };

    void SearchLead(int lead, int stStep, CBeatPoints& points);
    void SearchR();
    void SearchOnset();
    void SearchJ(int stStep);
    void SearchQ();
    void SearchS();
    void SearchP();
    void SearchT();
    // The P and T searches: a detrended magnitude over [from, to), its 41-sample sums, the
    // peak of the sums and the onset and end where the sums start and stop changing sharply.
    // A region of `minimum` samples or fewer is not searched.
    void SearchWave(int from, int to, int minimum, bool pWave, int onsetThreshold, int endThreshold,
                    int onsetPoint, int peakPoint, int endPoint);

    int Raw(int position) const;
    int Smoothed(int position) const;
    int Sum(int index) const;
    void SetFound(int point, int position);

    BeatAnalysisDocument& m_Document;
    DWORD m_R = 0;  // the beat in work
    DWORD m_WindowStart = 0;
    DWORD m_WindowEnd = 0;
    DWORD m_WindowLength = 0;
    LeadArrays m_Raw;
    LeadArrays m_Smoothed;
    std::vector<SHORT> m_Block;  // the frames as the sampler hands them over
    std::array<FoundPoint, kPointCount> m_Found{};
    int m_Lead = 0;
    // Work arrays of the P and T searches.
    std::vector<SHORT> m_Magnitude;
    std::vector<SHORT> m_Sums;
};

}  // namespace quenvar::beatPoints
