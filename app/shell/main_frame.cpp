/*
 * Builds and runs the application's main window: a horizontal splitter with the live scan view on
 * the left and a review frame on the right, surrounded by a menu, toolbars, dockable dialog bars,
 * a status bar and free-standing side windows. The constructor only registers command and update
 * handlers. OnCreate then builds the menu, toolbars, status bar, dialog bars and side windows in
 * that order, and OnCreateClient fills the splitter. Once the frame is built it becomes the study
 * document's host. The left pane's share of the splitter width is kept in m_LeftShare and
 * reapplied on every resize and show, and the scan colours and grid switches are read from and
 * written to the settings key that the document opens.
 */
#include "zave/shell/main_frame.h"

#include "frame_print_host.h"
#include "zave/document/mervane_doc.h"
#include "zave/views/mervane_view.h"
#include "zave/analysis/ergo_plot.h"
#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/core/helpers.h"
#include "zave/docview/main_thread.h"
#include "zave/print/ui/print_commands.h"
#include "zave/resources.h"
#include "zave/shell/analysis_links.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/position_bar.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/shell_icons.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/status_splash.h"
#include "zave/widgets/ui_text.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QWindow>

#include <functional>

using zave::widgets::MenuItemText;
using zave::widgets::ResPrompt;
using zave::widgets::ResString;
using zave::widgets::ResTip;
using zave::shell::ShellIcon;
namespace ids = zave::shell::ids;

namespace {

// A toolbar button: its command, its picture and the text shown when the language library
// has no tip for it.
struct ButtonSpec {
    // The command id. It is looked up through GetAction, the same call CreateMenu uses for menu
    // items of that id.
    UINT id;
    // Name passed to ShellIcon to get the button's picture.
    const char* icon;
    const char* fallback;
};

// The first `limit` bytes of a UTF-8 text, never splitting a character.
void CopyName(char (&field)[20], const std::string& text)
{
    // At most 19 bytes fit, leaving room for the terminator. A shorter text is taken whole, and
    // the loop below never runs for it.
    std::size_t length = std::min<std::size_t>(text.size(), sizeof field - 1);
    // Backs off while the cut would land on a UTF-8 continuation byte (top bits 10). For example,
    // 18 ASCII letters followed by a two-byte é at bytes 18 and 19: the cut starts at 19, a
    // continuation byte, steps back to 18, the lead byte, and copies the 18 letters.
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    // std::string::copy writes no terminator, so it is added by hand. An empty text gives an empty
    // field.
    text.copy(field, length);
    field[length] = '\0';
}

}  // namespace

// Runs before any window exists, so every handler registered here looks up its windows and the
// document only when it fires. m_QueuedTendencies dereferences m_TendenciesBars in its
// initialiser, so that member must be declared ahead of it, because members are built in
// declaration order.
CMainFrame::CMainFrame()
    : m_PlotLink(std::make_unique<PlotBarDocumentLink>(*this)),
      m_PlotLeads(std::make_unique<PlotLeadProtocolLink>()),
      m_TrendsLink(std::make_unique<TrendsBarDocumentLink>(*this)),
      m_TendenciesBars(std::make_unique<FrameTendenciesBars>(*this)),
      m_QueuedTendencies(std::make_unique<zave::analysis::MainThreadTendenciesHost>(*m_TendenciesBars, this))
{
    // Two line-width choices. Their names are filled in OnCreate, and the line-width command range
    // in RegisterFrameCommands has exactly one id per entry.
    m_LineWidths[0].width = 0;
    m_LineWidths[1].width = 40;
    setWindowTitle(QStringLiteral("ZAVE"));
    // The frame is made maximised as an overlapped window.
    setWindowState(Qt::WindowMaximized);
    // The bars are handed to the Toolbars dialog each time it opens, because they are made later
    // in OnCreate, after this constructor has run.
    AddCommand(ids::ID_VIEW_TOOLBARS, [this] {
        RegisterBars();
        m_wndToolBarsDialog.DoModal();
    });
    // The review pane's channel buttons and its channel list.
    AddCommandRange(kFirstReviewChannelButton, kFirstReviewChannelButton + 15,
                    [this](UINT id) { ApplyStaticViewProtocol(int(id - kFirstReviewChannelButton)); });
    AddCommand(kReviewChannelsListCommand, [this] { OnReviewChannelsList(); });
    RegisterFrameCommands();
    RegisterSettingsCommands();
    RegisterTestCommands();
    RegisterStoreTagCommands();
    LoadProtocols();
    // The patient the study holds: it follows the person at a save or an edit, never at a refresh
    // of the bar, which reads nothing of the database.
    AddUpdateCommandUI(ids::ID_INDICATOR_PATIENT, [this](CCmdUI* ui) {
        // With no study document, the pane keeps whatever text it already shows.
        if (CMervaneDoc* document = GetMervaneDoc())
            ui->SetText(document->HeldPatientNamed());
    });
    AddUpdateCommandUI(ids::ID_INDICATOR_ATTENDANT, [this](CCmdUI* ui) {
        if (CMervaneDoc* document = GetMervaneDoc())
            ui->SetText(document->GetAttendantName());
    });
}

