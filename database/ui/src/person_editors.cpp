// The rules of the patient and attendant editors.

#include "zave/database/ui/person_editors.h"

#include "zave/database/pending_sql.h"
#include "zave/database/ui/texts.h"
#include "zave/database/zave_database.h"

#include "zave/core/helpers.h"

#include <QStringList>

#include <zave/log.h>

using zave::dbui::FailureMessage;
using zave::dbui::IntegerRangeText;
using zave::dbui::ResText;
using zave::dbui::TooManyCharactersText;

// Whole days divided by 365, ignoring leap days: 3652 days gives 10 years and 364 days gives 0. A
// birth after today, or an invalid date, gives 0.
long AgeInYears(const QDate& birth, const QDate& today)
{
    if (!birth.isValid() || !today.isValid())
        return 0;
    const qint64 days = birth.daysTo(today);
    return days < 0 ? 0 : long(days / 365);
}

QString AgeText(const QDate& birth, const QDate& today)
{
    const long years = AgeInYears(birth, today);
    // The last argument is a space when the age is exactly 1, and 's' otherwise.
    return QString::fromStdString(FormatResourceString(kStrAgeYears, years, int(years == 1 ? ' ' : 's')));
}

// An empty entry id means nothing is queued. The file is locked while it is read and rewritten.
// Any exception is reported as StillWaiting, so the caller writes nothing that could add the
// person twice.
PendingWithdrawal WithdrawPendingEntry(CZaveDatabase& database, const QString& entryId)
{
    if (entryId.isEmpty())
        return PendingWithdrawal::NotWaiting;
    try {
        CPendingSqlFile& file = database.PendingFile();
        CPendingSqlFile::Lock lock(file);
        bool complete = true;
        const std::vector<std::string> records = file.ReadAll(&complete);
        // A damaged file is left whole for the replay to report; the entry may be in it.
        if (!complete) {
            zave::log::Warning("a pending entry could not be withdrawn: the pending file " + file.Path().string() +
                               " is damaged");
            return PendingWithdrawal::StillWaiting;
        }
        std::vector<std::string> kept;
        bool removed = false;
        for (const std::string& text : records) {
            // Records that cannot be decoded, marked records and other entries are kept as they
            // were, in order. Every unmarked record with this entry id is dropped.
            const std::optional<PendingRecord> record = DecodePendingRecord(text);
            if (record && record->marker == PendingMarker::None && record->entryId == entryId) {
                removed = true;
                continue;
            }
            kept.push_back(text);
        }
        // With no match, the file is left untouched.
        if (!removed)
            return PendingWithdrawal::NotWaiting;
        file.Rewrite(kept);
        return PendingWithdrawal::Withdrawn;
    } catch (const std::exception& e) {
        zave::log::Warning(std::string("a pending entry could not be withdrawn: ") + e.what());
        return PendingWithdrawal::StillWaiting;
    }
}

namespace {

// A stored person the read found no row for: nothing the database has to say.
class CStoredPersonMissing : public CDBException {
public:
    using CDBException::CDBException;
};

// The write failed because the server went away, not because of what was written: the
// connection is lost and will be opened again at its next use.
bool ServerDidNotAnswer(const CZaveDatabase* database)
{
    // Usable but no longer open is taken to mean the connection dropped during the write.
    return database && database->IsUsable() && !database->IsOpen();
}

// The other rows with that id text (the edited row aside).
int CountOthers(CZaveDatabase* db, const char* statement, const QString& idText, int editedId)
{
    // A missing database, no rows or an empty first row all count as 0 others.
    if (!db)
        return 0;
    const StatementResult result = db->Execute(QString::fromLatin1(statement), {idText, editedId});
    // The count is the first column of the first row.
    return result.rows.empty() || result.rows.front().isEmpty() ? 0 : result.rows.front().front().toInt();
}

}  // namespace

// ---- Shared rules -----------------------------------------------------------------------------

void CPersonEditor::UpdateAge(const QDate& today)
{
    m_Age = AgeText(BirthDate(), today);
}

