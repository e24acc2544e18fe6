/*
 * Keeps the men's and women's treadmill ramp tables in memory and lets one row at a time be edited
 * through spin steps. Every change is mirrored into a grid and into a map of display texts keyed
 * by control id. Open reads both tables, copies the current sex's table into working_, picks a row
 * and fills the grid. FillGrid ends in SelectRow, which copies that row into row_ and calls
 * Refresh. Refresh clamps row_ to limits_, derives the rates, mean age, step time and uptake,
 * rewrites the texts and the grid row, and stores row_ back into working_.
 */
#include "zave/exercise/ui/ramp_editor.h"

#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/ui_ids.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zave::exercise::ui {

namespace {

// Cells are centered both ways and cut with an ellipsis when the text is too long.
constexpr UINT kCellFormat = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;  // 0x8005
constexpr int kColumnWidth = 70;
constexpr int kRowHeight = 33;

// The two forms of the oxygen-cost equation, V = c.E + d.E.G + 35 in tenths of ml/(kg.min)
// with E in tenths of km/h and G in %: 35 is the resting uptake of 3.5 ml/(kg.min).
struct EquationFactors {
    double c;
    double d;
};
// The index is equation_, so each Equation value picks one pair. Worked: pair 0 with end speed 100
// (10.0 km/h) and end grade 50 (5.0%) gives 3.35*100 + 0.15075*100*5 + 35 = 445.375, kept as 445
// and shown as 44.5.
constexpr EquationFactors kFactors[2] = {{3.35, 0.15075}, {1.675, 0.3015}};

// Truncation toward zero that stays defined for values no int holds (a division by a zero end
// speed gives an infinity; 0/0 gives no number at all).
int Truncate(double value)
{
    // NaN has no order, so std::clamp would pass it through and the cast would be undefined; it is
    // caught first.
    if (std::isnan(value))
        return 0;
    // Clamping to the int range before the cast keeps infinities and huge quotients defined: +inf
    // gives INT_MAX, -inf gives INT_MIN, and 7.9 or -7.9 give 7 or -7.
    return static_cast<int>(std::trunc(std::clamp(value, double{INT_MIN}, double{INT_MAX})));
}

// Keeps value within [minimum, maximum], comparing as int so short fields can take int bounds; the
// limits given for the fields cast to short fit a short.
template <class T>
void Clamp(T& value, int minimum, int maximum)
{
    if (value < minimum)
        value = static_cast<T>(minimum);
    else if (value > maximum)
        value = static_cast<T>(maximum);
}

// Formats a count of seconds as mm:ss with two trailing spaces: 150 gives "02:30  ". Minutes are
// not capped at 59.
std::string MinutesSeconds(int seconds)
{
    const int minutes = seconds / 60;
    return FormatCLocale("%02d:%02d  ", minutes, seconds - 60 * minutes);
}

// The ramp length counts 10-second units: 45 gives 7 minutes and 450 - 420 = 30 seconds, shown as
// "07:30  ".
std::string RampLengthText(const rampa& row)
{
    const int minutes = row.length / 6;
    return FormatCLocale("%02d:%02d  ", minutes, 10 * row.length - 60 * minutes);
}

// Integer midpoint of the age range, rounded down for positive ages: 20-29 gives 24.
short MeanAge(const rampa& row) { return static_cast<short>((row.minAge + row.maxAge) / 2); }

}  // namespace

