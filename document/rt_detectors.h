#pragma once
// The real-time analysers the document feeds frame by frame while a scan runs: the R-wave
// detector and the pulse rate. The document creates, resets and deletes them as a study
// requires; their detection and averaging come with the scanning road, and until then they
// detect nothing and report no rate.

#include "data_analizer.h"

#include <atomic>

class CMervaneDoc;

class CRWave : public CDataAnalizer {
public:
    explicit CRWave(CMervaneDoc* document) : m_pDocument(document) { ++s_Live; }
    ~CRWave() override { --s_Live; }
    CRWave(const CRWave&) = delete;
    CRWave& operator=(const CRWave&) = delete;
    // Detectors in existence: the document keeps exactly one.
    static int LiveCount() { return s_Live; }

    // The frame word watched for R waves.
    void SetChannel(int word) { m_Channel = word; }
    int GetChannel() const { return m_Channel; }

private:
    CMervaneDoc* m_pDocument;  // the owner
    int m_Channel = 0;
    static inline std::atomic<int> s_Live{0};
};

class CPulseRate : public CDataAnalizer {
public:
    explicit CPulseRate(CMervaneDoc* document) : m_pDocument(document) { ++s_Live; }
    ~CPulseRate() override { --s_Live; }
    CPulseRate(const CPulseRate&) = delete;
    CPulseRate& operator=(const CPulseRate&) = delete;
    static int LiveCount() { return s_Live; }

private:
    CMervaneDoc* m_pDocument;  // the owner
    static inline std::atomic<int> s_Live{0};
};
