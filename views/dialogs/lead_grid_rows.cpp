/*
 * Converts channel descriptors to grid rows and back, and builds the lead grid both dialogs share.
 * RowOf reads a descriptor into a LeadGridRow. FillLeadGrid lays rows into a CGridCtrl under one
 * fixed header row: list cells for lead and gain, check cells for the three flags, and a colour
 * cell. ReadLeadGrid collects cell text and cell data into rows again, and WriteRow stores one row
 * into its descriptor. Column 0's data holds the descriptor index plus one, which is how a row
 * read back finds its descriptor.
 */
#include "zave/views/lead_grid_rows.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/draw/gdi.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/grid/image_list.h"

#include <QImage>
#include <QPainter>

namespace zave::scan {

namespace {

// Every cell is one vertically centred line that ends in an ellipsis when it is too long; each
// cell adds its own horizontal alignment.
constexpr UINT kCellFormat = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
constexpr int kCheckSize = 16;

GridItem Cell(int row, int col)
{
    GridItem item;
    item.row = row;
    item.col = col;
    return item;
}

// The text, format, param, editable and notify bits are added to whatever mask the caller set, so
// those fields are always written along with the caller's extra ones.
void SetCell(CGridCtrl& grid, GridItem item)
{
    item.mask |= GVIF_TEXT | GVIF_FORMAT | GVIF_PARAM | GVIF_EDITABLE | GVIF_NOTIFY;
    grid.SetItem(&item);
}

}  // namespace

// i runs from 0 to 32, so there are 33 entries: 0 gives "0.0", 1 gives "0.5", and 32 gives "16.0".
std::vector<std::string> GainOptions()
{
    std::vector<std::string> options;
    for (int i = 0; i <= 32; ++i)
        options.push_back(FormatCLocale("%.1f", i * 0.5));
    return options;
}

LeadGridRow RowOf(const CChannelDescriptor& descriptor, int index, std::vector<std::string> options)
{
    LeadGridRow row;
    row.descriptor = index;
    row.input = descriptor.GetInput();
    row.inputOptions = std::move(options);
    row.label = descriptor.GetLabel();
    // Same one-decimal format as GainOptions, so a gain of 2 shows as "2.0", which the list cell
    // offers.
    row.gain = FormatCLocale("%.1f", double(descriptor.GetGain()));
    row.visible = descriptor.IsVisible() ? TRUE : FALSE;
    row.active = descriptor.IsActive() ? TRUE : FALSE;
    row.clipped = descriptor.IsClipped() ? TRUE : FALSE;
    row.color = CProtocol::ColorFromIndex(descriptor.GetColorIndex());
    return row;
}

int LeadPosition(const CGlobalProtocol& leads, const std::string& name)
{
    for (int i = 0; i < leads.GetLeadCount(); ++i)
        if (leads.GetLeadName(i) == name)
            return i;
    return -1;
}

void WriteRow(CChannelDescriptor& descriptor, const CGlobalProtocol& leads, const LeadGridRow& row)
{
    descriptor.SetInput(row.input);
    // For a name missing from the lead table, the protocol id becomes -1 and the input index keeps
    // its old value.
    const int position = LeadPosition(leads, row.input);
    descriptor.SetProtocolId(position >= 0 ? leads.GetLeadKind(position) : SHORT(-1));
    if (position >= 0)
        descriptor.SetInputIndex(SHORT(position));
    descriptor.SetLabel(row.label);
    // The gain cell holds text, possibly typed by hand, so it is parsed rather than looked up in
    // the option list.
    descriptor.SetGain(float(CMervaneDoc::ParseTypedNumber(row.gain)));
    descriptor.SetVisible(row.visible ? TRUE : FALSE);
    descriptor.SetActive(row.active ? TRUE : FALSE);
    descriptor.SetClipped(row.clipped ? TRUE : FALSE);
    if (const SHORT colour = CProtocol::FindColorIndex(row.color); colour >= 0)
        descriptor.SetColorIndex(colour);
}

void FillLeadGrid(CGridCtrl& grid, const std::vector<std::string>& headers, const std::vector<LeadGridRow>& rows)
{
    grid.DeleteAllItems();
    grid.SetColumnCount(kLeadGridColumns);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);
    // One extra row for the fixed header at row 0.
    grid.SetRowCount(int(rows.size()) + 1);
    grid.SetItemText(0, 0, "#");
    for (int c = 0; c < kLeadGridColumns; ++c) {
        // Headers fill columns 1 to 7 in order; column 0 is always "#", and a short header list
        // leaves the later header cells empty.
        if (c > 0 && std::size_t(c - 1) < headers.size())
            grid.SetItemText(0, c, headers[std::size_t(c - 1)]);
        grid.SetItemFormat(0, c, DT_CENTER | kCellFormat);
    }
    const std::vector<std::string> gains = GainOptions();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LeadGridRow& row = rows[r];
        const int at = int(r) + 1;
        GridItem item;
        item.row = at;

