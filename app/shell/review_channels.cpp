// The review pane's channel windows: the properties dialog of one review channel in its
// floating frame, and the grid dialog of all review channels.

#include "zave/shell/review_channels.h"

#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/shell/frame_bars.h"
#include "zave/shell/main_frame.h"
#include "zave/shell/side_windows.h"
#include "zave/widgets/color_combo.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using zave::widgets::ResString;

namespace {

// Resource id whose text replaces the grid dialog's Cancel caption; the OK button keeps Qt's own
// text.
constexpr UINT kCancelText = 5420;  // "Cancel"

// A null document is skipped, so callers need not check before asking for a redraw.
void UpdateAllViews(CMervaneDoc* document)
{
    if (document)
        document->UpdateAllViews(nullptr, 0);
}

}  // namespace

// ---- the rules -----------------------------------------------------------------------------

ReviewChannelEditor::Fields ReviewChannelEditor::FillForChannel(int channel)
{
    // The channel is stored before its descriptor is looked up, so later SetVisible and
    // CommitLabel calls act on it even when the fill returns default fields for a missing
    // descriptor.
    channel_ = channel;
    Fields fields;
    const CChannelDescriptor* descriptor = GetDescriptor();
    if (!descriptor)
        return fields;
    // Show fills the shared fields from the descriptor; the input name and the slider position are
    // then set here.
    Show(*descriptor, fields);
    fields.input = descriptor->GetInput();
    // The gain is divided by the step size, rounded to the nearest step and clamped to the
    // slider's range. A negative gain gives position 0, and a gain past the last step gives
    // kGainPositions.
    fields.gainPosition = std::clamp(int(std::lround(descriptor->GetGain() / kGainStep)), 0, kGainPositions);
    return fields;
}

BOOL ReviewChannelEditor::SetVisible(BOOL visible)
{
    if (!protocol_ || !GetDescriptor())
        return FALSE;
    // The last visible channel cannot be hidden: the request is refused with FALSE and nothing
    // changes, so the caller must restore its checkbox.
    if (!visible && protocol_->GetVisibleChannelCount() <= 1 && protocol_->IsChannelVisible(channel_))
        return FALSE;
    protocol_->SetChannelVisible(SHORT(channel_), visible ? TRUE : FALSE);
    return TRUE;
}

ChannelButtonMemory::Step ChannelButtonMemory::Press(int button, bool frameVisible)
{
    Step step;
    // Whatever button was remembered before is unhighlighted in both outcomes.
    step.unhighlight = remembered_;
    // Pressing the remembered button again forgets it and hides the frame. Pressing 3, then 5,
    // then 5 gives: highlight 3 and show if hidden; unhighlight 3 and highlight 5; unhighlight 5
    // and hide, with nothing remembered.
    if (remembered_ == button) {
        remembered_.reset();
        step.hide = true;
        return step;
    }
    remembered_ = button;
    step.highlight = button;
    // The frame is shown only when it is hidden; when it is already visible, only the highlight
    // moves.
    step.show = !frameVisible;
    return step;
}

std::vector<std::string> ReviewChannelGrid::GainOptions()
{
    std::vector<std::string> options;
    // There are 33 options, 0.0 to 16.0 in steps of 0.5, written in the same format as a row's
    // gain so that the grid's findText can match them.
    for (int i = 0; i <= 32; ++i)
        options.push_back(FormatCLocale("%.1f", i * 0.5));
    return options;
}

std::vector<ReviewGridRow> ReviewChannelGrid::Rows(const CGlobalProtocol& protocol)
{
    std::vector<ReviewGridRow> rows;
    // Rows stop at the first channel with no descriptor, so row r is always channel r.
    for (int r = 0; r < kRows; ++r) {
        const CChannelDescriptor* d = protocol.GetChannelDescriptor(r);
        if (!d)
            break;
        ReviewGridRow row;
        row.input = d->GetInputIndex();
        row.inputName = d->GetInput();
        row.label = d->GetLabel();
        // The gain is kept as text with one decimal; 1.25 becomes "1.3" in the grid.
        row.gain = FormatCLocale("%.1f", double(d->GetGain()));
        row.visible = d->IsVisible() ? TRUE : FALSE;
        row.active = d->IsActive() ? TRUE : FALSE;
        row.clipped = d->IsClipped() ? TRUE : FALSE;
        row.color = CProtocol::ColorFromIndex(d->GetColorIndex());
        rows.push_back(row);
    }
    return rows;
}

