// The main frame's own commands, the menus it fills as they open, and closing.

#include "zave/shell/main_frame.h"

#include "zave/document/comment_dlg.h"
#include "zave/database/ui/findings_dialogs.h"
#include "zave/database/ui/institution_dialogs.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/shell/analysis_links.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/frame_rules.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace ids = zave::shell::ids;

namespace {

// Commands of the frame's message map.
constexpr UINT ID_TAG_LIST = 30008;
constexpr UINT ID_COLORS = 32824;
constexpr UINT ID_CHANNEL_PROPERTIES = 32828;
constexpr UINT ID_MONITORING_CHANNEL_BAR = 32859;
constexpr UINT ID_REVIEW_CHANNEL_BAR = 32860;
constexpr UINT ID_SCAN_GRID = 32862;
constexpr UINT ID_REVIEW_GRID = 32863;
constexpr UINT ID_BLACK_BACKGROUND = 32876;
constexpr UINT ID_SAVE_LEAD_LISTS = 32861;
// "Stop the scan before closing the program. ..."
constexpr UINT kCloseWhileScanningText = 5800;
constexpr UINT ID_NO_EFFECT = 32892;
constexpr UINT ID_OPERATING_SYSTEM = 33995;
constexpr UINT ID_ERGO_PROTOCOL_SETUP = 33921;
constexpr UINT ID_NO_EFFECT_2 = 33926;
constexpr UINT ID_COMMENT = 1186;
constexpr UINT ID_FINDINGS = 33945;
constexpr UINT ID_INSTITUTION_INFORMATION = 33924;
constexpr UINT ID_STOP_DEVICES = 1262;
constexpr UINT kPrintBarArrows[] = {1575, 1576, 1581, 1582};

// Replaces the menu's items by the filled ones, each through its command's action.
void FillMenu(CFrameWnd& frame, QMenu* menu, const std::vector<zave::shell::FilledItem>& items)
{
    menu->clear();  // the actions belong to the frame and stay
    // Every item is made checkable, and its text and check state are overwritten each time the
    // menu opens.
    for (const zave::shell::FilledItem& item : items) {
        QAction* action = frame.GetAction(item.id);
        action->setText(QString::fromStdString(item.text));
        action->setCheckable(true);
        action->setChecked(item.checked);
        menu->addAction(action);
    }
}

void Tick(CFrameWnd& frame, UINT id, bool on)
{
    // Sets one action's check state without touching the menu's items.
    QAction* action = frame.GetAction(id);
    action->setCheckable(true);
    action->setChecked(on);
}

}  // namespace

