// What a save of a stored study writes when another workstation stored its values since this one
// read them: the values changed here, value by value, over those the database keeps.

#include "zave/document/study_values_merge.h"

#include "zave/core/helpers.h"
#include "zave/print/print_planning.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace zave::study_values {
namespace {

constexpr StudyValue kStudyValues[] = {
    StudyValue::Date,           StudyValue::Patient,        StudyValue::Operator,
    StudyValue::Referring,      StudyValue::Attendant,      StudyValue::Institution,
    StudyValue::Weight,         StudyValue::Height,         StudyValue::Interpretation,
    StudyValue::Medication,     StudyValue::AdditionalInfo, StudyValue::StudyType,
    StudyValue::ProtocolName,   StudyValue::ProtocolDescription, StudyValue::ProtocolType,
    StudyValue::Observations,   StudyValue::PrintConfig,    StudyValue::SaveFormat,
};

constexpr StudyValue kRowValues[] = {
    StudyValue::Systolic,   StudyValue::Diastolic,       StudyValue::HeartRate,
    StudyValue::Mets,       StudyValue::Load,            StudyValue::RowName,
    StudyValue::PrintTime,  StudyValue::PrintPercentage, StudyValue::StageInterpretation,
    StudyValue::MeasurementLead, StudyValue::ComparisonLead,
};

// A text as a line shows it: "-" for an empty one.
std::string ShownText(const std::string& text) { return text.empty() ? "-" : text; }
std::string ShownText(const QString& text) { return ShownText(text.toStdString()); }

// A person or place: by name where the version has one, else by its number.
std::string ShownNamed(const QString& name, int id)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? std::to_string(id) : trimmed.toStdString();
}

// ---- the study's own values ----

// The study's values kept as plain texts.
QString TStudyData::*StudyText(StudyValue value)
{
    switch (value) {
    case StudyValue::Operator: return &TStudyData::m_strOperator;
    case StudyValue::Referring: return &TStudyData::m_strReferring;
    case StudyValue::Height: return &TStudyData::m_strHeight;
    case StudyValue::Weight: return &TStudyData::m_strWeight;
    case StudyValue::Interpretation: return &TStudyData::m_strInterpretation;
    case StudyValue::Medication: return &TStudyData::m_strMedication;
    case StudyValue::AdditionalInfo: return &TStudyData::m_strAdditionalInfo;
    case StudyValue::ProtocolName: return &TStudyData::m_strProtocolName;
    case StudyValue::ProtocolDescription: return &TStudyData::m_strProtocolDescription;
    case StudyValue::ProtocolType: return &TStudyData::m_strProtocolType;
    case StudyValue::Observations: return &TStudyData::m_strObservations;
    case StudyValue::PrintConfig: return &TStudyData::m_strPrintConfig;
    default: return nullptr;
    }
}

bool SameStudyValue(StudyValue value, const TStudyData& a, const TStudyData& b)
{
    switch (value) {
    // The database keeps the date to the second: a fraction held here is no other date.
    case StudyValue::Date: {
        const auto stored = [](const QDateTime& date) { return date.addMSecs(-date.time().msec()); };
        return stored(a.m_Date) == stored(b.m_Date);
    }
    case StudyValue::Patient: return a.m_nPatientId == b.m_nPatientId;
    case StudyValue::Attendant: return a.m_nAttendantId == b.m_nAttendantId;
    case StudyValue::Institution: return a.m_nInstitutionId == b.m_nInstitutionId;
    case StudyValue::StudyType: return a.m_nStudyType == b.m_nStudyType;
    case StudyValue::SaveFormat: return SameLayout(a.m_nSaveFormat, a.m_nTimeSaved, b.m_nSaveFormat, b.m_nTimeSaved);
    // The row keeps them as numbers: texts that read as one number are one value.
    case StudyValue::Weight:
    case StudyValue::Height: {
        QString TStudyData::*text = StudyText(value);
        return TextToNumber(a.*text) == TextToNumber(b.*text);
    }
    default: {
        QString TStudyData::*text = StudyText(value);
        return a.*text == b.*text;
    }
    }
}

