// The late-potential commands of the signal views: the buttons of the late-potential bar reach
// the active view, which hands them to the study document's recording or opens its analysis
// dialog.

#include "zave/views/mervane_view.h"

#include "zave/document/mervane_doc.h"

#include "zave/analysis/ptv_dlg.h"
#include "zave/docview/app.h"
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
    m_PtvDlg->EnablePrint(true);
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
    // Print closes the dialog with OK: the preview shows the pages the print options choose.
    if (m_PtvDlg->DoModal() != IDOK)
        return;
    CMervaneDoc* document = GetDocument();
    DocumentHost* host = document ? document->GetHost() : nullptr;
    if (!host)
        return;
    if (zave::analysis::ChosenPtvPrintPages().empty()) {
        AfxMessageBox(zave::resources::DialogText(CPtvDlg::kTemplateId, std::string_view("msg_no_print_pages"))
                          .value_or("No late-potential page is chosen for printing (Config)."),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    host->PreviewPtvPages();
}

void CMervaneView::DrawPtvPage(CDC* dc, CPrintInfo* info, int kind)
{
    CMervaneDoc* document = GetDocument();
    if (!dc || !info || !document)
        return;
    zave::print::PrintStudy& study = document->GetPrintStudy();
    const RECT page = info->m_rectDraw;  // y grows upwards: the bottom lies below the top
    const LONG l = page.left, t = page.top, r = page.right, b = page.bottom;
    zave::print::DrawPrintHeader(study, *dc, RECT{l + 500, t - 500, r - 500, b + 16600});
    const RECT plot{l + 500, b + 16000, r - 500, b + 2000};
    // Without a processed recording there are no averaged beats to draw.
    if (m_PtvDlg->IsProcessed()) {
        switch (kind) {
        case 1: m_PtvDlg->PrintTimeDomain(dc, plot); break;
        case 2:
        case 3:
            if (!m_PtvDlg->IsTimeDomainCurrent())
                m_PtvDlg->AnalyseTimeDomain();
            m_PtvDlg->ComputeSpectra();
            if (kind == 2)
                m_PtvDlg->PrintFrontal(dc, plot);
            else
                m_PtvDlg->PrintPhase(dc, plot);
            break;
        default: break;
        }
    }
    zave::print::DrawPrintFooter(study, *dc, RECT{l + 1000, b + 1000, r - 1000, b}, document->GetNormalPrintFormat() ? *document->GetNormalPrintFormat() : CPrintFormat());
}
