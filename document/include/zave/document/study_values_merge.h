#pragma once
// What a save of a stored study writes when another workstation stored its values since this one
// read them: the values changed here, and nothing else, so two workstations that corrected
// different values (one the weight, the other a stage's pressure) make one study holding both, and
// nobody is asked. Only a value both changed, each to something else, is listed, so that the user
// can be asked about it by name before either is replaced. The rule needs no database or window.

#include "zave/wintypes.h"
#include "zave/database/study_records.h"
#include "zave/exercise/ergo_event_table.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zave::study_values {

// The text ids that name a study's values where a line or a question sets two versions of them
// side by side ("Weight: 86.0 here, 84.0 in the database").
namespace names {
inline constexpr UINT kRows = 6897;  // "Stage and comment rows"
inline constexpr UINT kWeight = 6900, kHeight = 6901, kReferring = 6902, kOperator = 6903, kInterpretation = 6904,
                      kMedication = 6905, kAdditional = 6906, kObservations = 6907, kProtocol = 6908,
                      kSystolic = 6909, kDiastolic = 6910, kHeartRate = 6911, kMets = 6912, kLoad = 6913,
                      kName = 6914, kStageInterpretation = 6916, kAttendant = 6919, kPatient = 6926, kDate = 6927,
                      kProtocolDescription = 6928, kPrintedWindow = 6915, kPrintedBeat = 6917, kPrintedLead = 6918,
                      kComparedLead = 6920, kSaveFormat = 7010;
// The save formats as a line shows them: "Complete", "Standard (10 s per stage)", "Summary (%d s per stage)".
inline constexpr UINT kComplete = 7011, kStandard = 7012, kSummary = 7013;
}  // namespace names

// What an answer keeps of the recording where both workstations changed the save format: Yes stores
// this workstation's format ("the stored recording is cut to %d s per stage", "the whole recording is
// stored", "the recording is stored with %d s per stage"), No keeps the stored one ("the whole
// recording stays", "the stored recording stays at %d s per stage").
namespace kept {
inline constexpr UINT kCutTo = 7041, kWholeStored = 7042, kStoredWith = 7043, kWholeStays = 7044, kStaysAt = 7045;
}  // namespace kept

// One version of a study's values: its row's values and its stage and comment rows, in order.
struct StudyValuesVersion {
    TStudyData study;
    std::vector<TErgoEvent> events;
};

// Each value a save writes that two workstations may each change.
enum class StudyValue {
    // The study's own.
    Date,  // to the second, as the database keeps it
    Patient,
    Operator,
    Referring,
    Attendant,
    Institution,
    Weight,
    Height,
    Interpretation,
    Medication,
    AdditionalInfo,
    StudyType,
    ProtocolName,
    ProtocolDescription,
    ProtocolType,
    Observations,
    PrintConfig,
    // The save format with the seconds it keeps per stage: what the stored signal holds. A workstation
    // changes it only where its user chose another in the save's dialog.
    SaveFormat,
    // A stage or comment row's.
    Systolic,
    Diastolic,
    HeartRate,
    Mets,
    Load,
    RowName,
    PrintTime,
    PrintPercentage,
    StageInterpretation,
    MeasurementLead,
    ComparisonLead,
    // A comment row itself: removed on one workstation, changed on the other.
    CommentRow,
};

// The text id that names the value (names::), or 0 where the program has no text for it: the
// values that only lay out the pages (print time and percentage, leads, print configuration), and
// those the program sets by itself (institution, study type, protocol type).
UINT NameOf(StudyValue value);
// The value in plain English ("weight", "print configuration"), for the log.
const char* LogNameOf(StudyValue value);

// A value both workstations changed since `base`, each to something else.
struct ValueChangedOnBoth {
    StudyValue value = StudyValue::Date;
    UINT name = 0;  // NameOf(value)
    // The row of the merged result it belongs to; -1 for the study's own values, and for a comment
    // row the result leaves out.
    int row = -1;
    // Its row in `here` and in `there`; -1 for the study's own values, and on the side that
    // removed the comment.
    int hereRow = -1;
    int thereRow = -1;
    // The two values as they are shown: weight and METs with one decimal ("86.0"), pressures,
    // rates and leads as whole numbers, the date as "dd/MM/yyyy HH:mm", a printed window as the
    // moment of the recording its page prints from ("02:50", zave::print::PrintedWindowStart), the
    // patient, the attendant and the institution by name (by number where the version has no name),
    // texts as they are; "-" for an empty one or none, "" on the side that removed a comment row.
    // Where that reads the same on both sides, the date shows its seconds and a window its
    // milliseconds ("02:50.400").
    std::string here;
    std::string there;
};