// Each analysis bar pointer is set to null right after its delete, so GetErgoPlot and GetTrendsBar
// return null to anything that still asks during the rest of the teardown.
CMainFrame::~CMainFrame()
{
    // A print preview still open ends its job while the views it prints through are whole.
    m_PrintCommands.reset();
    // A document still shown by this frame's views stops calling it; a document already gone has
    // left its views.
    if (CScanView* view = GetScanView())
        if (CMervaneDoc* document = view->GetDocument(); document && document->GetHost() == this)
            document->SetHost(nullptr);
    // The analysis bars go before the links they read the study through.
    delete m_wndErgoPlot;
    m_wndErgoPlot = nullptr;
    delete m_wndTrendsBar;
    m_wndTrendsBar = nullptr;
    // The side windows are top-level windows of their own; they go with the frame.
    delete m_pStaticChannelsFrame;
    delete m_pChannelsFrame;
    delete m_pCapturesFrame;
    delete m_pColorsFrame;
}

// Null when no document is active or the active one is not a CMervaneDoc. The callers in these
// files check for that before use.
CMervaneDoc* CMainFrame::GetMervaneDoc() const { return dynamic_cast<CMervaneDoc*>(GetActiveDocument()); }

// Null before CreateDialogBars makes the plot bar and after the destructor deletes it.
CErgoPlot* CMainFrame::GetErgoPlot() const { return m_wndErgoPlot ? m_wndErgoPlot->GetPlot() : nullptr; }

CErgoPlotTendencies* CMainFrame::GetTrendsBar() const
{
    return m_wndTrendsBar ? m_wndTrendsBar->GetTendencies() : nullptr;
}

// Pane 0 is the scan view and pane 1 the review frame. GetPane, GetScanView, GetReviewView and
// OnCreate's review channel bar all depend on this order.
BOOL CMainFrame::OnCreateClient(CCreateContext* context)
{
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("splitter"));
    m_wndSplitter->setChildrenCollapsible(true);
    m_wndSplitter->setHandleWidth(5);

    auto* scanView = new CScanView(m_wndSplitter);
    CreateView(context, scanView);

    auto* reviewFrame = new CStaticFrameWnd(m_wndSplitter);
    CCreateContext reviewContext;
    // The review frame shares the caller's document and template but builds its own view, a
    // CStaticView, through the factory below. A null context leaves the document and template
    // null.
    reviewContext.m_pCurrentDoc = context ? context->m_pCurrentDoc : nullptr;
    reviewContext.m_pNewDocTemplate = context ? context->m_pNewDocTemplate : nullptr;
    reviewContext.m_pNewViewClass = [](QWidget* parent) -> CView* { return new CStaticView(parent); };
    if (reviewFrame->Create(&reviewContext) == -1)
        return FALSE;
    reviewFrame->SetMainFrame(this);
    m_wndSplitter->addWidget(scanView);
    m_wndSplitter->addWidget(reviewFrame);
    // Only the scan pane may collapse, so the review pane keeps some width even when m_LeftShare
    // is 0.
    m_wndSplitter->setCollapsible(0, true);
    m_wndSplitter->setCollapsible(1, false);
    // Dragging the handle records the left pane's share for ApplySplitter. For example, sizes 300
    // and 700 give 0.3. A total of 0 keeps the old share instead of dividing by zero.
    QObject::connect(m_wndSplitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_wndSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0)
            m_LeftShare = double(sizes.value(0)) / total;
    });
    setCentralWidget(m_wndSplitter);
    // The review view starts as the active view. ShowReviewPane and ShowTendenciesLayout later
    // make the scan view active.
    if (CStaticView* review = reviewFrame->GetReviewView())
        SetActiveView(review);
    return TRUE;
}

