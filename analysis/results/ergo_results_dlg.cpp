/*
 * Shows the stress test's results in an editable grid and writes the user's corrections back into
 * the host's events. OnInitDialog fills the grid from ErgoResultsTable::Build and keeps those rows
 * and the settings. OnOK reads the grid text back against the same rows, so OnInitDialog must run
 * before the dialog is shown; DoModal does this. Grid row 0 holds the headers, so table line r
 * sits in grid row r + 1 both when filling and when reading.
 */
#include "zave/analysis/ergo_results_dlg.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/draw/gdi.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/resources.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using zave::analysis::ErgoResultsTable;

namespace {

QString TemplateText(int control, const char* fallback)
{
    // The given fallback is used when the template has no text for the control.
    return QString::fromStdString(zave::resources::DialogText(CErgoResultsDlg::kTemplateId, control).value_or(fallback));
}

// Each header also gets DT_SINGLELINE or DT_WORDBREAK by its column below; every body cell is
// single line.
constexpr UINT kHeaderFormat = DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
constexpr UINT kCellFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
// Room beside a cell's text for the cell's margins and lines.
constexpr int kTextPadding = 12;

}  // namespace

CErgoResultsDlg::CErgoResultsDlg(zave::analysis::ErgoResultsHost& host, QWidget* parent)
    : QDialog(parent), m_Host(host)
{
    setWindowTitle(QString::fromStdString(
        zave::resources::DialogText(kTemplateId, "caption").value_or("Cardiac Stress Test Results")));
    m_Grid = new CGridCtrl(0, 0, 0, 0, this);
    zave::docview::SetControlId(m_Grid, kGridId);
    int width = 0;
    for (int w : ErgoResultsTable::kColumnWidths)
        width += w;
    // The default widths add up to 540, so the grid starts at least 564 wide; OnInitDialog widens
    // it once the texts are measured.
    m_Grid->setMinimumSize(width + 24, 260);

    auto* apply = new QPushButton(TemplateText(kApplyButton, "&Apply"), this);
    zave::docview::SetControlId(apply, kApplyButton);
    apply->setDefault(true);
    auto* cancel = new QPushButton(TemplateText(kCancelButton, "&Cancel"), this);
    zave::docview::SetControlId(cancel, kCancelButton);
    cancel->setAutoDefault(false);
    // Apply goes through OnOK rather than accept, so the edits are written before the dialog
    // closes.
    connect(apply, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Grid, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

CErgoResultsDlg::~CErgoResultsDlg() = default;

BOOL CErgoResultsDlg::OnInitDialog()
{
    m_Settings = m_Host.GetResultsSettings();
    const std::vector<TErgoEvent>& events = m_Host.GetErgoEventArray();
    // The rows are kept so OnOK can tell changed cells from the texts shown here, with the same
    // units.
    m_Rows = ErgoResultsTable::Build(events, m_Settings);

    CGridCtrl& grid = *m_Grid;
    grid.DeleteAllItems();
    grid.SetEditable(TRUE);
    grid.SetTextBkColor(kCellBackground);
    grid.SetColumnCount(ErgoResultsTable::kColumns);
    // One more row than table lines, for the header.
    grid.SetRowCount(int(m_Rows.size()) + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);

    const std::array<std::string, ErgoResultsTable::kColumns> headers = ErgoResultsTable::Headers(m_Settings);
    for (int c = 0; c < ErgoResultsTable::kColumns; ++c) {
        grid.SetItemText(0, c, headers[c]);
        // The first two headers are one line; the others hold a line break.
        grid.SetItemFormat(0, c, c < 2 ? kHeaderFormat | DT_SINGLELINE : kHeaderFormat | DT_WORDBREAK);
        grid.SetColumnWidth(c, ErgoResultsTable::kColumnWidths[c]);
    }
    for (std::size_t r = 0; r < m_Rows.size(); ++r) {
        const int row = int(r) + 1;
        for (int c = 0; c < ErgoResultsTable::kColumns; ++c) {
            const zave::analysis::ResultsCell& cell = m_Rows[r].cells[c];
            GridItem item;
            item.row = row;
            item.col = c;
            item.mask = GVIF_TEXT | GVIF_FORMAT | GVIF_EDITABLE;
            item.text = cell.text;
            item.format = kCellFormat | (c == ErgoResultsTable::kStage || c == ErgoResultsTable::kLoad ? DT_LEFT : DT_CENTER);
            // Only the cells Build marked editable (heart rate, pressures and oxygen uptake)
            // accept typing.
            item.editable = cell.editable ? 1 : 0;
            grid.SetItem(&item);
        }
    }
    // The header row is made half again as tall for its two-line headers, for example 20 to 30.
    grid.SetRowHeight(0, grid.GetRowHeight(0) * 3 / 2);
    // The columns keep their widths unless a text of the chosen language and font needs more
    // (a header is measured line by line).
    const QFontMetrics metrics(grid.font());
    int width = 0;
    for (int c = 0; c < ErgoResultsTable::kColumns; ++c) {
        int needed = 0;
        // Row 0 is included, so each header line is measured as well.
        for (int row = 0; row < grid.GetRowCount(); ++row)
            for (const QString& line : QString::fromStdString(grid.GetItemText(row, c)).split(u'\n'))
                needed = std::max(needed, metrics.horizontalAdvance(line) + kTextPadding);
        // A column never gets narrower than its default width.
        grid.SetColumnWidth(c, std::max(needed, ErgoResultsTable::kColumnWidths[c]));
        width += int(grid.GetColumnWidth(c));
    }
    // The minimum width follows the measured columns, with the same 24 of room as in the
    // constructor.
    grid.setMinimumWidth(width + 24);
    grid.viewport()->update();
    return TRUE;
}

void CErgoResultsDlg::OnOK()
{
    // Focus on the dialog ends an edit still open in the grid, so its text is in the cell.
    setFocus();
    std::vector<std::array<std::string, ErgoResultsTable::kColumns>> typed(m_Rows.size());
    for (std::size_t r = 0; r < m_Rows.size(); ++r)
        for (int c = 0; c < ErgoResultsTable::kColumns; ++c)
            typed[r][c] = m_Grid->GetItemText(int(r) + 1, c);
    // Apply writes only the cells whose text differs from what Build showed, so untouched cells
    // leave the events as they were.
    ErgoResultsTable::Apply(m_Host.GetErgoEventArray(), m_Rows, typed, m_Settings);
    // The study is marked changed on every Apply, even when nothing was edited.
    m_Host.SetStudyChanged(TRUE);
    accept();
}

int CErgoResultsDlg::DoModal()
{
    // Every call rebuilds the grid from the host's current events and settings.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