// Bounds for ClampToLimits: one rampa holds the lowest and one the highest allowed value of each
// field. INT_MIN, INT_MAX, SHRT_MIN and SHRT_MAX leave that side open. For example, start speed
// has only a floor of 0 and end speed only a ceiling of 200 (20.0 km/h).
RampLimits DefaultRampLimits()
{
    RampLimits limits;
    rampa& lo = limits.minimum;
    rampa& hi = limits.maximum;
    // Length is in 10-second units, so 30 to 90 allows 5 to 15 minutes.
    lo.length = 30;
    hi.length = 90;
    lo.interval = 5;
    hi.interval = 20;
    lo.steps = 1;
    hi.steps = 10;
    lo.minAge = 1;
    hi.minAge = SHRT_MAX;
    lo.maxAge = SHRT_MIN;
    hi.maxAge = 100;
    lo.startSpeed = 0;
    hi.startSpeed = INT_MAX;
    lo.endSpeed = INT_MIN;
    hi.endSpeed = 200;
    lo.speedRate = 0;
    hi.speedRate = INT_MAX;
    lo.startGrade = 0;
    hi.startGrade = INT_MAX;
    lo.endGrade = INT_MIN;
    // End grade is in tenths of a percent, so 300 caps it at 30.0%. OnSpin also uses this cap and
    // the end speed cap when it derives ends from rates or from uptake.
    hi.endGrade = 300;
    lo.gradeRate = 0;
    hi.gradeRate = INT_MAX;
    return limits;
}

// messageBox may be empty, and every use checks it first. Empty paths make Open, SaveTables and
// RestoreDefaults use GetRampFilePath with the standard ramp or defaults file name.
RampEditor::RampEditor(zave::grid::GridEngine& grid, MessageBoxFn messageBox, std::filesystem::path rampFile,
                       std::filesystem::path defaultsFile)
    : grid_(grid), messageBox_(std::move(messageBox)), rampFile_(std::move(rampFile)),
      defaultsFile_(std::move(defaultsFile)), limits_(DefaultRampLimits())
{
}

// Reads both tables straight into men_ and women_. On a RampFileError the message is shown and
// false is returned, which Open and RestoreDefaults pass on.
bool RampEditor::ReadTables(const std::filesystem::path& file)
{
    try {
        ReadRampFile(file, men_, women_);
        return true;
    } catch (const RampFileError& error) {
        if (messageBox_)
            messageBox_(error.what(), MB_OK);
        return false;
    }
}

bool RampEditor::Open()
{
    // All editing state is reset before reading, so running the dialog again starts from the file,
    // not from earlier edits. open_ stays false until the end, so after a failed read every
    // handler ignores input.
    recompute_ = true;
    open_ = false;
    men_ = {};
    women_ = {};
    working_ = {};
    grid_.DeleteAllItems();
    texts_.clear();
    if (!ReadTables(rampFile_.empty() ? GetRampFilePath(kRampFileName) : rampFile_))
        return false;
    // Opening always shows the men's table, on the row whose age range holds kOpeningAge.
    sex_ = kMen;
    LoadWorkingTable();
    SelectRowForAge(kOpeningAge);
    FillGrid();
    open_ = true;
    return true;
}

// Copies the table of sex_ into working_; edits touch only this copy until StoreWorkingTable
// copies it back.
void RampEditor::LoadWorkingTable() { working_ = sex_ == kMen ? men_ : women_; }

void RampEditor::StoreWorkingTable() { (sex_ == kMen ? men_ : women_) = working_; }

// Sets r_ (1-based) to the first row in use whose [minAge, maxAge] holds age. Row 1 is kept when
// no rows are in use or age is below the first row's minimum. With rows 20-29 and 30-39, age 25
// gives 1, 35 gives 2 and 70 gives 2.
void RampEditor::SelectRowForAge(int age)
{
    const int inUse = working_.GetRowsInUse();
    r_ = 1;
    if (inUse < 1 || age < working_.rows[0].minAge)
        return;
    // An age no row holds takes the last row in use, as the ramp builder does.
    r_ = inUse;
    for (int row = 1; row <= inUse; ++row) {
        const rampa& values = working_.rows[std::size_t(row - 1)];
        if (values.minAge <= age && age <= values.maxAge) {
            r_ = row;
            return;
        }
    }
}