// The order matters. CreateMenu gives the shared actions their texts before CreateToolBars, which
// sets a button's text only when its action has none. CreateDialogBars runs before the control
// panel's combo and list are looked up, and a failed dialog bar ends creation with -1.
int CMainFrame::OnCreate(CCreateContext* context)
{
    if (CFrameWnd::OnCreate(context) == -1)
        return -1;
    CreateMenu();
    CreateToolBars();
    CreateStatusBar();
    // A bar that cannot be made leaves no frame: start-up ends.
    if (!CreateDialogBars())
        return -1;
    CreateSideWindows();
    // The lead lists chosen on the control panel become the active lead list.
    if (auto* combo = qobject_cast<QComboBox*>(FindBarControl(ids::IDC_PROTOCOL_COMBO)))
        QObject::connect(combo, &QComboBox::activated, this, [this] { OnLeadListChosen(); });
    if (auto* list = qobject_cast<QListWidget*>(FindBarControl(zave::frame::kPanelListField)))
        QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this] { OnLeadListChosen(); });

    // The monitoring channel bar goes on the frame's left area. The review channel bar goes on the
    // review frame, and is placed only when pane 1 is a CStaticFrameWnd.
    m_wndChannelsBar = new CChannelsBar();
    if (!m_wndChannelsBar->Create(this, 16))
        return -1;
    // The break gives the channel bar a column of its own beside the left dialog bars.
    addToolBarBreak(Qt::LeftToolBarArea);
    addToolBar(Qt::LeftToolBarArea, m_wndChannelsBar);
    m_wndStaticChannelsBar = new CStaticChannelsBar();
    if (auto* reviewFrame = dynamic_cast<CStaticFrameWnd*>(GetPane(1))) {
        m_wndStaticChannelsBar->Create(reviewFrame, 16);
        reviewFrame->addToolBar(Qt::LeftToolBarArea, m_wndStaticChannelsBar);
    }

    // Default background. LoadScanColours replaces it when a stored value exists.
    m_ScanBackground = 0x9C4D00;
    // CopyName cuts each library name to fit the 20-byte field without splitting a character.
    CopyName(m_LineWidths[0].name, FormatResourceString(2135));
    CopyName(m_LineWidths[1].name, FormatResourceString(2136));
    LoadScanColours();

    CSplashWnd::ShowSplashScreen(this);
    // The frame is whole: from here on the study document reaches the window side through it.
    if (auto* document = dynamic_cast<CMervaneDoc*>(context ? context->m_pCurrentDoc : nullptr)) {
        document->SetHost(this);
        // The host link and the print commands are set up only for a CMervaneDoc. With any other
        // document, or none, the frame gets neither.
        RegisterPrintCommands(*document);
    }
    return 0;
}