bool CPersonEditor::StepBirthDate(DateField field, int delta, const QDate& today)
{
    // The step is made on copies, so a refused step leaves the members as they were.
    int day = m_Day, month = m_Month, year = m_Year;
    switch (field) {
    case DateField::Day:
        day += delta;
        // Each part is range-checked on its own first; the whole date is checked below.
        if (day < 1 || day > 31)
            return false;
        break;
    case DateField::Month:
        month += delta;
        if (month < 1 || month > 12)
            return false;
        break;
    case DateField::Year:
        year += delta;
        if (year < kMinYear || year > kMaxYear)
            return false;
        break;
    }
    // Catches days the month does not have: day 31 with month 3 stepped one month gives the 31st
    // of April, which is refused.
    if (!QDate::isValid(year, month, day))
        return false;
    m_Day = day;
    m_Month = month;
    m_Year = year;
    UpdateAge(today);
    return true;
}

// The first field over its limit, in Fields() order, is the one refused; a limit of 0 means no
// limit. Whether the three date parts form a real date is left to Save.
std::optional<EditorRefusal> CPersonEditor::CheckLimits()
{
    for (const TextField& field : Fields()) {
        if (field.limit > 0 && field.value->size() > field.limit)
            return EditorRefusal{field.controlId, TooManyCharactersText(field.limit)};
    }
    const struct {
        DateField field;
        int value, low, high;
    } ranges[] = {{DateField::Day, m_Day, 1, 31},
                  {DateField::Month, m_Month, 1, 12},
                  {DateField::Year, m_Year, kMinYear, kMaxYear}};
    for (const auto& r : ranges) {
        // The day is checked first, then the month, then the year.
        if (r.value < r.low || r.value > r.high)
            return EditorRefusal{DateControl(r.field), IntegerRangeText(r.low, r.high)};
    }
    return std::nullopt;
}

// Always throws. Without words from the database, it throws CStoredPersonMissing, which Prepare
// knows not to copy into the message words.
void CPersonEditor::ThrowUnread(const char* whose, const char* statement, const QString& words) const
{
    if (!words.isEmpty())
        throw CDBException(words, QString::fromLatin1(statement), -1);
    throw CStoredPersonMissing(
        QStringLiteral("The %1's record %2 could not be read").arg(QLatin1String(whose)).arg(m_EditedId),
        QString::fromLatin1(statement), -1);
}

void CPersonEditor::TakeBirthDate(const QDateTime& birth, const QDate& today)
{
    // A stored birth date that is not valid is shown as today.
    const QDate date = birth.isValid() ? birth.date() : today;
    m_Year = date.year();
    m_Month = date.month();
    m_Day = date.day();
    // For a future date, the age Prepare set from today (0 years) stays.
    if (date <= today)
        UpdateAge(today);
}

void CPersonEditor::Prepare(const QDate& today)
{
    // A read that fails is reported after the other steps, so the editor still opens ready.
    std::optional<CDBException> failure;
    // The flags and words of any earlier Prepare are cleared.
    m_Unread = Unread{};
    // Runs one step and records its failure: the step's flag, the first exception (rethrown at the
    // end), and the first database text that is not CStoredPersonMissing's own message.
    auto read = [&](bool& unread, const auto& step) {
        try {
            step();
            return true;
        } catch (const CDBException& e) {
            unread = true;
            if (!failure)
                failure = e;
            if (m_Unread.words.isEmpty() && !dynamic_cast<const CStoredPersonMissing*>(&e))
                m_Unread.words = e.m_strError;
            return false;
        }
    };
    m_Today = today;
    // Lists are read before Load, which selects the stored profession or title in them.
    read(m_Unread.list, [&] { FillLists(); });
    // Defaults for a new person: the given name as family name, today as birth date, and age 0.
    m_FamilyName = m_Name;
    m_Day = today.day();
    m_Month = today.month();
    m_Year = today.year();
    m_Age = AgeText(today, today);
    if (m_Edit) {
        // Only a failed record read sets m_ReadFailed, which makes Save refuse.
        m_ReadFailed = !read(m_Unread.record, [&] { Load(); });
    } else if (m_AutoId && m_pDatabase) {
        // Editing a stored person never makes a new id.
        read(m_Unread.autoId, [&] {
            CDB_NextID next(m_pDatabase);
            m_IdText = m_Prefix + QString::number(next.GetNextID(NextIdTable()));
        });
    }
    // Also applies when a loaded record has no sex stored.
    if (m_Sex.isEmpty())
        m_Sex = ResText(MaleString());
    // Thrown only after every step has run, so the editor is ready to open even when a read
    // failed.
    if (failure)
        throw *failure;
}

