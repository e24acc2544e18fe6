#include "zave/shell/analysis_links.h"

#include "zave/document/mervane_doc.h"
#include "zave/analysis/ergo_plot_tendencies.h"
#include "zave/exercise/ergo_protocol.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/main_frame.h"

// ---- plot bar ----------------------------------------------------------------------------------

DWORD PlotBarDocumentLink::GetRecordedFrames()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetRecordedFrames() : 0;
}

bool PlotBarDocumentLink::ReadFrames(DWORD first, DWORD count, SHORT* words)
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document && document->CopyRecordedFrames(first, count, words);
}

UINT PlotBarDocumentLink::GetCurrentTime()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetCurrentTime() : 0;
}

std::optional<QDate> PlotBarDocumentLink::GetPatientBirthDate()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetPatientBirthDate() : std::nullopt;
}

QDate PlotBarDocumentLink::GetToday() { return QDate::currentDate(); }

float PlotBarDocumentLink::GetTargetHrFraction()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetTargetHrFraction() : 0.85f;
}

void PlotBarDocumentLink::SetLeadFrecuency(int lead)
{
    if (CMervaneDoc* document = m_Frame.GetMervaneDoc())
        document->SetLeadFrecuency(lead);
}

std::string PlotLeadProtocolLink::GetLeadName(int lead) { return m_Protocol ? m_Protocol->GetLeadName(lead) : ""; }

// ---- tendencies bar ----------------------------------------------------------------------------

// A study opened from the database keeps the length it was loaded with; a live one the frames
// recorded so far.
DWORD TrendsBarDocumentLink::GetRecordingLength()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    if (!document)
        return 0;
    return document->IsOpenedStudy() ? document->GetRecordingLength() : document->GetRecordedFrames();
}

const std::vector<TErgoEvent>& TrendsBarDocumentLink::GetErgoEventArray()
{
    static const std::vector<TErgoEvent> none;
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetErgoEventArray() : none;
}

bool TrendsBarDocumentLink::IsSegmentedStudy()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document && document->IsSegmentedStudy();
}

std::vector<int> TrendsBarDocumentLink::GetFirstFrames()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetFirstFrames() : std::vector<int>{};
}

DWORD TrendsBarDocumentLink::GetCurrentPosition()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetCurrentPosition() : 0;
}

void TrendsBarDocumentLink::SetCurrentPosition(DWORD position)
{
    if (CMervaneDoc* document = m_Frame.GetMervaneDoc())
        document->SetCurrentPosition(position);
}

void TrendsBarDocumentLink::SetSelectedTrendParameter(int index)
{
    if (CMervaneDoc* document = m_Frame.GetMervaneDoc())
        document->SetSelectedTrendParameter(index);
}

std::vector<UINT> TrendsBarDocumentLink::GetMarks()
{
    CMervaneDoc* document = m_Frame.GetMervaneDoc();
    return document ? document->GetMarks() : std::vector<UINT>{};
}

// ---- results table -----------------------------------------------------------------------------

std::vector<TErgoEvent>& ResultsDocumentLink::GetErgoEventArray() { return m_Document.GetErgoEventArray(); }

zave::analysis::ResultsSettings ResultsDocumentLink::GetResultsSettings()
{
    zave::analysis::ResultsSettings settings;
    settings.preferedMET = m_Document.GetPreferedMET() != 0;
    settings.preferedW = m_Document.GetPreferedW() != 0;
    settings.preferedKM = m_Document.GetPreferedKM() != 0;
    // The test-control bar holds the protocol and the start of the last test run in this
    // session: they are the study's only when its test was run here. A stored study (and a new
    // one before its test) reads its own device type and its first stage row, whatever ran
    // before; for a test run here that row lies at the bar's start.
    const CErgoBar* bar = m_Document.IsTestStarted() ? m_TestBar : nullptr;
    const CErgoProtocol* protocol = bar ? bar->GetProtocol() : nullptr;
    settings.loadType = protocol ? protocol->GetType() : m_Document.GetDeviceType();
    const int started = bar ? bar->GetTestStartTime() : -1;
    settings.testStartTime = started >= 0 ? started : zave::exercise::TestStartTime(m_Document.GetErgoEventArray());
    return settings;
}

void ResultsDocumentLink::SetStudyChanged(BOOL changed) { m_Document.SetStudyChanged(BYTE(changed != FALSE)); }

// ---- the trends' hand-over ---------------------------------------------------------------------

void FrameTendenciesBars::ShowTendenciesLayout() { m_Frame.ShowTendenciesLayout(); }

void FrameTendenciesBars::SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies)
{
    if (CErgoPlotTendencies* bar = m_Frame.GetTrendsBar())
        bar->SetTendencies(std::move(tendencies));
}

void FrameTendenciesBars::SetElapsedTimePane(DWORD position) { m_Frame.SetElapsedTimePane(LONG(position)); }
