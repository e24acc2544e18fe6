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

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CChannelChange;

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
    int printPercentage = 0;
    std::string interpretation; // ECG interpretation of the row
    int measurementLead = 0;
    int spare = 0;              // copied with the row, not otherwise used
    int comparisonLead = 0;

    friend bool operator==(const TErgoEvent&, const TErgoEvent&) = default;
};

namespace zave::exercise {

// Names of the basal rows, by body position (lying, seated, standing), and of the single basal
// row when no position is asked for. They are stored with the study, so they stay as the
// program has always written them.
inline constexpr const char* kBasalRowNames[3] = {stage_names::kBasalLying, stage_names::kBasalSeated,
                                                   stage_names::kBasalStanding};
inline constexpr const char* kBasalRowName = stage_names::kBasal;

// Every row holds the reading taken when it was added: a stage's row the pressure entered at
// that stage's prompt, a basal row its own position's. Whatever shows a row shows its own values.

// The body position (0 lying, 1 seated, 2 standing) of a basal row; nothing for any other row.
// The single "Basal" row counts as standing, where its pressure was asked for.
std::optional<int> BasalPositionOf(const TErgoEvent& row);

// The start of the test on the acquisition clock (ms): the time of its first stage row (the
// pre-effort row Start Test records), else of its first row, else 0. Every test time (the
// results table, the printed stage table) counts from it.
int TestStartTime(const std::vector<TErgoEvent>& rows);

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

    // A blood-pressure reading: a CPAEvent in the review protocol, a row in time order, and the
    // reading shown on the plot and pressure bars. 0/0 is no reading (the prompt's defaults
    // accepted as they stood): nothing is recorded.
    void AddPAEventAt(int systolic, int diastolic, int stage, const std::string& name, int time,
                      const std::string& loadText, int mets);
    // A comment: a CErgoComment and a row (stage -1, METs -1); nothing reaches the plots.
    void AddComment(const std::string& text, int time);
    // A CStageChange at the current time, or at the given time; no row.
    void AddStageChange(const std::string& name);
    void AddStageChangeAt(const std::string& name, int time);

    std::vector<TErgoEvent>& GetErgoEventArray() { return rows_; }
    const std::vector<TErgoEvent>& GetErgoEventArray() const { return rows_; }
    void RemoveAllErgoEvents() { rows_.clear(); }

private:
    // After every row whose time is not later (unsigned): equal times keep their order.
    void Insert(TErgoEvent row);

    ErgoEventHost& host_;
    std::vector<TErgoEvent> rows_;
};

}  // namespace zave::exercise
