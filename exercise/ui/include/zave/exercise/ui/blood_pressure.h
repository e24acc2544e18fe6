#pragma once
// Blood pressure typed in by hand during an exercise test: one reading at a stage change or at
// the end of the test, and the basal pressures in up to three body positions (lying, seated,
// standing) when a study begins and at Start Test. These classes hold what the two dialogs
// keep and check; the test-control bar records the readings they give with
// CMervaneDoc::AddPAEventAt. All pressures are whole numbers in mmHg.

#include "zave/wintypes.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zave::exercise::ui {

// One reading (CBloodPressure's values).
class BloodPressureEntry {
public:
    void SetStageName(std::string name) { stageName_ = std::move(name); }
    // "[<stage name>] Enter Blood Pressure" (string 2058).
    std::string GetCaption() const;

    // The two fields as typed. A field that is not a whole number is refused: the values stay
    // as they were and the answer is the message to show ("Please enter an integer.") with the
    // index of the refused field (0 systolic, 1 diastolic).
    struct Refusal {
        std::string message;
        int field = 0;
    };
    std::optional<Refusal> Accept(const std::string& systolic, const std::string& diastolic);

    int GetSystolic() const { return systolic_; }
    int GetDiastolic() const { return diastolic_; }

private:
    std::string stageName_;
    int systolic_ = 0;
    int diastolic_ = 0;
};

// What a reading prompt's two fields hold as typed, when it is closed without OK.
struct TypedPressure {
    std::string systolic;
    std::string diastolic;
};
// The reading the fields hold: both whole numbers; nothing when either is not one.
std::optional<std::pair<int, int>> ReadTypedPressure(const TypedPressure& typed);
// Whether anything was typed beyond the prompt's "0" and "0".
bool IsAnythingTyped(const TypedPressure& typed);

// The body positions of the basal pressures, in the dialog's and the stage table's order.
enum BasalPosition { kLying = 0, kSeated = 1, kStanding = 2 };

// Which positions the preferences BasalAcostado, BasalSentado and BasalParado ask for.
struct BasalPositions {
    bool lying = true;
    bool seated = true;
    bool standing = true;
};

// The six basal values in the order lying systolic, lying diastolic, seated systolic, seated
// diastolic, standing systolic, standing diastolic.
using BasalValues = std::array<int, 6>;

// What the basal dialog takes from the study document when it opens.
struct BasalDocumentValues {
    bool hasBasalPressures = false;  // the document's basal-pressure flag
    BasalValues values{};            // the document's six basal values
    BasalPositions positions;        // the basal preferences
};

// The basal pressures (CBloodPresureBasal's values).
class BasalPressureEntry {
public:
    void SetTitle(std::string title) { title_ = std::move(title); }
    // "[<title>] Enter Blood Pressure" (string 2058).
    std::string GetCaption() const;

    // Opening: the document's values when its flag is set (else the entry's own), and the
    // field pairs enabled by the preferences; with none set only the standing pair.
    void Open(const BasalDocumentValues& document);
    bool IsPairEnabled(BasalPosition position) const { return enabled_[position]; }
    // The text each of the six fields shows.
    std::string GetFieldText(int field) const;

    // The six fields as typed, in the order of BasalValues. The first field that is not a
    // whole number is refused with the message to show; nothing is taken then.
    struct Refusal {
        std::string message;
        int field = 0;
    };
    std::optional<Refusal> Accept(const std::array<std::string, 6>& fields);

    const BasalValues& GetValues() const { return values_; }
    int GetLyingSystolic() const { return values_[0]; }
    int GetLyingDiastolic() const { return values_[1]; }
    int GetSeatedSystolic() const { return values_[2]; }
    int GetSeatedDiastolic() const { return values_[3]; }
    int GetStandingSystolic() const { return values_[4]; }
    int GetStandingDiastolic() const { return values_[5]; }

private:
    BasalValues values_{};
    std::string title_;
    std::array<bool, 3> enabled_{true, true, true};
};

// One row for CMervaneDoc::AddPAEventAt.
struct PressureReading {
    int systolic = 0;
    int diastolic = 0;
    int stage = 0;
    std::string name;
    int time = 0;
    std::string loadText;
    int mets = 0;

    friend bool operator==(const PressureReading&, const PressureReading&) = default;
};

// The readings Start Test records after the basal dialog's OK: one row per enabled position
// ("Basal Acostado", "Basal Sentado", "Basal Parado") at the basal time, or a single "Basal"
// row when no position is enabled; then the row of the current (pre-effort) stage, stage index
// 1, at the test time. As at every move, a row holds the reading that closes the line before
// it: the first basal row 0/0, each later basal row the pressures of the previous enabled
// position, the pre-effort row those of the last enabled position (standing when none is). So
// each position's line shows its own pressures. Basal rows have stage index 0, an empty load
// text and METs 0; the stage row has METs 0.
std::vector<PressureReading> BasalStartReadings(const BasalValues& values, const BasalPositions& positions,
                                                const std::string& stageDescription,
                                                const std::string& stageLoadShortText, int testTime,
                                                int basalTime);

// The reading that ends a test: recorded under the name "Test completed" whatever the language,
// an empty load text and METs -1.
PressureReading EndTestReading(int systolic, int diastolic, int stage, int time);

}  // namespace zave::exercise::ui
