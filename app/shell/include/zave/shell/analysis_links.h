#pragma once
// The links between the main frame's analysis bars and the active study document: what the plot
// bar, the tendencies bar and the results table read of the study, the lead names of its channel
// protocol, and the frame's side of the trends' hand-over. Each asks the frame for its document
// at every call, so a link made with the frame serves every study the frame shows.

#include "zave/analysis/ergo_plot_rules.h"
#include "zave/analysis/ergo_results_dlg.h"
#include "zave/analysis/tendencies_bar_rules.h"
#include "zave/analysis/tendencies_hand_over.h"

class CErgoBar;
class CGlobalProtocol;
class CMainFrame;
class CMervaneDoc;

// The plot bar's clock, recording, patient and heart-rate lead.
class PlotBarDocumentLink final : public zave::analysis::ErgoPlotHost {
public:
    explicit PlotBarDocumentLink(CMainFrame& frame) : m_Frame(frame) {}

    DWORD GetRecordedFrames() override;
    bool ReadFrames(DWORD first, DWORD count, SHORT* words) override;
    UINT GetCurrentTime() override;
    std::optional<QDate> GetPatientBirthDate() override;
    QDate GetToday() override;
    float GetTargetHrFraction() override;
    void SetLeadFrecuency(int lead) override;

private:
    CMainFrame& m_Frame;
};

// The lead names of the channel protocol the frame last filled the lead lists from. The
// protocol is the document's and lives as long as it does.
class PlotLeadProtocolLink final : public zave::analysis::PlotLeadProtocol {
public:
    void SetProtocol(CGlobalProtocol* protocol) { m_Protocol = protocol; }

    std::string GetLeadName(int lead) override;

private:
    CGlobalProtocol* m_Protocol = nullptr;  // not owned
};

// What the tendencies bar reads of the study and the review position it moves.
class TrendsBarDocumentLink final : public zave::analysis::TendenciesBarHost {
public:
    explicit TrendsBarDocumentLink(CMainFrame& frame) : m_Frame(frame) {}

    DWORD GetRecordingLength() override;
    const std::vector<TErgoEvent>& GetErgoEventArray() override;
    bool IsSegmentedStudy() override;
    std::vector<int> GetFirstFrames() override;
    DWORD GetCurrentPosition() override;
    void SetCurrentPosition(DWORD position) override;
    void SetSelectedTrendParameter(int index) override;
    std::vector<UINT> GetMarks() override;

private:
    CMainFrame& m_Frame;
};

// The results table of one study: its exercise events, the units of its preferences, the load
// of the test's protocol (or the study's device) and the test's start on the test-control bar
// while the study's test is the one the bar ran, else the study's own.
class ResultsDocumentLink final : public zave::analysis::ErgoResultsHost {
public:
    ResultsDocumentLink(CMervaneDoc& document, const CErgoBar* testBar) : m_Document(document), m_TestBar(testBar) {}

    std::vector<TErgoEvent>& GetErgoEventArray() override;
    zave::analysis::ResultsSettings GetResultsSettings() override;
    void SetStudyChanged(BOOL changed) override;

private:
    CMervaneDoc& m_Document;
    const CErgoBar* m_TestBar;  // null without one
};

// The frame's side of the trends' hand-over: the trends layout, the tendencies bar and the
// elapsed-time pane. Main thread only (the frame queues the calls of other threads).
class FrameTendenciesBars final : public zave::analysis::TendenciesHost {
public:
    explicit FrameTendenciesBars(CMainFrame& frame) : m_Frame(frame) {}

    void ShowTendenciesLayout() override;
    void SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies) override;
    void SetElapsedTimePane(DWORD position) override;

private:
    CMainFrame& m_Frame;
};
