/*
 * Turns the text typed into the blood-pressure dialogs into whole-number readings and builds the
 * rows the test-control bar records. BloodPressureEntry and BasalPressureEntry parse every field
 * into locals before storing anything, so a refusal leaves their values as they were and names the
 * first bad field. BasalPressureEntry must be opened with the document's values before its field
 * texts and enabled pairs are read. BasalStartReadings and EndTestReading shape PressureReading
 * rows, where each basal row carries the pressures of the position before it.
 */
#include "zave/exercise/ui/blood_pressure.h"

#include "zave/core/helpers.h"
#include "zave/exercise/ergo_event_table.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/exercise/ui/ui_support.h"

#include <utility>

namespace zave::exercise::ui {

namespace {

using zave::exercise::kBasalRowName;
using zave::exercise::kBasalRowNames;

// Both entry classes refuse with this same message, fetched from the resources again on each
// refusal.
std::string ParseIntMessage() { return FormatResourceString(IDS_PARSE_INT); }

}  // namespace

std::string BloodPressureEntry::GetCaption() const
{
    return FormatResourceString(IDS_ENTER_BLOOD_PRESSURE, stageName_.c_str());
}

std::optional<BloodPressureEntry::Refusal> BloodPressureEntry::Accept(const std::string& systolic,
                                                                       const std::string& diastolic)
{
    int s = 0;
    int d = 0;
    if (!ParseWholeNumber(systolic, s))
        return Refusal{ParseIntMessage(), 0};
    if (!ParseWholeNumber(diastolic, d))
        return Refusal{ParseIntMessage(), 1};
    // Storing only after both parses succeed keeps the pair together: "120" with "8x" refuses
    // field 1 and keeps the earlier systolic as well as the diastolic.
    systolic_ = s;
    diastolic_ = d;
    return std::nullopt;
}

std::optional<std::pair<int, int>> ReadTypedPressure(const TypedPressure& typed)
{
    int s = 0;
    int d = 0;
    // Unlike Accept this names no field: either failure drops the whole reading.
    if (!ParseWholeNumber(typed.systolic, s) || !ParseWholeNumber(typed.diastolic, d))
        return std::nullopt;
    return std::pair{s, d};
}

bool IsAnythingTyped(const TypedPressure& typed)
{
    // A field is blank when it holds only spaces and zeros, so "", "0", "00" and " 0 " count as
    // untyped, while "10" or "05" do not.
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(" 0") == std::string::npos;
    };
    return !blank(typed.systolic) || !blank(typed.diastolic);
}

std::string BasalPressureEntry::GetCaption() const
{
    return FormatResourceString(IDS_ENTER_BLOOD_PRESSURE, title_.c_str());
}

void BasalPressureEntry::Open(const BasalDocumentValues& document)
{
    // Without the flag the entry keeps what it already holds, zeros for a fresh entry or the
    // values accepted in an earlier run.
    if (document.hasBasalPressures)
        values_ = document.values;
    const BasalPositions& p = document.positions;
    enabled_ = {p.lying, p.seated, p.standing};
    // With every preference off the dialog would have no editable pair, so standing is forced on:
    // all three false gives enabled_ {false, false, true}.
    if (!p.lying && !p.seated && !p.standing)
        enabled_[kStanding] = true;
}

std::string BasalPressureEntry::GetFieldText(int field) const
{
    // Indices outside 0..5 give an empty text instead of reading past the array.
    if (field < 0 || field >= static_cast<int>(values_.size()))
        return {};
    return std::to_string(values_[static_cast<std::size_t>(field)]);
}

std::optional<BasalPressureEntry::Refusal> BasalPressureEntry::Accept(const std::array<std::string, 6>& fields)
{
    BasalValues read{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!ParseWholeNumber(fields[i], read[i]))
            return Refusal{ParseIntMessage(), static_cast<int>(i)};
    }
    // Parsing into a scratch array first means a bad fifth field leaves all six stored values
    // unchanged.
    values_ = read;
    return std::nullopt;
}

std::vector<PressureReading> BasalStartReadings(const BasalValues& values, const BasalPositions& positions,
                                                const std::string& stageDescription,
                                                const std::string& stageLoadShortText, int testTime,
                                                int basalTime)
{
    // Each row carries the reading that closes the line before it: the first basal row none,
    // every later one the previous position's, the pre-effort row the last position's.
    const bool enabled[3] = {positions.lying, positions.seated, positions.standing};
    // Position p's pair sits at indices 2p and 2p+1: seated (1) reads values[2] and values[3].
    const auto reading = [&](int position) {
        return std::pair{values[std::size_t(2 * position)], values[std::size_t(2 * position + 1)]};
    };
    std::vector<PressureReading> readings;
    std::pair<int, int> carried{0, 0};
    // With lying and standing enabled and values {120,80,0,0,130,85}, this gives "Basal Acostado"
    // 0/0 and "Basal Parado" 120/80, and the pre-effort row below takes 130/85.
    for (int position = kLying; position <= kStanding; ++position) {
        if (!enabled[position])
            continue;
        readings.push_back({carried.first, carried.second, 0, kBasalRowNames[position], basalTime, {}, 0});
        carried = reading(position);
    }
    if (readings.empty()) {
        // The single "Basal" row takes 0/0, and the pre-effort row takes the standing pair, the
        // one pair the dialog enables in this case.
        readings.push_back({0, 0, 0, kBasalRowName, basalTime, {}, 0});
        carried = reading(kStanding);
    }
    readings.push_back({carried.first, carried.second, 1, stageDescription, testTime, stageLoadShortText, 0});
    return readings;
}

PressureReading EndTestReading(int systolic, int diastolic, int stage, int time)
{
    return {systolic, diastolic, stage, zave::stage_names::kTestCompleted, time, {}, -1};
}

}  // namespace zave::exercise::ui
