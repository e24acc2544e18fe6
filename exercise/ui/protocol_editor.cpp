/*
 * Runs the protocol setup editor apart from its widgets. The host owns the protocols and units, a
 * GridEngine holds the stage table, and two callbacks ask for a new name or show a message.
 * listNames_ is kept sorted; selected_ indexes it, while selectedName_ finds the protocol in the
 * host. Showing a protocol fills the grid from its stages, and saving reads the grid back into
 * stages and stores every protocol through the host. After each show or save, KeepShownState
 * snapshots the grid and description so that HasUnsavedChanges can tell whether the user has
 * edited them.
 */
#include "zave/exercise/ui/protocol_editor.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/ui_ids.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zave::exercise::ui {

namespace {

// Header cells are centred, and only the first header is held to one line.
constexpr UINT kHeaderCentredSingle = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr UINT kHeaderCentred = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
// Loaded data cells are left aligned, while cells of a new, empty grid are centred.
constexpr UINT kDataCell = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr UINT kNewCell = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// Column headers.
constexpr UINT kDurationHeader = 2100;
constexpr UINT kDescriptionHeader = 2101;
constexpr UINT kLoadWattsHeader = 2102;
constexpr UINT kLoadKgmHeader = 2294;
constexpr UINT kSpeedKmhHeader = 2103;
constexpr UINT kSpeedMphHeader = 2104;
constexpr UINT kO2ConsHeader = 2298;
constexpr UINT kAngleHeader = 2105;
constexpr UINT kVo2MetsHeader = 2300;
constexpr UINT kVo2MlHeader = 2296;

// The reference weight of the bicycle's uptake column, kg.
constexpr double kReferenceWeight = 70.0;

bool IsBicycle(const std::string& type) { return type == CErgoProtocol::kBicycle; }

// Clamps to int's range before truncating toward zero, so a huge typed value cannot overflow the
// conversion: 2.9 gives 2, and -2.9 gives -2.
int TruncateToInt(double value) { return static_cast<int>(std::trunc(std::clamp(value, double{INT_MIN}, double{INT_MAX}))); }

std::string Lower(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The bicycle's uptake column: ml/kg/min for the reference weight, or METs.
double BicycleUptake(double o2TimesTen, bool mets)
{
    // o2TimesTen is ml/min times ten, so 15000 gives 15000 / 70 / 10 = 21.4 ml/kg/min.
    const double uptake = o2TimesTen / kReferenceWeight / 10.0;
    return mets ? Vo2ToMets(uptake) : uptake;
}

}  // namespace

ErgoProtocolsEditor::ErgoProtocolsEditor(ProtocolEditorHost& host, zave::grid::GridEngine& grid,
                                         AskProtocolNameFn askName, MessageBoxFn messageBox)
    : host_(host), grid_(grid), askName_(std::move(askName)), messageBox_(std::move(messageBox))
{
}

void ErgoProtocolsEditor::OnInitDialog()
{
    FillList();
    // Starts on the first name in sorted order, or on nothing when there are no protocols.
    selected_ = listNames_.empty() ? -1 : 0;
    selectedName_ = selected_ >= 0 ? listNames_[0] : std::string();
    grid_.SetEditable(TRUE);
    grid_.SetTextBkColor(kCellBackground);
    ShowProtocol(FindSelectedProtocol());
}

void ErgoProtocolsEditor::FillList(const std::string& toSelect)
{
    listNames_.clear();
    for (const auto& protocol : host_.GetErgoProtocols())
        listNames_.push_back(protocol->GetName());
    // The list box sorts without regard to case; equal names keep their order.
    std::stable_sort(listNames_.begin(), listNames_.end(),
                     [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    // Without a name to select, selected_ and selectedName_ are left for the caller to set.
    if (toSelect.empty())
        return;
    // Selecting by text takes the first item that begins with it, ignoring case.
    selected_ = -1;
    const std::string wanted = Lower(toSelect);
    for (std::size_t i = 0; i < listNames_.size(); ++i) {
        // Lowercase sorting puts a name before every longer name that begins with it, so an exact
        // match is found first: "ramp" is selected before "Ramp 2".
        if (Lower(listNames_[i]).compare(0, wanted.size(), wanted) == 0) {
            selected_ = static_cast<int>(i);
            break;
        }
    }
    selectedName_ = selected_ >= 0 ? listNames_[std::size_t(selected_)] : std::string();
}

bool ErgoProtocolsEditor::ListHasName(const std::string& name) const
{
    const std::string wanted = Lower(name);
    // A whole-name test that ignores case, used to refuse a new name that differs only in case.
    return std::any_of(listNames_.begin(), listNames_.end(), [&](const std::string& n) { return Lower(n) == wanted; });
}

CErgoProtocol* ErgoProtocolsEditor::FindSelectedProtocol() const
{
    if (selected_ < 0)
        return nullptr;
    // The lookup is by name, not by index, because the list is sorted while the host's order is
    // not.
    for (const auto& protocol : host_.GetErgoProtocols()) {
        if (protocol->GetName() == selectedName_)
            return protocol.get();
    }
    return nullptr;
}

void ErgoProtocolsEditor::ShowProtocol(const CErgoProtocol* protocol)
{
    if (!protocol) {
        descriptionText_.clear();
        typeText_.clear();
        grid_.DeleteAllItems();
        return;
    }
    descriptionText_ = protocol->GetDescription();
    typeText_ = FormatResourceString(IDS_PROTOCOL_TYPE, zave::stage_names::ProtocolTypeDisplayName(protocol->GetType()).c_str());
    FillGrid(*protocol);
}

void ErgoProtocolsEditor::SetHeaders(const std::string& type, int columns)
{
    const EditorUnits units = host_.GetUnits();
    const bool bicycle = IsBicycle(type);
    const UINT headers[5] = {
        kDescriptionHeader, kDurationHeader,
        bicycle ? (units.watts ? kLoadWattsHeader : kLoadKgmHeader) : (units.kmh ? kSpeedKmhHeader : kSpeedMphHeader),
        bicycle ? kO2ConsHeader : kAngleHeader, units.mets ? kVo2MetsHeader : kVo2MlHeader};
    // The columns are description, duration, load or speed, O2 consumption or angle, and uptake.
    // Only the first `columns` headers are written.
    for (int col = 0; col < std::min(columns, 5); ++col) {
        grid_.SetItemText(0, col, FormatResourceString(headers[col]));
        grid_.SetItemFormat(0, col, col == 0 ? kHeaderCentredSingle : kHeaderCentred);
    }
}

void ErgoProtocolsEditor::LayOutGrid()
{
    grid_.AutoSize();
    // The header row is made one and a half times its fitted height, so 20 becomes 30.
    grid_.SetRowHeight(0, grid_.GetRowHeight(0) * 3 / 2);
    grid_.ExpandToFit();
}

void ErgoProtocolsEditor::FillGrid(const CErgoProtocol& protocol)
{
    const EditorUnits units = host_.GetUnits();
    const std::string type = protocol.GetType();
    const bool bicycle = IsBicycle(type);
    grid_.DeleteAllItems();
    grid_.SetRowCount(kGridRows);
    grid_.SetColumnCount(5);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(0);
    SetHeaders(type, 5);

    const std::string noData = FormatResourceString(IDS_NO_DATA);
    for (int r = 1; r < kGridRows; ++r) {
        std::string cells[5];
        // The first and last stages (ReadGridInto writes them as pre-effort and recovery) are not
        // shown. With five stages, rows 1 to 3 show stages 1 to 3, and later rows show the no-data
        // text.
        const CErgoProtocolStage* stage = r <= protocol.GetStageCount() - 2 ? protocol.GetStage(r) : nullptr;
        if (!stage) {
            cells[0] = noData;
        } else {
            cells[0] = stage->GetDescription();
            cells[1] = FormatCLocale("%d", stage->GetDuration());
            const double o2 = stage->GetO2Consumption();
            // The bicycle branch is taken only for a bicycle protocol. Load is stored in watts,
            // and O2 consumption is stored as ml/min times ten.
            if (const auto* b = dynamic_cast<const CErgoProtocolStageBycicle*>(stage); b && bicycle) {
                cells[2] = units.watts ? FormatCLocale("%d", b->GetLoad()) : FormatCLocale("%.0f", WattsToKgm(b->GetLoad()));
                cells[3] = FormatCLocale("%.0f", o2 / 10.0);
                cells[4] = FormatCLocale("%.1f", BicycleUptake(o2, units.mets));
            } else if (const auto* t = dynamic_cast<const CErgoProtocolStageTreadmill*>(stage)) {
                // Treadmill speed and grade are stored in hundredths and uptake as ten times METs,
                // so a speed of 650 shows as 6.50 km/h.
                const double speed = t->GetSpeed() / 100.0;
                cells[2] = FormatCLocale("%.2f", units.kmh ? speed : KmhToMph(speed));
                cells[3] = FormatCLocale("%.2f", t->GetGrade() / 100.0);
                cells[4] = FormatCLocale("%.1f", units.mets ? o2 / 10.0 : MetsToVo2(o2) / 10.0);
            }
        }
        for (int col = 0; col < 5; ++col) {
            grid_.SetItemText(r, col, cells[col]);
            grid_.SetItemFormat(r, col, kDataCell);
        }
        // The bicycle's uptake follows from its O2 consumption; only a row still to be typed
        // takes text there.
        if (bicycle && stage) {
            GridItem item;
            item.row = r;
            item.col = 4;
            item.mask = GVIF_EDITABLE;
            item.editable = 0;
            grid_.SetItem(&item);
        }
        grid_.RedrawRow(r);
    }
    LayOutGrid();
    // The grid as just loaded becomes the unchanged state.
    KeepShownState();
}

void ErgoProtocolsEditor::PrepareEmptyGrid(const std::string& type)
{
    // A new bicycle protocol gets no uptake column, while a new treadmill protocol gets all five.
    const int columns = IsBicycle(type) ? 4 : 5;
    grid_.DeleteAllItems();
    grid_.SetRowCount(kGridRows);
    grid_.SetColumnCount(columns);
    grid_.SetFixedRowCount(1);
    grid_.SetFixedColumnCount(0);
    SetHeaders(type, columns);
    const std::string noData = FormatResourceString(IDS_NO_DATA);
    for (int r = 1; r < kGridRows; ++r) {
        for (int col = 0; col < columns; ++col) {
            grid_.SetItemText(r, col, col == 0 ? noData : std::string());
            grid_.SetItemFormat(r, col, kNewCell);
        }
    }
    LayOutGrid();
    KeepShownState();
}

void ErgoProtocolsEditor::ReadGridInto(CErgoProtocol& protocol)
{
    const EditorUnits units = host_.GetUnits();
    const bool bicycle = IsBicycle(protocol.GetType());
    // Stages are rebuilt from scratch: pre-effort first, then one stage per complete row, then
    // recovery last.
    protocol.RemoveAllStages();
    if (bicycle)
        protocol.AddStage(std::make_shared<CErgoProtocolStageByciclePreEffort>());
    else
        protocol.AddStage(std::make_shared<CErgoProtocolStageTreadmillPreEffort>());

    const int columns = std::min(grid_.GetColumnCount(), 5);
    for (int r = 1; r < grid_.GetRowCount(); ++r) {
        std::string cells[5];
        // A row is complete only when each of its first columns has text. The first incomplete row
        // ends the table and drops any rows after it, so rows 1 to 3 full and row 4 without a
        // duration give three effort stages.
        bool complete = columns > 0;
        for (int col = 0; col < columns && complete; ++col) {
            cells[col] = grid_.GetItemText(r, col);
            complete = !cells[col].empty();
        }
        if (!complete)
            break;
        const std::string& description = cells[0];
        // A duration the protocols file could not read back is held to what it can.
        const int duration = static_cast<int>(
            std::clamp(std::strtol(cells[1].c_str(), nullptr, 10), 0L, long{CErgoProtocolStage::kMaxDuration}));
        if (bicycle) {
            // Text that is not a number reads as 0.
            const double value = std::atof(cells[2].c_str());
            const int load = TruncateToInt(units.watts ? value : KgmToWatts(value));
            const int o2 = TruncateToInt(std::atof(cells[3].c_str()) * 10.0);
            protocol.AddStage(std::make_shared<CErgoProtocolStageBycicle>(load, description, duration, o2));
            // Uptake is recalculated from the stored, truncated O2 value.
            grid_.SetItemText(r, 4, FormatCLocale("%.1f", BicycleUptake(o2, units.mets)));
            grid_.SetItemFormat(r, 4, kDataCell);
        } else {
            // Speed is scaled to hundredths before any mph conversion, so 6.5 typed in km/h is
            // stored as 650.
            const double speedValue = std::atof(cells[2].c_str()) * 100.0;
            const int speed = TruncateToInt(units.kmh ? speedValue : MphToKmh(speedValue));
            const int grade = TruncateToInt(std::atof(cells[3].c_str()) * 100.0);
            // Uptake is stored as ten times METs and is converted from ml/kg/min when the grid
            // shows that unit.
            const double uptake = std::atof(cells[4].c_str()) * 10.0;
            const int mets = TruncateToInt(units.mets ? uptake : Vo2ToMets(uptake));
            protocol.AddStage(std::make_shared<CErgoProtocolStageTreadmill>(speed, grade, description, duration, mets));
        }
    }
    // Every protocol ends with its recovery stage, also when all 99 rows were full.
    if (bicycle)
        protocol.AddStage(std::make_shared<CErgoProtocolStageBycicleRecovery>());
    else
        protocol.AddStage(std::make_shared<CErgoProtocolStageTreadmillRecovery>());
}

bool ErgoProtocolsEditor::Save()
{
    // lastError_ keeps the text of the last failed save; a successful save leaves it empty.
    lastError_.clear();
    try {
        host_.SaveProtocols();
        return true;
    } catch (const std::exception& error) {
        lastError_ = error.what();
        if (messageBox_)
            messageBox_(lastError_, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

std::vector<std::string> ErgoProtocolsEditor::GridTexts() const
{
    std::vector<std::string> texts;
    // Collects the texts row by row, below the header row, so a change in grid size also differs
    // from the snapshot.
    for (int r = 1; r < grid_.GetRowCount(); ++r)
        for (int c = 0; c < grid_.GetColumnCount(); ++c)
            texts.push_back(grid_.GetItemText(r, c));
    return texts;
}

void ErgoProtocolsEditor::KeepShownState()
{
    shownCells_ = GridTexts();
    shownDescription_ = descriptionText_;
}

bool ErgoProtocolsEditor::HasUnsavedChanges() const
{
    // Texts are compared, so a cell edited and typed back to its old value counts as unchanged.
    return descriptionText_ != shownDescription_ || GridTexts() != shownCells_;
}

void ErgoProtocolsEditor::OnSelectionChange(int index)
{
    if (index < 0 || index >= static_cast<int>(listNames_.size()))
        return;
    // Asks only when moving to another row with unsaved edits of an existing protocol. OnSave runs
    // while selected_ still names the old protocol, so that is the one saved. Answering no drops
    // the edits, because ShowProtocol reloads the grid.
    if (index != selected_ && HasUnsavedChanges() && messageBox_ && FindSelectedProtocol()) {
        const std::string question = FormatResourceString(IDS_SAVE_PROTOCOL_CHANGES, selectedName_.c_str());
        if (messageBox_(question, MB_YESNO | MB_ICONQUESTION) == IDYES)
            OnSave();
    }
    selected_ = index;
    selectedName_ = listNames_[std::size_t(index)];
    ShowProtocol(FindSelectedProtocol());
}

void ErgoProtocolsEditor::OnSave()
{
    CErgoProtocol* protocol = FindSelectedProtocol();
    if (!protocol)
        return;
    ReadGridInto(*protocol);
    protocol->SetDescription(descriptionText_);
    // The snapshot moves only on success, so after a failed save the edits still count as unsaved.
    if (Save())
        KeepShownState();
}

void ErgoProtocolsEditor::OnSaveAs()
{
    CErgoProtocol* selected = FindSelectedProtocol();
    if (!selected || !askName_)
        return;
    // The type is fixed to the selected protocol's type.
    const std::optional<ProtocolNameFields> fields = askName_(selected->GetType());
    // Cancelling, an empty name or type, or a name already in the list (ignoring case) ends the
    // command with nothing changed.
    if (!fields || fields->name.empty() || fields->type.empty() || ListHasName(fields->name))
        return;
    auto protocol = std::make_shared<CErgoProtocol>(fields->name, fields->description, fields->type);
    host_.GetErgoProtocols().push_back(protocol);
    // The new protocol takes its stages from the grid as it stands, and the selected protocol is
    // left as it was.
    ReadGridInto(*protocol);
    Save();
    // Selects the new protocol. The grid already holds its stages, so only the texts and snapshot
    // are refreshed.
    FillList(fields->name);
    const CErgoProtocol* shown = FindSelectedProtocol();
    descriptionText_ = shown ? shown->GetDescription() : std::string();
    typeText_ = shown ? FormatResourceString(IDS_PROTOCOL_TYPE, zave::stage_names::ProtocolTypeDisplayName(shown->GetType()).c_str()) : std::string();
    KeepShownState();
}

void ErgoProtocolsEditor::OnCreate()
{
    if (!askName_)
        return;
    // An empty type lets the user pick any type.
    const std::optional<ProtocolNameFields> fields = askName_({});
    if (!fields || fields->name.empty() || fields->type.empty() || ListHasName(fields->name))
        return;
    auto protocol = std::make_shared<CErgoProtocol>(fields->name, fields->description, fields->type);
    // A protocol is never without its pre-effort and recovery stages, so that it can be run
    // before it has effort stages.
    protocol->AddPreEffortStage();
    protocol->AddRecoveryStage();
    host_.GetErgoProtocols().push_back(protocol);
    PrepareEmptyGrid(fields->type);
    FillList(fields->name);
    descriptionText_ = protocol->GetDescription();
    typeText_ = FormatResourceString(IDS_PROTOCOL_TYPE, zave::stage_names::ProtocolTypeDisplayName(protocol->GetType()).c_str());
    KeepShownState();
    Save();
}

void ErgoProtocolsEditor::OnDelete()
{
    // The last remaining protocol cannot be deleted.
    if (listNames_.size() == 1) {
        if (messageBox_)
            messageBox_(FormatResourceString(IDS_LAST_PROTOCOL), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (selected_ < 0)
        return;
    // Without a message box to confirm, nothing is deleted.
    if (!messageBox_ ||
        messageBox_(FormatResourceString(IDS_DELETE_PROTOCOL), MB_YESNO | MB_ICONQUESTION | kDefaultButton2) != IDYES)
        return;
    auto& protocols = host_.GetErgoProtocols();
    // Only the first protocol with the selected name is removed.
    const auto found = std::find_if(protocols.begin(), protocols.end(),
                                    [&](const auto& p) { return p->GetName() == selectedName_; });
    if (found != protocols.end())
        protocols.erase(found);
    FillList();
    selected_ = listNames_.empty() ? -1 : 0;
    selectedName_ = selected_ >= 0 ? listNames_[0] : std::string();
    ShowProtocol(FindSelectedProtocol());
    Save();
}

void ErgoProtocolsEditor::OnComputeOxygen()
{
    const CErgoProtocol* protocol = FindSelectedProtocol();
    if (!protocol)
        return;
    const EditorUnits units = host_.GetUnits();
    const bool bicycle = IsBicycle(protocol->GetType());
    // The dash keeps rows of a grid without an uptake column from ending the loop below.
    const bool hasUptakeColumn = grid_.GetColumnCount() >= 5;
    for (int r = 1; r < grid_.GetRowCount(); ++r) {
        const std::string load = grid_.GetItemText(r, 2);
        const std::string grade = grid_.GetItemText(r, 3);
        const std::string uptake = hasUptakeColumn ? grid_.GetItemText(r, 4) : std::string("-");
        // Works down the rows until the first one with an empty column 2, 3 or uptake cell. Only
        // the grid changes; the protocol takes the values at the next save.
        if (load.empty() || grade.empty() || uptake.empty())
            break;
        if (bicycle) {
            const double value = std::atof(load.c_str());
            const double watts = units.watts ? value : KgmToWatts(value);
            // O2 in ml/min is 12 per watt plus 300, kept ten times larger. 100 W gives 1500
            // ml/min, stored as 15000 and shown as 1500 and 21.4 ml/kg/min.
            const double o2 = (watts * 12.0 + 300.0) * 10.0;  // ml/min x 10
            grid_.SetItemText(r, 3, FormatCLocale("%.0f", o2 / 10.0));
            grid_.SetItemText(r, 4, FormatCLocale("%.1f", BicycleUptake(o2, units.mets)));
        } else {
            const double value = std::atof(load.c_str());
            const double kmh = units.kmh ? value : MphToKmh(value);
            const double percent = std::atof(grade.c_str());
            // 6 km/h at a 10 % grade gives 6 × (0.10 + 0.073) × 30 = 31.1 ml/kg/min, which is then
            // expressed in METs for display or conversion.
            const double mlPerKgMin = kmh * (percent / 100.0 + 0.073) * 30.0;
            const double metsTimesTen = Vo2ToMets(mlPerKgMin) * 10.0;
            grid_.SetItemText(r, 4, FormatCLocale("%.1f", units.mets ? metsTimesTen / 10.0 : MetsToVo2(metsTimesTen) / 10.0));
        }
    }
}

}  // namespace zave::exercise::ui