// The value, with what the record reads beside it (the names that go with a number).
void TakeStudyValue(StudyValue value, TStudyData& into, const TStudyData& from)
{
    switch (value) {
    case StudyValue::Date: into.m_Date = from.m_Date; break;
    case StudyValue::Patient:
        into.m_nPatientId = from.m_nPatientId;
        into.m_strPatientName = from.m_strPatientName;
        into.m_strPatientDni = from.m_strPatientDni;
        into.m_strInsurance = from.m_strInsurance;
        // The patient's row as read here is another person's: it goes with the number.
        into.m_PatientRow = from.m_PatientRow;
        break;
    case StudyValue::Attendant:
        into.m_nAttendantId = from.m_nAttendantId;
        into.m_strAttendantName = from.m_strAttendantName;
        break;
    case StudyValue::Institution:
        into.m_nInstitutionId = from.m_nInstitutionId;
        into.m_strInstitutionName = from.m_strInstitutionName;
        break;
    case StudyValue::StudyType: into.m_nStudyType = from.m_nStudyType; break;
    case StudyValue::SaveFormat:
        into.m_nSaveFormat = from.m_nSaveFormat;
        into.m_nTimeSaved = from.m_nTimeSaved;
        break;
    default: {
        QString TStudyData::*text = StudyText(value);
        into.*text = from.*text;
        break;
    }
    }
}

// `finer`: as precisely as the value is kept, where the usual text reads the same on both sides.
std::string ShownStudyValue(StudyValue value, const TStudyData& s, bool finer)
{
    switch (value) {
    case StudyValue::Date: {
        const QString format = finer ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy HH:mm");
        return s.m_Date.isValid() ? s.m_Date.toString(format).toStdString() : "-";
    }
    case StudyValue::Patient: return ShownNamed(s.m_strPatientName, s.m_nPatientId);
    case StudyValue::Attendant: return ShownNamed(s.m_strAttendantName, s.m_nAttendantId);
    case StudyValue::Institution: return ShownNamed(s.m_strInstitutionName, s.m_nInstitutionId);
    case StudyValue::StudyType: return std::to_string(s.m_nStudyType);
    case StudyValue::Weight: return FormatCLocale("%.1f", TextToNumber(s.m_strWeight));
    case StudyValue::Height: return ShownText(ShownHeight(s.m_strHeight.toStdString()));
    case StudyValue::SaveFormat: return ShownSaveFormat(s.m_nSaveFormat, s.m_nTimeSaved);
    default: return ShownText(s.*StudyText(value));
    }
}

bool SameStudyValues(const TStudyData& a, const TStudyData& b)
{
    for (const StudyValue value : kStudyValues)
        if (!SameStudyValue(value, a, b))
            return false;
    return true;
}

// ---- a row's values ----

int TErgoEvent::*RowNumber(StudyValue value)
{
    switch (value) {
    case StudyValue::Systolic: return &TErgoEvent::systolic;
    case StudyValue::Diastolic: return &TErgoEvent::diastolic;
    case StudyValue::HeartRate: return &TErgoEvent::heartRate;
    case StudyValue::Mets: return &TErgoEvent::mets;
    case StudyValue::PrintTime: return &TErgoEvent::printTime;
    case StudyValue::PrintPercentage: return &TErgoEvent::printPercentage;
    case StudyValue::MeasurementLead: return &TErgoEvent::measurementLead;
    case StudyValue::ComparisonLead: return &TErgoEvent::comparisonLead;
    default: return nullptr;
    }
}

std::string TErgoEvent::*RowText(StudyValue value)
{
    switch (value) {
    case StudyValue::Load: return &TErgoEvent::loadText;
    case StudyValue::RowName: return &TErgoEvent::name;
    case StudyValue::StageInterpretation: return &TErgoEvent::interpretation;
    default: return nullptr;
    }
}

bool SameRowValue(StudyValue value, const TErgoEvent& a, const TErgoEvent& b)
{
    if (int TErgoEvent::*number = RowNumber(value))
        return a.*number == b.*number;
    std::string TErgoEvent::*text = RowText(value);
    return a.*text == b.*text;
}

void TakeRowValue(StudyValue value, TErgoEvent& into, const TErgoEvent& from)
{
    if (int TErgoEvent::*number = RowNumber(value))
        into.*number = from.*number;
    else
        into.*RowText(value) = from.*RowText(value);
}

