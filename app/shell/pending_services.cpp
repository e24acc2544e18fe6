#include "zave/shell/pending_services.h"

#include <utility>

namespace {
constexpr int kOk = 1;
constexpr int kCancel = 2;
}  // namespace

int CInterpretDlg::DoModal() { return kCancel; }
CNewPatientDlg::CNewPatientDlg(const std::string&, QWidget* parent) : parent_(parent) {}
int CNewPatientDlg::EditPatient(int) { return kCancel; }
int CNewOperatorDlg::EditOperator(int) { return kCancel; }
int CInformationDlg::DoModal() { return kCancel; }
int CErgoResultsDlg::DoModal() { return kCancel; }
int CFormatOptionsDlg::DoModal() { return kCancel; }
int CActorsDialog::DoModal() { return kOk; }
void CActorsDialog::GetStudyActors(std::string& attendantName, std::string& patientName, int& attendantId,
                                   int& patientId, std::string* operatorName, std::string* referringPhysician,
                                   std::string* medication, std::string* additionalInfo, std::string* height,
                                   std::string* weight) const
{
    attendantName = m_AttendantName;
    patientName = m_PatientName;
    attendantId = m_AttendantId;
    patientId = m_PatientId;
    for (auto [destination, value] : {std::pair{operatorName, &m_Operator}, std::pair{referringPhysician, &m_ReferringPhysician},
                                      std::pair{medication, &m_Medication}, std::pair{additionalInfo, &m_AdditionalInfo},
                                      std::pair{height, &m_Height}, std::pair{weight, &m_Weight}})
        if (destination)
            *destination = *value;
}
int CErgoProtocolRampaTread_Dlg::DoModal() { return kCancel; }
void WriteLaudoFile(BYTE) {}
void OpenLaudoLibrary() {}
