#pragma once
// The signal views. CMervaneView is the base of both panes: the screen mapping in hundredths
// of a millimetre (the full screen width is 20000 units whatever the pane's width, the client
// height 19000, y upwards from 0 at the top), the mouse tools, the one selected annotation
// item of the program, cut, copy and paste of items, repaint on document updates and the
// print entry points. CScanView is the live sweep pane, CStaticView the review pane, which
// lives in CStaticFrameWnd, the frame in the right pane of the main frame's splitter.

#include "zave/document/document_host.h"
#include "zave/document/item.h"
#include "zave/views/review_page.h"
#include "zave/views/sweep_state.h"
#include "zave/views/tool.h"
#include "zave/wintypes.h"
#include "zave/com/com_ptr.h"
#include "zave/docview/frame.h"
#include "zave/docview/view.h"
#include "zave/draw/mapping.h"
#include "zave/print/print_run.h"
#include "zave/sampler.h"

#include <QImage>

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>

class CGlobalProtocol;
class CItem;
class CMervaneDoc;
class CPtvDlg;

class CMervaneView : public CView, public SignalPane {
public:
    // The update hint the review sends when only the review's page changed: the live sweep
    // keeps its picture.
    static constexpr LPARAM kReviewOnlyHint = 5;
    // Logical units across the whole screen and down the client area.
    static constexpr LONG kScreenWidthUnits = 20000;
    static constexpr LONG kClientHeightUnits = 19000;
    // Below this client width the mapping is left alone and the logical width is 0.
    static constexpr int kMinMappedWidth = 6;
    // Recolours the selected item: wParam 0 the fill, otherwise the line; lParam the colour.
    static constexpr UINT WM_ITEM_COLOR = 0x500;

    explicit CMervaneView(QWidget* parent = nullptr);
    ~CMervaneView() override;

    CMervaneDoc* GetDocument() const override;
    BOOL GetShowGrid() const { return m_ShowGrid; }
    void SetShowGrid(BOOL show);
    // The client size kept by the view; a print preview restores it.
    void SetClientSize(SIZE size);
    // The screen's size in pixels, read at the initial update and on display changes.
    SIZE GetScreenSize() const { return m_ScreenSize; }
    void SetScreenSize(SIZE size);
    // Width of the client area in logical units; 0 below 6 pixels.
    int GetLogicalWidth() const;

    // The background the frame gives the signal panes (its scan background colour).
    COLORREF GetBackgroundColor() const;

    // The screen mapping of the kept sizes, and conversions through it.
    zave::draw::Mapping GetScreenMapping() const;
    POINT ClientToDoc(POINT client) const;
    POINT DocToClient(POINT logical) const;
    void DocToClientRect(RECT* rect) const;

    // The one selected annotation item of the program, shared by both views (kept with the
    // items, so the document can forget it).
    static CItem* GetSelectedItem() { return ::GetSelectedItem(); }
    // Selects `item` (or nothing) when this is its frame's active view; the old and new items
    // are redrawn (hint 1).
    void SelectItem(CItem* item);
    // Forgets the selection without telling anyone (the document is deleting its items).
    static void ClearSelection() { SetSelectedItem(nullptr); }

    // The current mouse tool: the document's, so both views use the same one (0 without a
    // document).
    WORD GetCurrentTool() const;
    CTool* GetTool(int number) const;

    // What the tools use of the view: the mouse kept while a drag runs, the cursor by its
    // resource id, the focus rectangle of a box being dragged (client pixels; null hides it),
    // the client rectangle in pixels and the main window's commands.
    void SetCapture() { m_Capture = true; }
    void ReleaseCapture() { m_Capture = false; }
    bool HasCapture() const { return m_Capture; }
    void SetToolCursor(UINT cursorId);
    void ShowFocusRect(const RECT* client);
    RECT GetClientRect() const;
    void SendCommandToMainWindow(UINT command);

