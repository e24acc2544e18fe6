#pragma once
// CMainFrame: the program's main window. It owns every toolbar and dialog bar, the status bar,
// four floating side windows and a 1 x 2 splitter (live sweep view left, review frame right);
// it turns a few keys into document actions, switches between the test and the trends layout,
// keeps the colour and grid preferences of the signal panes, and handles the user messages
// (zave/core/frame_messages.h) through which views, bars, the document and worker threads update
// it. It is the study document's host: everything the document asks of the window side comes
// through DocumentHost (main_frame_host.cpp).

#include "zave/document/document_host.h"
#include "zave/docview/frame.h"
#include "zave/docview/main_thread.h"
#include "zave/exercise/ergo_protocol_rampa_tread.h"
#include "zave/exercise/protocols_file.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/key_sequence.h"
#include "zave/shell/main_menu.h"
#include "zave/shell/message_rules.h"
#include "zave/shell/small_dialogs.h"

#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCapturesFrameWnd;
class CChannelsFrameWnd;
class CColorsFrameWnd;
class CControlPanelBar;
class CErgoPlotTendencies;
class FrameTendenciesBars;
class PlotBarDocumentLink;
class PlotLeadProtocolLink;
class TrendsBarDocumentLink;
class CMervaneDoc;
class CMervaneStatusBar;
class CPositionToolBar;
class CPtvCtrlBar;
class CScanView;
class CStaticChannelsFrameWnd;
class CStaticFrameWnd;
class CStaticView;
class FramePrintHost;
class QSplitter;

namespace zave::print {
class PrintCommands;
}

namespace zave::analysis {
class MainThreadTendenciesHost;
}

namespace zave::shell {
class PrinterFormatOptions;
}

class CPrintPreviewWnd;
class QPageSize;

class CMainFrame : public CFrameWnd, public DocumentHost {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creation: the splitter with both panes, then bars, status bar, side windows, colours.
    int OnCreate(CCreateContext* context) override;
    BOOL OnCreateClient(CCreateContext* context) override;
    // The arrow keys and the channel key sequence; TRUE consumes the key.
    BOOL PreTranslateMessage(QKeyEvent* event) override;
    // A key by its keyboard scan code, as PreTranslateMessage sees it after mapping.
    BOOL OnKeyDown(unsigned scanCode, bool autoRepeat, bool ctrl);
    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Fills the lead-list, paper-speed and line-width menus and ticks the filter menus.
    void OnInitMenuPopup(QMenu* menu) override;
    // Refused while the document scans or prints; otherwise saves the colours and settings and
    // closes only when the study may be closed.
    void OnClose() override;
    // Study files dropped on the window: the first one is opened as File Open opens it.
    void OnDropFiles(const std::vector<std::string>& paths);

    // The exercise protocols, read from their file when the frame is made.
    zave::exercise::ErgoProtocolArray& GetErgoProtocols() { return m_ErgoProtocols; }
    // Reads the protocols file and completes every protocol with its pre-effort and recovery
    // stages; a file that cannot be read is told and ends the program.
    void LoadProtocols();
    // Writes the array back; throws zave::exercise::ProtocolsFileError when it cannot.
    void SaveProtocols();
    DWORD GetRecoveryNumber();
    void SetRecoveryNumber(DWORD number);
    // Every protocol (and the ramp protocol of the running test) reads its recovery stage from
    // the settings again, adding it where it is missing.
    void AddRecoveryStages();
    // The ramp protocol of the running test, while one is kept.
    CErgoProtocol* GetRampProtocol() const { return m_RampProtocol.get(); }
    // Set while the framework prints (closing is refused meanwhile).
    void SetPrinting(BOOL printing) { m_Printing = printing; }
    BOOL IsPrinting() const { return m_Printing; }
    // The line widths the line-width menu offers.
    std::vector<zave::shell::LineWidthEntry> GetLineWidths() const;