        item.col = 0;
        item.text = FormatCLocale("%d", at);
        item.format = DT_CENTER | kCellFormat;
        // ReadLeadGrid subtracts this 1 again to get row.descriptor.
        item.data = row.descriptor + 1;
        item.editable = 0;
        SetCell(grid, item);

        // Rebuilt from Cell for each column, so text, data and options of the previous cell do not
        // carry over.
        item = Cell(at, 1);
        item.text = row.input;
        item.format = DT_CENTER | kCellFormat;
        item.mask = GVIF_OPTIONS | GVIF_LISTCELL;
        item.options = row.inputOptions;
        item.listCell = 1;
        item.notifyOnChange = 1;
        SetCell(grid, item);

        item = Cell(at, 2);
        item.text = row.label;
        item.format = DT_LEFT | kCellFormat;
        item.notifyOnChange = 1;
        SetCell(grid, item);

        item = Cell(at, 3);
        item.text = row.gain;
        item.format = DT_RIGHT | kCellFormat;
        item.mask = GVIF_OPTIONS | GVIF_LISTCELL;
        item.options = gains;
        item.listCell = 1;
        item.notifyOnChange = 1;
        SetCell(grid, item);

        // Columns 4 to 6 keep each flag twice: data for ReadLeadGrid and image 0 or 1 from
        // MakeCheckImages for display.
        const BOOL flags[3] = {row.visible, row.active, row.clipped};
        for (int k = 0; k < 3; ++k) {
            item = Cell(at, 4 + k);
            item.mask = GVIF_IMAGE | GVIF_CHECKCELL;
            item.format = DT_CENTER | kCellFormat;
            item.checkCell = 1;
            item.data = flags[k] ? 1 : 0;
            item.image = flags[k] ? 1 : 0;
            SetCell(grid, item);
        }

        item = Cell(at, 7);
        item.mask = GVIF_COLOURCELL;
        item.format = DT_CENTER | kCellFormat;
        item.colourCell = 1;
        // The COLORREF travels in the cell's data and is read back from there, not from the text.
        item.data = LPARAM(row.color);
        item.notifyOnChange = 1;
        SetCell(grid, item);
    }
    grid.AutoSize();
    // After AutoSize, the colour column is kept at least 48 pixels wide.
    grid.SetColumnWidth(7, std::max(grid.GetColumnWidth(7), 48));
    // The header is half as high again, for example 20 pixels become 30.
    grid.SetRowHeight(0, grid.GetRowHeight(0) * 3 / 2);
    grid.ExpandToFit();
}

std::vector<LeadGridRow> ReadLeadGrid(CGridCtrl& grid)
{
    std::vector<LeadGridRow> rows;
    // Starts at 1 to skip the header and reads what the cells hold now, including edits.
    for (int r = 1; r < grid.GetRowCount(); ++r) {
        auto data = [&](int col) {
            GridItem item;
            grid.GetCellItem(&item, r, col, GVIF_PARAM);
            return item.data;
        };
        LeadGridRow row;
        row.descriptor = int(data(0)) - 1;
        row.input = grid.GetItemText(r, 1);
        row.label = grid.GetItemText(r, 2);
        row.gain = grid.GetItemText(r, 3);
        row.visible = data(4) ? TRUE : FALSE;
        row.active = data(5) ? TRUE : FALSE;
        row.clipped = data(6) ? TRUE : FALSE;
        row.color = COLORREF(data(7));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Both images sit in one 32 by 16 strip. Each box starts 2 pixels in and is 11 pixels square; only
// the second gets the tick. The box inside is 250 grey, not pure white, so it differs from the
// white passed to Add as the mask colour.
void MakeCheckImages(CImageList& images)
{
    images.Create(kCheckSize, kCheckSize);
    QImage strip(2 * kCheckSize, kCheckSize, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (int i = 0; i < 2; ++i) {
        const QRect box(i * kCheckSize + 2, 2, kCheckSize - 5, kCheckSize - 5);
        painter.fillRect(box, QColor(250, 250, 250));
        painter.setPen(QPen(QColor(64, 64, 64), 1));
        painter.drawRect(box);
        if (i == 1) {
            painter.setPen(QPen(QColor(0, 0, 128), 2));
            painter.drawPolyline(QPolygon({QPoint(box.left() + 2, box.top() + 5), QPoint(box.left() + 4, box.bottom() - 2),
                                           QPoint(box.right() - 2, box.top() + 2)}));
        }
    }
    painter.end();
    images.Add(strip, RGB(255, 255, 255));
}

}  // namespace zave::scan
