#include "zave/shell/pending_services.h"

namespace {
constexpr int kCancel = 2;
}  // namespace

int PendingErgoResultsDlg::DoModal() { return kCancel; }
int PendingFormatOptionsDlg::DoModal() { return kCancel; }
void PendingWriteLaudoFile(BYTE) {}
void PendingOpenLaudoLibrary() {}
