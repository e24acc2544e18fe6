// What this workstation holds of the open study, met with what the database keeps of it: at a
// print or preview, and as the study goes.

#include "zave/document/mervane_doc.h"

#include "zave/core/helpers.h"
#include "zave/database/study_records.h"
#include "zave/docview/app.h"
#include "zave/exercise/ergo_events.h"

#include <zave/log.h>

#include <algorithm>
#include <cmath>

namespace {

// A text that is no value to set beside another one in a line: the line says only that it differs.
bool IsLongText(const std::string& text) { return text.size() > 40 || text.find('\n') != std::string::npos; }

std::string HeldMets(int metsTimesTen) { return metsTimesTen < 0 ? "-" : FormatCLocale("%.1f", metsTimesTen / 10.0); }

}  // namespace

std::string CMervaneDoc::HeldStudyNamed() const
{
    std::string named = QString::fromStdString(m_PatientName).trimmed().toStdString();
    if (m_StudyDateTime.isValid())
        named += (named.empty() ? "" : ", ") + m_StudyDateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
    return named.empty() ? "-" : named;
}

void CMervaneDoc::TakePatientRow()
{
    try {
        if (std::optional<QVariantList> row = ReadPatientRow(m_Database, m_PatientId)) {
            m_PatientRow = std::move(row);
            m_PatientRowId = m_PatientId;
            return;
        }
    } catch (const CDBException& e) {
        zave::log::Warning("the row of patient " + std::to_string(m_PatientId) +
                           " cannot be read now: " + e.m_strError.toStdString());
    }
    // What was read of the patient under this id stays: the database may have lost it.
    if (m_PatientRowId != m_PatientId)
        m_PatientRow.reset();
}

bool CMervaneDoc::ReadStoredValues(StoredValues& stored)
{
    try {
        // A row without a mark of its own would take one as it is read: nothing is written here.
        const TStudyRowMarks marks = ReadStudyRowMarks(m_Database, m_StudyId);
        if (!marks.exists || marks.studyMark.isEmpty() || marks.studyMark.toStdString() != m_StudyMark)
            return false;
        if (!CDB_Estudios(&m_Database).GetStudyData4(m_StudyId, stored.study))
            return false;
        ReadStageRowEvents(stored.study, stored.events, stored.entryKinds);
        return true;
    } catch (const CDBException& e) {
        zave::log::Warning("the values the database keeps of study " + std::to_string(m_StudyId) +
                           " cannot be read: " + e.m_strError.toStdString());
    }
    return false;
}

