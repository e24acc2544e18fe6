// The study search's list, filters and dates, and the reading of a chosen study.

#include "zave/database/ui/study_search.h"

#include "zave/core/dates.h"
#include "zave/database/ui/texts.h"
#include "zave/core/helpers.h"

#include <zave/log.h>

// Binds the short study row's seven fields, runs either the all-studies procedure or one of four
// filtered ones, and copies the open recordset into plain StudyListRow values for the list. Date
// texts become a range through DateOfTexts and MakeStudySearchRange before any filtered call is
// sent, and SearchDateStepAllowed checks arrow steps in the same date boxes against the calendar.
// StudyListDateText formats the stored date for display, and StudiesUnreadMessage builds the text
// shown when a list cannot be read. LoadStoredStudy reads the study row first and its signal or
// stage files second. DeleteStoredStudy collects the file names, then deletes the row, then
// removes the files.
void CDB_StudiesShort::DoFieldExchange(CFieldExchange& fx)
{
    fx.Long(m_ID);
    fx.Text(m_fecha, 255);
    fx.Text(m_Paciente);
    fx.Text(m_PacienteDNI);
    fx.Long(m_PacienteId);
    fx.Text(m_Solicitante);
    fx.Long(m_TipoEstudio);
}

void CDB_StudiesShort::GetStudiesShort()
{
    // Closing first lets the same object run the procedure again after an earlier open.
    Close();
    Open(QStringLiteral("{call GetStudiesShort}"));
}

BOOL CDB_StudiesShort::GetStudiesFiltered(const QString& patientId, const QString& patientName,
                                          const QString& familyName, const QString& referring,
                                          const QString& fromDay, const QString& fromMonth,
                                          const QString& fromYear, const QString& toDay, const QString& toMonth,
                                          const QString& toYear, QString* why)
{
    Close();
    // An impossible date returns FALSE without touching why, so a caller that wants a message for
    // it must check MakeStudySearchRange itself, as CSearchTest::Search does.
    const StudySearchRange range = MakeStudySearchRange(fromDay, fromMonth, fromYear, toDay, toMonth, toYear);
    if (!range.valid)
        return FALSE;
    // The filters are bound, in the order patient name, family name, patient id, referring.
    QVariantList args{patientName, familyName, patientId, referring};
    QString call;
    // The call is chosen by which bounds are set. For example, with only the From boxes filled,
    // the start-date procedure gets five parameters: the four filters, then the first instant.
    if (range.first && range.last) {
        call = QStringLiteral("{call GetStudiesFilteredBothDates2(?,?,?,?,?,?)}");
        args << *range.first << *range.last;
    } else if (range.first) {
        call = QStringLiteral("{call GetStudiesFilteredStartDate2(?,?,?,?,?)}");
        args << *range.first;
    } else if (range.last) {
        call = QStringLiteral("{call GetStudiesFilteredEndDate2(?,?,?,?,?)}");
        args << *range.last;
    } else {
        call = QStringLiteral("{call GetStudiesFiltered(?,?,?,?)}");
    }
    // The three dated procedure names go to OpenWithViewFallback only when a bound is used; the
    // undated call gets an empty list.
    const QStringList views{QStringLiteral("GetStudiesFilteredBothDates2"), QStringLiteral("GetStudiesFilteredEndDate2"),
                            QStringLiteral("GetStudiesFilteredStartDate2")};
    return OpenWithViewFallback(call, args, range.first || range.last ? views : QStringList(), why) ? TRUE : FALSE;
}