    // Operations the rest of the program calls.
    QWidget* GetPane(int column) const;
    COLORREF GetScanBackgroundColor() const { return m_ScanBackground; }
    std::string GetDeviceType() const { return m_DeviceType; }
    CChannelsFrameWnd* GetChannelsFrame() const { return m_pChannelsFrame; }
    CColorsFrameWnd* GetColorsFrame() const { return m_pColorsFrame; }
    void SetPulseRateLead(int lead);
    // Takes the value on the main thread; from another thread it is queued there.
    void AddStValue(double value) override;
    void ShowTendenciesLayout();
    // Command 33935: the results table; after Apply the pressure bar shows the last readings.
    static constexpr UINT kErgoResultsCommand = 33935;
    void OnErgoResults();

    // The study document's host (main_frame_host.cpp).
    void SendFrameMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostFrameCommand(UINT command, int delayMs) override;
    bool IsPastStartup() override;
    QWidget* GetDialogParent() override { return this; }
    void FillLeadCombos(CGlobalProtocol* protocol, int lead) override;
    void ResetTestBars() override;
    void ResetPressureBar() override;
    void ClearStatusMessage() override;
    void ShowReviewPane(bool show) override;
    void ShowPressure(int systolic, int diastolic, LONG time) override;
    void SetAutoNextStage(BYTE enable) override;
    void EditBasalPressure() override;
    void EndStagePrompts() override;
    void SelectFullDisclosureLead(CGlobalProtocol* protocol, int channel) override;
    void SetElapsedTimePane(LONG timeMs) override;
    void ShowTriggerMode(BOOL triggerMode, const std::string& channelInput) override;
    bool IsChannelsWindowVisible() override;
    void ShowCaptures(const std::vector<std::shared_ptr<CCapture>>& captures) override;
    // The stress test bar as the analyser the document's per-frame hook feeds.
    CDataAnalizer* GetTestBarAnalizer() override;
    void OpenReportEditor(BYTE storedOrStarted) override;
    zave::analysis::TendenciesHost& GetTendenciesBars() override;
    void PreviewMeasurementPicture() override;
    void PreviewPtvPages() override;
    bool ChooseCaliperLead(CGlobalProtocol* protocol, std::string& lead) override;
    LiveSweepView* GetLiveSweepView() override;
    CView* GetReviewPane() override;
    std::optional<int> GetErgoProtocolStageCount(const std::string& name) override;

    // Printing (main_frame_print.cpp): the print commands of the menus, the toolbar and the
    // print preview, carried out on the study's print job; null without a document.
    zave::print::PrintCommands* GetPrintCommands() const { return m_PrintCommands.get(); }
    // Print Setup's OK: its paper and chosen orientation serve the later previews, and the
    // choices of its format lists go to the Normal print format.
    void OnPrintSetupChosen(const QPageSize& paper, std::optional<bool> portrait,
                            const zave::shell::PrinterFormatOptions& options);
    // The print position and Print Setup bars go to the open print preview (its slider on the
    // review position), or come back from it as they were.
    void LendPrintBars(CPrintPreviewWnd* preview);
    CPrintMenuPosition* GetPrintPositionBar() const { return m_wndPrintPositionBar; }
    CPrintSetupDlg* GetPrintSetupBar() const { return m_wndPrintSetupBar; }
    void OnStopDevices();
    void LoadScanColours();
    void SaveScanColours();
    // The settings and the lead lists (main_frame_settings.cpp): Options > Configuration
    // (33909), a press of monitoring channel button `button` (32808 to 32823), the monitoring
    // screen's lead list (32842) and Protocol Setup (32864).
    static constexpr UINT kConfigurationCommand = 33909;
    static constexpr UINT kFirstChannelButton = 32808;
    static constexpr UINT kChannelsGridCommand = 32842;
    static constexpr UINT kProtocolSetupCommand = 32864;
    void OnConfiguration();
    // After the Configuration's OK: a treadmill or ergometer whose contact was lost is searched
    // for again (during a test it takes the current stage's values).
    void SearchLostDevice(CMervaneDoc& document);
    void OnChannelButton(int button);
    void OnChannelsGrid();
    void OnProtocolSetup();
    // Every exercise protocol gets its pre-effort stage, refreshed from the settings.
    void AddPreEffortStages();
    // The review pane's channel windows (review_channels.cpp): a press of review channel button
    // `button` (commands 32843 to 32858), and the list of all review channels (32865).
    static constexpr UINT kFirstReviewChannelButton = 32843;
    static constexpr UINT kReviewChannelsListCommand = 32865;
    void ApplyStaticViewProtocol(int button);
    void OnReviewChannelsList();
    CStaticChannelsFrameWnd* GetStaticChannelsFrame() const { return m_pStaticChannelsFrame; }

