/*
 * Keeps an exercise test's table of rows sorted by time, and also sends readings, comments and
 * stage changes to the host's review event list when the host has one. The free functions read the
 * rows. Stage rows carry stage 1 or more, basal rows 0 and comments -1. Closing rows, kept
 * stretches and the test clock are all derived from these stage values. MoveOwnBasalReadings
 * shifts the basal readings down one row for the live table, and RestoreOwnBasalReadings shifts
 * them back on a copy before storing.
 */
#include "zave/exercise/ergo_event_table.h"

#include "zave/exercise/ergo_events.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <tuple>

namespace zave::exercise {

// Appends in call order, with no sorting, unlike the table's Insert; a negative time wraps in the
// DWORD cast.
void ChangeListEvents::AddPAEventAt(int systolic, int diastolic, int stage, int time)
{
    changes_.push_back(std::make_shared<CPAEvent>(systolic, diastolic, stage, static_cast<DWORD>(time)));
}

void ChangeListEvents::AddStageChangeAt(const std::string& name, int time)
{
    changes_.push_back(std::make_shared<CStageChange>(name, static_cast<DWORD>(time)));
}

void ChangeListEvents::AddErgoCommentAt(const std::string& text, int time)
{
    changes_.push_back(std::make_shared<CErgoComment>(text, static_cast<DWORD>(time)));
}

// A stage-0 row named as one of kBasalRowNames gets that slot, and one named kBasalRowName gets
// slot 2; a row with a nonzero stage or any other name has none.
std::optional<int> BasalPositionOf(const TErgoEvent& row)
{
    if (row.stage != 0)
        return std::nullopt;
    for (int position = 0; position < 3; ++position)
        if (row.name == kBasalRowNames[position])
            return position;
    if (row.name == kBasalRowName)
        return 2;
    return std::nullopt;
}

// The first later row with stage 0 or more, so comment rows are skipped: for stages [0, -1, 1] and
// k = 0 it returns 2.
std::optional<std::size_t> ClosingRowOf(const std::vector<TErgoEvent>& rows, std::size_t k)
{
    for (std::size_t j = k + 1; j < rows.size(); ++j)
        if (rows[j].stage >= 0)
            return j;
    return std::nullopt;
}

// When the last R frame lies before the last row's time, the last analysed frame ends the test
// instead: lastRFrame 9000 with a last row at 12000 gives lastAnalysedFrame.
DWORD TestEndOf(const std::vector<TErgoEvent>& rows, DWORD lastRFrame, DWORD lastAnalysedFrame)
{
    return !rows.empty() && static_cast<long long>(lastRFrame) < rows.back().time ? lastAnalysedFrame : lastRFrame;
}

// Format 1 keeps the last 10 s, format 2 the last `seconds` s (10 s when not positive), and any
// other format the whole stretch, never starting before the row. Start 60000, end 180000, format
// 2, seconds 30 gives {150000, 180000}.
TStageStretch KeptStretchOf(const std::vector<TErgoEvent>& rows, std::size_t k, int format, int seconds, long long testEnd)
{
    if (rows[k].stage < 0)
        return {};
    const long long start = k == 0 ? 0 : rows[k].time;
    const auto closing = ClosingRowOf(rows, k);
    // Rows out of order keep nothing rather than a negative length.
    const long long end = std::clamp<long long>(closing ? rows[*closing].time : testEnd, start, INT_MAX);
    const long long kept = format == 1 ? 10000 : format == 2 ? (seconds > 0 ? seconds : 10) * 1000LL : end - start;
    return {static_cast<int>(std::max(start, end - kept)), static_cast<int>(end)};
}

// Each slot takes the reading of the row that closes its basal row, not of the basal row itself. A
// slot with no basal row stays (0, 0), and a later row for the same slot overwrites an earlier
// one.
std::array<std::pair<int, int>, 3> BasalReadings(const std::vector<TErgoEvent>& rows)
{
    std::array<std::pair<int, int>, 3> readings{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto position = BasalPositionOf(rows[k]);
        const auto closing = ClosingRowOf(rows, k);
        if (position && closing)
            readings[std::size_t(*position)] = {rows[*closing].systolic, rows[*closing].diastolic};
    }
    return readings;
}

namespace {

// The first run of basal rows: [first, end), empty when there is none.
std::pair<std::size_t, std::size_t> BasalRun(const std::vector<TErgoEvent>& rows)
{
    std::size_t first = 0;
    while (first < rows.size() && !BasalPositionOf(rows[first]))
        ++first;
    std::size_t end = first;
    while (end < rows.size() && BasalPositionOf(rows[end]))
        ++end;
    return {first, end};
}

}  // namespace

// Acts only when a run exists and HasReading accepts its first row. Readings A, B, C in the run
// become 0, A, B, with C kept in lastOwn along with the run's names.
std::optional<OwnBasalReadings> MoveOwnBasalReadings(std::vector<TErgoEvent>& rows)
{
    const auto [first, end] = BasalRun(rows);
    if (first == end || !HasReading(rows[first]))
        return std::nullopt;
    OwnBasalReadings stored;
    for (std::size_t k = first; k < end; ++k)
        stored.names.push_back(rows[k].name);
    stored.lastOwn = {rows[end - 1].systolic, rows[end - 1].diastolic};
    for (std::size_t k = end - 1; k > first; --k) {
        rows[k].systolic = rows[k - 1].systolic;
        rows[k].diastolic = rows[k - 1].diastolic;
    }
    rows[first].systolic = rows[first].diastolic = 0;
    return stored;
}

// Acts only when the run has the stored names in order and its second row (or lastOwn, for a
// one-row run) is not (0, 0). Then 0, A, B with lastOwn C become A, B, C. Otherwise it returns
// false and changes nothing.
bool RestoreOwnBasalReadings(std::vector<TErgoEvent>& rows, const OwnBasalReadings& stored)
{
    const auto [first, end] = BasalRun(rows);
    if (end - first != stored.names.size() || stored.names.empty())
        return false;
    for (std::size_t k = first; k < end; ++k)
        if (rows[k].name != stored.names[k - first])
            return false;
    const std::pair<int, int> lying =
        end - first > 1 ? std::pair(rows[first + 1].systolic, rows[first + 1].diastolic) : stored.lastOwn;
    if (lying == std::pair(0, 0))
        return false;
    for (std::size_t k = first; k + 1 < end; ++k) {
        rows[k].systolic = rows[k + 1].systolic;
        rows[k].diastolic = rows[k + 1].diastolic;
    }
    std::tie(rows[end - 1].systolic, rows[end - 1].diastolic) = stored.lastOwn;
    return true;
}

// The first stage row's time, else the first row's time, else 0 for an empty table.
int TestStartTime(const std::vector<TErgoEvent>& rows)
{
    for (const TErgoEvent& row : rows)
        if (row.stage >= 1)
            return row.time;
    return rows.empty() ? 0 : rows.front().time;
}

// A time before the phase's start reads 0, and a span past INT_MAX reads INT_MAX.
int TestClockMs(long long t, bool inPreEffort, long long preEffortStart, long long effortStart)
{
    const long long elapsed = t - (inPreEffort ? preEffortStart : effortStart);
    return int(std::clamp<long long>(elapsed, 0, INT_MAX));
}

int TestClockAt(const std::vector<TErgoEvent>& rows, int t)
{
    // Stage rows only: basal rows carry stage 0, comments -1. The completion row ends the stage
    // it falls in; it starts none.
    const auto stageRow = [](const TErgoEvent& row) { return row.stage >= 1 && !stage_names::IsCompletion(row.name); };
    const auto preEffort = std::find_if(rows.begin(), rows.end(), stageRow);
    // Before the first stage row, or when there is none, the clock reads 0.
    if (preEffort == rows.end() || t < preEffort->time)
        return 0;
    const auto effort = std::find_if(std::next(preEffort), rows.end(), stageRow);
    // The clock counts from the first stage row until the second, then from the second. With stage
    // rows at 5000 and 65000, t = 70000 gives 5000.
    const bool inPreEffort = effort == rows.end() || t < effort->time;
    return TestClockMs(t, inPreEffort, preEffort->time, inPreEffort ? 0 : effort->time);
}

int FinalTestClock(const std::vector<TErgoEvent>& rows, int stopped)
{
    const auto completion =
        std::find_if(rows.begin(), rows.end(), [](const TErgoEvent& row) { return stage_names::IsCompletion(row.name); });
    // A completion row fixes the final clock; without one the later of `stopped` and the last
    // row's time is used.
    if (completion != rows.end())
        return TestClockAt(rows, completion->time);
    return TestClockAt(rows, rows.empty() ? stopped : std::max(stopped, rows.back().time));
}

void ErgoEventTable::AddPAEventAt(int systolic, int diastolic, int stage, const std::string& name, int time,
                                  const std::string& loadText, int mets)
{
    // Only a nonzero pair counts as a reading and reaches the review list and the pressure
    // display, but every call adds a row.
    const bool reading = systolic != 0 || diastolic != 0;
    if (ExerciseEventList* events = host_.GetReviewEvents(); events && reading) {
        events->AddPAEventAt(systolic, diastolic, stage, time);
    }
    TErgoEvent row;
    row.time = time;
    row.systolic = systolic;
    row.diastolic = diastolic;
    row.name = name;
    row.stage = stage;
    row.heartRate = host_.GetHeartRate();
    row.loadText = loadText;
    row.mets = mets;
    row.printTime = time;
    row.printPercentage = kRecordedBeatStep;
    Insert(std::move(row));
    if (reading)
        host_.ShowPressure(systolic, diastolic, time);
}

// Replaces any earlier stored state, with nullopt when there was nothing to move.
void ErgoEventTable::PairOwnBasalReadings() { ownBasal_ = MoveOwnBasalReadings(rows_); }

std::vector<TErgoEvent> ErgoEventTable::RowsToStore() const
{
    // A copy, so the restore leaves rows_ shifted for the live table.
    std::vector<TErgoEvent> rows = rows_;
    if (ownBasal_)
        RestoreOwnBasalReadings(rows, *ownBasal_);
    return rows;
}

void ErgoEventTable::AddComment(const std::string& text, int time)
{
    if (ExerciseEventList* events = host_.GetReviewEvents()) {
        events->AddErgoCommentAt(text, time);
    }
    TErgoEvent row;
    row.time = time;
    row.name = text;
    row.stage = -1;
    row.heartRate = host_.GetHeartRate();
    row.mets = -1;
    // The rest as a reading's row has them, so the row is never read undefined.
    row.printTime = time;
    row.printPercentage = kRecordedBeatStep;
    Insert(std::move(row));
}

void ErgoEventTable::AddStageChange(const std::string& name)
{
    AddStageChangeAt(name, static_cast<int>(host_.GetCurrentTime()));
}

void ErgoEventTable::AddStageChangeAt(const std::string& name, int time)
{
    // The table itself gets no row for a stage change; only the review list records it.
    if (ExerciseEventList* events = host_.GetReviewEvents()) {
        events->AddStageChangeAt(name, time);
    }
}

void ErgoEventTable::Insert(TErgoEvent row)
{
    const auto newTime = static_cast<unsigned>(row.time);
    auto at = rows_.begin();
    // Inserting after every row with an equal or smaller time keeps equal times in order of
    // arrival. Times compare as unsigned, so a negative time sorts after every non-negative one.
    while (at != rows_.end() && newTime >= static_cast<unsigned>(at->time)) {
        ++at;
    }
    rows_.insert(at, std::move(row));
}

}  // namespace zave::exercise
