#pragma once
// The two records an exercise test leaves in the study: the exercise events in the review
// channel protocol's change list (drawn on the strips, stored in the study file), and the stage
// table, the document's time-ordered rows of blood-pressure readings and comments from which
// the results table, the trends, the printed stage table and the database rows are built.
//
// The study document owns one ErgoEventTable and forwards its own operations of the same names
// to it. All of it runs on the user-interface thread.

#include "zave/wintypes.h"
#include "zave/core/stage_names.h"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CChannelChange;

// The beat step a row is recorded with, its page printing from its own time, until a save lays its
// page out (or the preview steps its beat).
inline constexpr int kRecordedBeatStep = 10;

// One row of the stage table.
struct TErgoEvent {
    int time = 0;               // ms of the acquisition clock
    int systolic = 0;           // mmHg; 0 for a comment
    int diastolic = 0;          // mmHg; 0 for a comment
    std::string name;           // stage description, basal position, "Test completed" or comment
    int stage = 0;              // protocol stage index; 0 for basal rows, -1 for a comment
    int heartRate = 0;          // beats/min when the row was added
    std::string loadText;       // the stage's short load text; empty for basal, end and comment rows
    int mets = 0;               // METs x 10; 0 for basal rows, -1 for the end row and comments
    int printTime = 0;          // ms of the ECG printed for the row
    int printPercentage = 0;    // its beat step; kRecordedBeatStep, with printTime its time, as recorded
    std::string interpretation; // ECG interpretation of the row
    int measurementLead = 0;
    int spare = 0;              // copied with the row, not otherwise used
    int comparisonLead = 0;

    friend bool operator==(const TErgoEvent&, const TErgoEvent&) = default;
};

// A stretch of the recording: frames first to end, end not included (zave::exercise::KeptStretchOf).
struct TStageStretch {
    int first = 0;
    int end = 0;
    bool operator==(const TStageStretch&) const = default;
};

namespace zave::exercise {

// Names of the basal rows, by body position (lying, seated, standing), and of the single basal
// row when no position is asked for. They are stored with the study, so they stay as the
// program has always written them.
inline constexpr const char* kBasalRowNames[3] = {stage_names::kBasalLying, stage_names::kBasalSeated,
                                                   stage_names::kBasalStanding};
inline constexpr const char* kBasalRowName = stage_names::kBasal;

// How the rows pair. A row opens its stage: it holds the stage's name, load and METs, and the
// reading taken at the move into it, which is the closing reading of the stage before (the
// pressure measured in that stage's last minute; the prompt at the move names the stage that
// ends). So a stage's line shows its own name, load and METs with the time, heart rate and
// pressures of the row that closed it: the next row that is not a comment. The basal rows
// follow the same rule: "Basal Acostado" holds no reading, "Basal Sentado" the lying one,
// "Basal Parado" the seated one and the pre-effort row the standing one. The last row (the
// end of the test) closes the last stage and has no line of its own. Studies are stored so,
// and every screen and page reads them so.

// The row that closes row k: the first row after it that is not a comment; none for the last
// stage row.
std::optional<std::size_t> ClosingRowOf(const std::vector<TErgoEvent>& rows, std::size_t k);

// Where a test's recording ends: at its last R wave, or where that lies before the last row (no
// beat was found since), at the last frame the R-wave detector saw.
DWORD TestEndOf(const std::vector<TErgoEvent>& rows, DWORD lastRFrame, DWORD lastAnalysedFrame);

// The stretch of the recording a save keeps of row k. A stage lasts from its row (the first from
// the recording's start) to the row that closes it, the last stage to the test's end: a comment
// lies in its stage, ends none and keeps nothing. Saved whole (format 0) a stage keeps all of it;
// per stage its last 10 s (format 1) or `seconds` s (format 2; 10 where none are given), never
// from before its start.
TStageStretch KeptStretchOf(const std::vector<TErgoEvent>& rows, std::size_t k, int format, int seconds,
                            long long testEnd);

// A row holds a reading unless both its pressures are 0: the first basal row, or a stage whose
// closing prompt was left without one. Screens and pages show no reading for it, never "0/0".
inline bool HasReading(const TErgoEvent& row) { return row.systolic != 0 || row.diastolic != 0; }

// The body position (0 lying, 1 seated, 2 standing) of a basal row; nothing for any other row.
// The single "Basal" row counts as standing, where its pressure was asked for.
std::optional<int> BasalPositionOf(const TErgoEvent& row);

// The basal reading of each position (lying, seated, standing): the one on its basal row's
// line; 0/0 for a position not taken or without a reading.
std::array<std::pair<int, int>, 3> BasalReadings(const std::vector<TErgoEvent>& rows);

// What the basal rows of a study an earlier version saved held before they were paired: their
// names, in order, and the last one's own reading, which the pairing has no line for.
struct OwnBasalReadings {
    std::vector<std::string> names;
    std::pair<int, int> lastOwn{};
};

// Studies saved by earlier versions of this program hold each basal position's own reading in its
// own row: the first basal row then has a reading, which Start Test never gives it (whatever the
// later rows hold: a reading may have been corrected on its own row since). Such rows are brought
// to the pairing above: each basal row takes the reading of the position before it, the first
// none. Returns what they held when they were so; any other rows are left as they are.
std::optional<OwnBasalReadings> MoveOwnBasalReadings(std::vector<TErgoEvent>& rows);

// Rows so moved back to the form they were stored in: each basal row takes the reading the row
// after it holds, so that a reading changed on a line goes where that line's reading came from,
// and the last one its own reading again. Untouched rows so come back as they were stored.
// Returns false, leaving the rows as they are, when their basal rows are no longer those moved,
// or when the first would be left without a reading (its lying reading taken away): that form
// would read as the pairing above.
bool RestoreOwnBasalReadings(std::vector<TErgoEvent>& rows, const OwnBasalReadings& stored);

// The start of the test on the acquisition clock (ms): the time of its first stage row (the
// pre-effort row Start Test records), else of its first row, else 0. The results table counts
// from it when the test bar has no start of its own.
int TestStartTime(const std::vector<TErgoEvent>& rows);

// The test clock at time t (ms): while the pre-effort stage runs, the time since that stage
// began; once it is over, the time since it ended (the exercise time). A time before the mark
// it counts from reads 0. The bar shows it, the comment prompt offers it, pages print it.
int TestClockMs(long long t, bool inPreEffort, long long preEffortStart, long long effortStart);

// The test clock of the test-control bar at `t` (ms of the acquisition clock), read from the
// test's rows: while the pre-effort stage lasts, the time since it began (the test's first stage
// row); from the next stage row on, the time since that row, where the effort began. 0 before
// the test, and for a study without one.
int TestClockAt(const std::vector<TErgoEvent>& rows, int t);

// What the test clock showed when the test was over: at its completion row, or, for a test never
// ended, where acquisition stopped (`stopped`, ms) or its last row, whichever is later.
int FinalTestClock(const std::vector<TErgoEvent>& rows, int stopped);

// The event operations of the review channel protocol: each appends one event to its change
// list, which owns it.
class ExerciseEventList {
public:
    virtual ~ExerciseEventList() = default;
    virtual void AddPAEventAt(int systolic, int diastolic, int stage, int time) = 0;
    virtual void AddStageChangeAt(const std::string& name, int time) = 0;
    virtual void AddErgoCommentAt(const std::string& text, int time) = 0;
};

// The event operations over a plain change list, appending CPAEvent, CStageChange and
// CErgoComment objects to it.
class ChangeListEvents : public ExerciseEventList {
public:
    explicit ChangeListEvents(std::vector<std::shared_ptr<CChannelChange>>& changes) : changes_(changes) {}