    // The bars and windows, for the application object and the tests.
    CMervaneDoc* GetMervaneDoc() const;
    CMervaneStatusBar* GetStatusBar() const { return m_wndStatusBar; }
    CControlPanelBar* GetControlPanel() const { return m_wndControlPanel; }
    CRateBar* GetRateBar() const { return m_wndRateBar; }
    CFilterBar* GetFilterBar() const { return m_wndFilterBar; }
    CErgoBar* GetStressTestBar() const { return m_wndErgoBar; }
    CErgoPlot* GetErgoPlot() const;
    CErgoPlotBar* GetErgoPlotBar() const { return m_wndErgoPlot; }
    CErgoPlotTendencies* GetTrendsBar() const;
    CErgoPlotTendenciesBar* GetTrendsDialogBar() const { return m_wndTrendsBar; }
    CPressBar* GetPressBar() const { return m_wndPressBar; }
    CStoreBar& GetStoreBar() { return m_wndStoreBar; }
    CPositionToolBar* GetPositionToolBar() const { return m_wndPositionBar; }
    CPtvCtrlBar* GetPtvCtrlBar() const { return m_wndPtvCtrlBar; }
    CChannelsBar* GetChannelsBar() const { return m_wndChannelsBar; }
    CCapturesFrameWnd* GetCapturesFrame() const { return m_pCapturesFrame; }
    QSplitter* GetSplitter() const { return m_wndSplitter; }
    CScanView* GetScanView() const;
    CStaticView* GetReviewView() const;
    // The twelve bars in the order the bar list and the layouts use.
    std::array<QToolBar*, 12> GetBarList() const;
    const zave::shell::ChannelKeySequence& GetKeySequence() const { return m_Keys; }
    int GetRememberedZone() const { return m_RememberedZone; }
    std::size_t GetStCount() const { return m_StList.Count(); }
    // Splits the left column and the bottom rows of bars of the maximised frame into lines
    // beside each other where the screen it is on has no room for them (main_frame_fit.cpp);
    // runs when the frame is shown or maximised, moves to another screen or changes its layout
    // of bars.
    void FitToScreen();
    // Fits the frame again whenever one of its bars is shown or hidden (the Toolbars dialog, the
    // print preview, a layout of the study).
    void WatchBars();
protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateMenu();
    void RegisterFrameCommands();
    // The print commands, once the frame has its document.
    void RegisterPrintCommands(CMervaneDoc& document);
    // The preview bar's Interpretation and Adjustment of measurements, on the page on display.
    void OnPreviewInterpretation();
    void OnPreviewAdjustMeasurements();
    void OnFormatOptions();
    void RegisterSettingsCommands();
    // Start Test / Recovery / End Test (60100) and Next (1184) of the stress test bar.
    void RegisterTestCommands();
    // The store bar's buttons and the tag list's commands (main_frame_store_tags.cpp).
    void RegisterStoreTagCommands();
    // 1049 (erase false) or 1037 (erase true): starts the stretch at the review position, or
    // ends it and stores or erases it.
    void OnStoreCommand(bool erase);
    void OnAddTag();
    void OnStartTest();
    void OnNextStageCommand();
    // The ramp protocol for the study's patient from the ramp file; null (told) when it cannot
    // be built.
    std::shared_ptr<CErgoProtocol> BuildRampProtocol(CMervaneDoc& document);
    void ToggleWindow(QWidget* window);
    void ToggleViewGrid(class CMervaneView* view);
    void RunProtocolEditor();
    void RunOperatingSystem();
    void RunComment();
    // The Study menu's findings options of the study (33945) and the institutions (33924).
    void RunFindings();
    void RunInstitutionInformation();
    void OnLeadListChosen();
    void CreateToolBars();
    void CreateStatusBar();
    bool CreateDialogBars();
    void CreateSideWindows();
    void RegisterBars();
    void ApplySplitter();
    void SetBarField(WPARAM code, LPARAM value);
    void RelabelChannelButtons(WPARAM reason);
    void NewTagAt(DWORD position);
    QWidget* FindBarControl(int id) const;