void CMainFrame::CreateMenu()
{
    // Every text here is looked up under the main-frame menu id. The walker is held in a
    // std::function because it calls itself for nested popups, which a plain auto lambda cannot
    // do.
    const UINT menuId = ids::IDR_MAINFRAME;
    // Items take their texts from the language library; the accelerator an item names after
    // its tab works from anywhere in the frame.
    std::function<void(QMenu*, const zave::shell::MenuEntry&)> add = [&](QMenu* menu,
                                                                         const zave::shell::MenuEntry& entry) {
        if (entry.IsSeparator()) {
            menu->addSeparator();
        } else if (entry.IsPopup()) {
            QMenu* popup = menu->addMenu(zave::widgets::DlgText(menuId, entry.popup, entry.fallback));
            popup->setObjectName(QString::fromLatin1(entry.popup));
            for (const zave::shell::MenuEntry& item : entry.items)
                add(popup, item);
            WatchMenu(popup);
        } else {
            const auto text = zave::resources::MenuText(menuId, entry.id);
            QAction* action = GetAction(entry.id);
            // An item with no library text shows its command id as digits.
            const QString shown = QString::fromStdString(text.value_or(std::to_string(entry.id)));
            action->setText(shown);
            // The shortcut is whatever follows the first tab: Open\tCtrl+O gives Ctrl+O. A text
            // with no tab gets no shortcut.
            if (const QString keys = shown.section(u'\t', 1); !keys.isEmpty())
                action->setShortcut(QKeySequence::fromString(keys));
            menu->addAction(action);
        }
    };
    for (const zave::shell::MenuEntry& top : zave::shell::MainMenuLayout()) {
        QMenu* menu = menuBar()->addMenu(zave::widgets::DlgText(menuId, top.popup, top.fallback));
        menu->setObjectName(QString::fromLatin1(top.popup));
        for (const zave::shell::MenuEntry& item : top.items)
            add(menu, item);
        WatchMenu(menu);
    }
}

void CMainFrame::CreateToolBars()
{
    // Builds one bar, tagged with its resource id. Each button uses the frame's action for its
    // command and gets an icon, a tooltip and a status prompt. When the library has no tip, both
    // tip and prompt fall back to the menu text, and failing that to the spec's fallback.
    auto make = [this](UINT resourceId, UINT titleId, std::initializer_list<ButtonSpec> buttons) {
        auto* bar = new QToolBar(ResString(titleId), this);
        zave::docview::SetControlId(bar, int(resourceId));
        bar->setIconSize(QSize(24, 24));
        for (const ButtonSpec& spec : buttons) {
            QAction* action = GetAction(spec.id);
            action->setIcon(ShellIcon(spec.icon));
            QString tip = ResTip(spec.id);
            QString prompt = ResPrompt(spec.id);
            if (tip.isEmpty()) {
                tip = MenuItemText(ids::IDR_MAINFRAME, spec.id, spec.fallback);
                prompt = tip;
            }
            // The text is set only when empty, so a menu text already set by CreateMenu wins over
            // the tip.
            if (action->text().isEmpty())
                action->setText(tip);
            action->setToolTip(tip);
            action->setStatusTip(prompt);
            bar->addAction(action);
        }
        return bar;
    };
    m_wndStandardBar = make(ids::IDR_MAINFRAME, 57608,
                            {{ID_FILE_NEW, "new", "New"},
                             {ID_FILE_OPEN, "open", "Open"},
                             {ID_FILE_SAVE, "save", "Save"},
                             {ID_FILE_PRINT, "print", "Print"},
                             {ID_APP_ABOUT, "about", "About"}});
    m_wndGainBar = make(ids::IDR_GAIN, 2011,
                        {{1212, "gain_15", "x 1.5"},
                         {1281, "gain_05", "x 0.5"},
                         {1282, "gain_025", "x 0.25"},
                         {1283, "gain_up", "Gain +"}});
    m_wndToolsBar = make(ids::IDR_TOOLS, 57612,
                         {{29999, "tool_select", "Selection"},
                          {30000, "tool_zoom", "Zoom"},
                          {30001, "tool_caliper", "Caliper"},
                          {30006, "tool_voltage_caliper", "Voltage Caliper"},
                          {30007, "tool_measure", "Beat Measurement"},
                          {30002, "tool_rect", "Rectangle"},
                          {30003, "tool_line", "Line"},
                          {30004, "tool_pen", "Pen"},
                          {30005, "tool_text", "Text"}});
    m_wndScanBar = make(ids::IDR_SCAN, 32796,
                        {{32771, "scan_start", "Start"},
                         {32772, "scan_pause", "Pause"},
                         {32830, "scan_stop", "Stop"},
                         {32840, "trigger", "Trigger Mode"},
                         {32841, "qrs_beep", "QRS Beep"},
                         {32838, "autosave", "Auto Save"},
                         {32799, "capture", "Capture"}});
    // Left to right in the top row: Standard, Scan, Tools, Gain.
    for (QToolBar* bar : {m_wndStandardBar, m_wndScanBar, m_wndToolsBar, m_wndGainBar}) {
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        addToolBar(Qt::TopToolBarArea, bar);
    }

    // The Position bar is built by hand. Its buttons always take the menu text as both text and
    // tooltip, overwriting any text the action had. Its slider is added after the four buttons.
    m_wndPositionBar = new CPositionToolBar(this);
    m_wndPositionBar->setWindowTitle(ResString(57611));
    zave::docview::SetControlId(m_wndPositionBar, int(ids::IDR_POSITION));
    m_wndPositionBar->setIconSize(QSize(20, 20));
    for (const ButtonSpec& spec : std::initializer_list<ButtonSpec>{{32789, "pos_begin", "Begin"},
                                                                    {32790, "pos_back", "Back"},
                                                                    {32791, "pos_forward", "Forward"},
                                                                    {32792, "pos_end", "End"}}) {
        QAction* action = GetAction(spec.id);
        action->setIcon(ShellIcon(spec.icon));
        const QString text = MenuItemText(ids::IDR_MAINFRAME, spec.id, spec.fallback);
        action->setText(text);
        action->setToolTip(text);
        m_wndPositionBar->addAction(action);
    }
    m_wndPositionBar->CreatePositionSlider(this);
    m_wndPositionBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, m_wndPositionBar);
}

