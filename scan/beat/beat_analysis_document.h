#pragma once
// What the beat analyser and its searcher ask of the study document that owns them. The
// document implements it; tests give a small stand-in.

#include "zave/com/com_ptr.h"
#include "zave/sampler.h"

#include <string>

class BeatAnalysisDocument {
public:
    // The sampler that holds the study's recording, with a reference for the caller, or an
    // empty pointer when there is none. Called on the beat-analysis worker thread while the
    // main thread may replace the sampler, so the document hands it out under its own guard.
    virtual zave::com::ComPtr<ISampler> GetSampler() = 0;

    // A plain message box with the text; called on the thread that saves the study.
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~BeatAnalysisDocument() = default;
};
