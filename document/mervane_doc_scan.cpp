// The scan commands of the study document: start, pause, stop and the end of a scan.

#include "mervane_doc.h"

void CMervaneDoc::OnScanStart() {}
void CMervaneDoc::OnScanPause() {}
void CMervaneDoc::OnScanStop() {}
void CMervaneDoc::EndScan() {}
BOOL CMervaneDoc::RestartScan() { return FALSE; }