void ReviewChannelGrid::Apply(CGlobalProtocol& protocol, const std::vector<ReviewGridRow>& rows)
{
    // Rows past kRows are ignored, and the loop stops at the first missing descriptor, keeping row
    // r paired with channel r.
    for (std::size_t r = 0; r < rows.size() && r < std::size_t(kRows); ++r) {
        CChannelDescriptor* d = protocol.GetChannelDescriptor(int(r));
        if (!d)
            break;
        const ReviewGridRow& row = rows[r];
        // Only gain, visibility, active, clipped and colour are written back; the input and label
        // fields of a row are not read.
        d->SetGain(float(CMervaneDoc::ParseTypedNumber(row.gain)));
        // Visibility goes through the protocol, as in SetVisible, rather than the descriptor.
        protocol.SetChannelVisible(SHORT(r), row.visible ? TRUE : FALSE);
        d->SetActive(row.active ? TRUE : FALSE);
        d->SetClipped(row.clipped ? TRUE : FALSE);
        // A colour outside the table keeps the channel's own.
        if (const SHORT index = CProtocol::FindColorIndex(row.color); index >= 0)
            d->SetColorIndex(index);
    }
}

// ---- the properties dialog -----------------------------------------------------------------

CStaticChannelsProperties::CStaticChannelsProperties(QWidget* parent) : QDialog(parent)
{
    auto* grid = new QGridLayout(this);
    input_ = new QLabel(this);
    label_ = new QLabel(this);
    auto* colours = new CColorComboBox(this);
    colours->AddDefaultColors();
    color_ = colours;
    gain_ = new QSlider(Qt::Horizontal, this);
    // The slider's range matches the clamp in ReviewChannelEditor::FillForChannel.
    gain_->setRange(0, ReviewChannelEditor::kGainPositions);
    gainText_ = new QLabel(this);
    visible_ = new QCheckBox(ResString(2272), this);
    active_ = new QCheckBox(ResString(2273), this);
    clipped_ = new QCheckBox(ResString(2274), this);
    // Each control gets the id under which the frame and the editor refer to it.
    const std::pair<QWidget*, int> ids[] = {{gain_, kGainSlider}, {color_, kColorCombo}, {active_, kActive},
                                            {clipped_, kClipped}, {visible_, kVisible},  {label_, kLabel},
                                            {input_, kInputName}, {gainText_, kGainText}};
    for (const auto& [widget, id] : ids)
        zave::docview::SetControlId(widget, id);
    grid->addWidget(new QLabel(ResString(2269), this), 0, 0);
    grid->addWidget(input_, 0, 1);
    grid->addWidget(new QLabel(ResString(2270), this), 1, 0);
    grid->addWidget(label_, 1, 1);
    grid->addWidget(new QLabel(ResString(2275), this), 2, 0);
    grid->addWidget(color_, 2, 1);
    grid->addWidget(new QLabel(ResString(2271), this), 3, 0);
    grid->addWidget(gain_, 3, 1);
    grid->addWidget(gainText_, 3, 2);
    grid->addWidget(visible_, 4, 0);
    grid->addWidget(active_, 4, 1);
    grid->addWidget(clipped_, 4, 2);

    // filling_ is passed along with the editor, and is raised while FillForChannel sets the
    // controls.
    ConnectChannelControls(this, editor_, {active_, clipped_, color_, gain_, gainText_}, filling_, [this] { Changed(); });
    // clicked fires only on user clicks, not on the setChecked calls in FillForChannel, so filling
    // never changes visibility.
    QObject::connect(visible_, &QCheckBox::clicked, this, [this](bool on) {
        if (editor_.SetVisible(on)) {
            Changed();
            return;
        }
        // A refused hide puts the tick back, because the click has already cleared it, and then
        // shows kOneVisibleText.
        visible_->setChecked(true);
        AfxMessageBox(FormatResourceString(ReviewChannelEditor::kOneVisibleText), MB_ICONINFORMATION);
    });
}

void CStaticChannelsProperties::SetDocument(CMervaneDoc* document)
{
    document_ = document;
    // With no document the editor has no protocol, and every SetVisible call is refused.
    editor_.SetProtocol(document ? document->GetReviewProtocol() : nullptr);
}