std::vector<std::string> CMervaneDoc::DifferingValues(const StoredValues& stored)
{
    // The names of the values, as the lines give them. What only lays out the pages (print
    // windows, leads, the configuration) and what only keeps the signal are left out.
    constexpr UINT kWeight = 6900, kHeight = 6901, kReferring = 6902, kOperator = 6903, kInterpretation = 6904,
                   kMedication = 6905, kAdditional = 6906, kObservations = 6907, kProtocol = 6908, kSystolic = 6909,
                   kDiastolic = 6910, kHeartRate = 6911, kMets = 6912, kLoad = 6913, kName = 6914,
                   kStageInterpretation = 6916, kAttendant = 6919, kRows = 6897, kPatient = 6926, kDate = 6927,
                   kProtocolDescription = 6928;
    std::vector<std::string> lines;
    const auto add = [&lines](const std::string& what, const std::string& here, const std::string& there) {
        if (here == there)
            return;
        if (IsLongText(here) || IsLongText(there))
            lines.push_back(FormatResourceString(kValueDiffersText, what.c_str()));
        else
            lines.push_back(FormatResourceString(kValueLineText, what.c_str(), here.empty() ? "-" : here.c_str(),
                                                 there.empty() ? "-" : there.c_str()));
    };
    const auto named = [](UINT id) { return FormatResourceString(id); };
    const auto number = [](const std::string& text) {
        const double value = ParseTypedNumber(DecimalCommaToPoint(text));
        return value < 0.0 ? std::nan("") : value;
    };
    const auto addNumber = [&](UINT id, const std::string& here, const std::string& there) {
        const double a = number(here), b = number(there);
        if (a == b || (std::isnan(a) && std::isnan(b)))
            return;
        add(named(id), here, there);
    };

    const TStudyData held = StudyRecord();
    const TStudyData& db = stored.study;
    if (held.m_nPatientId != db.m_nPatientId)
        add(named(kPatient), m_PatientName, db.m_strPatientName.toStdString());
    if (held.m_Date != db.m_Date)
        add(named(kDate), held.m_Date.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString(),
            db.m_Date.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString());
    addNumber(kWeight, held.m_strWeight.toStdString(), FormatCLocale("%.1f", number(db.m_strWeight.toStdString())));
    addNumber(kHeight, held.m_strHeight.toStdString(), db.m_strHeight.toStdString());
    if (held.m_nAttendantId != db.m_nAttendantId)
        add(named(kAttendant), m_AttendantName, db.m_strAttendantName.toStdString());
    const std::pair<UINT, std::pair<QString, QString>> texts[] = {
        {kReferring, {held.m_strReferring, db.m_strReferring}},
        {kOperator, {held.m_strOperator, db.m_strOperator}},
        {kInterpretation, {held.m_strInterpretation, db.m_strInterpretation}},
        {kMedication, {held.m_strMedication, db.m_strMedication}},
        {kAdditional, {held.m_strAdditionalInfo, db.m_strAdditionalInfo}},
        {kObservations, {held.m_strObservations, db.m_strObservations}},
        {kProtocol, {held.m_strProtocolName, db.m_strProtocolName}},
        {kProtocolDescription, {held.m_strProtocolDescription, db.m_strProtocolDescription}},
    };
    for (const auto& [id, pair] : texts)
        add(named(id), pair.first.toStdString(), pair.second.toStdString());

    const std::vector<TErgoEvent> events = m_ErgoEvents.RowsToStore();
    if (events.size() != stored.events.size())
        add(named(kRows), std::to_string(events.size()), std::to_string(stored.events.size()));
    for (std::size_t i = 0; i < std::min(events.size(), stored.events.size()); ++i) {
        const TErgoEvent& a = events[i];
        const TErgoEvent& b = stored.events[i];
        const auto of = [&a](UINT id) { return FormatResourceString(kStageValueText, FormatResourceString(id).c_str(), a.name.c_str()); };
        add(FormatResourceString(kStageValueText, named(kName).c_str(), std::to_string(i + 1).c_str()), a.name, b.name);
        add(of(kSystolic), std::to_string(a.systolic), std::to_string(b.systolic));
        add(of(kDiastolic), std::to_string(a.diastolic), std::to_string(b.diastolic));
        add(of(kHeartRate), std::to_string(a.heartRate), std::to_string(b.heartRate));
        add(of(kMets), HeldMets(a.mets), HeldMets(b.mets));
        add(of(kLoad), a.loadText, b.loadText);
        add(of(kStageInterpretation), a.interpretation, b.interpretation);
    }
    return lines;
}

bool CMervaneDoc::ShowStoredValues(const StoredValues& stored, const QString& version)
{
    // Only a study read from the database takes its rows again here, and only rows of the
    // recording held here: as many, at the same times, its signal kept the same way.
    const TStudyData held = StudyRecord();
    const std::vector<TErgoEvent> events = m_ErgoEvents.RowsToStore();
    if (!m_StoredStudy || stored.study.m_nSaveFormat != held.m_nSaveFormat ||
        stored.study.m_nTimeSaved != held.m_nTimeSaved || stored.events.size() != events.size() ||
        stored.entryKinds.size() != events.size())
        return false;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].time != stored.events[i].time || events[i].stage != stored.events[i].stage)
            return false;
    zave::log::Info("study " + std::to_string(m_StudyId) +
                    ": another workstation stored its values since they were read here, and none was changed here: "
                    "the study shows the stored ones");
    TakeStudyRowValues(stored.study);
    RemoveAllErgoEvents();
    GetErgoEventArray() = stored.events;
    m_ErgoEvents.PairOwnBasalReadings();
    // The review marks the events anew; its other entries (filters, lead protocols) stay.
    std::erase_if(m_ReviewProtocol->GetChanges(), [](const std::shared_ptr<CChannelChange>& change) {
        return dynamic_cast<const CErgoEvent*>(change.get()) != nullptr;
    });
    TStudyData layout;
    layout.m_FirstFrames = m_FirstFrames;
    layout.m_nSaveFormat = stored.study.m_nSaveFormat;
    MarkEventsInReview(layout, stored.entryKinds);
    m_KnownVersions.insert(version);
    m_RowVersion = version;
    m_RowVersionWrittenHere = false;
    m_RowVersionRecorded = stored.study.m_bRowVersionRecorded;
    m_RowsDigest = StudyRowsDigest(StudyRecord(), m_ErgoEvents.RowsToStore(), GetLastQrsFrame(), GetLastAnalysedFrame(),
                                   IsScanning());
    TakePatientRow();
    ComputeMaxMets();
    BuildStagePrintPages();
    ResetStagePrintWindows();
    UpdateAllViews(nullptr);
    return true;
}