// All three texts must parse as integers after trimming and must form a real calendar date, so day
// 30 with month 2 gives nullopt just like a blank or a letter does.
std::optional<QDate> DateOfTexts(const QString& day, const QString& month, const QString& year)
{
    bool dayOk = false, monthOk = false, yearOk = false;
    const int d = day.trimmed().toInt(&dayOk);
    const int m = month.trimmed().toInt(&monthOk);
    const int y = year.trimmed().toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

StudySearchRange MakeStudySearchRange(const QString& fromDay, const QString& fromMonth, const QString& fromYear,
                                      const QString& toDay, const QString& toMonth, const QString& toYear)
{
    StudySearchRange range;
    // A side counts only when all three of its boxes hold text. A partly filled side is ignored
    // rather than refused, while a fully filled but impossible side marks the whole range invalid.
    if (!fromDay.isEmpty() && !fromMonth.isEmpty() && !fromYear.isEmpty()) {
        if (const std::optional<QDate> first = DateOfTexts(fromDay, fromMonth, fromYear))
            range.first = QDateTime(*first, QTime(0, 0));
        else
            range.valid = false;
    }
    if (!toDay.isEmpty() && !toMonth.isEmpty() && !toYear.isEmpty()) {
        // The end bound is moved to the midnight that starts the next day, so every time on the
        // chosen last day lies before it. For example, To day 5 becomes the start of day 6.
        if (const std::optional<QDate> last = DateOfTexts(toDay, toMonth, toYear))
            range.last = QDateTime(last->addDays(1), QTime(0, 0));
        else
            range.valid = false;
    }
    return range;
}

bool SearchDateStepAllowed(const SearchDateTexts& texts, SearchDateBox box, int step)
{
    // A blank or non-numeric box reads as 0, which makes the rebuilt QDate invalid, so a step is
    // refused while its side is incomplete.
    const auto number = [&texts](SearchDateBox b) { return texts[std::size_t(b)].trimmed().toInt(); };
    const bool from = box == SearchDateBox::FromMonth || box == SearchDateBox::FromDay || box == SearchDateBox::FromYear;
    int month = number(from ? SearchDateBox::FromMonth : SearchDateBox::ToMonth);
    int day = number(from ? SearchDateBox::FromDay : SearchDateBox::ToDay);
    int year = number(from ? SearchDateBox::FromYear : SearchDateBox::ToYear);
    switch (box) {
    case SearchDateBox::FromMonth:
    case SearchDateBox::ToMonth: month += step; break;
    case SearchDateBox::FromDay: day += step; break;
    case SearchDateBox::ToDay: day += step + 1; break;
    case SearchDateBox::FromYear:
    case SearchDateBox::ToYear: year += step; break;
    }
    // The side is rebuilt with the step applied and kept only if the result is a real date. For
    // example, From month 1 with day 31 refuses a month step up, because month 2 has no day 31.
    return QDate(year, month, day).isValid();
}

QString StudyListDateText(const QString& stored)
{
    // ISO text is tried first, then the space-separated form. Text that neither parses is returned
    // unchanged, so the list still shows what was stored.
    QDateTime when = QDateTime::fromString(stored.trimmed(), Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(stored.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid())
        return stored;
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::fromStdString(zave::core::FormatDisplayDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute()));
}

std::vector<StudyListRow> ReadStudyRows(CDB_StudiesShort& studies)
{
    std::vector<StudyListRow> rows;
    // The loop ends at either end of the recordset, so an empty result gives an empty vector, and
    // the recordset is left past its last row.
    for (; !studies.IsEOF() && !studies.IsBOF(); studies.MoveNext())
        rows.push_back({studies.GetID(), studies.GetFecha(), studies.GetPaciente(), studies.GetPacienteDNI(),
                        studies.GetPacienteId(), studies.GetSolicitante(), studies.GetTipoEstudio()});
    return rows;
}

std::string StudiesUnreadMessage(StudyListRead read, const QString& databaseWords)
{
    // A blank database text is replaced by a dash so the message never ends on an empty slot.
    const QString words = databaseWords.trimmed().isEmpty() ? QStringLiteral("-") : databaseWords;
    return zave::dbui::FailureMessage(
        {read == StudyListRead::Opening ? kStudiesUnreadAtOpeningText : kStudiesUnreadAtSearchText,
         kStudyInMemoryKeptText},
        words);
}

BOOL LoadStoredStudy(CZaveDatabase* database, int studyId, TStudyData& study, ISamplerBlocks* sampler,
                     std::filesystem::path* folderWithoutFiles)
{
    // Cleared before anything else, so a caller never keeps a folder from an earlier call when
    // this one fails early.
    if (folderWithoutFiles)
        folderWithoutFiles->clear();
    BOOL read = FALSE;
    // A database exception is reported and then handled like a missing row: read stays FALSE and
    // the function returns FALSE.
    try {
        read = CDB_Estudios(database).GetStudyData4(studyId, study);
    } catch (const CDBException& e) {
        ReportDatabaseError(e.m_strError, e.m_strStatement);
    }
    if (!read) {
        zave::log::Warning("study " + std::to_string(studyId) + " has no row to open");
        return FALSE;
    }
    CDB_DataEstudios signal(database);
    // Types 0 and 2 are read as one signal file; every other type is read as stage files.
    const BOOL signalRead = study.m_nStudyType == 0 || study.m_nStudyType == 2
                                ? signal.ReadSignalFile(studyId, study, sampler)
                                : signal.ReadStageFiles(studyId, study, sampler);
    if (folderWithoutFiles)
        *folderWithoutFiles = signal.m_FolderWithoutFiles;
    return signalRead;
}

bool DeleteStoredStudy(CZaveDatabase* database, int studyId, QString* why, QString* leftover)
{
    // The names first: once the rows are gone nothing tells which files were the study's.
    std::vector<QString> files;
    try {
        // Column 2 of each returned row is taken as a file name. If reading fails, the function
        // returns before anything is deleted.
        for (const QVariantList& row : database->Execute(QStringLiteral("GetSignalData2"), {studyId}).rows)
            files.push_back(row.value(2).toString());
    } catch (const CDBException& e) {
        if (why)
            *why = e.m_strError;
        return false;
    }
    CDB_Estudios rows(database);
    // Only exactly one deleted row counts as success. Otherwise the delete error is handed back
    // and no file is touched.
    if (rows.DeleteStudy(studyId) != 1) {
        if (why)
            *why = rows.m_strDeleteError;
        return false;
    }
    // The files go only after the row is gone. Names that could not be removed come back one per
    // line in leftover, and the result is still true.
    const std::vector<QString> stayed = CDB_DataEstudios(database).RemoveSignalFiles(files);
    if (leftover)
        *leftover = QStringList(stayed.begin(), stayed.end()).join(u'\n');
    return true;
}
