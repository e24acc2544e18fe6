#include "document_print_study.h"

#include "zave/document/global_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/print/print_planning.h"
#include "zave/signal/signal_analizer.h"
#include "zave/analysis/ergo_tendencies.h"
#include "zave/lodamir/profile_file.h"
#include "zave/lodamir/sentence_composer.h"

#include "zave/docview/app.h"

#include <algorithm>
#include <mutex>

bool DocumentPrintStudy::IsStoredStudy() const { return m_Document.IsStoredStudy() != FALSE; }
bool DocumentPrintStudy::IsTestStarted() const { return m_Document.IsTestStarted() != FALSE; }
bool DocumentPrintStudy::IsScanning() const { return m_Document.IsScanning() != FALSE; }
bool DocumentPrintStudy::IsTestComplete() const { return m_Document.IsTestComplete() != FALSE; }
bool DocumentPrintStudy::IsOpenedWithoutSignal() const { return m_Document.IsOpenedWithoutSignal(); }

void DocumentPrintStudy::RefreshStudyValues() { m_Document.CheckHeldStudy(CMervaneDoc::StudyMeeting::Print); }

const CPrintFormat& DocumentPrintStudy::GetNormalPrintFormat() const { return *m_Document.GetNormalPrintFormat(); }
const CPrintFormat& DocumentPrintStudy::GetFlashPrintFormat() const { return *m_Document.GetFlashPrintFormat(); }
zave::print::TPrintJobState& DocumentPrintStudy::GetPrintJobState() { return m_Document.GetPrintJobState(); }

std::string DocumentPrintStudy::GetLastUsedConfigPrint() const { return m_Document.GetLastUsedConfigPrint(); }
void DocumentPrintStudy::SetLastUsedConfigPrint(const std::string& name) { m_Document.SetLastUsedConfigPrint(name); }
std::string DocumentPrintStudy::GetLastUsedProtocol() const { return m_Document.GetLastUsedProtocol(); }
void DocumentPrintStudy::SetLastUsedProtocol(const std::string& name) { m_Document.SetLastUsedProtocol(name); }

std::string DocumentPrintStudy::GetFilterCaption(unsigned int sample) const
{
    const CGlobalProtocol* review = m_Document.GetReviewProtocol();
    return review ? review->GetFilterCaption(sample, nullptr) : std::string();
}

unsigned int DocumentPrintStudy::GetPrintStartSample() const { return m_Document.GetPrintStartSample(); }

std::optional<std::tm> DocumentPrintStudy::GetStudyDateTime() const
{
    const QDateTime* when = m_Document.GetStudyDateTime();
    if (!when || !when->isValid())
        return std::nullopt;
    const QDate date = when->date();
    const QTime time = when->time();
    std::tm t{};
    t.tm_year = date.year() - 1900;
    t.tm_mon = date.month() - 1;
    t.tm_mday = date.day();
    t.tm_hour = time.hour();
    t.tm_min = time.minute();
    t.tm_sec = time.second();
    t.tm_wday = date.dayOfWeek() % 7;
    t.tm_yday = date.dayOfYear() - 1;
    t.tm_isdst = -1;
    return t;
}

unsigned int DocumentPrintStudy::GetCurrentPosition() const { return m_Document.GetCurrentPosition(); }

// Where the last sweep ended; once the recording stopped (or in a reopened study, never swept here),
// where the recording ends: the last seconds printed are its last, even past the last full sweep.
unsigned int DocumentPrintStudy::GetDisplayedSamples() const
{
    if (!IsScanning())
        return m_Document.GetRecordedFrames();
    return static_cast<unsigned int>(std::max(0, m_Document.GetDisplayedSamples()));
}

// Where the test's recording ends: while acquisition runs, at the frames so far; once stopped, where
// its save ends it (CMervaneDoc::GetTestEnd). A recording without any R wave (no save keeps any of it)
// is as long as its recorded frames.
unsigned int DocumentPrintStudy::GetTestTime() const
{
    const DWORD end = IsScanning() ? 0 : m_Document.GetTestEnd();
    return end != 0 ? end : m_Document.GetRecordedFrames();
}