// Rebuilds the whole grid from working_: grid row 0 holds the headings and grid row n shows table
// row n-1. With fewer than two grid rows there are no data rows, so nothing is filled or selected
// and row_ stays as it was.
void RampEditor::FillGrid()
{
    const int count = working_.GetCount();
    grid_.SetEditable(FALSE);
    grid_.SetRowCount(count);
    grid_.SetColumnCount(kGridColumns);
    grid_.SetFixedRowCount(count > 0 ? 1 : 0);
    grid_.SetFixedColumnCount(1);
    grid_.SetTextColor(RGB(0, 0, 0));
    grid_.SetTextBkColor(kCellBackground);
    grid_.SetFixedTextColor(RGB(0, 0, 0));
    grid_.SetFixedBkColor(RGB(255, 255, 255));
    if (count < 2)
        return;
    for (int col = 0; col < kGridColumns; ++col) {
        // Heading texts are consecutive resources starting at IDS_RAMP_HEADINGS, one per column.
        grid_.SetItemText(0, col, FormatResourceString(IDS_RAMP_HEADINGS + UINT(col)));
        grid_.SetItemFormat(0, col, kCellFormat);
        grid_.SetColumnWidth(col, kColumnWidth);
    }
    for (int row = 1; row < count; ++row) {
        UpdateGridRow(row, working_.rows[std::size_t(row - 1)]);
        grid_.SetRowHeight(row, kRowHeight);
    }
    // The headings take as many lines as the longest of them.
    int lines = 1;
    for (int col = 0; col < kGridColumns; ++col) {
        const std::string heading = grid_.GetItemText(0, col);
        lines = std::max(lines, 1 + static_cast<int>(std::count(heading.begin(), heading.end(), '\n')));
    }
    // The autosized height is treated as one line plus margins, and its text part is multiplied by
    // the line count. Height 20, margin 2 and three lines give (20 - 4) * 3 + 4 = 52.
    grid_.AutoSizeRow(0);
    const int margins = 2 * grid_.GetMargin();
    grid_.SetRowHeight(0, (grid_.GetRowHeight(0) - margins) * lines + margins);
    // r_ may come from another table or from SelectRowForAge. Clamping keeps it on a data row
    // before SelectRow copies that row into row_ and refreshes.
    r_ = std::clamp(r_, 1, count - 1);
    SelectRow(r_);
}

// Writes the shown fields of values into grid row row without redrawing, so callers redraw. Speeds
// and grades are tenths, shown with one decimal. The last column gives the predicted maximum
// uptake at both ends of the age range for the current sex.
void RampEditor::UpdateGridRow(int row, const rampa& values)
{
    const std::string cells[kGridColumns] = {
        FormatCLocale("%d-%d", values.minAge, values.maxAge),
        FormatCLocale("%.1f", values.startSpeed / 10.0),
        FormatCLocale("%.1f", values.endSpeed / 10.0),
        FormatCLocale("%.1f", values.startGrade / 10.0),
        FormatCLocale("%.1f", values.endGrade / 10.0),
        RampLengthText(values),
        FormatCLocale("%.1f - %.1f", PredictedVo2Max(values.minAge) / 10.0, PredictedVo2Max(values.maxAge) / 10.0)};
    for (int col = 0; col < kGridColumns; ++col) {
        grid_.SetItemText(row, col, cells[col]);
        grid_.SetItemFormat(row, col, kCellFormat);
    }
}

void RampEditor::StoreRow(int row, const rampa& values)
{
    // Rows outside 1..GetRowsInUse() are ignored, so a header or stale index never writes outside
    // the rows in use.
    if (row >= 1 && row <= working_.GetRowsInUse())
        working_.rows[std::size_t(row - 1)] = values;
}

void RampEditor::SelectRow(int row)
{
    // Only rows in use can be selected; otherwise r_ and row_ stay as they were.
    if (row < 1 || row > working_.GetRowsInUse())
        return;
    r_ = row;
    row_ = working_.rows[std::size_t(row - 1)];
    Refresh();
}

