#pragma once
// The rules of the ramp editor (CErgoProtocolRampaTread_Dlg): the two ramp tables of the ramp
// file edited one row at a time with spin buttons while a grid lists the rows in use of the sex
// shown. Every change derives the dependent values (step duration, speed and grade rates, mean
// age, predicted and reached oxygen uptake), keeps each value inside fixed limits and the age
// ranges of neighbouring rows contiguous; Save writes both tables back to the ramp file.
//
// Units as the ramp file holds them: ramp length D in tens of seconds, speeds in tenths of
// km/h, grades in tenths of %, rates per minute in the same tenths, uptake V in tenths of
// ml/(kg.min).

#include "zave/exercise/ramp_file.h"
#include "zave/exercise/ui/ui_support.h"
#include "zave/grid/grid_engine.h"

#include <filesystem>
#include <map>
#include <string>

namespace zave::exercise::ui {

// The bounds a row's values are held to; INT_MIN or INT_MAX where a value has none.
struct RampLimits {
    rampa minimum;
    rampa maximum;
};
RampLimits DefaultRampLimits();

class RampEditor {
public:
    enum Sex { kMen = 0, kWomen = 1 };
    // The oxygen-cost equation of the reached uptake: choice 0 the running form, 1 the walking
    // form (radio buttons 393 and 394).
    enum Equation { kRunning = 0, kWalking = 1 };
    static constexpr short kOpeningAge = 7;
    static constexpr int kGridColumns = 7;
    static constexpr COLORREF kCellBackground = RGB(255, 255, 224);

    // The ramp file and the defaults file lie where the settings say unless given here.
    RampEditor(zave::grid::GridEngine& grid, MessageBoxFn messageBox = DefaultMessageBox(),
               std::filesystem::path rampFile = {}, std::filesystem::path defaultsFile = {});

    void SetMessageBox(MessageBoxFn messageBox) { messageBox_ = std::move(messageBox); }

    // Opening: tables read from the ramp file, the men's table shown, the row for age 7
    // selected. False (after the message) when the file cannot be read: nothing to edit then.
    bool Open();

    // A spin notification of control 361 ... 383: the value minus the delta, with the
    // spin's own rules, then Refresh.
    void OnSpin(int spinId, int delta);
    // 390 / 391.
    void OnSex(Sex sex);
    // 393 / 394.
    void OnEquation(Equation equation);
    // 392: a click on the grid's row (the heading row changes nothing).
    void OnGridClick(int clickedRow);
    // 395: both tables written to the ramp file. False (after the message) when it fails.
    bool SaveTables();
    // 396: both tables from the defaults file. False (after the message) when it fails.
    bool RestoreDefaults();

    // The text a value control shows (controls 360 to 385).
    std::string GetText(int controlId) const;
    const rampa& GetCurrentRow() const { return row_; }
    int GetSelectedRow() const { return r_; }
    Sex GetSex() const { return sex_; }
    Equation GetEquation() const { return equation_; }
    const RampTable& GetWorkingTable() const { return working_; }
    const RampTable& GetMenTable() const { return men_; }
    const RampTable& GetWomenTable() const { return women_; }
    bool IsOpen() const { return open_; }

    // The predicted maximal oxygen uptake at the age for the sex shown, in tenths of
    // ml/(kg.min), truncated.
    int PredictedVo2Max(int age) const;

private:
    void LoadWorkingTable();
    void StoreWorkingTable();
    void SelectRowForAge(int age);
    void FillGrid();
    void UpdateGridRow(int row, const rampa& values);
    void SelectRow(int row);
    void Refresh();
    void ClampToLimits();
    void ComputeSpeedRate();
    void ComputeGradeRate();
    void ComputeReachedVo2();
    void StoreRow(int row, const rampa& values);
    double PredictedValue(int age) const;
    bool ReadTables(const std::filesystem::path& file);

    zave::grid::GridEngine& grid_;
    MessageBoxFn messageBox_;
    std::filesystem::path rampFile_;
    std::filesystem::path defaultsFile_;
    RampLimits limits_;

    RampTable working_;
    RampTable men_;
    RampTable women_;
    rampa row_;
    int r_ = 1;
    Sex sex_ = kMen;
    Equation equation_ = kRunning;
    float predicted_ = 0.0f;
    bool recompute_ = true;
    bool open_ = false;
    std::map<int, std::string> texts_;
};

}  // namespace zave::exercise::ui