std::string CPersonEditor::UnreadMessage() const
{
    // One line for each unfinished step, in the order list, record, id; an empty string when every
    // step succeeded.
    std::vector<UINT> lines;
    if (m_Unread.list)
        lines.push_back(ListUnreadString());
    if (m_Unread.record)
        lines.push_back(kStrRecordNotRead);
    if (m_Unread.autoId)
        lines.push_back(kStrAutoIdUnread);
    return lines.empty() ? std::string() : FailureMessage(lines, m_Unread.words);
}

std::optional<EditorRefusal> CPersonEditor::Save()
{
    // A record that could not be read is never written over with what the editor shows.
    if (m_ReadFailed)
        return EditorRefusal{0, ResText(kStrRecordNotRead)};
    // The generic refusal, used for missing required fields, a bad date and unexplained write
    // failures.
    const QString message = ResText(m_Edit ? UpdateErrorString() : InsertErrorString());
    // The fields the dialog marks as required: the database is not relied on to refuse them.
    for (const TextField& field : Fields()) {
        // Required fields are the id, found by control, and the two names, found by member
        // address. Text made only of spaces counts as empty.
        const bool required = field.controlId == IdControl() || field.value == &m_FirstName ||
                              field.value == &m_FamilyName;
        if (required && field.value->trimmed().isEmpty())
            return EditorRefusal{field.controlId, message};
    }
    const QDate birth = BirthDate();
    // An impossible date such as day 31 of month 2 is refused at the day box.
    if (!birth.isValid())
        return EditorRefusal{DateControl(DateField::Day), message};
    if (auto refusal = CheckBirthDate(birth))
        return refusal;
    // The id text names one person: the New Study dialog finds the edited person by it.
    const auto holder = [this]() -> std::optional<QString> {
        try {
            return IdTextHolder(m_IdText);
        } catch (const CDBException& e) {
            zave::log::Warning(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError).toStdString());
            return std::nullopt;
        }
    };
    // Editing a person whose id text is unchanged skips the lookup.
    if (!m_Edit || m_IdText != m_LoadedIdText) {
        if (const std::optional<QString> other = holder())
            return EditorRefusal{IdControl(), IdTakenMessage(*other)};
    }
    // A retry replaces this editor's earlier refused insert, so the person is added once: while
    // that entry may still wait for the next start, nothing is written now.
    if (!m_Edit && !m_PendingEntry.isEmpty() && m_pDatabase) {
        if (WithdrawPendingEntry(*m_pDatabase, m_PendingEntry) == PendingWithdrawal::StillWaiting) {
            const std::string told = FailureMessage({kStrEntryNotWithdrawn, kStrEntryWaitsForStart}, QString());
            return EditorRefusal{0, QString::fromStdString(told)};
        }
        m_PendingEntry.clear();
    }
    WriteRefusal refusal;
    // Write may store a new pending entry id for a refused insert, and fills refusal with what the
    // database said.
    const int result = Write(birth, &m_PendingEntry, &refusal);
    if (result > 0)
        return std::nullopt;
    if (ServerDidNotAnswer(m_pDatabase)) {
        // Nothing is wrong with the values: they stay for OK once the server answers.
        std::vector<UINT> lines{m_Edit ? kStrChangesNotStored : NotAddedString(), kStrEntriesStay};
        // A refused insert that was queued gets one more line, saying the addition waits.
        if (!m_Edit && !m_PendingEntry.isEmpty())
            lines.push_back(kStrAdditionPending);
        return EditorRefusal{0, QString::fromStdString(FailureMessage(lines, refusal.words))};
    }
    // A database that keeps the id text unique refused it: another person took it since the
    // check above (another workstation, at the same moment).
    if (refusal.duplicateKey)
        return EditorRefusal{IdControl(), IdTakenMessage(holder().value_or(QString()))};
    // Any other failure is refused at no particular control, with the generic message.
    return EditorRefusal{0, message};
}

namespace {

// Reads the names of a list table anew into the list (sorted; the data is the row id), with
// nothing selected.
template <class Recordset>
void FillNames(CZaveDatabase* db, CSortedList<int>& list, int& index)
{
    // Cleared before the database check, so a missing database leaves an empty list with nothing
    // selected.
    list.Clear();
    index = -1;
    if (!db)
        return;
    Recordset rs(db);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext())
        list.Add(rs.GetNameField(), rs.GetRecordId());
}

