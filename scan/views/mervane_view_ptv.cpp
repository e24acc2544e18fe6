// The late-potential commands of the signal views: the buttons of the late-potential bar reach
// the active view, which hands them to the study document's recording or opens its analysis
// dialog.

#include "mervane_view.h"

#include "mervane_doc.h"

#include "zave/analysis/ptv_dlg.h"
#include "zave/resources.h"

#include <string>

namespace {

std::string BarText(UINT control, const char* fallback)
{
    return zave::resources::DialogText(CMervaneView::kPtvBarTemplate, int(control)).value_or(fallback);
}

}  // namespace

void CMervaneView::RegisterPtvCommands()
{
    m_PtvDlg = std::make_unique<CPtvDlg>(this);
    AddCommand(kPtvStartCommand, [this] { OnPtvStart(); });
    AddCommand(kPtvStopCommand, [this] { OnPtvStop(); });
    AddCommand(kPtvProcessCommand, [this] { OnPtvProcess(); });
    AddCommand(kPtvElectrodeCommand, [this] { OnPtvElectrode(); });
    AddCommand(kPtvAnalysisCommand, [this] { OnPtvAnalysis(); });
    // A button that would do nothing is off: START and STOP for a stored study, PROCESS without
    // a late-potential recording.
    const auto recordable = [this](CCmdUI* ui) {
        CMervaneDoc* document = GetDocument();
        ui->Enable(document && !document->IsStoredStudy());
    };
    AddUpdateCommandUI(kPtvStartCommand, recordable);
    AddUpdateCommandUI(kPtvStopCommand, recordable);
    AddUpdateCommandUI(kPtvProcessCommand, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetDocument();
        ui->Enable(document && document->IsPtvRecording());
    });
    AddUpdateCommandUI(kPtvElectrodeCommand, [this](CCmdUI* ui) { ui->Enable(GetDocument() != nullptr); });
    AddUpdateCommandUI(kPtvBeatsLabel, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetDocument();
        ui->Enable(TRUE);
        ui->SetText(BarText(kPtvBeatsLabel, "Beat process : ") +
                    std::to_string(document ? document->GetPtvBeatCount() : 0));
    });
    AddUpdateCommandUI(kPtvAcceptedLabel, [this](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetText(BarText(kPtvAcceptedLabel, "Beat accept : ") + std::to_string(m_PtvDlg->GetCounts().accepted));
    });
}

void CMervaneView::OnPtvStart()
{
    CMervaneDoc* document = GetDocument();
    if (document && !document->IsStoredStudy())
        document->StartPtvRecording();
}

void CMervaneView::OnPtvStop()
{
    CMervaneDoc* document = GetDocument();
    if (document && !document->IsStoredStudy())
        document->SavePtvRecording();
}

void CMervaneView::OnPtvProcess()
{
    if (CMervaneDoc* document = GetDocument())
        document->GetPtvRecording().OnPtvProcess();
}

void CMervaneView::OnPtvElectrode()
{
    if (CMervaneDoc* document = GetDocument())
        document->GetPtvRecording().OnPtvElectrode();
}

void CMervaneView::OnPtvAnalysis()
{
    // Print closes the dialog with OK once printing offers the late-potential pages; until
    // then the dialog keeps its Print button off.
    m_PtvDlg->DoModal();
}