// As the study is stored, once it is: a recording, once its test is complete, as its save keeps it.
int DocumentPrintStudy::GetSaveMode() const { return IsTestComplete() ? m_Document.GetSaveFormat() : 0; }
int DocumentPrintStudy::GetStoredSeconds() const { return m_Document.GetSecondsKept(); }
int DocumentPrintStudy::GetHeldSaveMode() const { return m_Document.GetHeldFormat(); }
int DocumentPrintStudy::GetHeldStoredSeconds() const { return m_Document.GetHeldSeconds(); }

unsigned int DocumentPrintStudy::GetFrameCount() const { return m_Document.GetRecordedFrames(); }

unsigned int DocumentPrintStudy::GetOpenedFrameCount() const
{
    return IsStoredStudy() ? m_Document.GetRecordingLength() : 0;
}

unsigned int DocumentPrintStudy::ReadFrames(unsigned int first, unsigned int count, SHORT* words) const
{
    return m_Document.ReadRecordedFrames(first, count, words);
}

std::optional<zave::print::PrintChannel> DocumentPrintStudy::GetPrintedChannel(int n) const
{
    const CChannelDescriptor* channel = m_Document.GetPrintedChannel(n);
    if (!channel)
        return std::nullopt;
    return zave::print::PrintChannel{channel->GetInput(), channel->GetInputIndex()};
}

const quenvar::beatPoints::CBeatPoints* DocumentPrintStudy::GetBeatAt(unsigned int frame) const
{
    CSignalAnalizer* beats = m_Document.GetSignalAnalizer();
    return beats ? beats->FindBeatPoints(frame) : nullptr;
}

bool DocumentPrintStudy::IsFullDisclosureReview() const { return m_Document.IsFullDisclosure() != FALSE; }
int DocumentPrintStudy::GetFullDisclosureLead() const { return m_Document.GetFullDisclosureLead(); }
void DocumentPrintStudy::SetFullDisclosureLead(int lead) { m_Document.GetFullDisclosureState().lead = lead; }
int DocumentPrintStudy::GetFullDisclosureSpeed() const { return m_Document.GetFullDisclosureState().speed; }
int DocumentPrintStudy::GetFullDisclosureGain() const { return m_Document.GetFullDisclosureState().gain; }
int DocumentPrintStudy::GetLineWidth() const { return m_Document.GetLineWidth(); }

const std::vector<TErgoEvent>& DocumentPrintStudy::GetErgoEventArray() const { return m_Document.GetErgoEventArray(); }

void DocumentPrintStudy::UpdateErgoEventsFromTables(const TStageTables& tables)
{
    m_Document.UpdateErgoEventsFromTables(tables);
}

std::string DocumentPrintStudy::GetErgoProtocolName() const { return m_Document.GetErgoProtocolName(); }
std::optional<int> DocumentPrintStudy::GetProtocolStageCount() const { return m_Document.GetProtocolStageCount(); }
bool DocumentPrintStudy::GetPreferedMET() const { return m_Document.GetPreferedMET() != 0; }

std::optional<zave::print::PrintPatient> DocumentPrintStudy::GetPatientData() const
{
    return m_Document.GetPrintPatient();
}

std::string DocumentPrintStudy::FormatWeight() const { return *m_Document.FormatWeight(); }

std::string DocumentPrintStudy::GetHeight() const { return m_Document.GetHeightString(); }

std::string DocumentPrintStudy::GetOperator() const { return m_Document.GetOperator(); }
std::string DocumentPrintStudy::GetAttendantName() const { return m_Document.GetAttendantName(); }
std::string DocumentPrintStudy::GetReferringPhysician() const { return m_Document.GetReferringPhysician(); }
std::string DocumentPrintStudy::GetInterpretation() const { return m_Document.GetInterpretation(); }
std::string DocumentPrintStudy::GetMedication() const { return m_Document.GetMedication(); }
std::string DocumentPrintStudy::GetAditionalInfo() const { return m_Document.GetAdditionalInfo(); }
std::string DocumentPrintStudy::GetInstitutionName() const { return m_Document.GetInstitutionName(); }

