#include "zave/analysis/ergo_results_table.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zave::analysis {

namespace {

// What the framework reads as a whole number or a real number from a cell: the number at the
// start of the text, 0 when there is none.
int ReadWholeNumber(const std::string& text) { return int(std::strtol(text.c_str(), nullptr, 10)); }
double ReadRealNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// x 10 truncated toward zero, without letting a decimal that binary cannot hold exactly
// (0.7, 0.2 / 3.5 ...) fall to the integer below.
int TimesTenTruncated(double value)
{
    const double scaled = value * 10.0;
    return int(std::trunc(scaled + (scaled < 0 ? -1e-9 : 1e-9)));
}

ResultsCell Cell(std::string text, bool editable = false) { return {std::move(text), editable}; }

}  // namespace

std::string ErgoResultsTable::FormatStageTime(int time, int testStartTime)
{
    const long long elapsed = static_cast<long long>(time) - testStartTime;
    if (elapsed < 0)
        return "-" + FormatMinutesSeconds(std::uint32_t(-elapsed));
    return FormatMinutesSeconds(std::uint32_t(elapsed));
}

std::array<std::string, ErgoResultsTable::kColumns> ErgoResultsTable::Headers(const ResultsSettings& settings)
{
    const bool bicycle = settings.loadType == "Bicycle";
    const unsigned load = bicycle ? (settings.preferedW ? 2108 : 2292) : (settings.preferedKM ? 2109 : 2110);
    return {FormatResourceString(2112), FormatResourceString(2113), FormatResourceString(load),
            FormatResourceString(2114), FormatResourceString(2115), FormatResourceString(2116),
            FormatResourceString(2117), FormatResourceString(settings.preferedMET ? 2118 : 2296)};
}

std::vector<ResultsRow> ErgoResultsTable::Build(const std::vector<TErgoEvent>& events, const ResultsSettings& settings)
{
    // A stage's line: the name, load and METs of the row that opened it with the time, heart
    // rate and pressures of the row that closed it (the next one that is not a comment).
    // Comments get lines of their own, in their place; the last row closes the last stage and
    // has no line of its own.
    std::vector<ResultsRow> rows;
    const auto commentRow = [&](const TErgoEvent& event) {
        ResultsRow r;
        r.comment = true;
        r.cells[kTime] = Cell(FormatStageTime(event.time, settings.testStartTime));
        r.cells[kStage] = Cell(zave::stage_names::StageDisplayName(event.name));
        r.cells[kLoad] = Cell(event.loadText);
        return r;
    };
    std::size_t k = 0;
    while (k + 1 < events.size()) {
        const TErgoEvent& opening = events[k];
        std::size_t i = k + 1;
        while (i < events.size() && events[i].stage < 0)
            rows.push_back(commentRow(events[i++]));
        if (i >= events.size())
            break;
        const TErgoEvent& closing = events[i];
        ResultsRow r;
        r.cells[kTime] = Cell(FormatStageTime(closing.time, settings.testStartTime));
        r.cells[kStage] = Cell(zave::stage_names::StageDisplayName(opening.name));
        r.cells[kLoad] = Cell(opening.loadText);
        if (opening.stage >= 0) {
            r.valueEvent = int(i);
            const bool reading = zave::exercise::HasReading(closing);
            r.cells[kHeartRate] = Cell(std::to_string(closing.heartRate <= 500 ? closing.heartRate : 0), true);
            // No reading shows empty cells, where the user may still type one.
            r.cells[kSystolic] = Cell(reading ? std::to_string(closing.systolic) : std::string(), true);
            r.cells[kDiastolic] = Cell(reading ? std::to_string(closing.diastolic) : std::string(), true);
            r.cells[kPressureRate] = Cell(reading ? std::to_string(closing.systolic * closing.heartRate) : std::string());
            if (opening.mets >= 0) {
                const double shown = settings.preferedMET ? opening.mets / 10.0 : MetsToVo2(opening.mets) / 10.0;
                r.cells[kOxygen] = Cell(FormatCLocale("%.1f", shown), true);
                r.metsEvent = int(k);
            }
        } else {
            r.comment = true;
        }
        rows.push_back(r);
        k = i;
    }
    return rows;
}

void ErgoResultsTable::Apply(std::vector<TErgoEvent>& events, const std::vector<ResultsRow>& shown,
                             const std::vector<std::array<std::string, kColumns>>& typed,
                             const ResultsSettings& settings)
{
    const std::size_t rows = std::min(shown.size(), typed.size());
    const auto changed = [&](std::size_t r, int column) {
        const ResultsCell& cell = shown[r].cells[column];
        return cell.editable && typed[r][column] != cell.text;
    };
    for (std::size_t r = 0; r < rows; ++r) {
        // The heart rate and pressures a line shows are those of the row that closed its stage.
        const int valueEvent = shown[r].valueEvent;
        if (valueEvent >= 0 && std::size_t(valueEvent) < events.size()) {
            TErgoEvent& closing = events[std::size_t(valueEvent)];
            if (changed(r, kHeartRate))
                closing.heartRate = ReadWholeNumber(typed[r][kHeartRate]);
            if (changed(r, kSystolic))
                closing.systolic = ReadWholeNumber(typed[r][kSystolic]);
            if (changed(r, kDiastolic))
                closing.diastolic = ReadWholeNumber(typed[r][kDiastolic]);
        }
        const int metsEvent = shown[r].metsEvent;
        if (changed(r, kOxygen) && metsEvent >= 0 && std::size_t(metsEvent) < events.size()) {
            const double value = ReadRealNumber(typed[r][kOxygen]);
            // A value typed in ml/kg/min is an oxygen uptake: it is stored as METs.
            const double mets = settings.preferedMET ? value : Vo2ToMets(value);
            if (mets != 0.0 && mets < 30.0)
                events[std::size_t(metsEvent)].mets = TimesTenTruncated(mets);
        }
    }
}

}  // namespace zave::analysis
