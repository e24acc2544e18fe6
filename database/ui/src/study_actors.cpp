// The New Study dialog's rules.

#include "zave/database/ui/study_actors.h"

#include "zave/database/database_settings.h"
#include "zave/database/ui/texts.h"
#include "zave/database/zave_database.h"
#include "zave/core/helpers.h"

#include <zave/registry.h>

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <string>
#include <tuple>

namespace {

constexpr int kPrefixChars = 14;  // the 15-byte buffer of the value, its terminating zero included

// Entries keep the order of the rows, so an entry's index equals its row's index. Each entry
// carries the display text, the id and the dni.
std::vector<ActorEntry> Entries(const std::vector<PersonRow>& rows, bool firstNameFirst)
{
    std::vector<ActorEntry> entries;
    entries.reserve(rows.size());
    for (const PersonRow& row : rows)
        entries.push_back({ActorListText(row.name, firstNameFirst), row.id, row.dni});
    return entries;
}

// The usual spellings of the boxes' units and of the units of length and mass no box takes,
// compared case and accents aside ("Kg", "metros", "centímetros").
constexpr QLatin1StringView kMetreSpellings("m mt mts mtr mtrs metre metres meter meters metro metros");
constexpr QLatin1StringView kKilogramSpellings(
    "kg kgs kgr kgrs kilo kilos kilogram kilograms kilogramme kilogrammes kilogramo kilogramos quilo quilos quilograma "
    "quilogramas");
// These are units of other measures. IsUnitWord needs them to tell a wrong unit from a word that
// is no unit at all.
constexpr QLatin1StringView kOtherUnitSpellings(
    "cm cms centimetre centimetres centimeter centimeters centimetro centimetros mm millimetre millimetres "
    "millimeter millimeters milimetro milimetros ft foot feet pie pies pe pes in inch inches pulgada pulgadas "
    "polegada polegadas lb lbs pound pounds libra libras st stone stones g gr grs gram grams gramme grammes gramo "
    "gramos grama gramas");

// Decomposes the word, drops its combining marks and case-folds it, then looks for it among the
// space-separated spellings as a whole word. For example, "Centímetros" becomes "centimetros" and
// is found, while "kgm" is not.
bool IsSpelledIn(const QString& word, QLatin1StringView spellings)
{
    static const QRegularExpression marks(QStringLiteral("\\p{M}"));
    const QString plain = word.normalized(QString::NormalizationForm_D).remove(marks).toCaseFolded();
    return QString(spellings).split(u' ').contains(plain);
}

// A text's length as its column counts it: a character beyond the Basic Multilingual Plane is one.
qsizetype CharactersIn(const QString& text) { return text.toUcs4().size(); }

// True for any listed unit, including the box's own, so a caller checks the own unit first.
bool IsUnitWord(const QString& word)
{
    return IsSpelledIn(word, kMetreSpellings) || IsSpelledIn(word, kKilogramSpellings) ||
           IsSpelledIn(word, kOtherUnitSpellings);
}

}  // namespace

// An absent key gives the defaults, and each absent value keeps its own default. A DWORD counts as
// true when it is non-zero. Both prefixes are cut to kPrefixChars characters.
ActorsSettings ReadActorsSettings()
{
    ActorsSettings settings;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return settings;
    DWORD value = 0;
    if (key.QueryDWORDValue("AutoGenerateID", value) == ERROR_SUCCESS)
        settings.autoId = value != 0;
    value = 0;
    if (key.QueryDWORDValue("NombreApellido", value) == ERROR_SUCCESS)
        settings.firstNameFirst = value != 0;
    std::string text;
    if (key.QueryStringValue("PatientID_Prefix", text) == ERROR_SUCCESS)
        settings.patientPrefix = QString::fromStdString(text).left(kPrefixChars);
    text.clear();
    if (key.QueryStringValue("OperatorID_Prefix", text) == ERROR_SUCCESS)
        settings.operatorPrefix = QString::fromStdString(text).left(kPrefixChars);
    return settings;
}

