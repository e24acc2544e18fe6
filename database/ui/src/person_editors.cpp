// The rules of the patient and attendant editors.

#include "zave/database/ui/person_editors.h"

#include "zave/database/pending_sql.h"
#include "zave/database/ui/texts.h"
#include "zave/database/zave_database.h"

#include "zave/core/helpers.h"

#include <zave/log.h>

using zave::dbui::IntegerRangeText;
using zave::dbui::ResText;
using zave::dbui::TooManyCharactersText;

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
    return QString::fromStdString(FormatResourceString(kStrAgeYears, years, int(years == 1 ? ' ' : 's')));
}

bool WithdrawPendingEntry(CZaveDatabase& database, const QString& entryId)
{
    if (entryId.isEmpty())
        return false;
    try {
        CPendingSqlFile& file = database.PendingFile();
        CPendingSqlFile::Lock lock(file);
        bool complete = true;
        const std::vector<std::string> records = file.ReadAll(&complete);
        // A damaged file is left whole for the replay to report.
        if (!complete)
            return false;
        std::vector<std::string> kept;
        bool removed = false;
        for (const std::string& text : records) {
            const std::optional<PendingRecord> record = DecodePendingRecord(text);
            if (record && record->marker == PendingMarker::None && record->entryId == entryId) {
                removed = true;
                continue;
            }
            kept.push_back(text);
        }
        if (removed)
            file.Rewrite(kept);
        return removed;
    } catch (const std::exception& e) {
        zave::log::Warning(std::string("a pending entry could not be withdrawn: ") + e.what());
        return false;
    }
}

// ---- Shared rules -----------------------------------------------------------------------------

void CPersonEditor::UpdateAge(const QDate& today)
{
    m_Age = AgeText(BirthDate(), today);
}

bool CPersonEditor::StepBirthDate(DateField field, int delta, const QDate& today)
{
    int day = m_Day, month = m_Month, year = m_Year;
    switch (field) {
    case DateField::Day:
        day += delta;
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
    if (!QDate::isValid(year, month, day))
        return false;
    m_Day = day;
    m_Month = month;
    m_Year = year;
    UpdateAge(today);
    return true;
}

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
        if (r.value < r.low || r.value > r.high)
            return EditorRefusal{DateControl(r.field), IntegerRangeText(r.low, r.high)};
    }
    return std::nullopt;
}

void CPersonEditor::TakeBirthDate(const QDateTime& birth, const QDate& today)
{
    const QDate date = birth.isValid() ? birth.date() : today;
    m_Year = date.year();
    m_Month = date.month();
    m_Day = date.day();
    if (date <= today)
        UpdateAge(today);
}

void CPersonEditor::Prepare(const QDate& today)
{
    // A read that fails is reported after the other steps, so the editor still opens ready.
    std::optional<CDBException> failure;
    auto read = [&](const auto& step) {
        try {
            step();
            return true;
        } catch (const CDBException& e) {
            if (!failure)
                failure = e;
            return false;
        }
    };
    m_Today = today;
    read([&] { FillLists(); });
    m_FamilyName = m_Name;
    m_Day = today.day();
    m_Month = today.month();
    m_Year = today.year();
    m_Age = AgeText(today, today);
    if (m_Edit) {
        m_ReadFailed = !read([&] { Load(); });
    } else if (m_AutoId && m_pDatabase) {
        // Editing a stored person never makes a new id.
        read([&] {
            CDB_NextID next(m_pDatabase);
            m_IdText = m_Prefix + QString::number(next.GetNextID(NextIdTable()));
        });
    }
    if (m_Sex.isEmpty())
        m_Sex = ResText(MaleString());
    if (failure)
        throw *failure;
}

std::optional<EditorRefusal> CPersonEditor::Save()
{
    // A record that could not be read is never written over with what the editor shows.
    if (m_ReadFailed)
        return EditorRefusal{0, ResText(kStrRecordNotRead)};
    const QString message = ResText(m_Edit ? UpdateErrorString() : InsertErrorString());
    // The fields the dialog marks as required: the database is not relied on to refuse them.
    for (const TextField& field : Fields()) {
        const bool required = field.controlId == IdControl() || field.value == &m_FirstName ||
                              field.value == &m_FamilyName;
        if (required && field.value->trimmed().isEmpty())
            return EditorRefusal{field.controlId, message};
    }
    const QDate birth = BirthDate();
    if (!birth.isValid())
        return EditorRefusal{DateControl(DateField::Day), message};
    if (auto refusal = CheckBirthDate(birth))
        return refusal;
    // The id text names one person: the New Study dialog finds the edited person by it.
    if (!m_Edit || m_IdText != m_LoadedIdText) {
        try {
            if (CountOthersWithId(m_IdText) > 0)
                return EditorRefusal{IdControl(), message};
        } catch (const CDBException& e) {
            zave::log::Warning(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError).toStdString());
        }
    }
    // A retry replaces this editor's earlier refused insert, so the person is added once.
    if (!m_Edit && !m_PendingEntry.isEmpty() && m_pDatabase) {
        WithdrawPendingEntry(*m_pDatabase, m_PendingEntry);
        m_PendingEntry.clear();
    }
    const int result = Write(birth, &m_PendingEntry);
    if (result > 0)
        return std::nullopt;
    return EditorRefusal{0, message};
}