void CMainFrame::CreateStatusBar()
{
    // The patient and attendant panes reserve 40 spaces of width before any name arrives.
    m_wndStatusBar = new CMervaneStatusBar(this);
    m_wndStatusBar->AddPane(ids::ID_INDICATOR_PATIENT, QString(40, u' '));
    m_wndStatusBar->AddPane(ids::ID_INDICATOR_ATTENDANT, QString(40, u' '));
    m_wndStatusBar->AddPane(ids::ID_INDICATOR_TIME, ResString(ids::ID_INDICATOR_TIME));
    m_wndStatusBar->AddPane(ids::ID_INDICATOR_STORED, ResString(ids::ID_INDICATOR_STORED));
    m_wndStatusBar->AddIndicatorPane();
    m_wndStatusBar->GetPane(ids::ID_INDICATOR_PATIENT)->setToolTip(ResString(2217));
    m_wndStatusBar->GetPane(ids::ID_INDICATOR_ATTENDANT)->setToolTip(ResString(2223));
    // Binding these panes to the indicator ids lets the update handlers registered in the
    // constructor write the names into them.
    BindCommandWidget(ids::ID_INDICATOR_PATIENT, m_wndStatusBar->GetPane(ids::ID_INDICATOR_PATIENT));
    BindCommandWidget(ids::ID_INDICATOR_ATTENDANT, m_wndStatusBar->GetPane(ids::ID_INDICATOR_ATTENDANT));
    setStatusBar(m_wndStatusBar);
}