// Swaps the text around its first comma: "Family,Given" gives "Given, Family", and later commas
// stay in the first part. With the setting off, the stored text is returned as it is.
QString ActorListText(const QString& storedName, bool firstNameFirst)
{
    if (!firstNameFirst)
        return storedName;
    // Without a comma the whole text counts as the part after it.
    const qsizetype comma = storedName.indexOf(u',');
    const QString before = comma < 0 ? QString() : storedName.left(comma);
    const QString after = storedName.mid(comma + 1);
    // "Doe" gives "Doe, ", because before is empty.
    return QStringLiteral("%1, %2").arg(after, before);
}

std::vector<ActorEntry> ReadPatientEntries(CZaveDatabase* database, bool firstNameFirst)
{
    return Entries(ListPatients(database), firstNameFirst);
}

std::vector<ActorEntry> ReadAttendantEntries(CZaveDatabase* database, bool firstNameFirst)
{
    return Entries(ListOperators(database), firstNameFirst);
}

// Returns the first entry whose text starts with text, case aside. An empty text matches entry 0
// whenever the list is not empty.
int FindEntryByPrefix(const std::vector<ActorEntry>& entries, const QString& text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text.startsWith(text, Qt::CaseInsensitive))
            return int(i);
    return -1;
}

// The loop does not stop at a match, so when two entries share a dni the last one is returned.
int FindEntryByDni(const std::vector<ActorEntry>& entries, const QString& dni)
{
    int found = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].dni == dni)
            found = int(i);
    return found;
}

// No query is run for a null database or a patient id of 0 or less. Only the first row's first two
// columns are read, weight then height.
std::optional<StudyMeasures> ReadLastMeasures(CZaveDatabase* database, int patientId)
{
    if (!database || patientId <= 0)
        return std::nullopt;
    const StatementResult result = database->Execute(QStringLiteral("GetPatientLastMeasures"), {patientId});
    if (result.rows.empty() || result.rows.front().size() < 2)
        return std::nullopt;
    const QVariant& weight = result.rows.front()[0];
    const QVariant& height = result.rows.front()[1];
    StudyMeasures measures;
    // A weight of 72.6 is shown as "73", and a height of 1.7 as "1.70". A null or non-positive
    // value leaves its field empty, so the result can hold two empty fields.
    if (!weight.isNull() && weight.toDouble() > 0)
        measures.weight = QString::number(qRound(weight.toDouble()));
    if (!height.isNull() && height.toDouble() > 0)
        measures.height = QString::number(height.toDouble(), 'f', 2);
    return measures;
}