namespace {

int CountOthers(CZaveDatabase* db, const char* statement, const QString& idText, int editedId)
{
    const StatementResult result = db->Execute(QString::fromLatin1(statement), {idText, editedId});
    return result.rows.empty() || result.rows.front().isEmpty() ? 0 : result.rows.front().front().toInt();
}

}  // namespace

// ---- Patients ---------------------------------------------------------------------------------

std::vector<TextField> CPatientEditor::Fields()
{
    return {{1086, &m_IdText, 20},   {1071, &m_FirstName, 30}, {1072, &m_FamilyName, 30},
            {1090, &m_Nationality, 20}, {1832, &m_Insurance, kInsuranceLimit}, {1091, &m_Address, 50},
            {1219, &m_ZipCode, 10},  {1220, &m_City, 25},      {1047, &m_State, 25},
            {1092, &m_Phone, 15},    {1096, &m_Fax, 15},       {1093, &m_Email, 30}};
}

std::optional<EditorRefusal> CPatientEditor::CheckBirthDate(const QDate& birth)
{
    const QDate today = m_Today.isValid() ? m_Today : QDate::currentDate();
    if (birth < today)
        return std::nullopt;
    return EditorRefusal{DateControl(DateField::Year), ResText(kStrPatientBirthDateMissing)};
}

UINT CPatientEditor::MaleString() const { return kStrPatientMale; }
UINT CPatientEditor::UpdateErrorString() const { return kStrPatientUpdateError; }
UINT CPatientEditor::InsertErrorString() const { return kStrPatientInsertError; }

int CPatientEditor::DateControl(DateField field) const
{
    return field == DateField::Day ? 1162 : field == DateField::Month ? 1114 : 1164;
}

void CPatientEditor::FillProfessions()
{
    m_Professions.Clear();
    m_ProfessionIndex = -1;
    if (!m_pDatabase)
        return;
    CDB_ProfessionsNames rs(m_pDatabase);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext())
        m_Professions.Add(rs.GetNameField(), rs.GetRecordId());
}

void CPatientEditor::SelectProfession()
{
    const int index = m_Professions.FindPrefix(m_Profession);
    if (index >= 0) {
        m_ProfessionIndex = index;
        m_Profession = m_Professions.At(index).text;
    }
}

void CPatientEditor::Load()
{
    TPatientData p;
    BOOL read = FALSE;
    if (m_pDatabase) {
        CDB_Pacientes rs(m_pDatabase);
        read = rs.GetPatientData2(m_EditedId, &p);
    }
    m_FirstName = p.firstName;
    m_FamilyName = p.familyName;
    m_IdText = p.patientId;
    m_LoadedIdText = p.patientId;
    m_Address = p.address;
    m_City = p.city;
    m_State = p.state;
    m_ZipCode = p.zipCode;
    m_Email = p.email;
    m_Fax = p.fax;
    TakeBirthDate(p.birthDate, m_Today);
    m_Nationality = p.nationality;
    m_Insurance = p.insurance;
    m_Sex = p.sex;
    m_Phone = p.phone;
    const int index = m_Professions.FindPrefix(p.profession);
    if (index >= 0) {
        m_ProfessionIndex = index;
        m_Profession = m_Professions.At(index).text;
    }
    if (!read)
        throw CDBException(QStringLiteral("The patient's record %1 could not be read").arg(m_EditedId),
                           QStringLiteral("GetPatientData2"), -1);
}

int CPatientEditor::CountOthersWithId(const QString& idText)
{
    return CountOthers(m_pDatabase, "CountPatientsWithDni", idText, m_Edit ? m_EditedId : 0);
}