// Returns false if any bar's Create failed. Every bar is still made and placed either way.
bool CMainFrame::CreateDialogBars()
{
    bool created = true;
    auto place = [this, &created](CDialogBar* bar, UINT templateId, UINT barId, UINT titleId,
                                  Qt::ToolBarAreas allowed, Qt::ToolBarArea area, UINT style = CBRS_ALIGN_LEFT) {
        // Create is called before the &&, so one failure does not skip the later bars. Results
        // true, false, true leave created false.
        created = bar->Create(this, templateId, style, barId) && created;
        // A title id of 0 leaves the title to the caller, as for the late-potential bar below.
        if (titleId)
            bar->setWindowTitle(ResString(titleId));
        bar->setAllowedAreas(allowed);
        addToolBar(area, bar);
    };
    const Qt::ToolBarAreas leftRight = Qt::LeftToolBarArea | Qt::RightToolBarArea;
    const Qt::ToolBarAreas leftRightBottom = leftRight | Qt::BottomToolBarArea;

    // The left column, top to bottom: pulse rate, control panel, stress test, blood pressure,
    // plot; the trends bar and the signals data bar stay there hidden.
    m_wndRateBar = new CRateBar();
    place(m_wndRateBar, ids::IDD_RATE_BAR, ids::ID_RATE_BAR, 2003, leftRight, Qt::LeftToolBarArea);
    m_wndControlPanel = new CControlPanelBar();
    place(m_wndControlPanel, ids::IDD_CONTROL_PANEL, ids::ID_CONTROL_PANEL_BAR, 57610, leftRight, Qt::LeftToolBarArea);
    m_wndErgoBar = new CErgoBar();
    place(m_wndErgoBar, ids::IDD_STRESS_TEST_BAR, ids::ID_STRESS_TEST_BAR, 2008, leftRightBottom, Qt::LeftToolBarArea);
    m_wndPressBar = new CPressBar();
    place(m_wndPressBar, ids::IDD_PRESSURE_BAR, ids::ID_PRESSURE_BAR, 2016, leftRight, Qt::LeftToolBarArea);
    m_wndPressBar->Reset();
    // The plot and trends bars read the study through the links made in the constructor. The
    // destructor deletes these bars before those links go.
    m_wndErgoPlot = new CErgoPlotBar(*m_PlotLink);
    place(m_wndErgoPlot, ids::IDD_PLOT_BAR, ids::ID_PLOT_BAR, 2013, leftRightBottom, Qt::LeftToolBarArea);
    m_wndTrendsBar = new CErgoPlotTendenciesBar(*m_TrendsLink);
    place(m_wndTrendsBar, ids::IDD_TRENDS_BAR, ids::IDD_TRENDS_BAR, 2015, leftRightBottom, Qt::LeftToolBarArea);
    m_wndSignalsData = new CSignalAnalysis();
    place(m_wndSignalsData, ids::IDD_SIGNALS_DATA, ids::IDD_SIGNALS_DATA, 57613, leftRight, Qt::LeftToolBarArea);
    m_wndSignalsData->hide();

    // The bottom row: the Position toolbar, then the filters to its right.
    m_wndFilterBar = new CFilterBar();
    place(m_wndFilterBar, ids::IDD_FILTER_BAR, ids::ID_FILTER_BAR, 2007, leftRightBottom, Qt::BottomToolBarArea);
    m_wndFilterBar->LoadSettings();
    // The store bar keeps stretches of the review: in a row of its own under the Position
    // toolbar, whose slider shows the stretch being marked (beside it the frame would not fit
    // a 1600-pixel screen).
    addToolBarBreak(Qt::BottomToolBarArea);
    // m_WndStoreBar is a member object rather than a heap one, so only its address is placed.
    place(&m_wndStoreBar, ids::IDD_STORE_BAR, ids::ID_STORE_BAR, CStoreBar::kTitle, leftRightBottom,
          Qt::BottomToolBarArea, CBRS_ALIGN_BOTTOM);

    // The late-potential bar, below the filters; the Toolbars dialog shows it.
    m_wndPtvCtrlBar = new CPtvCtrlBar();
    place(m_wndPtvCtrlBar, CPtvCtrlBar::kTemplateId, CPtvCtrlBar::kTemplateId, 0,
          Qt::TopToolBarArea | Qt::BottomToolBarArea, Qt::BottomToolBarArea, CBRS_ALIGN_BOTTOM);
    m_wndPtvCtrlBar->setWindowTitle(zave::widgets::DlgText(CPtvCtrlBar::kTemplateId, "caption", "Late Potentials"));
    m_wndPtvCtrlBar->hide();

    // The print position and Print Setup bars show with the print preview (or from the Toolbars
    // dialog); they wait hidden.
    m_wndPrintPositionBar = new CPrintMenuPosition(this);
    addToolBar(Qt::TopToolBarArea, m_wndPrintPositionBar);
    m_wndPrintPositionBar->hide();
    m_wndPrintPositionBar->CreatePositionSlider(this);
    m_wndPrintSetupBar = new CPrintSetupDlg();
    place(m_wndPrintSetupBar, ids::IDD_PRINT_SETUP_BAR, ids::ID_PRINT_SETUP_BAR, 0, Qt::RightToolBarArea,
          Qt::RightToolBarArea, CBRS_ALIGN_RIGHT);
    m_wndPrintSetupBar->hide();
    return created;
}

