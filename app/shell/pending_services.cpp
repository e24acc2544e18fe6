#include "zave/shell/pending_services.h"


namespace {
constexpr int kCancel = 2;
}  // namespace

int CErgoResultsDlg::DoModal() { return kCancel; }
int CFormatOptionsDlg::DoModal() { return kCancel; }
void WriteLaudoFile(BYTE) {}
void OpenLaudoLibrary() {}