// Row `index` of `version`'s value; `finer` as ShownStudyValue's.
std::string ShownRowValue(StudyValue value, const StudyValuesVersion& version, int index, bool finer)
{
    static const char* const kLeads[] = {"D1", "D2", "D3", "aVr", "aVl", "aVf", "V1", "V2", "V3", "V4", "V5", "V6"};
    const auto lead = [](int n) { return n >= 0 && n < 12 ? std::string(kLeads[n]) : std::to_string(n); };
    const TErgoEvent& row = version.events[std::size_t(index)];
    switch (value) {
    case StudyValue::Mets: return row.mets < 0 ? "-" : FormatCLocale("%.1f", row.mets / 10.0);
    // The moment of the recording the window's page prints from, as the pages print times.
    case StudyValue::PrintTime: {
        const TStudyData& s = version.study;
        const int start = zave::print::PrintedWindowStart(version.events, index, s.m_nSaveFormat, s.m_nTimeSaved,
                                                          unsigned(std::max(0, s.m_nTestEnd)), row.printTime);
        const auto moment = std::uint32_t(start);
        return FormatMinutesSeconds(moment) + (finer ? FormatCLocale(".%03u", moment % 1000) : "");
    }
    case StudyValue::MeasurementLead: return lead(row.measurementLead);
    case StudyValue::ComparisonLead: return lead(row.comparisonLead);
    default: break;
    }
    if (int TErgoEvent::*number = RowNumber(value))
        return std::to_string(row.*number);
    return ShownText(row.*RowText(value));
}

// A value of two versions as a line sets them side by side: as it is usually shown, or more
// precisely where that reads the same on both sides. `shown(side, finer)`, side 0 here, 1 there.
template <typename Shown>
ValueChangedOnBoth SideBySide(StudyValue value, int hereRow, int thereRow, const Shown& shown)
{
    const bool finer = shown(0, false) == shown(1, false);
    return {value, NameOf(value), -1, hereRow, thereRow, shown(0, finer), shown(1, finer)};
}

ValueChangedOnBoth StudyValueOnBoth(StudyValue value, const TStudyData& here, const TStudyData& there)
{
    return SideBySide(value, -1, -1,
                      [&](int side, bool finer) { return ShownStudyValue(value, side ? there : here, finer); });
}

ValueChangedOnBoth RowValueOnBoth(StudyValue value, const StudyValuesVersion& here, int hereRow,
                                  const StudyValuesVersion& there, int thereRow)
{
    return SideBySide(value, hereRow, thereRow, [&](int side, bool finer) {
        return side ? ShownRowValue(value, there, thereRow, finer) : ShownRowValue(value, here, hereRow, finer);
    });
}

bool SameRowValues(const TErgoEvent& a, const TErgoEvent& b)
{
    for (const StudyValue value : kRowValues)
        if (!SameRowValue(value, a, b))
            return false;
    return true;
}

bool SameRows(const std::vector<TErgoEvent>& a, const std::vector<TErgoEvent>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].stage != b[i].stage || !SameRowValues(a[i], b[i]))
            return false;
    return true;
}

// ---- one value of three versions ----

enum class Take { Here, There, Both };

// Whose value the result takes, from whether here's is there's and whether each is still as read
// (never, for a comment row both added: every difference is then a change on both).
Take Decide(bool hereIsThere, bool hereAsRead, bool thereAsRead)
{
    if (hereIsThere)
        return Take::Here;
    if (hereAsRead)
        return Take::There;
    if (thereAsRead)
        return Take::Here;
    return Take::Both;
}

// ---- the rows ----

bool IsComment(const TErgoEvent& row) { return row.stage < 0; }

// The indexes of a version's stage rows, in order.
std::vector<int> StageRowsOf(const std::vector<TErgoEvent>& events)
{
    std::vector<int> rows;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!IsComment(events[i]))
            rows.push_back(int(i));
    return rows;
}

// A version's rows followed by the stage rows `recorded` has beyond them: each of its stages then
// ends where the test that went on ended it.
std::vector<TErgoEvent> WithStagesOf(const std::vector<TErgoEvent>& rows, const std::vector<TErgoEvent>& recorded)
{
    std::vector<TErgoEvent> all = rows;
    const std::vector<int> more = StageRowsOf(recorded);
    for (std::size_t k = StageRowsOf(rows).size(); k < more.size(); ++k)
        all.push_back(recorded[std::size_t(more[k])]);
    return all;
}

// Whether two versions hold rows of one recording: the stage rows of the one that has fewer are the
// first of the other's (a test that went on since the one was read or saved), at the same times and
// of the same stages.
bool OneRecording(const StudyValuesVersion& a, const StudyValuesVersion& b)
{
    const std::vector<int> ra = StageRowsOf(a.events), rb = StageRowsOf(b.events);
    for (std::size_t k = 0; k < std::min(ra.size(), rb.size()); ++k) {
        const TErgoEvent& x = a.events[std::size_t(ra[k])];
        const TErgoEvent& y = b.events[std::size_t(rb[k])];
        if (x.time != y.time || x.stage != y.stage)
            return false;
    }
    return true;
}