    // The view's own operations.
    virtual void RemoveItem(CItem* item);
    virtual CItem* HitTestItem(POINT logical);
    virtual void AddItem(std::shared_ptr<CItem> item);
    CGlobalProtocol* GetGlobalProtocol() override;
    bool IsLivePane() const override { return false; }

    // The Print menu's Advanced Report Generator: the report editor on the study, with its
    // exchange files written first.
    static constexpr UINT kReportEditorCommand = 30050;
    void OnReportEditor();

    // Clipboard commands.
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();

    // Printing. The print loop (the print preview and printing on paper) runs a job through
    // the view's print steps: begin plans the job the document's flags choose and gives its
    // page total, each page is drawn in its own orientation, and the end says what follows the
    // job. Between begin and end the job's plan is the view's.
    zave::print::PrintJobSteps& GetPrintSteps();
    int OnBeginPrinting(const RECT& portraitPage);
    int GetPrintPageTotal() const;
    bool IsPortraitPage(int page) const;
    void OnPrint(CDC& dc, CPrintInfo& info, zave::print::PreviewBarControl* bar);
    zave::print::EndPrintingAction OnEndPrinting();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
    void OnDraw(CDC* dc) override;
    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- late potentials (mervane_view_ptv.cpp): the buttons of the late-potential bar ----
    static constexpr UINT kPtvStartCommand = 33991;
    static constexpr UINT kPtvStopCommand = 33992;
    static constexpr UINT kPtvProcessCommand = 33993;
    static constexpr UINT kPtvElectrodeCommand = 33994;
    // Opens the late-potential analysis dialog.
    static constexpr UINT kPtvAnalysisCommand = 33996;
    // The bar's labels: the beats of the late-potential recording so far, and the beats the
    // last processing of the analysis dialog accepted.
    static constexpr UINT kPtvBeatsLabel = 1559;
    static constexpr UINT kPtvAcceptedLabel = 1560;
    static constexpr UINT kPtvBarTemplate = 338;
    // START PTV and STOP PTV do nothing for a study opened from the database (and are off).
    void OnPtvStart();
    void OnPtvStop();
    void OnPtvProcess();
    void OnPtvElectrode();
    void OnPtvAnalysis();
    // The analysis dialog the view owns; printing draws the late-potential pages through it.
    CPtvDlg* GetPtvDlg() const { return m_PtvDlg.get(); }
    // A late-potential page (kind 1 the time domain, 2 the frontal view, 3 the phase view) under
    // the print header, with the print footer; without a processed recording only the header
    // and the footer.
    void DrawPtvPage(CDC* dc, CPrintInfo* info, int kind);

protected:
    // The client or screen size changed.
    virtual void OnMappingChanged() {}
    // Removes `item` from `items` when it is there; updates the views with its rectangle.
    void TakeItemOut(std::list<std::shared_ptr<CItem>>& items, CItem* item);
    static CItem* HitTestIn(const std::list<std::shared_ptr<CItem>>& items, POINT logical);

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RegisterPtvCommands();
    void ReadScreenSize();
    // Keeps `item`'s owner while the item leaves its list.
    std::shared_ptr<CItem> FindOwner(CItem* item) const;

    class PrintSteps;
    std::unique_ptr<PrintSteps> m_PrintSteps;
    // The job last begun: its plan serves every page until the next begin.
    std::unique_ptr<zave::print::PrintRun> m_PrintRun;
    std::array<std::unique_ptr<CTool>, kToolCount> m_Tools;
    std::unique_ptr<CPtvDlg> m_PtvDlg;
    // The late-potential pages of the job last begun, by kind.
    std::vector<int> m_PtvPages;
    SIZE m_ScreenSize{0, 0};
    SIZE m_ClientSize{0, 0};
    BOOL m_ShowGrid = TRUE;
    bool m_Capture = false;
    class QRubberBand* m_FocusRect = nullptr;
};