void CMervaneDoc::KeepHeldValues(const QString& told, const std::string& why, const std::string& text)
{
    m_ValuesLacking = true;
    SetStudyChanged(TRUE);
    if (m_PutBackTold == told)
        return;
    m_PutBackTold = told;
    zave::log::Warning("study " + std::to_string(m_StudyId) + ": " + why);
    m_HeldTold.push_back(text);
}

void CMervaneDoc::CheckHeldStudy(StudyMeeting meeting)
{
    // A stored study held here with its recording, whose last save is settled: the next save
    // settles one whose answer was lost, and a study opened without its signal is never saved.
    if (m_StudyId <= 0 || m_StudyMark.empty() || m_RowVersion.isEmpty() || m_OpenedWithoutSignal || m_UnresolvedSave ||
        IsScanning() || GetLastQrsFrame() <= kLeastSavedQrsFrame)
        return;
    const bool printing = meeting == StudyMeeting::Print;
    m_HeldTold.clear();
    CEstudios writer(&m_Database);
    TStudyData s = SaveRecord(writer);
    std::optional<CEstudios::RowStand> stand;
    try {
        stand = writer.StandOfRow(s);
    } catch (const CDBException& e) {
        zave::log::Warning("whether the database still holds the values of study " + std::to_string(m_StudyId) +
                           " held here cannot be read: " + e.m_strError.toStdString());
        // A study only read here holds nothing the database may lack. What was saved here may be
        // gone from it: it stays here, changed, until a save stores it or the user lets it go.
        if (m_RowVersionWrittenHere) {
            SetStudyChanged(TRUE);
            if (!m_ValuesUncheckedTold) {
                m_ValuesUncheckedTold = true;
                m_HeldTold.push_back(FormatResourceString(kValuesNotCheckedText,
                                                           FormatResourceString(kStudyValuesPartText).c_str(), m_StudyId,
                                                           e.m_strError.toStdString().c_str()));
            }
        }
    }
    using Standing = CEstudios::RowStanding;
    const QString now = stand && stand->version ? *stand->version : QString();
    const std::string study = HeldStudyNamed();
    const auto valuesText = [this](const StoredValues* stored) {
        if (!stored)
            return FormatResourceString(kValuesUnreadText);
        std::string text;
        for (const std::string& line : DifferingValues(*stored))
            text += (text.empty() ? "" : "\n") + line;
        return text;
    };
    if (stand) {
        // What the database lacks is as this read finds it.
        m_HeldNotInDatabase = false;
        m_ValuesLacking = false;
        switch (stand->standing) {
        case Standing::Held:
            break;
        case Standing::Gone: {
            m_HeldNotInDatabase = true;
            // Another workstation that held it too may have stored it again under another number,
            // with its mark: which of the two came later cannot be told, and both are kept.
            int elsewhere = 0;
            try {
                for (const int id : StudiesWithMark(m_Database, QString::fromStdString(m_StudyMark)))
                    if (id != m_StudyId)
                        elsewhere = id;
            } catch (const CDBException& e) {
                zave::log::Warning("the studies of the mark of study " + std::to_string(m_StudyId) +
                                   " cannot be read: " + e.m_strError.toStdString());
            }
            if (elsewhere > 0)
                KeepHeldValues(QStringLiteral("gone"),
                               "its row is no longer in the database; another workstation stored it again as study " +
                                   std::to_string(elsewhere) + "; this one stays here until it is saved or let go",
                               FormatResourceString(kStudyStoredElsewhereText, m_StudyId, study.c_str(), elsewhere) + " " +
                                   FormatResourceString(kStudyStoredElsewhereSaveText));
            else
                KeepHeldValues(QStringLiteral("gone"),
                               "its row is no longer in the database; the study stays here until it is saved or let go",
                               FormatResourceString(kStudyNoLongerStoredText, m_StudyId, study.c_str()) + " " +
                                   FormatResourceString(kStudyNoLongerStoredSaveText));
            break;
        }
        case Standing::WentBack:
        case Standing::LostToOther: {
            StoredValues stored;
            const bool read = ReadStoredValues(stored);
            const std::string values = valuesText(read ? &stored : nullptr);
            // Nothing of the values differs: the database lacks nothing of them.
            if (values.empty())
                break;
            if (stand->standing == Standing::WentBack) {
                KeepHeldValues(QStringLiteral("back ") + now,
                               "the database went back to an earlier version of its values; they stay here until the "
                               "study is saved or let go",
                               FormatResourceString(kValuesWentBackText, m_StudyId, study.c_str(), values.c_str()) +
                                   "\n" + FormatResourceString(kValuesWentBackSaveText));
            } else if (m_RowVersionWrittenHere) {
                // Which came later cannot be told: the database keeps the other, this workstation
                // keeps its own (its save asks before it replaces the other).
                KeepHeldValues(QStringLiteral("lost ") + now,
                               "the database lost the values saved here to a put-back and another workstation stored "
                               "its own since; both are kept until the study is saved or let go",
                               FormatResourceString(kValuesLostOtherStoredText,
                                                    FormatResourceString(kStudyValuesPartText).c_str(), m_StudyId) +
                                   "\n" + values + "\n" + FormatResourceString(kValuesBothKeptText));
            } else {
                // Read here, stored by another workstation, and lost to a put-back since.
                KeepHeldValues(QStringLiteral("lost ") + now,
                               "the database lost the version of its values read here to a put-back; it stays here "
                               "until the study is saved or let go",
                               FormatResourceString(kValuesShownLostText, m_StudyId, study.c_str(), values.c_str()) +
                                   "\n" + FormatResourceString(kValuesShownLostSaveText));
            }
            break;
        }
        case Standing::Other: {
            // Nothing is lost as the study goes: another workstation's later version is stored.
            if (!printing)
                break;
            StoredValues stored;
            const bool read = ReadStoredValues(stored);
            const bool changedHere =
                StudyRowsDigest(s, m_ErgoEvents.RowsToStore(), GetLastQrsFrame(), GetLastAnalysedFrame(), FALSE) !=
                m_RowsDigest;
            // The stored version is known to be the later one where the database's history still
            // holds the save of the version held here, or where that version is an earlier
            // build's of before any save mark and the stored one has one. Else (a version an earlier
            // build saved) a database put back may hold the older one.
            const auto saveMarkOf = [](const QString& version) {
                return version.startsWith(QLatin1String("files:")) ? QString() : version.section(u' ', 0, 0);
            };
            const bool storedIsLater =
                saveMarkOf(m_RowVersion).isEmpty() ? !saveMarkOf(now).isEmpty() : m_RowVersionRecorded;
            if (read && !changedHere && storedIsLater && ShowStoredValues(stored, stored.study.m_strRowVersion))
                break;
            const std::string values = valuesText(read ? &stored : nullptr);
            if (values.empty())
                break;
            if (m_PutBackTold == QStringLiteral("other ") + now)
                break;
            m_PutBackTold = QStringLiteral("other ") + now;
            zave::log::Warning("study " + std::to_string(m_StudyId) +
                               ": another workstation stored its values since they were read here; the print shows "
                               "those held here");
            m_HeldTold.push_back(
                FormatResourceString(changedHere ? kPrintShowsHeldText : kPrintShowsReadText, m_StudyId, study.c_str(),
                                     values.c_str()) +
                "\n" + FormatResourceString(changedHere ? kPrintShowsHeldSaveText : kPrintShowsReadOpenText));
            break;
        }
        }
    }
    // What the print reads of the findings, met the same way, in the same message.
    if (printing && m_ReportId > 0)
        RefreshWorkingCopy(StudySideKind::Findings, false, &m_HeldTold);
    TellAll(std::exchange(m_HeldTold, {}));
}
