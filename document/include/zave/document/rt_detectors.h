#pragma once
// The real-time analysers the document feeds on the sampler's worker thread while a scan runs.
// Their rules are the plain modules of signal/detect; these classes read the frames from the
// document's sampler and hand R waves and mean intervals back. The document creates, resets and
// deletes them on the main thread while no scan runs.

#include "zave/signal/data_analizer.h"
#include "zave/signal/pulse_rate.h"
#include "zave/signal/r_wave_detector.h"

#include <atomic>
#include <utility>
#include <vector>

class CMervaneDoc;

class CRWave : public CDataAnalizer {
public:
    explicit CRWave(CMervaneDoc* document) : m_pDocument(document) { ++s_Live; }
    ~CRWave() override { --s_Live; }
    CRWave(const CRWave&) = delete;
    CRWave& operator=(const CRWave&) = delete;
    // Detectors in existence: the document keeps exactly one.
    static int LiveCount() { return s_Live; }

    // One frame: the document's last analysed frame, then detection; an R wave goes to the
    // document's OnQrsDetected.
    void OnSample(UINT frame) override;
    // TRUE when `frame` is an R wave; reads the frame from the document's sampler (only every
    // fourth frame is read at all).
    BOOL Detect(UINT frame);
    // Empties the detected list; the filters, threshold and peak stay.
    void Reset() override { m_Detected.clear(); }

    // The frame word watched for R waves (0 to 15; another index detects nothing).
    void SetChannel(int word) { m_Channel = word; }
    int GetChannel() const { return m_Channel; }
    // The detected R waves: (frame, stored word).
    const std::vector<std::pair<UINT, SHORT>>& GetDetected() const { return m_Detected; }
    int GetDetectedCount() const { return int(m_Detected.size()); }
    const zave::detect::RWaveState& GetState() const { return m_State; }

private:
    CMervaneDoc* m_pDocument;  // the owner
    int m_Channel = 0;
    zave::detect::RWaveState m_State;
    std::vector<std::pair<UINT, SHORT>> m_Detected;
    static inline std::atomic<int> s_Live{0};
};

class CPulseRate : public CDataAnalizer {
public:
    explicit CPulseRate(CMervaneDoc* document) : m_pDocument(document) { ++s_Live; }
    ~CPulseRate() override { --s_Live; }
    CPulseRate(const CPulseRate&) = delete;
    CPulseRate& operator=(const CPulseRate&) = delete;
    static int LiveCount() { return s_Live; }

    // An R frame; every third interval the mean goes to the document's OnHeartRate.
    void OnSample(UINT frame) override { OnBeat(frame); }
    void OnBeat(UINT frame);
    // Every frame the detector saw: when beats have stopped, what the rate display is to show
    // goes to the document's OnBeatsStopped.
    void OnFrame(UINT frame, int bradycardiaLimit);
    void Reset() override { m_Watch.Reset(); }

private:
    CMervaneDoc* m_pDocument;  // the owner
    zave::detect::PulseRateWatch m_Watch;
    static inline std::atomic<int> s_Live{0};
};