void CStaticChannelsProperties::FillForChannel(int channel)
{
    const ReviewChannelEditor::Fields fields = editor_.FillForChannel(channel);
    // The flag brackets every setter below and is lowered only after the last one.
    filling_ = true;
    label_->setText(QString::fromStdString(fields.label));
    input_->setText(QString::fromStdString(fields.input));
    // A colour index beyond the combo's entries leaves nothing selected.
    color_->setCurrentIndex(fields.colorIndex < color_->count() ? fields.colorIndex : -1);
    visible_->setChecked(fields.visible != 0);
    active_->setChecked(fields.active != 0);
    clipped_->setChecked(fields.clipped != 0);
    gain_->setValue(fields.gainPosition);
    gainText_->setText(QString::fromStdString(fields.gainText));
    filling_ = false;
}

// The label is shown, not edited, so this stores nothing unless a caller changed the text.
void CStaticChannelsProperties::CommitLabel()
{
    if (editor_.CommitLabel(label_->text().toStdString()))
        Changed();
}

// Redraws the document's views, or does nothing when no document is set.
void CStaticChannelsProperties::Changed() { UpdateAllViews(document_); }

// ---- the floating frame --------------------------------------------------------------------

CStaticChannelsFrameWnd::CStaticChannelsFrameWnd(QWidget* owner) : CChannelPropertiesFrame(owner, ResString(kCaption))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Clearing the window flags makes the dialog a plain child widget inside the frame instead of
    // a separate window.
    dialog_->setWindowFlags(Qt::Widget);
    layout->addWidget(dialog_);
    setGeometry(100, 100, 260, 130);
    // The frame keeps its 100, 100 origin, then shrinks or grows to the layout's preferred size.
    adjustSize();
    // Focus given to the frame passes to the embedded dialog.
    setFocusProxy(dialog_);
}

// ---- the grid dialog -----------------------------------------------------------------------

CStaticChannelsGridDialog::CStaticChannelsGridDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ResString(ReviewChannelGrid::kCaption));
    auto* layout = new QVBoxLayout(this);
    // There are eight columns, "#" followed by one per header id; the column numbers used below, 0
    // to 7, follow that order.
    table_ = new QTableWidget(0, 8, this);
    QStringList headers{QStringLiteral("#")};
    for (UINT id : ReviewChannelGrid::kHeaders)
        headers << ResString(id);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    layout->addWidget(table_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(ResString(kCancelText));
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CStaticChannelsGridDialog::SetGlobalProtocol(CGlobalProtocol* protocol)
{
    protocol_ = protocol;
    // Clearing the rows discards the previous table. A null protocol leaves the table empty and
    // protocol_ null, so accept applies nothing.
    table_->setRowCount(0);
    if (!protocol)
        return;
    const std::vector<ReviewGridRow> rows = ReviewChannelGrid::Rows(*protocol);
    const std::vector<std::string> gains = ReviewChannelGrid::GainOptions();
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const ReviewGridRow& row = rows[std::size_t(r)];
        auto readOnly = [&](int column, const QString& text, Qt::Alignment align) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setTextAlignment(align | Qt::AlignVCenter);
            table_->setItem(r, column, item);
        };
        // The input index is shown counted from 1.
        readOnly(0, QString::number(row.input + 1), Qt::AlignHCenter);
        readOnly(1, QString::fromStdString(row.inputName), Qt::AlignHCenter);
        readOnly(2, QString::fromStdString(row.label), Qt::AlignLeft);
        auto* gain = new QComboBox(table_);
        for (const std::string& option : gains)
            gain->addItem(QString::fromStdString(option));
        gain->setEditable(false);
        // A gain that is not among the options, such as "0.7" or "20.0", is added as an extra
        // entry and selected, so accepting without touching it keeps the gain.
        const int found = gain->findText(QString::fromStdString(row.gain));
        if (found >= 0)
            gain->setCurrentIndex(found);
        else {
            gain->addItem(QString::fromStdString(row.gain));
            gain->setCurrentIndex(gain->count() - 1);
        }
        table_->setCellWidget(r, 3, gain);
        // Columns 4, 5 and 6 are checkable cells for visible, active and clipped, in that order.
        const BOOL flags[3] = {row.visible, row.active, row.clipped};
        for (int k = 0; k < 3; ++k) {
            auto* check = new QTableWidgetItem();
            check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            check->setCheckState(flags[k] ? Qt::Checked : Qt::Unchecked);
            table_->setItem(r, 4 + k, check);
        }
        auto* colour = new QTableWidgetItem();
        colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
        colour->setBackground(zave::widgets::ToQColor(row.color));
        // The exact colour value is stored under UserRole, and ReadRows reads it back from there;
        // the background only displays it.
        colour->setData(Qt::UserRole, uint(row.color));
        table_->setItem(r, 7, colour);
    }
    table_->resizeColumnsToContents();
    FitToContent();
}

