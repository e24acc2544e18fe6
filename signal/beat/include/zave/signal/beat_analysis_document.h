#pragma once
// What the beat analyser and its searcher ask of the study document that owns them. The
// document implements it; tests give a small stand-in.

#include "zave/com/com_ptr.h"
#include "zave/sampler.h"

#include <string>

namespace quenvar::beatPoints {
class CBeatPoints;
}

class BeatAnalysisDocument {
public:
    // The sampler that holds the study's recording, with a reference for the caller, or an
    // empty pointer when there is none. Called on the beat-analysis worker thread while the
    // main thread may replace the sampler, so the document hands it out under its own guard.
    virtual zave::com::ComPtr<ISampler> GetSampler() = 0;

    // A plain message box with the text; called on the thread that saves the study.
    virtual void ShowMessage(const std::string& text) = 0;

    // A beat was measured during a scan; `channel` is the input of the lead the analyser
    // follows. Called on the beat-analysis worker, with no lock of the analyser held, just
    // before the record joins the list. It must not wait for the main thread (the main thread
    // may be waiting for the worker to stop).
    virtual void OnBeatMeasured(const quenvar::beatPoints::CBeatPoints& beat, int channel)
    {
        (void)beat, (void)channel;
    }

protected:
    ~BeatAnalysisDocument() = default;
};