struct MergedStudyValues {
    // False where the stage rows of the three versions are not rows of one recording (those of a
    // version with fewer are the first of the other's, at the same times and of the same stages; a
    // test that went on has more). Such versions cannot be
    // merged value by value: the caller asks about the whole study, and nothing below holds more
    // than `here` as it is.
    bool mergeable = true;
    // The study to store: every value as `there` has it, except those changed here since `base`.
    // The rest of the record (id, marks, versions, what the study keeps beside its rows) is here's:
    // the save is this workstation's, and places the rows in the signal it holds.
    StudyValuesVersion merged;
    // The values changed on both, in order: the study's own, then row by row.
    std::vector<ValueChangedOnBoth> both;
    // The result takes values or rows of `there` that differ from here's: once it is stored, this
    // workstation shows the merged values.
    bool takesTheirs = false;
    // Each row of the result whose chosen beat the layout kept does not keep (its page prints the
    // default beat), with the moment of the recording chosen.
    std::vector<std::pair<int, int>> beatsLost;
};

// The values to store, from `base` (what this workstation read of the study or last saved, as it
// was read or written, never guessed), `here` (what it holds now) and `there` (what the database
// keeps now). Value by value: one changed on one side only (differing from base) is that side's,
// one neither changed stays, one both changed to the same end is that; one both changed to
// different ends is listed in `both` and is here's where `oursWhereBoth`, else there's.
// Weight and height are texts that the database keeps as numbers (the number each begins with,
// TextToNumber): "84", "84.0" and "84,0" are one value. Other texts are compared as stored.
// Stage rows (stage >= 0) are the recording's and are taken row for row; those only one side has
// (the test went on there) are that side's. A stage's printed window is
// a place in the stored signal: each window of a version in another save format than the result's that
// the result's does not print is laid out again for it before the windows are merged
// (zave::print::PrintableWindow); where both changed the format, the windows are those of the
// side whose format the result keeps. A chosen beat is a moment of the recording, kept with whichever
// window the row takes where the result's layout keeps it (zave::print::PlaceBeat). Comment rows (stage < 0)
// are the same rows where they have the same time and text (several of one pair in their order).
// A comment added on one side is in the result and one removed on one side is out, unless the
// other side changed one of its values: then it is changed on both (CommentRow) and
// `oursWhereBoth` decides. The result keeps the stage rows in order, with the comments between
// them in time order; comments of one time keep their order, here's before those only `there` has.
MergedStudyValues MergeStudyValues(const StudyValuesVersion& base, const StudyValuesVersion& here,
                                   const StudyValuesVersion& there, bool oursWhereBoth);

// Where each of `rows` begins in a stored signal held as the rows `held`, each beginning at its
// `heldFirst` (its files joined; none: a recording held whole, each row at its time): a stage row
// where the held row of the same stage does, or at the signal's end (`heldFrames`) where the signal
// holds no such stage; a comment, which keeps nothing, where the row before it does.
std::vector<int> FirstFramesIn(const std::vector<TErgoEvent>& rows, const std::vector<TErgoEvent>& held,
                               const std::vector<int>& heldFirst, int heldFrames);

// A save format as a line shows it: "Complete", "Standard (10 s per stage)", "Summary (20 s per stage)".
std::string ShownSaveFormat(int format, int seconds);

// Whether two save formats keep the same signal: a summary's seconds are its own; the other
// formats keep theirs whatever the row says.
bool SameLayout(int format, int seconds, int otherFormat, int otherSeconds);

// What Yes (storing `here`'s save format) and No (keeping `there`'s, as stored) keep of the recording,
// said as kept:: says it; nothing where the two formats keep the same stretch of each stage.
std::optional<std::pair<std::string, std::string>> RecordingKeptByAnswers(const TStudyData& here,
                                                                           const TStudyData& there);

// A height as every message and paper shows it: the number the text begins with, in metres with
// two decimals ("1.70" for "1.7"); a text that begins with no number as it is.
std::string ShownHeight(const std::string& text);

// Each value with a name (NameOf) whose texts differ between `a` and `b` (as `here` and `there`):
// the study's own, then row by row as far as both have rows. Values that read the same (two
// windows printed from one moment) are no difference.
std::vector<ValueChangedOnBoth> Differences(const StudyValuesVersion& a, const StudyValuesVersion& b);

// Whether two versions hold the same values, compared as MergeStudyValues compares them.
bool SameValues(const StudyValuesVersion& a, const StudyValuesVersion& b);

// Every value of `from` that a save writes, and the names it shows them by, into `into`; the rest of
// `into` (its id, marks, versions, what it keeps beside its rows, its signal) stays.
void TakeValueFields(const TStudyData& from, TStudyData& into);

}  // namespace zave::study_values
