#include "zave/shell/pending_services.h"

namespace {
constexpr int kCancel = 2;
}  // namespace

int PendingFormatOptionsDlg::DoModal() { return kCancel; }
void PendingWriteLaudoFile(BYTE) {}
void PendingOpenLaudoLibrary() {}