std::optional<EditorRefusal> TakeMeasures(QString& height, QString& weight, int heightBox, int weightBox)
{
    // Beyond the tallest, shortest, heaviest and lightest person ever measured. A number may
    // carry its box's unit in any usual spelling ("1,70 mts", "72 Kg."); one followed by a unit of
    // another measure, or another box's, carries another unit ("170 cm", "72 lb", "1.70 kg").
    const struct {
        QString* text;
        int box;
        double least, most;
        // Used only to show a refused value: 2.8 is shown as "2.80" and 700 as "700.0".
        int decimals;  // as the paper prints the value
        QLatin1StringView unit;
        UINT impossible, noNumber, otherUnit;
    } measures[] = {
        {&height, heightBox, 0.3, 2.75, 2, kMetreSpellings, kStrImpossibleHeight, kStrHeightNoNumber,
         kStrHeightOtherUnit},
        {&weight, weightBox, 0.5, 650.0, 1, kKilogramSpellings, kStrImpossibleWeight, kStrWeightNoNumber,
         kStrWeightOtherUnit},
    };
    // Captures an optional sign and a number with point or comma decimals, then a word of letters
    // with an optional dot after it, then whatever follows.
    static const QRegularExpression numberAndWord(
        QStringLiteral("^([+-]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+))\\s*(\\p{L}+)\\.?\\s*(.*)$"));
    // Height is checked first, so its refusal returns before weight is looked at, and an empty box
    // is skipped.
    for (const auto& m : measures) {
        *m.text = m.text->trimmed();
        if (m.text->isEmpty())
            continue;
        const QString& typed = *m.text;
        const auto refused = [&](UINT text, const QString& shown) {
            const std::string said = FormatResourceString(text, shown.toStdString().c_str());
            return EditorRefusal{m.box, QString::fromStdString(said)};
        };
        QString number = typed;
        // For "1,70 mts" the number "1,70" is kept. For "170 cm" the wrong-unit refusal follows.
        // For "72 kg extra", text follows the unit, so the whole text stays and fails as no
        // number; "72 abc" fails the same way.
        if (const QRegularExpressionMatch parts = numberAndWord.match(typed); parts.hasMatch()) {
            const QString word = parts.captured(2);
            const bool own = IsSpelledIn(word, m.unit);
            if (own && parts.capturedView(3).isEmpty())
                number = parts.captured(1);
            else if (!own && IsUnitWord(word))
                return refused(m.otherUnit, typed);
        }
        number.replace(u',', u'.');
        bool read = false;
        const double value = number.toDouble(&read);
        // Infinite and NaN results are refused like unreadable text.
        if (!read || !std::isfinite(value))
            return refused(m.noNumber, typed);
        if (value < m.least || value > m.most)
            return refused(m.impossible, QString::number(value, 'f', m.decimals));
        // Every digit typed is kept, so that a value shown again and left as it is stays the same.
        *m.text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

std::optional<EditorRefusal> StudyTextTooLong(UINT labelsTemplate, int control, const char* label, const QString& text)
{
    // Counts code points, so a character beyond the Basic Multilingual Plane counts as one.
    const qsizetype characters = CharactersIn(text);
    if (characters <= CStudyActors::kStudyTextLimit)
        return std::nullopt;
    // The field's label is looked up with fallback text, and its '&' accelerator marks are dropped
    // before it is placed in the message with the limit and the count.
    const QString field = zave::dbui::DlgText(labelsTemplate, control, label).remove(u'&');
    return EditorRefusal{control, QString::fromStdString(FormatResourceString(kStrFieldTooLong,
                                                                              field.toStdString().c_str(),
                                                                              CStudyActors::kStudyTextLimit,
                                                                              int(characters)))};
}

// Returns an empty string when both lists were read, and a combined text when neither was read.
std::string ListsUnreadMessage(bool patients, bool attendants, const QString& databaseWords)
{
    if (!patients && !attendants)
        return {};
    const UINT which = patients && attendants ? kStrPeopleUnread : patients ? kStrPatientsUnread : kStrAttendantsUnread;
    return zave::dbui::FailureMessage({which, kStrListsFillLater}, databaseWords);
}

// ---- CStudyActors ---------------------------------------------------------------------------

void CStudyActors::TakeLastMeasures(const std::optional<StudyMeasures>& latest)
{
    // Non-empty latest measures overwrite the boxes, and the resulting pair is remembered as
    // prefilled.
    if (latest) {
        if (!latest->height.isEmpty())
            m_Height = latest->height;
        if (!latest->weight.isEmpty())
            m_Weight = latest->weight;
        m_Prefilled = StudyMeasures{m_Height, m_Weight};
        return;
    }
    // Without measures, the boxes go back to an empty height and kFirstWeight only if they still
    // hold exactly what was prefilled, so values typed since then survive.
    if (m_Prefilled && *m_Prefilled == StudyMeasures{m_Height, m_Weight}) {
        m_Height.clear();
        m_Weight = QString::fromLatin1(kFirstWeight);
    }
    m_Prefilled.reset();
}

void CStudyActors::TakePatients(std::vector<ActorEntry> entries)
{
    // The indices are left alone, and each caller sets the selection afterwards.
    m_Patients = std::move(entries);
    m_PatientsUnread = false;
}

void CStudyActors::TakeAttendants(std::vector<ActorEntry> entries)
{
    m_Attendants = std::move(entries);
    m_AttendantsUnread = false;
}

void CStudyActors::SetPatients(std::vector<ActorEntry> entries)
{
    TakePatients(std::move(entries));
    // The new list drops any patient selection, and OK is recomputed.
    m_PatientIndex = -1;
    UpdateOk();
}

void CStudyActors::SetAttendants(std::vector<ActorEntry> entries, int lastAttendantPos)
{
    TakeAttendants(std::move(entries));
    m_AttendantIndex = -1;
    // The selection is restored to lastAttendantPos through AttendantSelected. A value of -1 or
    // one out of range leaves none selected and turns New on.
    AttendantSelected(lastAttendantPos);
}

// Only the list's Edit button is turned off; its New button keeps its state.
void CStudyActors::ListUnread(ActorList list)
{
    if (list == ActorList::Patients) {
        m_Patients.clear();
        m_PatientIndex = -1;
        m_Buttons.editPatient = false;
        m_PatientsUnread = true;
    } else {
        m_Attendants.clear();
        m_AttendantIndex = -1;
        m_Buttons.editAttendant = false;
        m_AttendantsUnread = true;
    }
    UpdateOk();
}

void CStudyActors::AttendantsRefilled(std::vector<ActorEntry> entries, int lastAttendantPos)
{
    // The last position is used only while no attendant text is typed. Otherwise -1 leaves none
    // selected.
    SetAttendants(std::move(entries), m_AttendantText.isEmpty() ? lastAttendantPos : -1);
}

void CStudyActors::SelectPatient(int index)
{
    // An index out of range gives -1 and leaves the text unchanged.
    m_PatientIndex = index >= 0 && index < int(m_Patients.size()) ? index : -1;
    if (m_PatientIndex >= 0)
        m_PatientText = m_Patients[std::size_t(m_PatientIndex)].text;
}

void CStudyActors::SelectAttendant(int index)
{
    m_AttendantIndex = index >= 0 && index < int(m_Attendants.size()) ? index : -1;
    if (m_AttendantIndex >= 0)
        m_AttendantText = m_Attendants[std::size_t(m_AttendantIndex)].text;
}

void CStudyActors::UpdateOk()
{
    // OK needs both a patient and an attendant selected.
    m_Buttons.ok = m_PatientIndex >= 0 && m_AttendantIndex >= 0;
}

void CStudyActors::PatientSelected(int index)
{
    SelectPatient(index);
    m_Buttons.newPatient = m_PatientIndex < 0;
    m_Buttons.editPatient = m_PatientIndex >= 0;
    UpdateOk();
}

void CStudyActors::PatientTyped()
{
    // Typing drops the selection even when the text matches an entry.
    m_PatientIndex = -1;
    m_Buttons.newPatient = true;
    m_Buttons.editPatient = false;
    UpdateOk();
}

void CStudyActors::AttendantSelected(int index)
{
    SelectAttendant(index);
    m_Buttons.newAttendant = m_AttendantIndex < 0;
    m_Buttons.editAttendant = m_AttendantIndex >= 0;
    UpdateOk();
}

void CStudyActors::AttendantTyped()
{
    m_AttendantIndex = -1;
    m_Buttons.newAttendant = true;
    m_Buttons.editAttendant = false;
    UpdateOk();
}

void CStudyActors::PatientCreated(std::vector<ActorEntry> entries, const QString& editorName)
{
    TakePatients(std::move(entries));
    // Selects the first entry whose text starts with the editor's name, case aside. If none
    // matches, New and Edit are both off.
    SelectPatient(FindEntryByPrefix(m_Patients, editorName));
    m_Buttons.newPatient = false;
    m_Buttons.editPatient = m_PatientIndex >= 0;
    UpdateOk();
}

void CStudyActors::PatientEdited(std::vector<ActorEntry> entries, const QString& idText)
{
    TakePatients(std::move(entries));
    // Matches on dni, so a renamed patient is still found. Duplicate dnis pick the last entry.
    SelectPatient(FindEntryByDni(m_Patients, idText));
    m_Buttons.newPatient = false;
    m_Buttons.editPatient = m_PatientIndex >= 0;
    UpdateOk();
}

void CStudyActors::PatientFound(const QString& name, const QString& idText)
{
    // When the dni is found, SelectPatient replaces this name with the entry's text. Otherwise the
    // name stays, with no selection and OK off.
    m_PatientText = name;
    SelectPatient(FindEntryByDni(m_Patients, idText));
    m_Buttons.newPatient = false;
    m_Buttons.editPatient = m_PatientIndex >= 0;
    UpdateOk();
}

void CStudyActors::AttendantCreated(std::vector<ActorEntry> entries, const QString& editorName)
{
    TakeAttendants(std::move(entries));
    SelectAttendant(FindEntryByPrefix(m_Attendants, editorName));
    m_Buttons.newAttendant = false;
    m_Buttons.editAttendant = m_AttendantIndex >= 0;
    UpdateOk();
}

void CStudyActors::AttendantEdited(std::vector<ActorEntry> entries, const QString& idText)
{
    TakeAttendants(std::move(entries));
    SelectAttendant(FindEntryByDni(m_Attendants, idText));
    // Unlike PatientEdited, the New button is left as it was.
    m_Buttons.editAttendant = m_AttendantIndex >= 0;
    UpdateOk();
}

void CStudyActors::AttendantFound(const QString& name, const QString& idText)
{
    // As in PatientFound, the entry's text replaces the name when the dni is found.
    m_AttendantText = name;
    SelectAttendant(FindEntryByDni(m_Attendants, idText));
    m_Buttons.newAttendant = false;
    m_Buttons.editAttendant = m_AttendantIndex >= 0;
    UpdateOk();
}

int CStudyActors::SelectedPatientId() const
{
    // 0 when nothing is selected.
    return m_PatientIndex >= 0 ? m_Patients[std::size_t(m_PatientIndex)].id : 0;
}

int CStudyActors::SelectedAttendantId() const
{
    return m_AttendantIndex >= 0 ? m_Attendants[std::size_t(m_AttendantIndex)].id : 0;
}

std::optional<EditorRefusal> CStudyActors::CheckLimits() const
{
    // The texts are checked in this order, and only the first one over kTextLimit code points is
    // refused.
    const std::pair<int, const QString*> texts[] = {
        {kAttendantList, &m_AttendantText}, {kPatientList, &m_PatientText},
        {kOperatorList, &m_OperatorText},   {kReferring, &m_Referring}};
    for (const auto& [control, text] : texts)
        if (CharactersIn(*text) > kTextLimit)
            return EditorRefusal{control, zave::dbui::TooManyCharactersText(kTextLimit)};
    // The two study texts are refused with their field named, before a save could lose them.
    const std::tuple<int, const QString*, const char*> studyTexts[] = {
        {kMedication, &m_Medication, "Medication"}, {kAdditionalInfo, &m_AdditionalInfo, "Additional Information"}};
    for (const auto& [control, text, fallback] : studyTexts)
        if (std::optional<EditorRefusal> refusal = StudyTextTooLong(kLabelsTemplate, control, fallback, *text))
            return refusal;
    return std::nullopt;
}

std::optional<EditorRefusal> CStudyActors::Accept()
{
    // The order is: limits, then patient, then attendant, then measures; the ids are stored only
    // when every check passes. Because TakeMeasures rewrites the height box before it checks
    // weight, a weight refusal leaves the height already normalised.
    if (std::optional<EditorRefusal> refusal = CheckLimits())
        return refusal;
    // OK is disabled until both are chosen; Enter on the default button still comes here.
    if (m_PatientIndex < 0)
        return EditorRefusal{kPatientList, QString()};
    if (m_AttendantIndex < 0)
        return EditorRefusal{kAttendantList, QString()};
    if (std::optional<EditorRefusal> refusal = TakeMeasures(m_Height, m_Weight, kHeight, kWeight))
        return refusal;
    m_PatientId = SelectedPatientId();
    m_AttendantId = SelectedAttendantId();
    return std::nullopt;
}