// Selects the first entry that begins with the text (ignoring case) and shows its name;
// nothing changes when none does.
void SelectPrefix(const CSortedList<int>& list, const QString& text, int& index, QString& shown)
{
    // The lookup ignores case. When nothing matches, both the index and the shown text keep their
    // earlier values.
    const int found = list.FindPrefix(text);
    if (found >= 0) {
        index = found;
        shown = list.At(found).text;
    }
}

// The stored person's record; false when it could not be read.
template <class Recordset, class Record>
bool ReadStored(CZaveDatabase* db, int id, BOOL (Recordset::*read)(int, Record*), Record* record)
{
    // False when there is no database; otherwise whatever the recordset's read returns.
    if (!db)
        return false;
    Recordset rs(db);
    return (rs.*read)(id, record);
}

// Writes the record over the stored person's when `edit`, else as a new person whose refused
// insert is kept under *pendingEntry. 1 when written; what the database said of a refusal in
// *refusal.
template <class Recordset, class Record>
int WriteStored(CZaveDatabase* db, Record& record, BOOL edit, int editedId,
                int (Recordset::*update)(const Record*, WriteRefusal*),
                int (Recordset::*insert)(const Record*, QString*, WriteRefusal*), QString* pendingEntry,
                WriteRefusal* refusal)
{
    // A missing database gives 0, which Save treats as a failed write.
    if (!db)
        return 0;
    Recordset rs(db);
    if (edit) {
        // The record is written under the id being edited, whatever id it had before.
        record.id = editedId;
        return (rs.*update)(&record, refusal);
    }
    return (rs.*insert)(&record, pendingEntry, refusal);
}

}  // namespace

// Must run after Prepare has set m_Today, which the birth date uses.
template <class Record>
void CPersonEditor::TakeRecord(const Record& record, const QString& idText)
{
    m_FirstName = record.firstName;
    m_FamilyName = record.familyName;
    m_IdText = idText;
    // Kept apart from m_IdText so Save can tell whether the id was changed.
    m_LoadedIdText = idText;
    m_Address = record.address;
    m_City = record.city;
    m_State = record.state;
    m_ZipCode = record.zipCode;
    m_Email = record.email;
    TakeBirthDate(record.birthDate, m_Today);
    m_Sex = record.sex;
    m_Phone = record.phone;
}

template <class Record>
void CPersonEditor::PutRecord(Record& record, QString& idText, const QDate& birth) const
{
    record.firstName = m_FirstName;
    record.familyName = m_FamilyName;
    idText = m_IdText;
    record.address = m_Address;
    record.zipCode = m_ZipCode;
    record.city = m_City;
    record.state = m_State;
    record.email = m_Email;
    record.sex = m_Sex;
    record.phone = m_Phone;
    // The birth date is stored at midnight.
    record.birthDate = QDateTime(birth, QTime(0, 0));
}

// The base ignores the holder and gives the generic update or insert refusal.
QString CPersonEditor::IdTakenMessage(const QString& /*holder*/) const
{
    return ResText(m_Edit ? UpdateErrorString() : InsertErrorString());
}

// ---- Patients ---------------------------------------------------------------------------------

std::vector<TextField> CPatientEditor::Fields()
{
    // The order is the order CheckLimits tests in, so it decides which over-long field is reported
    // first.
    return {{1086, &m_IdText, 20},   {1071, &m_FirstName, 30}, {1072, &m_FamilyName, 30},
            {1090, &m_Nationality, 20}, {1832, &m_Insurance, kInsuranceLimit}, {1091, &m_Address, 50},
            {1219, &m_ZipCode, 10},  {1220, &m_City, 25},      {1047, &m_State, 25},
            {1092, &m_Phone, 15},    {1096, &m_Fax, 15},       {1093, &m_Email, 30}};
}

std::optional<EditorRefusal> CPatientEditor::CheckBirthDate(const QDate& birth)
{
    // The day Prepare recorded is used, so a dialog left open across midnight still compares
    // against the day it opened.
    const QDate today = m_Today.isValid() ? m_Today : QDate::currentDate();
    // Only a birth strictly before today passes; today itself is refused at the year box.
    if (birth < today)
        return std::nullopt;
    return EditorRefusal{DateControl(DateField::Year), ResText(kStrPatientBirthDateMissing)};
}