// A comment row is the same row in two versions where it has the same time and text; several of
// one time and text pair in their order.
using CommentKey = std::tuple<int, std::string, int>;

struct CommentPlace {
    int index = 0;  // in the version's rows
    int gap = 0;    // the number of stage rows before it
};

std::map<CommentKey, CommentPlace> CommentsOf(const std::vector<TErgoEvent>& events)
{
    std::map<CommentKey, CommentPlace> comments;
    std::map<std::pair<int, std::string>, int> seen;
    int gap = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const TErgoEvent& row = events[i];
        if (!IsComment(row)) {
            ++gap;
            continue;
        }
        const int occurrence = seen[{row.time, row.name}]++;
        comments[{row.time, row.name, occurrence}] = {int(i), gap};
    }
    return comments;
}

// A row of the result as it is made: the row, where it came from, and what was changed on both.
struct RowOfResult {
    TErgoEvent row;
    int hereIndex = -1;
    int thereIndex = -1;
    int gap = 0;
    bool kept = true;  // false: a comment row the answer leaves out, listed for its question only
    std::vector<ValueChangedOnBoth> both{};
    std::optional<int> beatLost{};  // the moment of a chosen beat the layout kept does not keep
};

// The layout the result keeps, and where each side's chosen beats were that it does not keep (by the
// side's row, the moment chosen).
struct Layout {
    const TStudyData& kept;
    unsigned int testEnd;
    const std::vector<TErgoEvent>& recorded;  // the rows of the side that has the test's every stage row
    bool formatOnBoth;  // both changed the format
    std::map<int, int> hereLost, thereLost;
};

// A row both versions have, value by value over its base (none: a comment both added).
RowOfResult MergeRow(const TErgoEvent* base, const StudyValuesVersion& here, int hereIndex,
                     const StudyValuesVersion& there, int thereIndex, bool oursWhereBoth, const Layout& layout)
{
    const TErgoEvent& h = here.events[std::size_t(hereIndex)];
    const TErgoEvent& t = there.events[std::size_t(thereIndex)];
    RowOfResult result{h, hereIndex, thereIndex};
    for (const StudyValue value : kRowValues) {
        Take take = Decide(SameRowValue(value, h, t), base && SameRowValue(value, *base, h),
                           base && SameRowValue(value, *base, t));
        // Where both changed the save format, each laid its windows out for its own: they go with
        // the format the answer keeps, unasked.
        if (layout.formatOnBoth && value == StudyValue::PrintTime)
            take = oursWhereBoth ? Take::Here : Take::There;
        if (take == Take::Both)
            result.both.push_back(RowValueOnBoth(value, here, hereIndex, there, thereIndex));
        if (take == Take::There || (take == Take::Both && !oursWhereBoth))
            TakeRowValue(value, result.row, t);
    }
    // A beat is a moment of the recording: a side's beat with the other's window is placed again in
    // that window; one the layout kept does not keep is told.
    TErgoEvent& row = result.row;
    const auto placeOf = [&row](const TErgoEvent& e) {
        return e.printTime == row.printTime && e.printPercentage == row.printPercentage;
    };
    const TErgoEvent& beat = row.printPercentage == h.printPercentage ? h : t;
    if (placeOf(h) || placeOf(t)) {
        const auto& lost = placeOf(h) ? layout.hereLost : layout.thereLost;
        if (const auto at = lost.find(placeOf(h) ? hereIndex : thereIndex); at != lost.end())
            result.beatLost = at->second;
    } else if (!IsComment(h) && zave::print::IsChosenBeat(beat)) {
        const long long moment = beat.printTime + 800LL * beat.printPercentage;
        const zave::print::PrintedPlace place =
            zave::print::PlaceBeat(WithStagesOf(here.events, layout.recorded), hereIndex, layout.kept.m_nSaveFormat,
                                   layout.kept.m_nTimeSaved, layout.testEnd, row.printTime, moment);
        row.printTime = place.window;
        row.printPercentage = place.beatStep;
        if (place.beatLost)
            result.beatLost = int(moment);
    }
    return result;
}

// The question about a comment row one side removed and the other changed.
ValueChangedOnBoth RemovedAndChanged(const StudyValuesVersion& here, int hereIndex, const StudyValuesVersion& there,
                                     int thereIndex)
{
    const auto shown = [](const StudyValuesVersion& version, int index) {
        return index < 0 ? std::string() : ShownText(version.events[std::size_t(index)].name);
    };
    return {StudyValue::CommentRow, NameOf(StudyValue::CommentRow), -1, hereIndex, thereIndex,
            shown(here, hereIndex), shown(there, thereIndex)};
}

