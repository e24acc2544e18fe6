// The document's values that the test-control bar keeps.
#include "mervane_doc.h"

void CMervaneDoc::SetBasalPressures(const std::array<int, 6>& values) { m_BasalPressures = values; }

// A scan start sets the flag and a new study clears it with the basal values, as it does the
// scan-started flag.
BYTE CMervaneDoc::HasBasalPressures() const { return m_ScanStarted; }
