// Real-time detection of the study document: the per-frame hook, R waves, the heart rate.

#include "mervane_doc.h"

void CMervaneDoc::OnSamplePending(UINT frame) { (void)frame; }
void CMervaneDoc::OnQrsDetected(DWORD frame) { (void)frame; }
void CMervaneDoc::SignalQrs() {}
void CMervaneDoc::TriggerBeep() {}
void CMervaneDoc::OnHeartRate(int rr) { (void)rr; }
