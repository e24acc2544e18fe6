// The main frame's printing: it carries out the print commands of the menus, the toolbar and the
// print preview on the study's print job, and is the host of the preview and of printing on
// paper.

#include "zave/shell/main_frame.h"

#include "frame_print_host.h"
#include "zave/database/ui/study_text_dialogs.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/docview/command.h"
#include "zave/print/preview_bars.h"
#include "zave/print/ui/print_commands.h"
#include "zave/print/ui/print_host.h"
#include "zave/print/ui/print_menu_dlg.h"
#include "zave/print/ui/print_output.h"
#include "zave/shell/choose_printer_dialog.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/mervane_app.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/settings_dialog.h"
#include "zave/shell/status_splash.h"

#include <QApplication>
#include <QPrinter>
#include <QSignalBlocker>
#include <QToolBar>

#include <utility>

namespace ids = zave::shell::ids;

// ownSteps_ is built on the same study as the host. It serves only when the frame has no scan
// view.
FramePrintHost::FramePrintHost(CMainFrame& frame, zave::print::PrintStudy& study)
    : frame_(frame), study_(study), ownSteps_(study)
{
}

FramePrintHost::~FramePrintHost() = default;

QWidget* FramePrintHost::GetMainWindow() { return &frame_; }

// The live sweep view is the main view; a frame without one prints through steps of its own.
zave::print::PrintJobSteps& FramePrintHost::GetPrintSteps()
{
    // Which steps are used is decided again on each call. A scan view that appears later therefore
    // takes over from ownSteps_ without any further step.
    if (CScanView* view = frame_.GetScanView())
        return view->GetPrintSteps();
    return ownSteps_;
}

void FramePrintHost::SetStatusText(const std::string& text)
{
    // Without a status bar the text is dropped.
    if (CMervaneStatusBar* bar = frame_.GetStatusBar())
        bar->showMessage(QString::fromStdString(text));
}

// The frame takes a BOOL, so the bool is turned into TRUE or FALSE.
void FramePrintHost::SetPrinting(bool printing) { frame_.SetPrinting(printing ? TRUE : FALSE); }

// The command goes through the frame's own OnCommand, so it reaches the same handlers as the menus
// and the toolbar.
void FramePrintHost::SendCommand(UINT command) { frame_.OnCommand(command); }

bool FramePrintHost::IsCommandEnabled(UINT command)
{
    // The answer comes from the frame's command-state query, which runs the update handlers the
    // frame registered, such as those in RegisterPrintCommands.
    return zave::docview::QueryCommandState(frame_, command).IsEnabled();
}

std::optional<bool> FramePrintHost::ApplyPrintSetup(QPrinter& printer)
{
    // Without the application object the printer is left as it is, and no orientation is reported.
    CMervaneApp* app = GetMervaneApp();
    if (!app)
        return std::nullopt;
    // The printer chosen in Print Setup prints, when printers are installed; its paper also
    // serves the PDF file written when none is.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QPrinter chosen;
        // When no printer defaults can be read, the printer keeps its present name.
        if (app->GetPrinterDefaults(chosen))
            printer.setPrinterName(chosen.printerName());
    }
    // The paper is changed only once a Print Setup choice exists. The returned orientation is the
    // application's choice, whatever the paper step did.
    if (const std::optional<zave::shell::PrintSetupChoice>& setup = app->GetPrintSetup())
        printer.setPageSize(setup->paper);
    return app->GetChosenOrientation();
}

void FramePrintHost::ShowPreviewBars(CPrintPreviewWnd& preview, bool shown)
{
    // A null preview hands both bars back to the frame; see LendPrintBars.
    frame_.LendPrintBars(shown ? &preview : nullptr);
}

bool FramePrintHost::RunPrintDialog(QPrinter& printer, int firstPage, int lastPage)
{
    // An unattended run skips the dialog and prints with the printer as it stands.
    if (IsUnattendedRun())
        return true;
    return zave::print::RunQtPrintDialog(printer, firstPage, lastPage, &frame_);
}

int FramePrintHost::RunPrintMenu()
{
    // While a print menu is already open, 2 is returned at once and no second dialog is opened.
    if (menu_)
        return 2;
    // The menu rules are made on the first call and kept, so every later menu reuses the same
    // rules.
    if (!menuRules_)
        menuRules_ = std::make_unique<zave::print::PrintMenuRules>(study_, *this);
    CPrintMenuEcgDlg dialog(*menuRules_, *this, &frame_);
    // menu_ points at the dialog on the stack only while DoModal runs. EndPrintMenu relies on it,
    // and resetting it afterwards keeps it from pointing at a dialog that no longer exists.
    menu_ = &dialog;
    const int result = dialog.DoModal();
    menu_ = nullptr;
    return result;
}