void CStaticChannelsGridDialog::FitToContent()
{
    // The dialog opens as large as its table, every column and row in view, as far as the
    // screen allows (room kept for the buttons and the window's frame); beyond that it scrolls.
    int width = 2 * table_->frameWidth();
    for (int c = 0; c < table_->columnCount(); ++c)
        width += table_->columnWidth(c);
    int height = 2 * table_->frameWidth() + table_->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < table_->rowCount(); ++r)
        height += table_->rowHeight(r);
    // Without a screen the room is 1200 by 800.
    QSize room(1200, 800);
    if (const QScreen* shown = screen())
        room = shown->availableGeometry().size() - QSize(60, 160);
    table_->setMinimumSize(QSize(width, height).boundedTo(room));
    adjustSize();
}

std::vector<ReviewGridRow> CStaticChannelsGridDialog::ReadRows() const
{
    std::vector<ReviewGridRow> rows;
    for (int r = 0; r < table_->rowCount(); ++r) {
        ReviewGridRow row;
        // A row without a gain combo keeps an empty gain text.
        if (auto* gain = qobject_cast<QComboBox*>(table_->cellWidget(r, 3)))
            row.gain = gain->currentText().toStdString();
        auto checked = [&](int column) {
            const QTableWidgetItem* item = table_->item(r, column);
            // A missing cell counts as unchecked.
            return item && item->checkState() == Qt::Checked ? TRUE : FALSE;
        };
        row.visible = checked(4);
        row.active = checked(5);
        row.clipped = checked(6);
        // A row with no colour cell keeps ReviewGridRow's default colour.
        if (const QTableWidgetItem* colour = table_->item(r, 7))
            row.color = COLORREF(colour->data(Qt::UserRole).toUInt());
        rows.push_back(row);
    }
    return rows;
}

void CStaticChannelsGridDialog::accept()
{
    // Changes reach the protocol only here, before the dialog closes; cancelling leaves the
    // protocol untouched.
    if (protocol_)
        ReviewChannelGrid::Apply(*protocol_, ReadRows());
    QDialog::accept();
}

// ---- the main frame's review channel commands ----------------------------------------------

void CMainFrame::ApplyStaticViewProtocol(int button)
{
    if (!m_pStaticChannelsFrame)
        return;
    // The properties are shown for the button first, then the frame gets the current document, so
    // a null document reaches it too.
    m_pStaticChannelsFrame->ShowChannelProperties(m_wndStaticChannelsBar, button);
    CMervaneDoc* document = GetMervaneDoc();
    m_pStaticChannelsFrame->SetDocument(document);
    CGlobalProtocol* review = document ? document->GetReviewProtocol() : nullptr;
    // The loop runs only when both the review protocol and the channel bar exist; channels without
    // a descriptor keep their old button text.
    for (int i = 0; review && m_wndStaticChannelsBar && i < CGlobalProtocol::kChannels; ++i) {
        if (const CChannelDescriptor* channel = review->GetChannelDescriptor(i))
            m_wndStaticChannelsBar->SetChannelButtonText(
                i,
                QString::fromStdString(
                    FormatCLocale("%-s\nx%.2f", channel->GetShortLabel().c_str(), double(channel->GetGain()))),
                QString::fromStdString(channel->GetInput()));
    }
    // The channel is selected last, after the document has been handed over and the button texts
    // updated.
    m_pStaticChannelsFrame->SelectChannel(button);
}

void CMainFrame::OnReviewChannelsList()
{
    CMervaneDoc* document = GetMervaneDoc();
    CGlobalProtocol* review = document ? document->GetReviewProtocol() : nullptr;
    // Without an open document that has a review protocol, the command does nothing.
    if (!review)
        return;
    CStaticChannelsGridDialog dialog(this);
    dialog.SetGlobalProtocol(review);
    // The dialog's accept has already written the rows into the protocol; the views are redrawn
    // only then.
    if (dialog.exec() == QDialog::Accepted)
        document->UpdateAllViews(nullptr, 0);
}
