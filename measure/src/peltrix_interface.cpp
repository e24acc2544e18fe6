// The one exported class: every member forwards to the library's measurement dialog object.

#include "measurement_dlg.h"
#include "measurement_window.h"
#include "zave/peltrix.h"

using namespace zave::measure;

CPeltrixInterface::CPeltrixInterface() : m_pDlg(new CMeasurementDlg) {}

CPeltrixInterface::~CPeltrixInterface()
{
    delete m_pDlg;
    m_pDlg = nullptr;
}

void CPeltrixInterface::SetFs(float fs)
{
    m_pDlg->SetPeriod(1.0f / fs);
}

float CPeltrixInterface::GetFs() const
{
    return 1.0f / m_pDlg->GetPeriod();
}

void CPeltrixInterface::SetSignalLength(int n)
{
    m_pDlg->SetSignalLength(n);
}

int CPeltrixInterface::GetSignalLength() const
{
    return m_pDlg->GetSignalLength();
}

void CPeltrixInterface::SetBasalSignalLength(int n)
{
    m_pDlg->SetBasalSignalLength(n);
}

int CPeltrixInterface::GetBasalSignalLength() const
{
    return m_pDlg->GetBasalSignalLength();
}

void CPeltrixInterface::SetQStep(float q)
{
    m_pDlg->SetQStep(q);
}

float CPeltrixInterface::GetQStep() const
{
    return m_pDlg->GetQStep();
}

void CPeltrixInterface::SetHeartRate(float bpm)
{
    m_pDlg->SetHeartRate(bpm);
}

float CPeltrixInterface::GetHearRate() const
{
    return m_pDlg->GetHeartRate();
}

void CPeltrixInterface::SetJSTDistance(float ms)
{
    m_pDlg->SetJSTDistance(ms);
}

float CPeltrixInterface::GetJSTDistance() const
{
    return m_pDlg->GetJSTDistance();
}

SLeadInformation* CPeltrixInterface::GetLeadInformation() const
{
    return m_pDlg->GetLeadInformation();
}

void CPeltrixInterface::SetDialogTitle(std::string title)
{
    m_pDlg->SetTitle(std::move(title));
}

void CPeltrixInterface::SetBasalAnalysis(bool on)
{
    m_pDlg->SetBasalAnalysis(on);
}

void CPeltrixInterface::Reset()
{
    m_pDlg->Reset();
}

bool CPeltrixInterface::SetLanguage(int language)
{
    return m_pDlg->SetLanguage(language);
}

void CPeltrixInterface::SetPrintingState(bool allowed)
{
    m_pDlg->SetPrintingState(allowed);
}

int CPeltrixInterface::Start()
{
    m_pDlg->SetMode(0, 0, false);
    return RunMeasurementDialog(*m_pDlg);
}

void CPeltrixInterface::StartPrint(int screenCode, int lead)
{
    // The caller learns whether a picture was made only from the record, so an earlier
    // picture must not stand in for one this call did not make.
    m_pDlg->ClearPicture();
    if (!IsPrintableScreenCode(screenCode) || lead < 0 || lead >= kLeadCount) {
        return;
    }
    // A screen's print run ends by itself whether or not the picture came: it runs inside a
    // print job or a preview, where no dialog may wait for the user. Code 0 is the dialog the
    // user works in.
    m_pDlg->SetMode(screenCode, lead, screenCode != 0);
    RunMeasurementDialog(*m_pDlg);
}

int CPeltrixInterface::StartClose()
{
    m_pDlg->SetMode(0, 0, true);
    return RunMeasurementDialog(*m_pDlg);
}

const DMPrintInfo& CPeltrixInterface::GetPrintInfo() const
{
    return m_pDlg->GetPrintInfo();
}
