/*
 * The print menu dialog shows seven grids of on/off check cells, with the configuration list,
 * Apply and Cancel, the page count, and buttons that forward commands to the main window. It
 * applies no printing rules itself. Each grid click and each Apply, Generate, configuration change
 * and Exit reads the whole grid state with ReadGrids and hands it to PrintMenuRules, then shows
 * what comes back through Show or ShowPageCount. Show rebuilds every grid's layout before it sets
 * the checks, so the stage rows follow the screen's stage names. A second dialog asks for a new
 * configuration's name and protocol.
 */
#include "zave/print/ui/print_menu_dlg.h"

#include "zave/core/helpers.h"
#include "zave/core/stage_names.h"
#include "zave/docview/app.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/ui_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;
using zave::print::PrintMenuGrids;
using zave::print::PrintMenuScreen;
using zave::widgets::DlgText;
using zave::widgets::ResString;

namespace {

constexpr UINT kHeaderFormat = 0x8005;      // centred, end ellipsis, several lines
constexpr UINT kHeaderLineFormat = 0x8025;  // the same on one line
constexpr UINT kCellFormat = 0x25;          // centred on one line
// The text background that BuildWindow gives every grid.
constexpr COLORREF kCellBackground = RGB(255, 255, 224);
// The side of each check image. The strip holds two of these, so image 0 is the cross and image 1
// is the tick, and SetCheck and Check depend on that order.
constexpr int kCheckSize = 16;
// InitGrids builds each grid's height from these. FitGrid adds up the row heights, so the patient
// grid (a header and seven rows) is 34 + 7 × 20 = 174 pixels plus its frame.
constexpr int kHeaderHeight = 34;
constexpr int kRowHeight = 20;
constexpr int kStageNameWidth = 130;
constexpr unsigned kEmptyNameText = 2412;  // "The name field is empty"

// The grids in the order of the control array.
constexpr std::array<int, 7> kGridIds = {CPrintMenuEcgDlg::kInstitutionGrid, CPrintMenuEcgDlg::kPatientGrid,
                                         CPrintMenuEcgDlg::kStageGrid,       CPrintMenuEcgDlg::kPeakGrid,
                                         CPrintMenuEcgDlg::kAmplitudeGrid,   CPrintMenuEcgDlg::kIntervalGrid,
                                         CPrintMenuEcgDlg::kAnalysisGrid};
// These are positions in kGridIds and m_Grids, so they must keep the order of kGridIds.
enum GridIndex { kInstitution, kPatient, kStages, kPeak, kAmplitude, kInterval, kAnalysis };

// A red cross (off) and a green tick (on).
void MakeCheckImages(CImageList& images)
{
    // The image list is made before any grid exists, because each grid takes it in BuildWindow.
    images.Create(kCheckSize, kCheckSize);
    // Both images are drawn side by side in one strip filled with white, and that white is passed
    // to Add along with the strip.
    QImage strip(2 * kCheckSize, kCheckSize, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The cross fills the left 16-pixel square, running from (4,4) to (12,12) and across.
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    painter.setPen(QPen(QColor(0, 150, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is drawn in the right square, its points shifted by kCheckSize.
    painter.drawPolyline(QPolygonF({QPointF(kCheckSize + 3, 8.5), QPointF(kCheckSize + 6.5, 12),
                                    QPointF(kCheckSize + 13, 4)}));
    painter.end();
    images.Add(strip, RGB(255, 255, 255));
}

// A label cell can't be edited, and it carries its row number as its data.
void SetLabel(CGridCtrl& grid, int row, int col, const std::string& text, UINT format)
{
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_PARAM | GVIF_EDITABLE;
    item.text = text;
    item.format = format;
    item.editable = 0;
    item.data = row;
    grid.SetItem(&item);
}

// A check cell stores its state twice, as data and as image index. A nonzero value becomes 1, so
// the tick shows, and 0 becomes the cross.
void SetCheck(CGridCtrl& grid, int row, int col, int value)
{
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_PARAM | GVIF_IMAGE | GVIF_CHECKCELL | GVIF_EDITABLE;
    item.format = kCellFormat;
    item.checkCell = 1;
    item.data = value ? 1 : 0;
    item.image = value ? 1 : 0;
    grid.SetItem(&item);
}

// The state is read back from the image alone, so any value SetCheck was given reads back as 0 or
// 1.
int Check(const CGridCtrl& grid, int row, int col) { return grid.GetItemImage(row, col) == 1 ? 1 : 0; }

// Hands every check cell of the menu to `visit` as (grid, row, column, its value in `g`), the
// same layout both ways: a column of each parts grid, four a stage row below the header, and
// four on each of the peak and last rows.
template <typename Grids, typename Visit>
void ForEachCheckCell(Grids& g, Visit visit)
{
    // A parts grid has its checks in column 1, next to the label column 0. Its rows start at 1,
    // below the header row.
    auto column = [&visit](GridIndex grid, auto& cells) {
        for (size_t i = 0; i < cells.size(); ++i)
            visit(grid, static_cast<int>(i) + 1, 1, cells[i]);
    };
    column(kInstitution, g.institution);
    column(kPatient, g.patient);
    column(kAmplitude, g.amplitude);
    column(kInterval, g.interval);
    column(kAnalysis, g.analysis);
    // A stage row has its name in column 0 and four checks in columns 1 to 4, starting at row 1.
    for (size_t r = 0; r < g.stages.size(); ++r)
        for (size_t k = 0; k < 4; ++k)
            visit(kStages, static_cast<int>(r) + 1, static_cast<int>(k) + 1, g.stages[r][k]);
    // The peak grid has no header, so its two rows are 0 and 1.
    for (size_t r = 0; r < 2; ++r)
        for (size_t k = 0; k < 4; ++k)
            visit(kPeak, static_cast<int>(r), static_cast<int>(k) + 1, g.peakAndLast[r][k]);
}

std::string Res(UINT id) { return ResString(id).toStdString(); }

// Columns as wide as their texts (a header's widest line, in its bold face), at least `least`
// pixels; the grid as large as its cells, without scroll bars.
void FitGrid(CGridCtrl& grid, int least)
{
    // The grid's width is the sum of its column widths, so the fixed size matches the cells.
    int width = 0;
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
        int widest = least;
        for (int r = 0; r < grid.GetRowCount(); ++r) {
            const QString text = QString::fromStdString(grid.GetItemText(r, c));
            for (const QString& line : text.split(u'\n')) {
                const int w = grid.GetTextWidth(line.trimmed().toStdString());
                widest = std::max(widest, (r < grid.GetFixedRowCount() ? w * 6 / 5 : w) + 16);
            }
        }
        grid.SetColumnWidth(c, widest);
        width += widest;
    }
    int height = 0;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        height += grid.GetRowHeight(r);
    // Scroll bars are turned off and the size is fixed, so the whole grid shows at once. The +1
    // adds a pixel past the two frame edges.
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * grid.frameWidth() + 1;
    grid.setFixedSize(width + frame, height + frame);
}

// What each small grid holds: its header texts and the string ids of its rows.
struct ListGrid {
    GridIndex index;
    // Each header entry is a string id and a draw format. Two entries fill the two columns of the
    // header row.
    std::vector<std::pair<UINT, UINT>> header;  // text, format
    std::vector<UINT> rows;
};

const std::vector<ListGrid>& ListGrids()
{
    // Each list gives one grid a row per string id below its header. The institution grid, for
    // example, has four rows plus the header, so five in all.
    static const std::vector<ListGrid> grids = {
        {kInstitution, {{2358, kHeaderFormat}, {2322, kHeaderFormat}}, {2323, 2324, 2325, 2326}},
        {kPatient, {{2327, kHeaderFormat}, {2322, kHeaderFormat}}, {2328, 2329, 2323, 2326, 2407, 2324, 2330}},
        {kAmplitude, {{2359, kHeaderLineFormat}, {2322, kHeaderFormat}}, {2370, 2371, 2372, 2373, 2374, 2375}},
        {kInterval, {{2360, kHeaderLineFormat}, {2322, kHeaderFormat}}, {2376, 2377, 2378, 2379, 2380, 2381}},
        {kAnalysis, {{2361, kHeaderLineFormat}, {2322, kHeaderFormat}}, {2365, 2362}},
    };
    return grids;
}

}  // namespace

CPrintMenuEcgDlg::CPrintMenuEcgDlg(zave::print::PrintMenuRules& rules, zave::print::PrintHost& host, QWidget* parent)
    : QDialog(parent), CWnd(this), m_Rules(rules), m_Host(host)
{
    MakeCheckImages(m_Images);
    BuildWindow();
}

CPrintMenuEcgDlg::~CPrintMenuEcgDlg() = default;

void CPrintMenuEcgDlg::BuildWindow()
{
    const UINT t = kTemplate;
    setWindowTitle(DlgText(t, "caption", "Print Menu"));
    for (size_t i = 0; i < kGridIds.size(); ++i) {
        // A grid starts with no rows or columns. InitGrids sizes it each time Show runs.
        auto* grid = new CGridCtrl(0, 0, 0, 0, this);
        SetControlId(grid, kGridIds[i]);
        grid->SetImageList(&m_Images);
        grid->SetEditable(TRUE);
        grid->SetTextBkColor(kCellBackground);
        m_Grids[i] = grid;
    }
    // A button calls a member of this dialog. With auto-default off, Enter doesn't click the last
    // focused button.
    auto button = [&](int id, const char* fallback, void (CPrintMenuEcgDlg::*handler)()) {
        auto* b = new QPushButton(DlgText(t, id, fallback), this);
        SetControlId(b, id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    // A command button only passes its number to the main window. Print and Full Preview send
    // their own ids, and the two previews and Format Options send other command numbers.
    auto command = [&](int id, const char* fallback, UINT sent) {
        auto* b = new QPushButton(DlgText(t, id, fallback), this);
        SetControlId(b, id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, sent] { SendToMain(sent); });
        return b;
    };

    // Left: the header lines, the configurations, Apply and Cancel, Print and the page count.
    auto* left = new QVBoxLayout;
    left->addWidget(m_Grids[kInstitution]);
    left->addWidget(m_Grids[kPatient]);
    auto* configs = new QGroupBox(this);
    auto* configLayout = new QGridLayout(configs);
    m_Protocol = new QLabel(DlgText(t, kProtocolText, "Protocol"), configs);
    SetControlId(m_Protocol, kProtocolText);
    m_Generate = button(kGenerateButton, "Generate Menu", &CPrintMenuEcgDlg::OnGenerateMenu);
    m_List = new QComboBox(configs);
    SetControlId(m_List, kConfigList);
    m_List->setMinimumContentsLength(14);
    // `activated` fires only when the user picks an item, so refilling the list in Show doesn't
    // trigger SelectConfig.
    connect(m_List, &QComboBox::activated, this, [this](int index) { OnConfigSelChange(index); });
    m_Delete = button(kDeleteButton, "Delete", &CPrintMenuEcgDlg::OnDelete);
    configLayout->addWidget(m_Protocol, 0, 0);
    configLayout->addWidget(m_Generate, 0, 1);
    configLayout->addWidget(m_List, 1, 0);
    configLayout->addWidget(m_Delete, 1, 1);
    left->addWidget(configs);
    auto* applyRow = new QHBoxLayout;
    m_Apply = button(kApplyButton, "Apply", &CPrintMenuEcgDlg::OnApply);
    m_Revert = button(kRevertButton, "Cancel", &CPrintMenuEcgDlg::OnRevert);
    applyRow->addWidget(m_Apply);
    applyRow->addWidget(m_Revert);
    left->addLayout(applyRow);
    left->addStretch(1);
    auto* printRow = new QHBoxLayout;
    printRow->addWidget(command(kPrintButton, "Print", kPrintButton));
    m_Count = new QLabel(this);
    SetControlId(m_Count, kPageCount);
    m_Count->setAlignment(Qt::AlignCenter);
    m_Count->setMinimumWidth(90);
    m_Count->setStyleSheet(QStringLiteral("QLabel { background: rgb(0, 250, 0); color: rgb(250, 0, 0); "
                                          "font-family: Arial; font-size: 22px; border: 1px solid gray; }"));
    printRow->addWidget(m_Count);
    left->addLayout(printRow);

    // Middle: the stage rows, the peak and last rows, and the two previews of part of the job.
    auto* middle = new QVBoxLayout;
    middle->addWidget(m_Grids[kStages]);
    middle->addWidget(m_Grids[kPeak]);
    auto* previews = new QHBoxLayout;
    previews->addWidget(command(kPreviewHorizontalButton, "Preview Horizontal", 33982));
    previews->addWidget(command(kPreviewVerticalButton, "Preview Vertical", 33983));
    middle->addLayout(previews);

    // Right: the result pages, the format options, Exit and the full preview.
    auto* right = new QVBoxLayout;
    right->addWidget(m_Grids[kAmplitude]);
    right->addWidget(m_Grids[kInterval]);
    right->addWidget(m_Grids[kAnalysis]);
    right->addStretch(1);
    right->addWidget(command(kFormatOptionsButton, "Format Options", 1161));
    right->addWidget(button(kExitButton, "Exit", &CPrintMenuEcgDlg::OnExit));
    right->addWidget(command(kFullPreviewButton, "Full Preview", kFullPreviewButton));

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 0);
    layout->addLayout(middle, 1);
    layout->addLayout(right, 0);
    // The dialog takes the size of its layout and can't be resized, so it grows and shrinks with
    // the grids' fixed sizes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPrintMenuEcgDlg::InitGrids(const std::vector<std::string>& stageNames)
{
    for (const ListGrid& list : ListGrids()) {
        CGridCtrl& grid = *m_Grids[list.index];
        // The row count is one more than the string rows, for the header at row 0.
        const int rows = static_cast<int>(list.rows.size()) + 1;
        grid.SetRowCount(rows);
        grid.SetColumnCount(2);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(0);
        for (size_t c = 0; c < list.header.size(); ++c)
            SetLabel(grid, 0, static_cast<int>(c), Res(list.header[c].first), list.header[c].second);
        for (int r = 1; r < rows; ++r)
            SetLabel(grid, r, 0, Res(list.rows[static_cast<size_t>(r - 1)]), kCellFormat);
        grid.SetRowHeight(0, kHeaderHeight);
        for (int r = 1; r < rows; ++r)
            grid.SetRowHeight(r, kRowHeight);
        // Each column is at least 80 pixels wide before the sharing below.
        FitGrid(grid, 80);
    }
    // The grids of a column of the window share their column widths.
    for (const std::vector<GridIndex>& column : {std::vector<GridIndex>{kInstitution, kPatient},
                                                 std::vector<GridIndex>{kAmplitude, kInterval, kAnalysis}}) {
        std::array<int, 2> widths{};
        for (GridIndex index : column)
            for (int c = 0; c < 2; ++c)
                widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], m_Grids[index]->GetColumnWidth(c));
        for (GridIndex index : column) {
            CGridCtrl& grid = *m_Grids[index];
            for (int c = 0; c < 2; ++c)
                grid.SetColumnWidth(c, widths[static_cast<size_t>(c)]);
            // The fixed width is set again because the shared widths can be wider than the width
            // FitGrid gave this grid.
            grid.setFixedWidth(widths[0] + widths[1] + 2 * grid.frameWidth() + 1);
        }
    }

    CGridCtrl& stages = *m_Grids[kStages];
    stages.SetRowCount(PrintMenuGrids::kStageRows + 1);
    stages.SetColumnCount(5);
    stages.SetFixedRowCount(1);
    stages.SetFixedColumnCount(0);
    const UINT headers[5] = {2331, 2332, 2333, 2363, 2334};
    for (int c = 0; c < 5; ++c)
        SetLabel(stages, 0, c, Res(headers[c]), kHeaderFormat);
    stages.SetRowHeight(0, kHeaderHeight);
    for (int r = 1; r <= PrintMenuGrids::kStageRows; ++r) {
        stages.SetRowHeight(r, kRowHeight);
        // Rows past the given stage names get empty names. Their checks are still set from the
        // grids.
        SetLabel(stages, r, 0, r - 1 < static_cast<int>(stageNames.size()) ? stageNames[static_cast<size_t>(r - 1)] : "",
                 kCellFormat);
    }
    FitGrid(stages, kStageNameWidth);

    CGridCtrl& peak = *m_Grids[kPeak];
    peak.SetRowCount(2);
    peak.SetColumnCount(5);
    // The peak grid has no header row, so its rows line up under the stage grid's header.
    peak.SetFixedRowCount(0);
    peak.SetFixedColumnCount(0);
    SetLabel(peak, 0, 0, Res(2356), kCellFormat);
    SetLabel(peak, 1, 0, Res(2364), kCellFormat);
    peak.SetRowHeight(0, kRowHeight);
    peak.SetRowHeight(1, kRowHeight);
    // The peak and last rows line up with the stage rows' columns.
    int width = 0;
    for (int c = 0; c < 5; ++c) {
        // Column 0 is also wide enough for the longer peak label plus padding. Both grids get the
        // same widths, so their columns line up.
        const int w = std::max(stages.GetColumnWidth(c), c == 0 ? peak.GetTextWidth(Res(2364)) + 16 : 0);
        stages.SetColumnWidth(c, w);
        peak.SetColumnWidth(c, w);
        width += w;
    }
    peak.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    peak.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * peak.frameWidth() + 1;
    peak.setFixedSize(width + frame, 2 * kRowHeight + frame);
    // Only the stage grid's width changes here. Its height stays as FitGrid set it.
    stages.setFixedWidth(width + frame);
}

void CPrintMenuEcgDlg::ShowGrids(const PrintMenuGrids& g)
{
    ForEachCheckCell(g, [this](int grid, int row, int col, int check) { SetCheck(*m_Grids[grid], row, col, check); });
    // Setting items directly doesn't repaint them, so every grid's viewport is asked to update.
    for (CGridCtrl* grid : m_Grids)
        grid->viewport()->update();
}

// The result starts as a default PrintMenuGrids, so its array sizes decide which cells are read.
// Each value comes from the cell's image.
PrintMenuGrids CPrintMenuEcgDlg::ReadGrids() const
{
    PrintMenuGrids g;
    ForEachCheckCell(g, [this](int grid, int row, int col, int& check) { check = Check(*m_Grids[grid], row, col); });
    return g;
}

// This is a linear search of the seven ids. An id that isn't a grid gives nullptr.
CGridCtrl* CPrintMenuEcgDlg::GetGrid(int id) const
{
    for (size_t i = 0; i < kGridIds.size(); ++i)
        if (kGridIds[i] == id)
            return m_Grids[i];
    return nullptr;
}

void CPrintMenuEcgDlg::Show(const PrintMenuScreen& screen)
{
    // Show rebuilds the grid layouts first, so the stage names and column widths match this screen
    // before the checks are set.
    InitGrids(screen.stageNames);
    ShowGrids(screen.grids);
    m_Generate->setEnabled(screen.generateEnabled);
    m_Delete->setEnabled(screen.deleteEnabled);
    m_Apply->setEnabled(screen.applyEnabled);
    // Cancel follows Apply's state, since both act on the same unapplied changes.
    m_Revert->setEnabled(screen.applyEnabled);
    {
        // The blocker stops the combo's change signals while it is cleared and refilled.
        const QSignalBlocker quiet(m_List);
        m_List->clear();
        for (const std::string& name : screen.configList)
            m_List->addItem(QString::fromStdString(name));
        // A selectedConfig of -1 leaves no configuration shown.
        m_List->setCurrentIndex(screen.selectedConfig);
    }
    m_Protocol->setText(QString::fromStdString(zave::stage_names::ProtocolDisplayName(screen.protocol)));
    ShowPageCount(screen.pageCount);
}

void CPrintMenuEcgDlg::ShowPageCount(int count)
{
    m_PageCount = count;
    m_Count->setText(QString::fromStdString(FormatCLocale("    %d   ", count)));
}

void CPrintMenuEcgDlg::OnInitDialog()
{
    // The result is cleared first, so a result from an earlier run of the dialog can't be
    // returned.
    m_Result.reset();
    Show(m_Rules.Open());
}

int CPrintMenuEcgDlg::DoModal()
{
    OnInitDialog();
    exec();
    // Only the main window's commands choose a job; Esc and the close box leave.
    return m_Result.value_or(2);
}

void CPrintMenuEcgDlg::EndDialog(int result)
{
    // m_Result is set before done() so that DoModal, which returns when exec ends, sees it.
    m_Result = result;
    done(result);
}

BOOL CPrintMenuEcgDlg::OnCommand(UINT id)
{
    // A command from any grid counts as a click in it. Other ids go to the base class.
    if (std::find(kGridIds.begin(), kGridIds.end(), static_cast<int>(id)) != kGridIds.end()) {
        OnGridClick();
        return TRUE;
    }
    return CWnd::OnCommand(id);
}

// Each click sends the whole grid state to the rules and shows the page count they return.
void CPrintMenuEcgDlg::OnGridClick() { ShowPageCount(m_Rules.GridClicked(ReadGrids())); }

void CPrintMenuEcgDlg::OnApply() { m_Rules.Apply(ReadGrids()); }

// Revert doesn't read the grids. It only shows the state the rules keep.
void CPrintMenuEcgDlg::OnRevert() { ShowGrids(m_Rules.Revert()); }

void CPrintMenuEcgDlg::OnGenerateMenu()
{
    CPrintConfigNewName names(m_Rules.NewNameProtocols(), this);
    // If the name dialog is cancelled, the menu stays as it is.
    if (names.DoModal() != IDOK)
        return;
    // The new configuration is built from the current checks and the name and protocol that were
    // chosen.
    Show(m_Rules.Generate(ReadGrids(), names.GetConfigName(), names.GetProtocolName()));
}

void CPrintMenuEcgDlg::OnDelete()
{
    // If Delete returns no screen, the window stays unchanged.
    if (const std::optional<PrintMenuScreen> screen = m_Rules.Delete())
        Show(*screen);
}

void CPrintMenuEcgDlg::OnConfigSelChange(int index)
{
    // A negative index means no item was chosen and is ignored.
    if (index < 0)
        return;
    // The rules get the current checks along with the chosen configuration's name.
    Show(m_Rules.SelectConfig(ReadGrids(), m_List->itemText(index).toStdString()));
}

void CPrintMenuEcgDlg::OnExit()
{
    // The rules see the final grid state before the main window is told to exit.
    m_Rules.Exit(ReadGrids());
    SendToMain(kExitButton);
}

void CPrintMenuEcgDlg::SendToMain(UINT command) { m_Host.SendCommand(command); }

// ---- the new-name dialog --------------------------------------------------------------------

CPrintConfigNewName::CPrintConfigNewName(std::vector<std::string> protocols, QWidget* parent)
    : QDialog(parent), m_Protocols(std::move(protocols))
{
    const UINT t = kTemplate;
    setWindowTitle(DlgText(t, "caption", "Edit Print Config Name"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    auto* nameLabel = new QLabel(DlgText(t, "label_name", "Name Config:"), this);
    m_Edit = new QLineEdit(this);
    SetControlId(m_Edit, kNameEdit);
    // The name is limited to kMaxNameLength characters as it is typed.
    m_Edit->setMaxLength(kMaxNameLength);
    nameLabel->setBuddy(m_Edit);
    auto* protocolLabel = new QLabel(DlgText(t, "label_protocol", "Protocol:"), this);
    m_Combo = new QComboBox(this);
    SetControlId(m_Combo, kProtocolList);
    m_Combo->setMinimumContentsLength(16);
    protocolLabel->setBuddy(m_Combo);
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(m_Edit, 0, 1);
    fields->addWidget(protocolLabel, 1, 0);
    fields->addWidget(m_Combo, 1, 1);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    SetControlId(ok, IDOK);
    SetControlId(cancel, IDCANCEL);
    ok->setText(DlgText(t, IDOK, "OK"));
    cancel->setText(DlgText(t, IDCANCEL, "Cancel"));
    ok->setDefault(true);
    // OK goes to OnOK instead of straight to accept, so an empty name can keep the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FillProtocols();
}

void CPrintConfigNewName::FillProtocols()
{
    // A sorted copy is shown, and m_Protocols keeps its own order for each refill.
    std::vector<std::string> sorted = m_Protocols;
    std::sort(sorted.begin(), sorted.end());
    m_Combo->clear();
    // Each protocol is shown by its name in the chosen language and chosen by its stored name.
    for (const std::string& name : sorted)
        m_Combo->addItem(QString::fromStdString(zave::stage_names::ProtocolDisplayName(name)),
                         QString::fromStdString(name));
    // With no protocols, nothing is selected and currentData is empty.
    m_Combo->setCurrentIndex(sorted.empty() ? -1 : 0);
}

int CPrintConfigNewName::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CPrintConfigNewName::OnOK()
{
    // The protocol is taken from the current item's stored name even when the name check fails.
    // With nothing selected it is empty.
    m_Protocol = m_Combo->currentData().toString().toStdString();
    // Only a name that is entirely empty is refused. A name of only spaces is accepted. After a
    // refusal the protocol list is refilled, which selects the first protocol again.
    if (m_Edit->text().isEmpty()) {
        AfxMessageBox(ResString(kEmptyNameText).toStdString(), MB_OK);
        FillProtocols();
        return;
    }
    m_Name = m_Edit->text().toStdString();
    accept();
}