// Bounds each editable field of row_ by limits_. It runs first in Refresh, so the rates, step time
// and uptake are derived from bounded values.
void RampEditor::ClampToLimits()
{
    const rampa& lo = limits_.minimum;
    const rampa& hi = limits_.maximum;
    Clamp(row_.length, lo.length, hi.length);
    Clamp(row_.interval, lo.interval, hi.interval);
    Clamp(row_.steps, lo.steps, hi.steps);
    Clamp(row_.minAge, lo.minAge, hi.minAge);
    Clamp(row_.maxAge, lo.maxAge, hi.maxAge);
    Clamp(row_.startSpeed, lo.startSpeed, hi.startSpeed);
    Clamp(row_.endSpeed, lo.endSpeed, hi.endSpeed);
    Clamp(row_.speedRate, lo.speedRate, hi.speedRate);
    Clamp(row_.startGrade, lo.startGrade, hi.startGrade);
    Clamp(row_.endGrade, lo.endGrade, hi.endGrade);
    Clamp(row_.gradeRate, lo.gradeRate, hi.gradeRate);
}

void RampEditor::ComputeSpeedRate()
{
    // Rate per minute in tenths of km/h; length/6.0 turns 10-second units into minutes. Start 20,
    // end 80 and length 60 give 60 / 10 = 6, shown as 0.6. A zero or negative length gives 0
    // instead of a division.
    row_.speedRate = row_.length > 0 ? Truncate((row_.endSpeed - row_.startSpeed) / (row_.length / 6.0)) : 0;
}

void RampEditor::ComputeGradeRate()
{
    // Same as the speed rate, for the grade in tenths of a percent.
    row_.gradeRate = row_.length > 0 ? Truncate((row_.endGrade - row_.startGrade) / (row_.length / 6.0)) : 0;
}

void RampEditor::ComputeReachedVo2()
{
    // recompute_ is false only right after the uptake spin has solved speed and grade from a
    // stepped uptake. That value is then kept rather than recomputed and truncated again. The flag
    // is set back so the next call recomputes.
    if (recompute_) {
        const EquationFactors f = kFactors[equation_];
        // endGrade is in tenths of a percent, so it is divided by 10 to give G in percent, as the
        // equation expects.
        row_.reachedVo2 = Truncate(f.c * row_.endSpeed + f.d * row_.endSpeed * (row_.endGrade / 10.0) + 35.0);
        texts_[IDC_RAMP_REACHED_VO2] = FormatCLocale("%.1f", row_.reachedVo2 / 10.0);
    }
    recompute_ = true;
}

double RampEditor::PredictedValue(int age) const
{
    // Predicted maximum uptake in ml/(kg.min), rounded through float. For a 40-year-old man, (60 -
    // 22) * 1.11 = 42.18; for a 40-year-old woman, (48 - 14.8) * 1.11 = 36.852.
    const float value = sex_ == kMen ? static_cast<float>((60.0 - 0.55 * age) * 1.11)
                                     : static_cast<float>((48.0 - 0.37 * age) * 1.11);
    return value;
}

// The predicted value in tenths, truncated: 42.18 gives 421.
int RampEditor::PredictedVo2Max(int age) const { return Truncate(static_cast<float>(PredictedValue(age)) * 10.0f); }