// These handlers read the frame's windows when they fire, not when registered. This runs from the
// constructor, while the side windows and bars are still null.
void CMainFrame::RegisterFrameCommands()
{
    // A window's item is ticked while the window shows.
    auto checkVisible = [](std::function<QWidget*()> window) {
        // Takes a getter rather than a pointer, so the window is read again at each update. A null
        // window shows as unchecked.
        return [window = std::move(window)](CCmdUI* ui) {
            QWidget* shown = window();
            ui->SetCheck(shown && shown->isVisible() ? 1 : 0);
        };
    };
    AddCommand(ID_TAG_LIST, [this] { ToggleWindow(m_pCapturesFrame); });
    AddUpdateCommandUI(ID_TAG_LIST, checkVisible([this]() -> QWidget* { return m_pCapturesFrame; }));
    AddCommand(ID_COLORS, [this] { ToggleWindow(m_pColorsFrame); });
    AddUpdateCommandUI(ID_COLORS, checkVisible([this]() -> QWidget* { return m_pColorsFrame; }));
    // The channels window is given the active document on each toggle, so it follows a study
    // opened in the meantime.
    AddCommand(ID_CHANNEL_PROPERTIES, [this] {
        if (!m_pChannelsFrame)
            return;
        m_pChannelsFrame->SetDocument(GetMervaneDoc());
        ToggleWindow(m_pChannelsFrame);
    });
    AddUpdateCommandUI(ID_CHANNEL_PROPERTIES, checkVisible([this]() -> QWidget* { return m_pChannelsFrame; }));

    AddCommand(ids::ID_CONTROL_PANEL_BAR, [this] { ToggleWindow(m_wndControlPanel); });
    AddUpdateCommandUI(ids::ID_CONTROL_PANEL_BAR, checkVisible([this]() -> QWidget* { return m_wndControlPanel; }));
    AddCommand(ID_MONITORING_CHANNEL_BAR, [this] { ToggleWindow(m_wndChannelsBar); });
    AddUpdateCommandUI(ID_MONITORING_CHANNEL_BAR,
                       checkVisible([this]() -> QWidget* { return m_wndChannelsBar; }));
    AddCommand(ID_REVIEW_CHANNEL_BAR, [this] { ToggleWindow(m_wndStaticChannelsBar); });
    AddUpdateCommandUI(ID_REVIEW_CHANNEL_BAR,
                       checkVisible([this]() -> QWidget* { return m_wndStaticChannelsBar; }));

    AddCommand(ID_SCAN_GRID, [this] { ToggleViewGrid(GetScanView()); });
    AddUpdateCommandUI(ID_SCAN_GRID, [this](CCmdUI* ui) {
        ui->SetCheck(GetScanView() && GetScanView()->GetShowGrid() ? 1 : 0);
    });
    AddCommand(ID_REVIEW_GRID, [this] { ToggleViewGrid(GetReviewView()); });
    AddUpdateCommandUI(ID_REVIEW_GRID, [this](CCmdUI* ui) {
        ui->SetCheck(GetReviewView() && GetReviewView()->GetShowGrid() ? 1 : 0);
    });

    // The range has one id per m_LineWidths entry. With two entries the ids are
    // kLineWidthMenuFirst and kLineWidthMenuFirst + 1, and the second chooses width 40.
    const UINT lastWidth = zave::shell::kLineWidthMenuFirst + UINT(m_LineWidths.size()) - 1;
    AddCommandRange(zave::shell::kLineWidthMenuFirst, lastWidth, [this](UINT id) {
        CMervaneDoc* document = GetMervaneDoc();
        if (!document)
            return;
        document->SetLineWidth(m_LineWidths[id - zave::shell::kLineWidthMenuFirst].width);
        document->UpdateAllViews(nullptr);
    });
    AddUpdateCommandUIRange(zave::shell::kLineWidthMenuFirst, lastWidth, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetMervaneDoc();
        // The radio mark goes to the entry whose width equals the document's line width. With no
        // document, no entry is marked.
        ui->SetRadio(document &&
                     m_LineWidths[ui->m_nID - zave::shell::kLineWidthMenuFirst].width == document->GetLineWidth());
    });

    AddCommand(ID_BLACK_BACKGROUND, [this] {
        // The property is refreshed along with the member, so readers of the property see the new
        // colour. The menu item is ticked while the colour is 0.
        m_ScanBackground = zave::shell::ToggleBlackBackground(m_ScanBackground);
        setProperty(kScanBackgroundProperty, QVariant::fromValue(uint(m_ScanBackground)));
        if (CMervaneDoc* document = GetMervaneDoc())
            document->UpdateAllViews(nullptr);
    });
    AddUpdateCommandUI(ID_BLACK_BACKGROUND, [this](CCmdUI* ui) { ui->SetCheck(m_ScanBackground == 0 ? 1 : 0); });

    AddCommand(ID_SAVE_LEAD_LISTS, [this] {
        if (CMervaneDoc* document = GetMervaneDoc())
            document->SaveChannelProtocols();
    });
    // Commands that were kept with their menu entries and do nothing.
    AddCommand(ID_NO_EFFECT, [] {});
    AddUpdateCommandUI(ID_NO_EFFECT, [](CCmdUI*) {});
    AddCommand(ID_NO_EFFECT_2, [] {});
    for (UINT id : kPrintBarArrows)
        AddCommand(id, [] {});

    AddCommand(ID_OPERATING_SYSTEM, [this] { RunOperatingSystem(); });
    AddCommand(ID_ERGO_PROTOCOL_SETUP, [this] { RunProtocolEditor(); });
    AddCommand(ID_COMMENT, [this] { RunComment(); });
    AddUpdateCommandUI(ID_COMMENT, [this](CCmdUI* ui) {
        CMervaneDoc* document = GetMervaneDoc();
        // Enabled only while the stress test is running and the document is scanning.
        ui->Enable(m_wndErgoBar && m_wndErgoBar->IsTestRunning() && document && document->IsScanning());
    });
    AddCommand(ID_STOP_DEVICES, [this] { OnStopDevices(); });
    AddCommand(ID_FINDINGS, [this] { RunFindings(); });
    AddCommand(ID_INSTITUTION_INFORMATION, [this] { RunInstitutionInformation(); });
    AddCommand(kErgoResultsCommand, [this] { OnErgoResults(); });
}