int CPatientEditor::Write(const QDate& birth, QString* pendingEntry)
{
    if (!m_pDatabase)
        return 0;
    TPatientData p;
    p.firstName = m_FirstName;
    p.familyName = m_FamilyName;
    p.patientId = m_IdText;
    p.address = m_Address;
    p.zipCode = m_ZipCode;
    p.city = m_City;
    p.state = m_State;
    p.email = m_Email;
    p.fax = m_Fax;
    p.birthDate = QDateTime(birth, QTime(0, 0));
    p.nationality = m_Nationality;
    p.insurance = m_Insurance;
    p.sex = m_Sex;
    p.phone = m_Phone;
    p.professionId = m_Professions.IsValid(m_ProfessionIndex) ? m_Professions.At(m_ProfessionIndex).data : 0;
    CDB_Pacientes rs(m_pDatabase);
    if (m_Edit) {
        p.id = m_EditedId;
        return rs.UpdatePatient(&p);
    }
    return rs.InsertPatient(&p, pendingEntry);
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

int COperatorEditor::DateControl(DateField field) const
{
    return field == DateField::Day ? 1119 : field == DateField::Month ? 1123 : 1121;
}

void COperatorEditor::FillTitles()
{
    m_Titles.Clear();
    m_TitleIndex = -1;
    if (!m_pDatabase)
        return;
    CDB_titleNames rs(m_pDatabase);
    rs.OpenAll();
    for (; !rs.IsEOF(); rs.MoveNext())
        m_Titles.Add(rs.GetNameField(), rs.GetRecordId());
    // A new attendant starts with the first title.
    if (m_Titles.Count() > 0) {
        m_TitleIndex = 0;
        m_Title = m_Titles.At(0).text;
    }
}

void COperatorEditor::SelectTitle()
{
    const int index = m_Titles.FindPrefix(m_Title);
    if (index >= 0) {
        m_TitleIndex = index;
        m_Title = m_Titles.At(index).text;
    }
}

void COperatorEditor::Load()
{
    TOperatorData p;
    BOOL read = FALSE;
    if (m_pDatabase) {
        CDB_Operadores rs(m_pDatabase);
        read = rs.GetOperatorData(m_EditedId, &p);
    }
    m_FirstName = p.firstName;
    m_FamilyName = p.familyName;
    m_IdText = p.attendantId;
    m_LoadedIdText = p.attendantId;
    m_Address = p.address;
    m_City = p.city;
    m_State = p.state;
    m_ZipCode = p.zipCode;
    TakeBirthDate(p.birthDate, m_Today);
    m_Sex = p.sex;
    m_Email = p.email;
    m_Phone = p.phone;
    // An attendant stored without a title keeps none: OK writes back what was read.
    if (p.title.isEmpty()) {
        m_TitleIndex = -1;
        m_Title.clear();
    }
    const int index = m_Titles.FindPrefix(p.title);
    if (index >= 0) {
        m_TitleIndex = index;
        m_Title = m_Titles.At(index).text;
    }
    if (!read)
        throw CDBException(QStringLiteral("The attendant's record %1 could not be read").arg(m_EditedId),
                           QStringLiteral("GetOperatorData"), -1);
}

int COperatorEditor::CountOthersWithId(const QString& idText)
{
    return CountOthers(m_pDatabase, "CountOperatorsWithDni", idText, m_Edit ? m_EditedId : 0);
}

int COperatorEditor::Write(const QDate& birth, QString* pendingEntry)
{
    if (!m_pDatabase)
        return 0;
    TOperatorData p;
    p.firstName = m_FirstName;
    p.familyName = m_FamilyName;
    p.attendantId = m_IdText;
    p.address = m_Address;
    p.city = m_City;
    p.zipCode = m_ZipCode;
    p.state = m_State;
    p.email = m_Email;
    p.sex = m_Sex;
    p.phone = m_Phone;
    p.birthDate = QDateTime(birth, QTime(0, 0));
    if (m_Titles.IsValid(m_TitleIndex)) {
        p.titleId = m_Titles.At(m_TitleIndex).data;
        p.title = m_Titles.At(m_TitleIndex).text;
    }
    CDB_Operadores rs(m_pDatabase);
    if (m_Edit) {
        p.id = m_EditedId;
        return rs.UpdateOperator(&p);
    }
    return rs.InsertOperator(&p, pendingEntry);
}

// ---- Searches ---------------------------------------------------------------------------------

namespace {

template <class Recordset>
std::vector<PersonRow> Rows(Recordset& rs)
{
    std::vector<PersonRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs.GetRecordId(), rs.GetDniField(), rs.GetNameField()});
    rs.Close();
    return rows;
}

}  // namespace

std::vector<PersonRow> ListPatients(CZaveDatabase* database)
{
    CDB_PatientsNames rs(database);
    rs.GetPatientsNames();
    return Rows(rs);
}

std::vector<PersonRow> SearchPatients(CZaveDatabase* database, const QString& first, const QString& family,
                                      const QString& id)
{
    CDB_PatientsNames rs(database);
    rs.GetPatientsFiltered(first, family, id);
    return Rows(rs);
}

std::vector<PersonRow> ListOperators(CZaveDatabase* database)
{
    CDB_operatorNames rs(database);
    rs.GetOperatorsNames();
    return Rows(rs);
}

std::vector<PersonRow> SearchOperators(CZaveDatabase* database, const QString& first, const QString& family,
                                       const QString& id)
{
    CDB_operatorNames rs(database);
    rs.GetOperatorsFiltered(first, family, id);
    return Rows(rs);
}