// Order matters here. Limits come first, then the rates from the bounded ends, then the mean age
// that the predicted value uses, and the uptake only after the ends are final. The row goes to the
// grid and then back into working_, so every change reaches the table that SaveTables writes.
void RampEditor::Refresh()
{
    ClampToLimits();
    ComputeSpeedRate();
    ComputeGradeRate();
    row_.meanAge = MeanAge(row_);
    ComputeReachedVo2();
    predicted_ = static_cast<float>(PredictedValue(row_.meanAge));

    // Seconds per blood pressure step: length 60 (10 minutes) with 4 steps gives 600 / 4 = 150,
    // shown as 02:30. Zero steps give 0 rather than a division by zero.
    const int stepDuration = row_.steps > 0 ? 10 * row_.length / row_.steps : 0;
    row_.stepDuration = static_cast<short>(stepDuration);
    texts_[IDC_RAMP_LENGTH] = RampLengthText(row_);
    texts_[IDC_RAMP_STEPS] = FormatCLocale("%d", row_.steps);
    texts_[IDC_RAMP_STEP_DURATION] = MinutesSeconds(stepDuration);
    texts_[IDC_RAMP_MIN_AGE] = FormatCLocale("%d", row_.minAge);
    texts_[IDC_RAMP_MAX_AGE] = FormatCLocale("%d", row_.maxAge);
    texts_[IDC_RAMP_START_SPEED] = FormatCLocale("%.1f", row_.startSpeed / 10.0);
    texts_[IDC_RAMP_END_SPEED] = FormatCLocale("%.1f", row_.endSpeed / 10.0);
    texts_[IDC_RAMP_SPEED_RATE] = FormatCLocale("%.1f", row_.speedRate / 10.0);
    texts_[IDC_RAMP_START_GRADE] = FormatCLocale("%.1f", row_.startGrade / 10.0);
    texts_[IDC_RAMP_END_GRADE] = FormatCLocale("%.1f", row_.endGrade / 10.0);
    texts_[IDC_RAMP_GRADE_RATE] = FormatCLocale("%.1f", row_.gradeRate / 10.0);
    texts_[IDC_RAMP_PREDICTED_VO2] = FormatCLocale("%.1f", static_cast<double>(predicted_));
    // Written again here so the text matches row_ even when ComputeReachedVo2 skipped its own
    // update.
    texts_[IDC_RAMP_REACHED_VO2] = FormatCLocale("%.1f", row_.reachedVo2 / 10.0);
    texts_[IDC_RAMP_INTERVAL] = FormatCLocale("%d", row_.interval);

    UpdateGridRow(r_, row_);
    grid_.RedrawRow(r_);
    StoreRow(r_, row_);
}

// Unknown ids, and ids not yet filled by Refresh, give an empty string.
std::string RampEditor::GetText(int controlId) const
{
    const auto found = texts_.find(controlId);
    return found == texts_.end() ? std::string() : found->second;
}