void FramePrintHost::EndPrintMenu(int result)
{
    // Does nothing when no print menu is open.
    if (menu_)
        menu_->EndDialog(result);
}

std::vector<std::string> FramePrintHost::GetProtocolNames()
{
    std::vector<std::string> names;
    // Null protocols are skipped; the names follow the order of the frame's list.
    for (const auto& protocol : frame_.GetErgoProtocols())
        if (protocol)
            names.push_back(protocol->GetName());
    return names;
}

std::optional<std::vector<std::string>> FramePrintHost::GetProtocolStageDescriptions(const std::string& name)
{
    // Only the first protocol with the name is used.
    for (const auto& protocol : frame_.GetErgoProtocols()) {
        if (!protocol || protocol->GetName() != name)
            continue;
        std::vector<std::string> stages;
        for (int i = 0; i < protocol->GetStageCount(); ++i)
            stages.push_back(protocol->GetStage(i) ? protocol->GetStage(i)->GetDescription() : std::string());
        return stages;
    }
    // nullopt means no protocol has the name, which tells that case apart from a protocol without
    // stages.
    return std::nullopt;
}

std::string FramePrintHost::GetPrintConfigByProtocol(const std::string& protocol)
{
    CMervaneDoc* document = frame_.GetMervaneDoc();
    // Without a document there is no configuration, and kNoConfig is returned.
    return document ? document->GetPrintConfigByProtocol(protocol) : zave::print::PrintConfigNames::kNoConfig;
}

// Only the Yes button gives true.
bool FramePrintHost::AskYesNo(const std::string& text) { return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES; }

void FramePrintHost::ShowMessage(const std::string& text) { AfxMessageBox(text, MB_OK); }

void CMainFrame::RegisterPrintCommands(CMervaneDoc& document)
{
    // The host is made first because the commands keep a reference to it. Both work on the
    // document's print study.
    m_PrintHost = std::make_unique<FramePrintHost>(*this, document.GetPrintStudy());
    m_PrintCommands = std::make_unique<zave::print::PrintCommands>(document.GetPrintStudy(), *m_PrintHost);
    // Each listed command gets a handler and an enable state from PrintCommands. The lambdas read
    // m_PrintCommands when they run, not when they are registered.
    for (UINT id : zave::print::PrintCommands::kCommands) {
        AddCommand(id, [this, id] { m_PrintCommands->OnCommand(id); });
        AddUpdateCommandUI(id, [this, id](CCmdUI* ui) { ui->Enable(m_PrintCommands->IsEnabled(id)); });
    }
    // These three commands are handled by the frame itself rather than by PrintCommands.
    AddCommand(ids::ID_INTERPRETATION, [this] { OnPreviewInterpretation(); });
    AddCommand(ids::ID_ADJUST_MEASUREMENTS, [this] { OnPreviewAdjustMeasurements(); });
    AddCommand(ids::ID_FORMAT_OPTIONS, [this] { OnFormatOptions(); });
}

// The Normal print format, edited in the Format Options dialog; over the print preview when it
// is open, whose page then shows the new format.
void CMainFrame::OnFormatOptions()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    // The dialog is parented to the active modal window, such as an open preview, so it stacks
    // above it; otherwise the frame is its parent.
    QWidget* over = QApplication::activeModalWidget();
    CFormatOptionsDlg dialog(*document, over ? over : this);
    dialog.exec();
}

void CMainFrame::OnPrintSetupChosen(const QPageSize& paper, std::optional<bool> portrait,
                                    const zave::shell::PrinterFormatOptions& options)
{
    // Paper and orientation reach the print commands even when the format options are unchanged.
    if (m_PrintCommands) {
        m_PrintCommands->SetPageSize(paper);
        m_PrintCommands->SetOrientation(portrait);
    }
    CMervaneDoc* document = GetMervaneDoc();
    // The Normal format is replaced only when the options changed and the document has one. The
    // new format is made by applying the options to the current one.
    if (!document || !options.IsChanged() || !document->GetNormalPrintFormat())
        return;
    document->SetNormalPrintFormat(std::make_unique<CPrintFormat>(options.ApplyTo(*document->GetNormalPrintFormat())));
    document->UpdateAllViews(nullptr);
}

