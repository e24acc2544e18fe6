#pragma once
// What the analysis reads of the study document, as two small links the document owns: one for
// the measurement-dialog bridge, one for the per-second trends. They only forward to the document.

#include "zave/analysis/peltrix_caller.h"
#include "zave/analysis/tendencies_hand_over.h"

#include <string>
#include <vector>

class CMervaneDoc;

class DocumentMeasurementProvider final : public quenvar::MeasurementProvider {
public:
    explicit DocumentMeasurementProvider(CMervaneDoc& document) : m_Document(document) {}

    DWORD GetRecordedFrames() override;
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override;
    quenvar::beatPoints::CBeatPoints* FindBeatPoints(DWORD position) override;
    bool IsSegmentedStudy() override;
    std::vector<int> GetFirstFrames() override;
    std::vector<int> GetEventTimes() override;
    void PreviewMeasurementPicture(const DMPrintInfo& picture) override;
    void SetMeasurementPicture(const DMPrintInfo& picture) override;
    void ShowMessage(const std::string& text) override;

private:
    CMervaneDoc& m_Document;
};

// Read on the thread that computes the trends: the main thread, or the sampler's worker when
// the recording reaches its maximum length (the scan has stopped by then).
class DocumentTendenciesSource final : public zave::analysis::TendenciesDocument {
public:
    explicit DocumentTendenciesSource(CMervaneDoc& document) : m_Document(document) {}

    bool IsStoredStudy() override;
    void SetRecordingLength(DWORD frames) override;
    DWORD GetCurrentPosition() override;

private:
    CMervaneDoc& m_Document;
};