// Puts `row` into its gap after every row whose time is not later, as the stage table adds a row.
void InsertByTime(std::vector<RowOfResult>& rows, std::size_t gapBegin, std::size_t gapEnd, RowOfResult row)
{
    const auto time = static_cast<unsigned>(row.row.time);
    std::size_t at = gapBegin;
    while (at < gapEnd && (!rows[at].kept || static_cast<unsigned>(rows[at].row.time) <= time))
        ++at;
    rows.insert(rows.begin() + std::ptrdiff_t(at), std::move(row));
}

// A version laid out for another save format, or for an earlier end of its test (its stage under
// way then; one that does not say where its test ended counts as laid out for this end), with each
// stage row's printed window and beat where the layout the result keeps prints them, each stage
// ending where the test went on to end it; `lost` takes the moment of each chosen beat it does not
// keep.
StudyValuesVersion InLayout(const StudyValuesVersion& version, const Layout& layout, std::map<int, int>* lost = nullptr)
{
    StudyValuesVersion laid = version;
    const bool sameLayout = SameLayout(version.study.m_nSaveFormat, version.study.m_nTimeSaved,
                                       layout.kept.m_nSaveFormat, layout.kept.m_nTimeSaved);
    const bool earlierEnd = version.study.m_nTestEnd > 0 && unsigned(version.study.m_nTestEnd) < layout.testEnd;
    if (sameLayout && !earlierEnd)
        return laid;
    const std::vector<TErgoEvent> rows = WithStagesOf(version.events, layout.recorded);
    for (std::size_t e = 0; e < laid.events.size(); ++e) {
        TErgoEvent& row = laid.events[e];
        const zave::print::PrintedPlace place = zave::print::PrintableWindow(
            rows, int(e), layout.kept.m_nSaveFormat, layout.kept.m_nTimeSaved, layout.testEnd);
        if (place.beatLost && lost)
            (*lost)[int(e)] = row.printTime + 800 * row.printPercentage;
        row.printTime = place.window;
        row.printPercentage = place.beatStep;
    }
    return laid;
}

MergedStudyValues MergeInLayout(const StudyValuesVersion& base, const StudyValuesVersion& here,
                                const StudyValuesVersion& there, bool oursWhereBoth, const Layout& layout);

}  // namespace

UINT NameOf(StudyValue value)
{
    using namespace names;
    switch (value) {
    case StudyValue::Date: return kDate;
    case StudyValue::Patient: return kPatient;
    case StudyValue::Operator: return kOperator;
    case StudyValue::Referring: return kReferring;
    case StudyValue::Attendant: return kAttendant;
    case StudyValue::Weight: return kWeight;
    case StudyValue::Height: return kHeight;
    case StudyValue::Interpretation: return kInterpretation;
    case StudyValue::Medication: return kMedication;
    case StudyValue::AdditionalInfo: return kAdditional;
    case StudyValue::ProtocolName: return kProtocol;
    case StudyValue::ProtocolDescription: return kProtocolDescription;
    case StudyValue::Observations: return kObservations;
    case StudyValue::SaveFormat: return kSaveFormat;
    case StudyValue::Systolic: return kSystolic;
    case StudyValue::Diastolic: return kDiastolic;
    case StudyValue::HeartRate: return kHeartRate;
    case StudyValue::Mets: return kMets;
    case StudyValue::Load: return kLoad;
    case StudyValue::RowName: return kName;
    case StudyValue::StageInterpretation: return kStageInterpretation;
    case StudyValue::CommentRow: return kRows;
    case StudyValue::PrintTime: return kPrintedWindow;
    case StudyValue::PrintPercentage: return kPrintedBeat;
    case StudyValue::MeasurementLead: return kPrintedLead;
    case StudyValue::ComparisonLead: return kComparedLead;
    case StudyValue::Institution:
    case StudyValue::StudyType:
    case StudyValue::ProtocolType:
    case StudyValue::PrintConfig: return 0;
    }
    return 0;
}

