// The live sweep view and its sampler event sink.

#include "mervane_view.h"

CScanView::CScanView(QWidget* parent) : CMervaneView(parent) {}
CScanView::~CScanView() = default;

void CScanView::AdviseSampler() {}
void CScanView::UnadviseSampler() {}
void CScanView::ResetSweep() {}
void CScanView::ResetSweepPosition() {}
void CScanView::RefillSweep(DWORD t) { (void)t; }
