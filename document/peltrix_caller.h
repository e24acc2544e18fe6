#pragma once
// The document's bridge to the wave-measurement dialog. The bridge hands a 12-lead beat to the
// dialog and takes its points back; that work comes with the analysis, and until then the
// bridge holds no dialog and only keeps the basal beat it is given. A picture of the dialog is
// the measurement library's own record, DMPrintInfo.

#include "wintypes.h"
#include "zave/peltrix.h"

namespace quenvar {

class CPeltrixCaller {
public:
    // 1 while a measurement-dialog object exists, 2 when none.
    int GetState() const { return 2; }
    // The basal (reference) beat and its three positions; four zeros clear it.
    void SetBasalBeat(DWORD beat, DWORD r, DWORD previousR, DWORD nextR)
    {
        m_BasalBeat = beat;
        m_BasalPositions[0] = r;
        m_BasalPositions[1] = previousR;
        m_BasalPositions[2] = nextR;
    }
    DWORD GetBasalBeat() const { return m_BasalBeat; }

private:
    DWORD m_BasalBeat = 0;
    DWORD m_BasalPositions[3] = {};
};

}  // namespace quenvar