const char* LogNameOf(StudyValue value)
{
    switch (value) {
    case StudyValue::Date: return "date";
    case StudyValue::Patient: return "patient";
    case StudyValue::Operator: return "operator";
    case StudyValue::Referring: return "referring physician";
    case StudyValue::Attendant: return "attendant";
    case StudyValue::Institution: return "institution";
    case StudyValue::Weight: return "weight";
    case StudyValue::Height: return "height";
    case StudyValue::Interpretation: return "interpretation";
    case StudyValue::Medication: return "medication";
    case StudyValue::AdditionalInfo: return "additional information";
    case StudyValue::StudyType: return "study type";
    case StudyValue::ProtocolName: return "protocol";
    case StudyValue::ProtocolDescription: return "protocol description";
    case StudyValue::ProtocolType: return "protocol type";
    case StudyValue::Observations: return "observations";
    case StudyValue::PrintConfig: return "print configuration";
    case StudyValue::SaveFormat: return "save format";
    case StudyValue::Systolic: return "systolic pressure";
    case StudyValue::Diastolic: return "diastolic pressure";
    case StudyValue::HeartRate: return "heart rate";
    case StudyValue::Mets: return "METs";
    case StudyValue::Load: return "load";
    case StudyValue::RowName: return "row name";
    case StudyValue::PrintTime: return "print time";
    case StudyValue::PrintPercentage: return "print percentage";
    case StudyValue::StageInterpretation: return "stage ECG interpretation";
    case StudyValue::MeasurementLead: return "measurement lead";
    case StudyValue::ComparisonLead: return "comparison lead";
    case StudyValue::CommentRow: return "comment row";
    }
    return "";
}

MergedStudyValues MergeStudyValues(const StudyValuesVersion& base, const StudyValuesVersion& here,
                                   const StudyValuesVersion& there, bool oursWhereBoth)
{
    // The save format first: the windows are merged as places in the signal it keeps.
    const StudyValue format = StudyValue::SaveFormat;
    const Take take = Decide(SameStudyValue(format, here.study, there.study), SameStudyValue(format, base.study, here.study),
                             SameStudyValue(format, base.study, there.study));
    const TStudyData& kept = take == Take::There || (take == Take::Both && !oursWhereBoth) ? there.study : here.study;
    const std::vector<TErgoEvent>& recorded =
        StageRowsOf(there.events).size() > StageRowsOf(here.events).size() ? there.events : here.events;
    Layout layout{kept, unsigned(std::max({0, here.study.m_nTestEnd, there.study.m_nTestEnd})), recorded,
                  take == Take::Both, {}, {}};
    const StudyValuesVersion laidHere = InLayout(here, layout, &layout.hereLost),
                             laidThere = InLayout(there, layout, &layout.thereLost);
    MergedStudyValues result = MergeInLayout(InLayout(base, layout), laidHere, laidThere, oursWhereBoth, layout);
    if (!result.mergeable) {
        result.merged = here;
        return result;
    }
    // The recording runs to the later end of the two.
    result.merged.study.m_nTestEnd = int(layout.testEnd);
    result.takesTheirs =
        !SameStudyValues(result.merged.study, here.study) || !SameRows(result.merged.events, here.events);
    return result;
}