void CMainFrame::LendPrintBars(CPrintPreviewWnd* preview)
{
    // Each bar is paired with the area it goes back to. Index i also selects its entry in
    // m_PrintBarsShown.
    const std::pair<QToolBar*, Qt::ToolBarArea> bars[] = {{m_wndPrintPositionBar, Qt::TopToolBarArea},
                                                          {m_wndPrintSetupBar, Qt::RightToolBarArea}};
    for (std::size_t i = 0; i < std::size(bars); ++i) {
        auto [bar, area] = bars[i];
        if (!bar)
            continue;
        if (preview) {
            // The bar's visibility is saved before it is lent, so it can be restored later. In the
            // preview the bar is always shown.
            m_PrintBarsShown[i] = bar->isVisible();
            removeToolBar(bar);
            preview->AddBar(bar);
            bar->show();
        } else {
            // The bar is hidden before it is added back to the frame, and then takes the
            // visibility it had before the preview opened.
            bar->hide();
            addToolBar(area, bar);
            bar->setVisible(m_PrintBarsShown[i]);
        }
    }
    CMervaneDoc* document = GetMervaneDoc();
    CMacSliderCtrl* slider = m_wndPrintPositionBar ? m_wndPrintPositionBar->GetSlider() : nullptr;
    if (preview && document && slider) {
        const QSignalBlocker quiet(slider);  // showing the position is no move of the user's
        // The slider spans the recorded frames and its thumb sits at the review position. For
        // example, 90000 frames with the review at 45000 puts the thumb midway.
        slider->setRange(0, int(document->GetRecordedFrames()));
        slider->setValue(int(document->GetCurrentPosition()));
    }
}

// The interpretation of the stage whose page is on display, or the study's. Either is the
// study's, which its save stores.
void CMainFrame::OnPreviewInterpretation()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document || !m_PrintCommands)
        return;
    // The preview's page slot decides which stage row, if any, the interpretation belongs to.
    const CPrintPreviewWnd* preview = m_PrintCommands->GetPreview();
    TStageRow* row =
        preview ? zave::print::InterpretationRowOfPage(document->GetPrintStudy(), preview->GetPageSlot()) : nullptr;
    // With no preview or no stage row for the page, the study-level interpretation command runs
    // instead.
    if (!row) {
        document->OnStudyText(CMervaneDoc::kEcgInterpretationCommand);
        document->UpdateAllViews(nullptr);
        return;
    }
    CInterpretDlg dialog(this);
    dialog.SetDatabase(&document->GetDatabase());
    dialog.SetText(QString::fromStdString(row->Interpretation));
    // On Cancel nothing is changed or marked.
    if (dialog.DoModal() != IDOK)
        return;
    // The edited text is written into the row. The ergo events are then rebuilt from the stage
    // tables, and the study is marked changed so a save stores it.
    row->Interpretation = dialog.GetText().toStdString();
    document->UpdateErgoEventsFromTables(document->GetStageTables());
    document->SetStudyChanged(TRUE);
    document->UpdateAllViews(nullptr);
}

// The measurement dialog on the beat the 12-lead page on display highlights, else on the beat at
// the review position.
void CMainFrame::OnPreviewAdjustMeasurements()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document || !m_PrintCommands)
        return;
    const CPrintPreviewWnd* preview = m_PrintCommands->GetPreview();
    // nullopt when no preview is open or its page prints no beat.
    const std::optional<unsigned int> beat =
        preview ? zave::print::PrintedBeatFrame(document->GetPrintStudy(), preview->GetPageSlot()) : std::nullopt;
    // Without a 12-lead page on display the beat lies the current page's beat step (x 800 ms)
    // after the review position.
    const LONG fallback =
        LONG(document->GetCurrentPosition()) + 800 * document->GetPrintJobState().currentEcgBeatStep;
    document->ShowBeatMeasurements(beat ? LONG(*beat) : fallback, 0);
    document->UpdateAllViews(nullptr);
}

std::optional<int> CMainFrame::GetErgoProtocolStageCount(const std::string& name)
{
    // The stage count of the first protocol with the name is returned, or nullopt when none has
    // it.
    for (const auto& protocol : m_ErgoProtocols)
        if (protocol && protocol->GetName() == name)
            return protocol->GetStageCount();
    return std::nullopt;
}

void CMainFrame::PreviewMeasurementPicture()
{
    // Does nothing until RegisterPrintCommands has made the print commands.
    if (m_PrintCommands)
        m_PrintCommands->PreviewMeasurementPicture();
}

void CMainFrame::PreviewPtvPages()
{
    if (m_PrintCommands)
        m_PrintCommands->PreviewPtvPages();
}
