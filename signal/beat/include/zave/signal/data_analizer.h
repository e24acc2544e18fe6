#pragma once
// CDataAnalizer: the base of the objects that follow the recording frame by frame while a scan
// runs (the R-wave detector, the pulse rate, the beat analyser and the test-control bar's stage
// timing). The base does nothing; each analyser overrides what it needs.

#include "zave/wintypes.h"
#include "zave/object.h"

class CDataAnalizer : public zave::CObject {
public:
    ~CDataAnalizer() override = default;

    // One frame (or, for the analysers fed with R waves, one R position) by frame index.
    virtual void OnSample(UINT frame) { (void)frame; }
    // A notice with five arguments; no analyser of this program acts on it.
    virtual void Notify(DWORD code, DWORD a, DWORD b, DWORD c, DWORD d)
    {
        (void)code, (void)a, (void)b, (void)c, (void)d;
    }
    // Back to the state of a new study.
    virtual void Reset() {}

protected:
    CDataAnalizer() = default;
};