// Applies one spin step to row_, and sometimes to a neighbouring row, then refreshes. Each value
// moves by minus delta. Nothing happens before a successful Open or when r_ is not a row in use,
// and unknown spin ids return without a Refresh.
void RampEditor::OnSpin(int spinId, int delta)
{
    if (!open_ || r_ < 1 || r_ > working_.GetRowsInUse())
        return;
    rampa& row = row_;
    const int inUse = working_.GetRowsInUse();
    // The end value a rate reaches over the ramp length: rate 6, length 60 and start 20 give 6 *
    // 10 + 20 = 80.
    const auto endFromRate = [&](int rate, int start) { return Truncate(rate * (row.length / 6.0) + start); };
    switch (spinId) {
    case IDC_RAMP_LENGTH_SPIN:
        // Changing the length keeps both ends and changes both rates.
        row.length -= delta;
        ComputeSpeedRate();
        ComputeGradeRate();
        break;
    case IDC_RAMP_INTERVAL_SPIN:
        row.interval = static_cast<short>(row.interval - delta);
        break;
    case IDC_RAMP_STEPS_SPIN:
        row.steps = static_cast<short>(row.steps - delta);
        break;
    // Age ranges stay contiguous. The new minimum stays within [previous minAge + 1, own maxAge]
    // and is at least 1, and the previous row's maximum becomes one below it. With previous 20-29,
    // current 30-39 and delta -1, this row gets 31 and the previous row 30. The previous row is
    // changed in working_ directly and redrawn.
    case IDC_RAMP_MIN_AGE_SPIN: {
        int v = row.minAge - delta;
        v = std::min(v, int(row.maxAge));
        v = std::max(v, 1);
        if (r_ > 1) {
            rampa& previous = working_.rows[std::size_t(r_ - 2)];
            v = std::max(v, previous.minAge + 1);
            previous.maxAge = static_cast<short>(v - 1);
            previous.meanAge = MeanAge(previous);
            UpdateGridRow(r_ - 1, previous);
            grid_.RedrawRow(r_ - 1);
        }
        row.minAge = static_cast<short>(v);
        break;
    }
    // Mirror of the minimum case. The maximum is at most 100 and below the next row's maximum, and
    // the next row's minimum is set one above it. With current 30-39, next 40-49 and delta -1,
    // this row gets 40 and the next row 41.
    case IDC_RAMP_MAX_AGE_SPIN: {
        int v = row.maxAge - delta;
        v = std::max(v, int(row.minAge));
        v = std::min(v, 100);
        if (r_ < inUse) {
            rampa& next = working_.rows[std::size_t(r_)];
            v = std::min(v, next.maxAge - 1);
            next.minAge = static_cast<short>(v + 1);
            next.meanAge = MeanAge(next);
            UpdateGridRow(r_ + 1, next);
            grid_.RedrawRow(r_ + 1);
        }
        row.maxAge = static_cast<short>(v);
        break;
    }
    case IDC_RAMP_START_SPEED_SPIN:
        row.startSpeed -= delta;
        // The start may not pass the end; it stops equal to it, which gives a zero rate.
        if (row.startSpeed >= row.endSpeed)
            row.startSpeed = row.endSpeed;
        ComputeSpeedRate();
        break;
    case IDC_RAMP_END_SPEED_SPIN:
        row.endSpeed -= delta;
        // The end may not fall below the start. Refresh recomputes the uptake again from the
        // clamped values.
        if (row.startSpeed >= row.endSpeed)
            row.endSpeed = row.startSpeed;
        ComputeSpeedRate();
        ComputeReachedVo2();
        break;
    // The rate is stepped and the end is derived from it. If the end would pass the maximum end
    // speed it stops there, and if it would fall below the start it stops at the start; either way
    // the step is undone. Refresh then recomputes the rate from the two ends, so the shown rate is
    // the truncated quotient.
    case IDC_RAMP_SPEED_RATE_SPIN:
        row.speedRate -= delta;
        row.endSpeed = endFromRate(row.speedRate, row.startSpeed);
        if (row.endSpeed > limits_.maximum.endSpeed) {
            row.endSpeed = limits_.maximum.endSpeed;
            row.speedRate += delta;
        } else if (row.endSpeed < row.startSpeed) {
            row.endSpeed = row.startSpeed;
            row.speedRate += delta;
        }
        break;
    case IDC_RAMP_START_GRADE_SPIN:
        row.startGrade -= delta;
        if (row.startGrade >= row.endGrade)
            row.startGrade = row.endGrade;
        ComputeGradeRate();
        break;
    case IDC_RAMP_END_GRADE_SPIN:
        row.endGrade -= delta;
        if (row.startGrade >= row.endGrade)
            row.endGrade = row.startGrade;
        ComputeGradeRate();
        ComputeReachedVo2();
        break;
    // Same as the speed rate, bounded by the maximum end grade.
    case IDC_RAMP_GRADE_RATE_SPIN:
        row.gradeRate -= delta;
        row.endGrade = endFromRate(row.gradeRate, row.startGrade);
        if (row.endGrade > limits_.maximum.endGrade) {
            row.endGrade = limits_.maximum.endGrade;
            row.gradeRate += delta;
        } else if (row.endGrade < row.startGrade) {
            row.endGrade = row.startGrade;
            row.gradeRate += delta;
        }
        break;
    // Solves the equation backwards for a stepped uptake. With pair 0, end speed 100 and uptake
    // 445, the end grade is (410 - 335) * 10 / 15.075 = 49.75, kept as 49. A grade at or below the
    // start keeps the start grade and solves for speed instead. A speed at or below the start
    // keeps both values and undoes the step.
    case IDC_RAMP_REACHED_VO2_SPIN: {
        const EquationFactors f = kFactors[equation_];
        const double maxGrade = limits_.maximum.endGrade;
        const double maxSpeed = limits_.maximum.endSpeed;
        row.reachedVo2 -= delta;
        const double above = row.reachedVo2 - 35.0;  // what the exercise adds to the resting uptake
        // An end speed of 0 divides by zero; Truncate turns the result into INT_MAX, INT_MIN or 0.
        row.endGrade = Truncate((above - f.c * row.endSpeed) * 10.0 / (f.d * row.endSpeed));
        if (row.endGrade <= row.startGrade) {
            row.endGrade = row.startGrade;
            row.endSpeed = Truncate(above / (f.d * row.startGrade / 10.0 + f.c));
            if (row.endSpeed <= row.startSpeed) {
                row.endSpeed = row.startSpeed;
                row.reachedVo2 += delta;
            }
        }
        // A grade at or above its limit is held there and the speed is solved instead. A speed at
        // or above its limit is held too, and the step is undone.
        if (row.endGrade >= maxGrade) {
            row.endGrade = static_cast<int>(maxGrade);
            row.endSpeed = Truncate(above / (f.d * maxGrade / 10.0 + f.c));
            if (row.endSpeed >= maxSpeed) {
                row.endSpeed = static_cast<int>(maxSpeed);
                row.reachedVo2 += delta;
            }
        }
        ComputeGradeRate();
        ComputeSpeedRate();
        // Makes the ComputeReachedVo2 inside the coming Refresh keep the uptake solved here.
        recompute_ = false;
        break;
    }
    default:
        return;
    }
    Refresh();
}