    void AddPAEventAt(int systolic, int diastolic, int stage, int time) override;
    void AddStageChangeAt(const std::string& name, int time) override;
    void AddErgoCommentAt(const std::string& text, int time) override;

private:
    std::vector<std::shared_ptr<CChannelChange>>& changes_;
};

// What the stage table needs of the document and the main frame.
class ErgoEventHost {
public:
    virtual ~ErgoEventHost() = default;
    // The review channel protocol's events; null while there is none.
    virtual ExerciseEventList* GetReviewEvents() = 0;
    // The current heart rate (beats/min).
    virtual int GetHeartRate() = 0;
    // The acquisition clock (ms).
    virtual UINT GetCurrentTime() = 0;
    // Hands a reading to the plot bar and the pressure bar.
    virtual void ShowPressure(int systolic, int diastolic, int time) = 0;
};

class ErgoEventTable {
public:
    explicit ErgoEventTable(ErgoEventHost& host) : host_(host) {}

    // A blood-pressure row in time order. A reading also becomes a CPAEvent in the review
    // protocol and goes to the plot and pressure bars; a row without one (0/0: the first basal
    // row, or a stage whose prompt was left without a reading) is only kept in its place, so
    // every later line stays on its own stage.
    void AddPAEventAt(int systolic, int diastolic, int stage, const std::string& name, int time,
                      const std::string& loadText, int mets);
    // A comment: a CErgoComment and a row (stage -1, METs -1); nothing reaches the plots.
    void AddComment(const std::string& text, int time);
    // A CStageChange at the current time, or at the given time; no row.
    void AddStageChange(const std::string& name);
    void AddStageChangeAt(const std::string& name, int time);

    std::vector<TErgoEvent>& GetErgoEventArray() { return rows_; }
    const std::vector<TErgoEvent>& GetErgoEventArray() const { return rows_; }
    void RemoveAllErgoEvents()
    {
        rows_.clear();
        ownBasal_.reset();
    }

    // Once a stored study's rows are read: basal rows an earlier version saved with their own
    // readings are shown paired as the rest (MoveOwnBasalReadings), and the table keeps what
    // they held.
    void PairOwnBasalReadings();
    // The rows as the database is to hold them: those shown, with basal rows paired on opening
    // put back in the form they were stored in, so that saving a study again loses none of the
    // readings it held.
    std::vector<TErgoEvent> RowsToStore() const;

private:
    // After every row whose time is not later (unsigned): equal times keep their order.
    void Insert(TErgoEvent row);

    ErgoEventHost& host_;
    std::vector<TErgoEvent> rows_;
    std::optional<OwnBasalReadings> ownBasal_;
};

}  // namespace zave::exercise