UINT CPatientEditor::MaleString() const { return kStrPatientMale; }
UINT CPatientEditor::UpdateErrorString() const { return kStrPatientUpdateError; }
UINT CPatientEditor::InsertErrorString() const { return kStrPatientInsertError; }
UINT CPatientEditor::NotAddedString() const { return kStrPatientNotAdded; }
UINT CPatientEditor::ListUnreadString() const { return kStrProfessionsUnread; }

int CPatientEditor::DateControl(DateField field) const
{
    // Maps each date part to its box, so refusals point at the right control.
    return field == DateField::Day ? 1162 : field == DateField::Month ? 1114 : 1164;
}

void CPatientEditor::FillProfessions()
{
    // Clears the selection too; SelectProfession picks again afterwards.
    FillNames<CDB_ProfessionsNames>(m_pDatabase, m_Professions, m_ProfessionIndex);
}

void CPatientEditor::SelectProfession()
{
    SelectPrefix(m_Professions, m_Profession, m_ProfessionIndex, m_Profession);
}

void CPatientEditor::Load()
{
    TPatientData p;
    QString why;
    // Without a database the read counts as failed, and why stays empty.
    const bool read = m_pDatabase && CDB_Pacientes(m_pDatabase).GetPatientData2(m_EditedId, &p, &why);
    // Whatever p holds is taken even when the read failed, and the throw comes after that.
    TakeRecord(p, p.patientId);
    m_Nationality = p.nationality;
    m_Insurance = p.insurance;
    m_Fax = p.fax;
    // The stored profession name is matched by prefix against the list Prepare read first.
    SelectPrefix(m_Professions, p.profession, m_ProfessionIndex, m_Profession);
    if (!read)
        ThrowUnread("patient", "GetPatientData2", why);
}

std::optional<QString> CPatientEditor::IdTextHolder(const QString& idText)
{
    if (!m_pDatabase)
        return std::nullopt;
    // The edited id, or 0 for a new patient, goes with the id text.
    const StatementResult result =
        m_pDatabase->Execute(QStringLiteral("GetPatientWithDni"), {idText, m_Edit ? m_EditedId : 0});
    // No rows means no other holder.
    if (result.rows.empty())
        return std::nullopt;
    // "family, first", as the lists show it, of the names the patient has.
    QStringList names;
    const QVariantList& row = result.rows.front();
    // Column 0 is skipped; each later column is collapsed to single spaces, and empty ones are
    // dropped. A row with no names gives an empty string, which still means the id is taken.
    for (qsizetype column = 1; column < row.size(); ++column) {
        const QString name = row.at(column).toString().simplified();
        if (!name.isEmpty())
            names << name;
    }
    return names.join(QStringLiteral(", "));
}

QString CPatientEditor::IdTakenMessage(const QString& holder) const
{
    const std::string id = m_IdText.toStdString();
    // An empty holder gives the message that names no one.
    if (holder.isEmpty())
        return QString::fromStdString(FormatResourceString(kStrPatientIdTakenByAnother, id.c_str()));
    return QString::fromStdString(FormatResourceString(kStrPatientIdTaken, id.c_str(), holder.toStdString().c_str()));
}

int CPatientEditor::Write(const QDate& birth, QString* pendingEntry, WriteRefusal* refusal)
{
    TPatientData p;
    PutRecord(p, p.patientId, birth);
    p.nationality = m_Nationality;
    p.insurance = m_Insurance;
    p.fax = m_Fax;
    // Without a valid selection, the profession id is 0.
    p.professionId = m_Professions.IsValid(m_ProfessionIndex) ? m_Professions.At(m_ProfessionIndex).data : 0;
    return WriteStored(m_pDatabase, p, m_Edit, m_EditedId, &CDB_Pacientes::UpdatePatient, &CDB_Pacientes::InsertPatient,
                       pendingEntry, refusal);
}

// ---- Attendants -------------------------------------------------------------------------------

std::vector<TextField> COperatorEditor::Fields()
{
    return {{1085, &m_IdText, 20}, {1072, &m_FirstName, 30}, {1073, &m_FamilyName, 30},
            {1166, &m_Address, 50}, {1221, &m_ZipCode, 10},  {1222, &m_City, 30},
            {1223, &m_State, 30},   {1165, &m_Phone, 15},    {1081, &m_Email, 30}};
}