void RampEditor::OnSex(Sex sex)
{
    if (!open_)
        return;
    // Saves the edits of the table shown under the old sex before loading the other table.
    // FillGrid keeps the index r_, clamps it to the new table and refreshes that row.
    StoreWorkingTable();
    sex_ = sex;
    LoadWorkingTable();
    // Computed from row_ as it stands; when the new table has data rows, FillGrid's SelectRow
    // computes it again for the row loaded.
    predicted_ = static_cast<float>(PredictedValue(row_.meanAge));
    texts_[IDC_RAMP_PREDICTED_VO2] = FormatCLocale("%.1f", static_cast<double>(predicted_));
    FillGrid();
}

void RampEditor::OnEquation(Equation equation)
{
    // Stored even before Open, so the chosen equation applies from the first Refresh.
    equation_ = equation;
    if (!open_)
        return;
    // Refresh recomputes the reached uptake and keeps it in the table, so a save takes it.
    Refresh();
}

void RampEditor::OnGridClick(int clickedRow)
{
    if (!open_)
        return;
    // The current row goes back into working_ before another is selected. A click on the heading
    // row, or below the last row in use, does only this.
    StoreRow(r_, row_);
    if (clickedRow > 0 && clickedRow <= working_.GetRowsInUse())
        SelectRow(clickedRow);
}

bool RampEditor::SaveTables()
{
    if (!open_)
        return false;
    // The working table is copied back first; otherwise the edits made under the sex shown would
    // not be written.
    StoreWorkingTable();
    try {
        WriteRampFile(rampFile_.empty() ? GetRampFilePath(kRampFileName) : rampFile_, men_, women_);
        return true;
    } catch (const RampFileError& error) {
        if (messageBox_)
            messageBox_(error.what(), MB_OK);
        return false;
    }
}

bool RampEditor::RestoreDefaults()
{
    if (!open_)
        return false;
    // Both tables are replaced from the defaults file. The sex shown stays the same, and its table
    // is loaded again.
    if (!ReadTables(defaultsFile_.empty() ? GetRampFilePath(kRampDefaultsFileName) : defaultsFile_))
        return false;
    LoadWorkingTable();
    // The defaults may hold another number of rows than the tables they replace.
    FillGrid();
    return true;
}

}  // namespace zave::exercise::ui