void CMainFrame::CreateSideWindows()
{
    m_pColorsFrame = new CColorsFrameWnd(this);
    m_pCapturesFrame = new CCapturesFrameWnd(this);
    // The document is looked up at each edit, so an edit goes to whichever study is active then.
    // With no study open, the edit is dropped.
    m_pCapturesFrame->onDescriptionEdited = [this](int row, const std::string& description) {
        if (CMervaneDoc* document = GetMervaneDoc())
            document->SetCaptureDescription(row, description);
    };
    m_pChannelsFrame = new CChannelsFrameWnd(this);
    m_pStaticChannelsFrame = new CStaticChannelsFrameWnd(this);
}

// A missing splitter or an out-of-range column gives null, so the view getters can be called
// before OnCreateClient.
QWidget* CMainFrame::GetPane(int column) const
{
    return m_wndSplitter && column >= 0 && column < m_wndSplitter->count() ? m_wndSplitter->widget(column) : nullptr;
}

CScanView* CMainFrame::GetScanView() const { return dynamic_cast<CScanView*>(GetPane(0)); }

CStaticView* CMainFrame::GetReviewView() const
{
    auto* frame = dynamic_cast<CStaticFrameWnd*>(GetPane(1));
    return frame ? frame->GetReviewView() : nullptr;
}

// Twelve bars in a fixed order, used by RegisterBars. Entries are null for bars not yet made. The
// print bars and the late-potential bar are not in this list.
std::array<QToolBar*, 12> CMainFrame::GetBarList() const
{
    return {m_wndStandardBar, m_wndControlPanel, m_wndPositionBar, m_wndToolsBar, m_wndSignalsData, m_wndErgoBar,
            m_wndErgoPlot,    m_wndPressBar,     m_wndScanBar,     m_wndRateBar,  m_wndGainBar,     m_wndTrendsBar};
}

void CMainFrame::RegisterBars()
{
    for (QToolBar* bar : GetBarList())
        m_wndToolBarsDialog.AddBar(bar);
    // Offered by the Toolbars dialog after the bars of the layouts, which it leaves alone.
    m_wndToolBarsDialog.AddBar(m_wndPrintPositionBar);
    m_wndToolBarsDialog.AddBar(m_wndPrintSetupBar);
    m_wndToolBarsDialog.AddBar(m_wndPtvCtrlBar);
}

void CMainFrame::ApplySplitter()
{
    if (!m_wndSplitter)
        return;
    // The width left after the handle is shared out. For example, width 1005, handle 5 and share
    // 0.4 give 400 and 600. A zero or negative total, as before layout, changes nothing.
    const int total = m_wndSplitter->width() - m_wndSplitter->handleWidth();
    if (total <= 0)
        return;
    const int left = int(total * m_LeftShare);
    m_wndSplitter->setSizes({left, total - left});
}