    // Members in the order they are made (and destroyed in reverse).
    CPressBar* m_wndPressBar = nullptr;
    CToolBarsDialog m_wndToolBarsDialog;
    CMervaneStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndStandardBar = nullptr;
    QToolBar* m_wndToolsBar = nullptr;
    QToolBar* m_wndGainBar = nullptr;
    struct LineWidth {
        char name[20];
        int width;
    };
    std::array<LineWidth, 2> m_LineWidths{};
    CFilterBar* m_wndFilterBar = nullptr;
    CSignalAnalysis* m_wndSignalsData = nullptr;
    CErgoPlotTendenciesBar* m_wndTrendsBar = nullptr;
    CErgoBar* m_wndErgoBar = nullptr;
    CErgoPlotBar* m_wndErgoPlot = nullptr;
    std::string m_DeviceType;
    QToolBar* m_wndScanBar = nullptr;
    CPrintSetupDlg* m_wndPrintSetupBar = nullptr;
    CPositionToolBar* m_wndPositionBar = nullptr;
    CPrintMenuPosition* m_wndPrintPositionBar = nullptr;
    std::array<bool, 2> m_PrintBarsShown{};  // the print bars as they were before a preview
    CChannelsBar* m_wndChannelsBar = nullptr;
    CStaticChannelsBar* m_wndStaticChannelsBar = nullptr;
    COLORREF m_ScanBackground = 0x9C4D00;
    CStoreBar m_wndStoreBar;
    CControlPanelBar* m_wndControlPanel = nullptr;
    CRateBar* m_wndRateBar = nullptr;
    CPtvCtrlBar* m_wndPtvCtrlBar = nullptr;
    QSplitter* m_wndSplitter = nullptr;
    CColorsFrameWnd* m_pColorsFrame = nullptr;
    CCapturesFrameWnd* m_pCapturesFrame = nullptr;
    CChannelsFrameWnd* m_pChannelsFrame = nullptr;
    CStaticChannelsFrameWnd* m_pStaticChannelsFrame = nullptr;
    int m_RememberedZone = -1;
    zave::shell::StList m_StList;

    zave::shell::ChannelKeySequence m_Keys;
    bool m_TriggerGreen = true;  // the colour of the next trigger notice
    double m_LeftShare = 0.6;
    bool m_FollowsScreen = false;  // FitToScreen runs again when the window changes screens
    QObject* m_BarWatch = nullptr;  // WatchBars' filter on the bars
    bool m_FitPending = false;      // a FitToScreen waits for the bars' changes to end
    bool m_KeepsScreen = false;     // the frame was maximised when it was last fitted
    zave::docview::WorkerThread m_MarkThread;
    zave::exercise::ErgoProtocolArray m_ErgoProtocols;
    CErgoProtocolRampaTread m_RampBuilder;
    std::shared_ptr<CErgoProtocol> m_RampProtocol;
    BOOL m_Printing = FALSE;
    std::unique_ptr<FramePrintHost> m_PrintHost;
    std::unique_ptr<zave::print::PrintCommands> m_PrintCommands;
    // The analysis bars' links to the study, made before the bars and dropped after them.
    std::unique_ptr<PlotBarDocumentLink> m_PlotLink;
    std::unique_ptr<PlotLeadProtocolLink> m_PlotLeads;
    std::unique_ptr<TrendsBarDocumentLink> m_TrendsLink;
    std::unique_ptr<FrameTendenciesBars> m_TendenciesBars;
    std::unique_ptr<zave::analysis::MainThreadTendenciesHost> m_QueuedTendencies;
};