class CScanView : public CMervaneView, public LiveSweepView {
public:
    static constexpr UINT WM_SAMPLES_READY = 0x508;  // lParam the first frame, as Fire
    static constexpr UINT kEndOfSessionText = 2255;
    static constexpr UINT kNoDeviceCaption = 2256;
    static constexpr UINT kNoDeviceText = 2257;
    static constexpr UINT kScanStopCommand = 33934;
    static constexpr int kDeviceRetryMs = 300;
    static constexpr COLORREF kSweepHeadColor = 0x0000FF;

    explicit CScanView(QWidget* parent = nullptr);
    ~CScanView() override;

    // The document's live sweep view (LiveSweepView).
    void AdviseSampler() override;
    void UnadviseSampler() override;
    void ResetSweep() override;
    void ResetSweepPosition() override;
    void RefillSweep(DWORD t) override;
    bool IsLivePane() const override { return true; }
    // A block of 50 frames from `first` is in the store (the sink's Fire).
    void OnSamplesReady(UINT first);
    int GetSweepPosition() { return m_Sweep.GetPosition(); }

    // The sink's other events (worker thread).
    void OnDataLost();
    void OnEndOfSession();
    void OnStateChange(INT state);

    void RemoveItem(CItem* item) override;
    CItem* HitTestItem(POINT logical) override;
    void AddItem(std::shared_ptr<CItem> item) override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    LRESULT OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMappingChanged() override;

    // Draws the page for the logical clip rectangle into dc (the surface or a test's).
    void DrawSweep(CDC* dc, const RECT& logicalClip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Waits, on the main thread, until no call of the sampler is inside the view's sink.
    void WaitForSinkCalls();
    class Host;
    class XCScanNotifier;
    friend class Host;
    friend class XCScanNotifier;

    CWnd* MainFrame() const;
    void SendToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
    void InvalidateLogicalStrip(LONG left, LONG right);

    CSweep m_Sweep;
    std::unique_ptr<Host> m_Host;
    std::unique_ptr<XCScanNotifier> m_Sink;
    // The connection of the sink; the end of a session drops it on the worker thread.
    mutable std::mutex m_SinkLock;
    zave::com::ComPtr<IConnectionPoint> m_ConnectionPoint;
    DWORD m_Cookie = 0;
    QImage m_Surface;
    // Read by the worker thread: the logical width and the main frame, kept on the main thread.
    std::atomic<LONG> m_SweepLogicalWidth{0};
    std::atomic<CWnd*> m_MainFrame{nullptr};
};

class CStaticView : public CMervaneView {
public:
    // The id the frame creates the view with, and the pane id it then gives it.
    static constexpr UINT kCreateId = 32866;
    static constexpr UINT kFirstPaneId = 59648;

    explicit CStaticView(QWidget* parent = nullptr);

    // The review protocol.
    CGlobalProtocol* GetGlobalProtocol() override;
    // The frame at the right edge of the view: the position plus the view's width in ms.
    DWORD GetWindowEndPosition() const;
    // What a paint shows for the logical area `area` (left < right, top > bottom); the frames
    // of the window are read from the document's sampler into `words`.
    ReviewPage BuildPage(const RECT& area, std::vector<SHORT>& words);

    void OnUpdate(CView* sender, LPARAM hint, void* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void NotifyMainFrame(UINT storeFrames);
    QImage m_Surface;
};

class CStaticFrameWnd : public CFrameWnd {
public:
    explicit CStaticFrameWnd(QWidget* parent = nullptr);
    void SetMainFrame(CFrameWnd* frame) { m_MainFrame = frame; }
    CFrameWnd* GetMainFrame() const { return m_MainFrame; }
    CStaticView* GetReviewView() const;
    // One review view, made the frame's active view.
    BOOL OnCreateClient(CCreateContext* context) override;
    // Commands the review frame does not handle (the review channel buttons among them) go
    // on to the main frame.
    BOOL OnCmdMsg(UINT id, CommandPhase phase, CCmdUI* ui) override;

private:
    CFrameWnd* m_MainFrame = nullptr;
};

// The property of the main window that holds its scan background (a COLORREF).
inline constexpr const char* kScanBackgroundProperty = "scanBackgroundColor";