namespace {

MergedStudyValues MergeInLayout(const StudyValuesVersion& base, const StudyValuesVersion& here,
                                const StudyValuesVersion& there, bool oursWhereBoth, const Layout& layout)
{
    MergedStudyValues result;
    result.merged = here;
    // Another recording's rows are no version of these; what the save keeps of the recording is
    // each save's own choice.
    if (!OneRecording(base, here) || !OneRecording(here, there) || !OneRecording(base, there)) {
        result.mergeable = false;
        return result;
    }

    // The study's own values.
    for (const StudyValue value : kStudyValues) {
        const Take take = Decide(SameStudyValue(value, here.study, there.study),
                                 SameStudyValue(value, base.study, here.study),
                                 SameStudyValue(value, base.study, there.study));
        if (take == Take::Both)
            result.both.push_back(StudyValueOnBoth(value, here.study, there.study));
        if (take == Take::There || (take == Take::Both && !oursWhereBoth))
            TakeStudyValue(value, result.merged.study, there.study);
    }

    // The stage rows, row for row.
    const std::vector<int> baseStages = StageRowsOf(base.events), hereStages = StageRowsOf(here.events),
                           thereStages = StageRowsOf(there.events);
    // A stage row only one side has is the test's going on, recorded on that side.
    std::vector<RowOfResult> stages;
    for (std::size_t k = 0; k < std::max(hereStages.size(), thereStages.size()); ++k) {
        if (k >= thereStages.size())
            stages.push_back({here.events[std::size_t(hereStages[k])], hereStages[k]});
        else if (k >= hereStages.size())
            stages.push_back({there.events[std::size_t(thereStages[k])], -1, thereStages[k]});
        else
            stages.push_back(MergeRow(k < baseStages.size() ? &base.events[std::size_t(baseStages[k])] : nullptr, here,
                                      hereStages[k], there, thereStages[k], oursWhereBoth, layout));
    }

    // The comment rows: here's (those both have merged as the stage rows, those only here has
    // unless there removed them unchanged), then those only `there` has (unless removed here).
    const auto baseComments = CommentsOf(base.events), hereComments = CommentsOf(here.events),
               thereComments = CommentsOf(there.events);
    const auto find = [](const std::map<CommentKey, CommentPlace>& comments, const CommentKey& key) {
        const auto at = comments.find(key);
        return at == comments.end() ? std::optional<CommentPlace>() : std::optional<CommentPlace>(at->second);
    };
    std::vector<RowOfResult> ofHere, ofThere;
    for (const auto& [key, place] : hereComments) {
        const std::optional<CommentPlace> inBase = find(baseComments, key), inThere = find(thereComments, key);
        const TErgoEvent& row = here.events[std::size_t(place.index)];
        RowOfResult made;
        if (inThere) {
            made = MergeRow(inBase ? &base.events[std::size_t(inBase->index)] : nullptr, here, place.index, there,
                            inThere->index, oursWhereBoth, layout);
        } else if (!inBase) {
            made = {row, place.index};  // added here
        } else if (SameRowValues(base.events[std::size_t(inBase->index)], row)) {
            continue;  // removed there, left as it was here
        } else {
            made = {row, place.index};
            made.kept = oursWhereBoth;
            made.both.push_back(RemovedAndChanged(here, place.index, there, -1));
        }
        made.gap = place.gap;
        ofHere.push_back(std::move(made));
    }
    for (const auto& [key, place] : thereComments) {
        if (hereComments.count(key))
            continue;
        const std::optional<CommentPlace> inBase = find(baseComments, key);
        const TErgoEvent& row = there.events[std::size_t(place.index)];
        RowOfResult made{row, -1, place.index};
        if (inBase) {
            if (SameRowValues(base.events[std::size_t(inBase->index)], row))
                continue;  // removed here, left as it was there
            made.kept = !oursWhereBoth;
            made.both.push_back(RemovedAndChanged(here, -1, there, place.index));
        }
        made.gap = place.gap;
        ofThere.push_back(std::move(made));
    }
    // In each side's order, and so gap by gap.
    std::sort(ofHere.begin(), ofHere.end(), [](const auto& a, const auto& b) { return a.hereIndex < b.hereIndex; });
    std::sort(ofThere.begin(), ofThere.end(), [](const auto& a, const auto& b) { return a.thereIndex < b.thereIndex; });

    // Gap by gap: the comments before each stage row, then the stage row.
    std::vector<RowOfResult> rows;
    auto nextHere = ofHere.begin();
    auto nextThere = ofThere.begin();
    for (std::size_t gap = 0; gap <= stages.size(); ++gap) {
        const std::size_t gapBegin = rows.size();
        for (; nextHere != ofHere.end() && std::size_t(nextHere->gap) == gap; ++nextHere)
            rows.push_back(std::move(*nextHere));
        for (; nextThere != ofThere.end() && std::size_t(nextThere->gap) == gap; ++nextThere)
            InsertByTime(rows, gapBegin, rows.size(), std::move(*nextThere));
        if (gap < stages.size())
            rows.push_back(std::move(stages[gap]));
    }

    result.merged.events.clear();
    for (RowOfResult& row : rows) {
        const int index = row.kept ? int(result.merged.events.size()) : -1;
        for (ValueChangedOnBoth& value : row.both) {
            value.row = index;
            result.both.push_back(std::move(value));
        }
        if (row.kept) {
            if (row.beatLost)
                result.beatsLost.emplace_back(index, *row.beatLost);
            result.merged.events.push_back(std::move(row.row));
        }
    }

    return result;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> RecordingKeptByAnswers(const TStudyData& here,
                                                                           const TStudyData& there)
{
    // The seconds each format keeps of a stage; none: the whole stage. A summary without its
    // seconds keeps the usual 10, as its stored signal does.
    const auto seconds = [](const TStudyData& s) -> std::optional<int> {
        if (s.m_nSaveFormat != 1 && s.m_nSaveFormat != 2)
            return std::nullopt;
        return s.m_nSaveFormat == 2 && s.m_nTimeSaved > 0 ? int(s.m_nTimeSaved) : 10;
    };
    const std::optional<int> ours = seconds(here), theirs = seconds(there);
    if (ours == theirs)
        return std::nullopt;
    // This workstation holds at least what its format keeps: the save's dialog offers nothing fuller.
    const std::string yes = !ours                        ? FormatResourceString(kept::kWholeStored)
                            : !theirs || *ours < *theirs ? FormatResourceString(kept::kCutTo, *ours)
                                                         : FormatResourceString(kept::kStoredWith, *ours);
    return std::pair(yes, theirs ? FormatResourceString(kept::kStaysAt, *theirs)
                                 : FormatResourceString(kept::kWholeStays));
}

std::string ShownHeight(const std::string& text)
{
    const double metres = TextToNumber(QString::fromStdString(text));
    return metres > 0.0 ? FormatCLocale("%.2f", metres) : text;
}

std::vector<int> FirstFramesIn(const std::vector<TErgoEvent>& rows, const std::vector<TErgoEvent>& held,
                               const std::vector<int>& heldFirst, int heldFrames)
{
    if (heldFirst.empty())
        return {};
    const std::vector<int> heldStages = StageRowsOf(held);
    std::vector<int> first(rows.size(), heldFrames);
    std::size_t k = 0;  // the stage of the next stage row
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (IsComment(rows[i])) {
            first[i] = i > 0 ? first[i - 1] : 0;
            continue;
        }
        const std::size_t at = k < heldStages.size() ? std::size_t(heldStages[k]) : heldFirst.size();
        ++k;
        if (at < heldFirst.size())
            first[i] = heldFirst[at];
    }
    return first;
}

std::vector<ValueChangedOnBoth> Differences(const StudyValuesVersion& a, const StudyValuesVersion& b)
{
    // A value is listed where the two texts differ: two windows that print from one moment, or
    // two heights shown alike, read the same, and that is no difference to tell.
    std::vector<ValueChangedOnBoth> differ;
    const auto add = [&differ](ValueChangedOnBoth value) {
        if (value.name != 0 && value.here != value.there)
            differ.push_back(std::move(value));
    };
    for (const StudyValue value : kStudyValues)
        if (!SameStudyValue(value, a.study, b.study))
            add(StudyValueOnBoth(value, a.study, b.study));
    for (int i = 0; i < int(std::min(a.events.size(), b.events.size())); ++i)
        for (const StudyValue value : kRowValues) {
            ValueChangedOnBoth row = RowValueOnBoth(value, a, i, b, i);
            row.row = i;
            add(std::move(row));
        }
    return differ;
}

std::string ShownSaveFormat(int format, int seconds)
{
    return format == 0   ? FormatResourceString(names::kComplete)
           : format == 1 ? FormatResourceString(names::kStandard)
                         : FormatResourceString(names::kSummary, seconds);
}

bool SameLayout(int format, int seconds, int otherFormat, int otherSeconds)
{
    return format == otherFormat && (format != 2 || seconds == otherSeconds);
}

bool SameValues(const StudyValuesVersion& a, const StudyValuesVersion& b)
{
    return SameStudyValues(a.study, b.study) && SameRows(a.events, b.events);
}

void TakeValueFields(const TStudyData& study, TStudyData& v)
{
    v.m_strPatientName = study.m_strPatientName;
    v.m_strPatientDni = study.m_strPatientDni;
    v.m_strReferring = study.m_strReferring;
    v.m_strAttendantName = study.m_strAttendantName;
    v.m_strOperator = study.m_strOperator;
    v.m_strWeight = study.m_strWeight;
    v.m_strHeight = study.m_strHeight;
    v.m_strInstitutionName = study.m_strInstitutionName;
    v.m_Date = study.m_Date;
    v.m_nPatientId = study.m_nPatientId;
    v.m_nAttendantId = study.m_nAttendantId;
    v.m_nInstitutionId = study.m_nInstitutionId;
    v.m_strInterpretation = study.m_strInterpretation;
    v.m_strMedication = study.m_strMedication;
    v.m_strAdditionalInfo = study.m_strAdditionalInfo;
    v.m_strProtocolName = study.m_strProtocolName;
    v.m_strProtocolDescription = study.m_strProtocolDescription;
    v.m_nStudyType = study.m_nStudyType;
    v.m_strProtocolType = study.m_strProtocolType;
    v.m_strObservations = study.m_strObservations;
    v.m_nSaveFormat = study.m_nSaveFormat;
    v.m_nTimeSaved = study.m_nTimeSaved;
    v.m_strPrintConfig = study.m_strPrintConfig;
    v.m_strInsurance = study.m_strInsurance;
}


}  // namespace zave::study_values