// Nothing reaches the pressure bar unless the dialog ends with OK.
void CMainFrame::OnErgoResults()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    // The link exists on the stack only for the dialog's run.
    ResultsDocumentLink link(*document, m_wndErgoBar);
    CErgoResultsDlg dialog(link, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The pressure bar shows the corrected readings again: with two rows the second as a first
    // reading, with more the last two. A row without a reading (0/0) shows nothing.
    const std::vector<TErgoEvent>& events = document->GetErgoEventArray();
    const auto show = [this](const TErgoEvent& event, BYTE restart) {
        if (zave::exercise::HasReading(event))
            m_wndPressBar->SetPressure(event.systolic, event.diastolic, restart);
    };
    // With 2 events, events[1] is shown with restart 1. With 5 events, events[3] and then
    // events[4] are shown with restart 0. With 0 or 1 event, nothing is shown.
    if (events.size() == 2) {
        show(events[1], 1);
    } else if (events.size() > 2) {
        show(events[events.size() - 2], 0);
        show(events.back(), 0);
    }
}

void CMainFrame::ToggleWindow(QWidget* window)
{
    if (!window)
        return;
    window->setVisible(!window->isVisible());
    update();
}

void CMainFrame::ToggleViewGrid(CMervaneView* view)
{
    if (!view)
        return;
    view->SetShowGrid(!view->GetShowGrid());
    view->update();
}

void CMainFrame::RunOperatingSystem()
{
    COperativeSystem dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    // The dialog shows even with no document, but its choice is applied only when a document
    // exists. Choice 2 sets 1, choice 1 sets 0, and any other value leaves the setting alone.
    if (dialog.m_Choice == 2)
        document->SetWindowsVista(1);
    else if (dialog.m_Choice == 1)
        document->SetWindowsVista(0);
}

void CMainFrame::RunComment()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    // Stored on the recording's clock; offered on the test clock, as the bar shows it.
    const int time = int(document->GetCurrentTime());
    CCommentDlg dialog(this);
    // Without the stress test bar, the dialog is offered the recording time unchanged. The comment
    // is stored on the recording time either way.
    dialog.SetTime(m_wndErgoBar ? m_wndErgoBar->GetRules().TestTime(time) : time);
    if (dialog.DoModal() == IDOK)
        document->AddComment(dialog.GetComment(), time);
}

void CMainFrame::RunFindings()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    CLaudoDlg dialog(this);
    dialog.SetStudy(&document->GetDatabase(), document->GetStudyId());
    dialog.DoModal();
}

void CMainFrame::RunInstitutionInformation()
{
    CMervaneDoc* document = GetMervaneDoc();
    if (!document)
        return;
    CInstitutionInfoDlg dialog(this);
    dialog.SetDatabase(&document->GetDatabase());
    dialog.SetInstitutionName(QString::fromStdString(document->GetInstitutionName()));
    dialog.DoModal();
}

void CMainFrame::OnLeadListChosen()
{
    auto* combo = qobject_cast<QComboBox*>(FindBarControl(ids::IDC_PROTOCOL_COMBO));
    CMervaneDoc* document = GetMervaneDoc();
    // Only the combo is read, even when the list triggered the call. An empty combo (index -1) or
    // no document does nothing. The document picks the protocol by the item's text.
    if (!combo || !document || combo->currentIndex() < 0)
        return;
    const int selected = combo->currentIndex();
    const std::string name = combo->itemText(selected).toStdString();
    combo->setCurrentIndex(selected);
    document->SelectChannelProtocol(name);
}

std::vector<zave::shell::LineWidthEntry> CMainFrame::GetLineWidths() const
{
    std::vector<zave::shell::LineWidthEntry> table;
    for (const LineWidth& entry : m_LineWidths)
        table.push_back({entry.name, entry.width});
    return table;
}

