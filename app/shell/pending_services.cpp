#include "zave/shell/pending_services.h"

namespace {
constexpr int kCancel = 2;
}  // namespace

int CNewCaptureDialog::DoModal() { return kCancel; }
int CInterpretDlg::DoModal() { return kCancel; }
CNewPatientDlg::CNewPatientDlg(const std::string&, QWidget* parent) : parent_(parent) {}
int CNewPatientDlg::EditPatient(int) { return kCancel; }
int CErgoResultsDlg::DoModal() { return kCancel; }
int CFormatOptionsDlg::DoModal() { return kCancel; }
void WriteLaudoFile(BYTE) {}
void OpenLaudoLibrary() {}