// Reapplying on every resize keeps the share, not the pixel widths, across size changes.
void CMainFrame::resizeEvent(QResizeEvent* event)
{
    CFrameWnd::resizeEvent(event);
    ApplySplitter();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    WatchBars();
    FitToScreen();
    // m_FollowsScreen makes the screen-change connection only once, however often the frame is
    // shown. A null window handle leaves the connection to a later show.
    if (QWindow* window = windowHandle(); window && !m_FollowsScreen) {
        m_FollowsScreen = true;
        QObject::connect(window, &QWindow::screenChanged, this, [this] { FitToScreen(); });
    }
    CFrameWnd::showEvent(event);
    ApplySplitter();
}

// show gives the scan pane a 0.4 share and the review pane the rest. false gives the scan pane 0,
// so the review pane fills the splitter. The monitoring channel bar follows the same switch, and
// the scan view is made active either way.
void CMainFrame::ShowReviewPane(bool show)
{
    RegisterBars();
    m_wndToolBarsDialog.ShowStandardBars();
    if (CScanView* view = GetScanView())
        SetActiveView(view);
    m_LeftShare = show ? 0.4 : 0.0;
    if (m_wndChannelsBar)
        m_wndChannelsBar->setVisible(show != 0);
    FitToScreen();
    ApplySplitter();
    update();
}

// Works like ShowReviewPane(false), but shows the tendencies set of bars instead of the standard
// set.
void CMainFrame::ShowTendenciesLayout()
{
    RegisterBars();
    m_wndToolBarsDialog.ShowTendenciesBars();
    if (CScanView* view = GetScanView())
        SetActiveView(view);
    m_LeftShare = 0.0;
    if (m_wndChannelsBar)
        m_wndChannelsBar->setVisible(false);
    FitToScreen();
    ApplySplitter();
    update();
}

// Each stored value replaces its current setting only when its query succeeds, so missing values
// keep the defaults. Any nonzero grid value turns that view's grid on. Finally the background is
// published as a frame property, which the black-background command also refreshes.
void CMainFrame::LoadScanColours()
{
    CRegKey key;
    if (CMervaneDoc* document = GetMervaneDoc())
        document->OpenSettingsKey(key);
    DWORD value = 0;
    if (key.QueryDWORDValue("MervaneScan_Background", value) == ERROR_SUCCESS)
        m_ScanBackground = value;
    if (key.QueryDWORDValue("MervaneScan_StaticGrid", value) == ERROR_SUCCESS)
        if (CStaticView* review = GetReviewView())
            review->SetShowGrid(value != 0);
    if (key.QueryDWORDValue("MervaneScan_ScanGrid", value) == ERROR_SUCCESS)
        if (CScanView* scan = GetScanView())
            scan->SetShowGrid(value != 0);
    setProperty(kScanBackgroundProperty, QVariant::fromValue(uint(m_ScanBackground)));
}

void CMainFrame::SaveScanColours()
{
    CRegKey key;
    if (CMervaneDoc* document = GetMervaneDoc())
        document->OpenSettingsKey(key);
    key.SetDWORDValue("MervaneScan_Background", m_ScanBackground);
    // A view that does not exist has its grid saved as off.
    key.SetDWORDValue("MervaneScan_StaticGrid", GetReviewView() ? DWORD(GetReviewView()->GetShowGrid()) : 0);
    key.SetDWORDValue("MervaneScan_ScanGrid", GetScanView() ? DWORD(GetScanView()->GetShowGrid()) : 0);
}

void CMainFrame::SetPulseRateLead(int lead)
{
    if (CMervaneDoc* document = GetMervaneDoc())
        document->SetRateLead(lead);
}

void CMainFrame::AddStValue(double value)
{
    // m_StList is touched only on the main thread. A call from another thread posts the addition,
    // with the value copied into the task.
    if (zave::docview::IsMainThread())
        m_StList.Add(value);
    else
        zave::docview::PostToMainThread([this, value] { m_StList.Add(value); }, this);
}

void CMainFrame::OnStopDevices()
{
    if (CMervaneDoc* document = GetMervaneDoc())
        document->StopExerciseDevices();
}