// A menu is recognised by the command id of its first action. Each known first id refills or
// re-ticks that menu, and any other menu is left as the base class set it.
void CMainFrame::OnInitMenuPopup(QMenu* menu)
{
    CFrameWnd::OnInitMenuPopup(menu);
    const QList<QAction*> actions = menu->actions();
    if (actions.isEmpty())
        return;
    const UINT first = UINT(zave::docview::GetControlId(actions.front()));
    CMervaneDoc* document = GetMervaneDoc();
    auto comboNames = [this](int* selection) {
        std::vector<std::string> names;
        auto* combo = qobject_cast<QComboBox*>(FindBarControl(ids::IDC_PROTOCOL_COMBO));
        if (combo) {
            for (int i = 0; i < combo->count(); ++i)
                names.push_back(combo->itemText(i).toStdString());
            *selection = combo->currentIndex();
        }
        return names;
    };
    auto indexOf = [document](const std::string& name) {
        return document ? document->FindChannelProtocolIndex(name) : -1;
    };
    // selection stays -1 and the name list stays empty when the combo is missing.
    int selection = -1;
    switch (first) {
    case zave::shell::kActiveLeadListMenuFirst: {
        const std::vector<std::string> names = comboNames(&selection);
        FillMenu(*this, menu, zave::shell::ActiveLeadListItems(names, indexOf, selection));
        break;
    }
    case zave::shell::kReviewLeadListMenuFirst: {
        const std::vector<std::string> names = comboNames(&selection);
        FillMenu(*this, menu,
                 zave::shell::ReviewLeadListItems(names, indexOf, document ? document->GetReviewLeadListIndex() : -1));
        break;
    }
    case zave::shell::kBaselineMenuFirst:
        // Three baseline items. The one whose index equals the filter bar's baseline filter is
        // ticked, so filter 1 ticks kBaselineMenuFirst + 1.
        for (UINT i = 0; i < 3; ++i)
            Tick(*this, zave::shell::kBaselineMenuFirst + i, m_wndFilterBar->GetBaselineFilter() == int(i));
        break;
    case zave::shell::kPaperSpeedMenuFirst:
        // With no document, the speed passed is 0 and the line width is -1.
        FillMenu(*this, menu, zave::shell::PaperSpeedItems(document ? document->GetMonitoringSpeed() : 0));
        break;
    case zave::shell::kLineWidthMenuFirst:
        FillMenu(*this, menu, zave::shell::LineWidthItems(GetLineWidths(), document ? document->GetLineWidth() : -1));
        break;
    case zave::shell::kFiltersMenuFirst:
        Tick(*this, zave::shell::kFiltersMenuFirst, m_wndFilterBar->IsLineFilterOn() != FALSE);
        Tick(*this, zave::shell::kFiltersMenuFirst + 1, m_wndFilterBar->IsMuscleFilterOn() != FALSE);
        break;
    default: break;
    }
}

// While scanning, closing is refused before anything is saved. Otherwise the steps give
// RunCloseSteps the scanning and printing checks, the two saves and the study question, and the
// window closes only if that returns true.
void CMainFrame::OnClose()
{
    CMervaneDoc* document = GetMervaneDoc();
    // The recording goes on; the user learns why the program stays open.
    if (document && document->IsScanning()) {
        AfxMessageBox(FormatResourceString(kCloseWhileScanningText), MB_OK | MB_ICONINFORMATION);
        return;
    }
    const zave::shell::CloseSteps steps{
        [document] { return document && document->IsScanning(); },
        [this] { return m_Printing != FALSE; },
        [this] { SaveScanColours(); },
        [document] {
            if (document)
                document->SaveSettings();
        },
        [document] { return !document || document->AskCloseStudy(); },
    };
    if (zave::shell::RunCloseSteps(steps))
        CFrameWnd::OnClose();
}


// ---- dropped files -------------------------------------------------------------------------

namespace {

// Null data, or data with only non-local URLs, gives an empty list.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag carrying no local file is not accepted.
    if (!LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

// The drop itself returns at once: the study opens from the event loop, so its dialogs and
// messages never run inside the drag.
void CMainFrame::dropEvent(QDropEvent* event)
{
    // The paths are moved into the posted task, so they outlive the event.
    std::vector<std::string> files = LocalFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    zave::docview::PostToMainThread([this, files = std::move(files)] { OnDropFiles(files); }, this);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    CMervaneDoc* document = GetMervaneDoc();
    // A study being recorded is never replaced; the user learns why.
    if (paths.empty() || (document && document->RefuseOpenWhileScanning()))
        return;
    // Only the first dropped path is opened; any others are ignored. activateWindow brings the
    // frame forward before the open starts.
    activateWindow();
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(paths.front().c_str());
}