std::optional<zave::print::PrintInstitution> DocumentPrintStudy::GetInstitutionRow() const
{
    return m_Document.GetInstitutionRow();
}

std::optional<std::filesystem::path> DocumentPrintStudy::GetFindingsFilePath() const
{
    // Report id 0: the study has no findings file. Otherwise it is the study's working copy.
    if (m_Document.GetReportId() == 0)
        return std::nullopt;
    return CMervaneDoc::FindingsFilePath(m_Document.GetReportId());
}

void DocumentPrintStudy::RefreshFindings()
{
    // A stored study's findings are the working copy of its id, met with the database as the
    // study's values are (a study the database lost is told as a whole, once). A print writes
    // nothing to the database.
    if (!m_Document.IsPlanningOwnPages())
        m_Document.CheckHeldStudy(CMervaneDoc::StudyMeeting::Print);
}

zave::print::ComposedSentences DocumentPrintStudy::ComposeFindingsSentences(std::string_view findingsText)
{
    namespace report = zave::report;
    zave::print::ComposedSentences composed;
    report::CProfileFile findings{std::filesystem::path()};
    if (!findings.LoadBytes(findingsText) || !report::FindingsSaved(findings))
        return composed;
    // The study's values now, in this workstation's language; its print flags play no part.
    report::CProfileFile exchange{std::filesystem::path()};
    exchange.LoadBytes(m_Document.FormLaudoExchangeForPrint());
    QString error;
    const std::optional<report::StoredSentences> sentences = report::SentencesToPrint(exchange, findings, &error);
    if (!sentences) {
        composed.error = error.toStdString();
        return composed;
    }
    for (int s = 0; s < report::kSentenceCount; ++s)
        composed.byKey.emplace_back(report::SentenceKey(s), (*sentences)[s].value_or(QString()).toStdString());
    return composed;
}

bool DocumentPrintStudy::GetLaudoFrasesSeparadas() const { return m_Document.GetLaudoFrasesSeparadas() != 0; }

QImage DocumentPrintStudy::GetMeasurementPicture() const { return m_Document.GetMeasurementPicture(); }

// ---- the stage table and the results pages ----

std::string DocumentPrintStudy::GetDescription() const { return m_Document.GetDescription(); }
// The chosen protocol set the device type at Start Test; a stored study keeps the one it was saved with.
std::string DocumentPrintStudy::GetLoadType() const { return m_Document.GetDeviceType(); }
bool DocumentPrintStudy::GetPreferedKM() const { return m_Document.GetPreferedKM() != 0; }
bool DocumentPrintStudy::GetPreferedW() const { return m_Document.GetPreferedW() != 0; }

std::shared_ptr<const CErgoTendencies> DocumentPrintStudy::ComputePrintTendencies() const
{
    auto tendencies = std::make_shared<CErgoTendencies>();
    if (const CSignalAnalizer* analizer = m_Document.GetSignalAnalizer()) {
        std::lock_guard lock(analizer->GetLock());
        tendencies->Compute(analizer->GetBeatPointsList());
    }
    return tendencies;
}

// ---- the measurement pictures of the stage pages ----

bool DocumentPrintStudy::PrintBeatMeasurements(int position, int screen, int lead)
{
    return m_Document.PrintBeatMeasurements(position, screen, lead) != FALSE;
}

bool DocumentPrintStudy::SetBasalBeat(int position) { return m_Document.SetBasalBeat(position) != FALSE; }

void DocumentPrintStudy::ShowPrintMessage(const std::string& text) { AfxMessageBox(text, MB_OK | MB_ICONINFORMATION); }

// The print menu's end marks the study modified, so that closing offers its save; it is no change
// of the user's that closing it unsaved would lose.
void DocumentPrintStudy::SetModifiedFlag() { m_Document.SetModifiedFlag(TRUE); }
void DocumentPrintStudy::SetStudyChanged() { m_Document.SetStudyChanged(TRUE); }
