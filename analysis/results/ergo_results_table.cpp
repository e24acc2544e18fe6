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
    std::vector<ResultsRow> rows(events.size());
    for (std::size_t k = 0; k < events.size(); ++k) {
        const TErgoEvent& event = events[k];
        ResultsRow& r = rows[k];
        r.cells[kTime] = Cell(FormatStageTime(event.time, settings.testStartTime));
        r.cells[kStage] = Cell(zave::stage_names::StageDisplayName(event.name));
        r.cells[kLoad] = Cell(event.loadText);
        if (event.stage < 0) {
            r.comment = true;
            continue;
        }
        // Each row shows its own reading: the pressure entered at that stage's prompt.
        r.cells[kHeartRate] = Cell(std::to_string(event.heartRate <= 500 ? event.heartRate : 0), true);
        r.cells[kSystolic] = Cell(std::to_string(event.systolic), true);
        r.cells[kDiastolic] = Cell(std::to_string(event.diastolic), true);
        r.cells[kPressureRate] = Cell(std::to_string(event.systolic * event.heartRate));
        if (event.mets >= 0) {
            const double shown = settings.preferedMET ? event.mets / 10.0 : MetsToVo2(event.mets) / 10.0;
            r.cells[kOxygen] = Cell(FormatCLocale("%.1f", shown), true);
            r.metsEvent = int(k);
        }
    }
    return rows;
}

void ErgoResultsTable::Apply(std::vector<TErgoEvent>& events, const std::vector<ResultsRow>& shown,
                             const std::vector<std::array<std::string, kColumns>>& typed,
                             const ResultsSettings& settings)
{
    const std::size_t rows = std::min({shown.size(), typed.size(), events.size()});
    const auto changed = [&](std::size_t r, int column) {
        const ResultsCell& cell = shown[r].cells[column];
        return cell.editable && typed[r][column] != cell.text;
    };
    for (std::size_t r = 0; r < rows; ++r) {
        TErgoEvent& own = events[r];
        if (changed(r, kHeartRate))
            own.heartRate = ReadWholeNumber(typed[r][kHeartRate]);
        if (changed(r, kSystolic))
            own.systolic = ReadWholeNumber(typed[r][kSystolic]);
        if (changed(r, kDiastolic))
            own.diastolic = ReadWholeNumber(typed[r][kDiastolic]);
        const int metsEvent = shown[r].metsEvent;
        if (changed(r, kOxygen) && metsEvent >= 0 && std::size_t(metsEvent) < events.size()) {
            const double value = ReadRealNumber(typed[r][kOxygen]);
            // A value typed in ml/kg/min is an oxygen uptake: it is stored as METs.
            const double mets = settings.preferedMET ? value : Vo2ToMets(value);
            if (mets != 0.0 && mets < 30.0)
                events[metsEvent].mets = TimesTenTruncated(mets);
        }
    }
}

}  // namespace zave::analysis