UINT COperatorEditor::MaleString() const { return kStrOperatorMale; }
UINT COperatorEditor::UpdateErrorString() const { return kStrOperatorUpdateError; }
UINT COperatorEditor::InsertErrorString() const { return kStrOperatorInsertError; }
UINT COperatorEditor::NotAddedString() const { return kStrAttendantNotAdded; }
UINT COperatorEditor::ListUnreadString() const { return kStrTitlesUnread; }

int COperatorEditor::DateControl(DateField field) const
{
    return field == DateField::Day ? 1119 : field == DateField::Month ? 1123 : 1121;
}

void COperatorEditor::FillTitles()
{
    FillNames<CDB_titleNames>(m_pDatabase, m_Titles, m_TitleIndex);
    // A new attendant starts with the first title.
    if (m_Titles.Count() > 0) {
        m_TitleIndex = 0;
        m_Title = m_Titles.At(0).text;
    }
}

void COperatorEditor::Load()
{
    TOperatorData p;
    const bool read = ReadStored(m_pDatabase, m_EditedId, &CDB_Operadores::GetOperatorData, &p);
    // The read flag is checked after the record is taken, so partial data is shown and then
    // reported.
    TakeRecord(p, p.attendantId);
    // An attendant stored without a title keeps none: OK writes back what was read.
    if (p.title.isEmpty()) {
        m_TitleIndex = -1;
        m_Title.clear();
    }
    SelectPrefix(m_Titles, p.title, m_TitleIndex, m_Title);
    if (!read)
        ThrowUnread("attendant", "GetOperatorData");
}

std::optional<QString> COperatorEditor::IdTextHolder(const QString& idText)
{
    // Only a count is known, so a taken id is reported with an empty holder.
    if (CountOthers(m_pDatabase, "CountOperatorsWithDni", idText, m_Edit ? m_EditedId : 0) > 0)
        return QString();
    return std::nullopt;
}

int COperatorEditor::Write(const QDate& birth, QString* pendingEntry, WriteRefusal* refusal)
{
    TOperatorData p;
    PutRecord(p, p.attendantId, birth);
    // Without a valid selection, p's title fields are left as constructed.
    if (m_Titles.IsValid(m_TitleIndex)) {
        p.titleId = m_Titles.At(m_TitleIndex).data;
        p.title = m_Titles.At(m_TitleIndex).text;
    }
    return WriteStored(m_pDatabase, p, m_Edit, m_EditedId, &CDB_Operadores::UpdateOperator,
                       &CDB_Operadores::InsertOperator, pendingEntry, refusal);
}

// ---- Searches ---------------------------------------------------------------------------------

namespace {

// The rows of a name list; `open` runs its statement.
template <class Recordset, class Open>
std::vector<PersonRow> Rows(CZaveDatabase* database, Open open)
{
    Recordset rs(database);
    open(rs);
    std::vector<PersonRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs.GetRecordId(), rs.GetDniField(), rs.GetNameField()});
    rs.Close();
    return rows;
}

}  // namespace

std::vector<PersonRow> ListPatients(CZaveDatabase* database)
{
    // Every patient, in the order the statement returns them.
    return Rows<CDB_PatientsNames>(database, [](CDB_PatientsNames& rs) { rs.GetPatientsNames(); });
}

std::vector<PersonRow> SearchPatients(CZaveDatabase* database, const QString& first, const QString& family,
                                      const QString& id)
{
    // The three texts are handed to the filtered statement as given.
    return Rows<CDB_PatientsNames>(database,
                                   [&](CDB_PatientsNames& rs) { rs.GetPatientsFiltered(first, family, id); });
}

std::vector<PersonRow> ListOperators(CZaveDatabase* database)
{
    // Every attendant, in the order the statement returns them.
    return Rows<CDB_operatorNames>(database, [](CDB_operatorNames& rs) { rs.GetOperatorsNames(); });
}

std::vector<PersonRow> SearchOperators(CZaveDatabase* database, const QString& first, const QString& family,
                                       const QString& id)
{
    // The three texts are handed to the filtered statement as given.
    return Rows<CDB_operatorNames>(database,
                                   [&](CDB_operatorNames& rs) { rs.GetOperatorsFiltered(first, family, id); });
}
