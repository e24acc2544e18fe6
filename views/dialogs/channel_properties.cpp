// The monitoring channel's properties dialog, its rules and its trigger preview.

#include "zave/views/channel_properties.h"

#include "zave/document/channel_change.h"
#include "zave/signal/channel_descriptor.h"
#include "zave/document/global_protocol.h"
#include "zave/signal/lead_protocol.h"
#include "zave/document/mervane_doc.h"
#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"
#include "zave/docview/app.h"
#include "zave/widgets/color_combo.h"
#include "zave/widgets/ui_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using zave::docview::SetControlId;
using zave::widgets::DlgText;
using zave::widgets::ResString;

namespace {

// The preview is always drawn at this speed, so its time span depends only on the widget width.
constexpr int kPreviewSpeed = 25;  // mm/s, whatever the live view's speed
// The trace and the trigger level share this 0 to 4096 vertical scale.
constexpr int kLevelScale = 4096;

void UpdateAllViews(CMervaneDoc* document)
{
    if (document)
        document->UpdateAllViews(nullptr, 0);
}

}  // namespace

// ---- the preview's picture -----------------------------------------------------------------

namespace zave::scan::preview {

// 20000 logical units for every 800 pixels, that is 25 per pixel; a negative width counts as 0.
// Example: 400 pixels give MulDiv(20000, 400, 800) = 10000.
int LogicalWidth(int clientWidth) { return MulDiv(20000, std::max(clientWidth, 0), 800); }

UINT SpannedFrames(int clientWidth)
{
    // LogicalToMs is clamped at zero before the cast, so a negative result can never wrap to a
    // huge unsigned frame count.
    return UINT(std::max<std::int32_t>(0, LogicalToMs(std::uint32_t(LogicalWidth(clientWidth)), kPreviewSpeed)));
}

// Picks the newest span frames. Example: with 1000 stored and a span of 300, it reads 300 frames
// from 700; with 200 stored, it reads all 200 from 0.
FrameRange FramesToRead(UINT stored, UINT span)
{
    if (stored <= span)
        return {0, stored};
    return {stored - span, span};
}

int TraceY(SHORT word, float gain)
{
    // The word is doubled and centred on 2048, scaled by the gain, then shifted back by 2048.
    // Example: word 1536 at gain 1.0 gives 1024 + 2048 = 3072; the result is then clamped to
    // 0..4096.
    const int y = int(gain * float(2 * int(word) - 2048)) + 2048;
    return std::clamp(y, 0, kLevelScale);
}

// Example: level 2048 on a 200-pixel widget gives row 100, counted from the top.
int LevelRow(int clientHeight, int level) { return MulDiv(clientHeight, level, kLevelScale); }

}  // namespace zave::scan::preview

// ---- the rules -----------------------------------------------------------------------------

CGlobalProtocol* ChannelPropertiesEditor::GetProtocol() const
{
    // With no document there is no protocol, and every getter below then yields null.
    return document_ ? document_->GetMonitoringProtocol() : nullptr;
}

CChannelDescriptor* ChannelDescriptorEditor::GetDescriptor() const
{
    // A non-null descriptor therefore implies a non-null protocol, which SetLead and CommitLabel
    // rely on when they call the protocol without checking it.
    CGlobalProtocol* protocol = GetProtocol();
    return protocol ? protocol->GetChannelDescriptor(channel_) : nullptr;
}

// Example: a gain of 1.5 gives "(x 1.50)".
std::string ChannelDescriptorEditor::GainText(float gain) { return FormatCLocale("(x %.2f)", double(gain)); }

void ChannelDescriptorEditor::Show(const CChannelDescriptor& descriptor, Shown& shown)
{
    shown.label = descriptor.GetLabel();
    shown.colorIndex = descriptor.GetColorIndex();
    // The flags become 0 or 1, which the dialog later compares against 0 to set its check boxes.
    shown.visible = descriptor.IsVisible() ? 1 : 0;
    shown.active = descriptor.IsActive() ? 1 : 0;
    shown.clipped = descriptor.IsClipped() ? 1 : 0;
    shown.gainText = GainText(descriptor.GetGain());
}

float ChannelDescriptorEditor::SetGainPosition(int position)
{
    // The position is clamped to 0..gainPositions_ before it is multiplied by kGainStep. The gain
    // is returned even when there is no descriptor, so the gain label can still follow the slider.
    const float gain = float(std::clamp(position, 0, gainPositions_)) * kGainStep;
    if (CChannelDescriptor* descriptor = GetDescriptor())
        descriptor->SetGain(gain);
    return gain;
}

void ChannelDescriptorEditor::SetActive(BOOL active)
{
    if (CChannelDescriptor* descriptor = GetDescriptor())
        descriptor->SetActive(active ? TRUE : FALSE);
}

void ChannelDescriptorEditor::SetClipped(BOOL clipped)
{
    if (CChannelDescriptor* descriptor = GetDescriptor())
        descriptor->SetClipped(clipped ? TRUE : FALSE);
}

void ChannelDescriptorEditor::SetColorIndex(int index)
{
    // An index of -1, or one past the colour table, is ignored and leaves the colour unchanged.
    if (CChannelDescriptor* descriptor = GetDescriptor(); descriptor && index >= 0 && index < CProtocol::kColorCount)
        descriptor->SetColorIndex(SHORT(index));
}

// Returns FALSE when there is no descriptor or the text is unchanged, so the caller marks the
// document changed only on a real edit. The new label is set through the protocol, not through the
// descriptor.
BOOL ChannelDescriptorEditor::CommitLabel(const std::string& label)
{
    const CChannelDescriptor* descriptor = GetDescriptor();
    if (!descriptor || descriptor->GetLabel() == label)
        return FALSE;
    GetProtocol()->SetChannelLabel(label, SHORT(channel_));
    return TRUE;
}

ChannelPropertiesEditor::Fields ChannelPropertiesEditor::FillForChannel(int channel)
{
    // channel_ is set first, because GetDescriptor and the other getters read it.
    channel_ = channel;
    Fields fields;
    const CGlobalProtocol* protocol = GetProtocol();
    if (!protocol)
        return fields;
    // The lead names are filled in before the descriptor check, so a channel with no descriptor
    // still gets the lead list while its other fields keep their defaults.
    for (int i = 0; i < protocol->GetLeadCount(); ++i)
        fields.leads.push_back(protocol->GetLeadName(i));
    const CChannelDescriptor* descriptor = GetDescriptor();
    if (!descriptor)
        return fields;
    fields.leadIndex = protocol->GetLeadIndexOfChannel(SHORT(channel));
    Show(*descriptor, fields);
    // The position is the gain cut to a quarter step.
    fields.gainPosition = std::clamp(int(descriptor->GetGain() / kGainStep), 0, kGainPositions);
    fields.triggerLevel = descriptor->GetTriggerLevel();
    return fields;
}

bool ChannelPropertiesEditor::SetLead(int position)
{
    CGlobalProtocol* protocol = GetProtocol();
    const CChannelDescriptor* descriptor = GetDescriptor();
    // Refuses the change when there is no descriptor or the position lies outside the lead list.
    if (!descriptor || position < 0 || position >= protocol->GetLeadCount())
        return false;
    const std::string name = protocol->GetLeadName(position);
    // Choosing the lead the channel already draws, by both name and index, changes nothing and
    // reports false.
    if (descriptor->GetInput() == name && descriptor->GetInputIndex() == position)
        return false;
    // Both the source, which carries the position, and the input name are set, so the descriptor's
    // GetInput and GetInputIndex agree afterwards.
    protocol->SetChannelSource(name, SHORT(channel_), SHORT(position));
    protocol->SetChannelInput(name, SHORT(channel_));
    // The frame rebuilds the acquisition's channel map and relabels the channel buttons.
    if (DocumentHost* host = document_->GetHost())
        host->SendFrameMessage(zave::frame::WM_CHANNEL_BUTTONS, zave::frame::kLeadChanged, 0);
    return true;
}

BOOL ChannelPropertiesEditor::SetVisible(BOOL visible)
{
    CGlobalProtocol* protocol = GetProtocol();
    if (!GetDescriptor())
        return FALSE;
    // Hiding is refused while this is the last visible channel; showing is never refused when a
    // descriptor exists.
    if (!visible && protocol->GetVisibleChannelCount() <= 1)
        return FALSE;
    protocol->SetChannelVisible(SHORT(channel_), visible ? TRUE : FALSE);
    return TRUE;
}

void ChannelPropertiesEditor::SetTriggerLevel(int level)
{
    if (CChannelDescriptor* descriptor = GetDescriptor())
        descriptor->SetTriggerLevel(SHORT(std::clamp(level, 0, kLevelMax)));
}

void ChannelPropertiesEditor::ActivateTrigger()
{
    // Passes the current descriptor, which may be null, as the document's trigger channel.
    if (document_)
        document_->SetTriggerDescriptor(GetDescriptor());
}

void ConnectChannelControls(QObject* context, ChannelDescriptorEditor& editor, const ChannelControls& controls,
                            const bool& filling, std::function<void()> changed)
{
    // Check boxes use clicked and the combo box uses activated. Qt emits these only on user
    // action, not on setChecked or setCurrentIndex, so filling the controls never writes back.
    QObject::connect(controls.active, &QCheckBox::clicked, context, [&editor, changed](bool on) {
        editor.SetActive(on);
        changed();
    });
    QObject::connect(controls.clipped, &QCheckBox::clicked, context, [&editor, changed](bool on) {
        editor.SetClipped(on);
        changed();
    });
    QObject::connect(controls.color, &QComboBox::activated, context, [&editor, changed](int index) {
        editor.SetColorIndex(index);
        changed();
    });
    // The pointer is copied out because the controls struct can be a temporary, as it is in the
    // dialog's constructor. The editor and the filling flag are captured by reference, so both
    // must outlive the connections.
    QLabel* gainText = controls.gainText;
    QObject::connect(controls.gain, &QSlider::valueChanged, context,
                     [&editor, &filling, gainText, changed](int position) {
                         // valueChanged also fires on setValue, so changes made while the dialog
                         // is filling are skipped. This keeps the truncated slider position from
                         // overwriting the stored gain.
                         if (filling)
                             return;
                         gainText->setText(QString::fromStdString(
                             ChannelDescriptorEditor::GainText(editor.SetGainPosition(position))));
                         changed();
                     });
}

// ---- the preview ---------------------------------------------------------------------------

CChannelView::CChannelView(QWidget* parent) : QWidget(parent), CWnd(this)
{
    // paintEvent fills the whole rectangle black on every paint, so Qt has no need to clear the
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 120);
}

void CChannelView::SetDescriptor(CChannelDescriptor* descriptor)
{
    // Setting the same descriptor again skips the repaint.
    if (descriptor == descriptor_)
        return;
    descriptor_ = descriptor;
    update();
}

void CChannelView::SetLevel(int level)
{
    level_ = level;
    update();
}

void CChannelView::StartTimer()
{
    // Each tick of this timer repaints the preview through OnTimer, so the trace follows the live
    // samples while the trigger panel is open.
    SetTimer(kRepaintTimer, kRepaintMs);
    timerRunning_ = true;
}

void CChannelView::StopTimer()
{
    KillTimer(kRepaintTimer);
    timerRunning_ = false;
}

void CChannelView::OnTimer(UINT_PTR id)
{
    if (id == kRepaintTimer)
        update();
}

LRESULT CChannelView::OnUserMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Other messages go to the base class; WM_SET_LEVEL carries the new level in wParam.
    if (message != WM_SET_LEVEL)
        return CWnd::OnUserMessage(message, wParam, lParam);
    // The level is clamped, stored on the channel's descriptor when one is set, then redrawn.
    level_ = std::clamp(int(wParam), 0, ChannelPropertiesEditor::kLevelMax);
    if (descriptor_)
        descriptor_->SetTriggerLevel(SHORT(level_));
    update();
    return 0;
}

void CChannelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int width = this->width();
    const int height = this->height();
    painter.fillRect(rect(), Qt::black);
    zave::com::ComPtr<ISampler> sampler = document_ ? document_->GetSampler() : nullptr;
    UINT stored = 0;
    // The trace needs a sampler, a descriptor, a positive width and a successful size query.
    // Without them, only the black background and the level line are drawn.
    if (sampler && descriptor_ && width > 0 && SUCCEEDED(sampler->GetSize(&stored))) {
        using namespace zave::scan::preview;
        const int logicalWidth = LogicalWidth(width);
        const FrameRange range = FramesToRead(stored, SpannedFrames(width));
        // Each frame holds 16 words, so frame i's sample for an input is word i * 16 + input.
        std::vector<SHORT> words(std::size_t(range.count) * 16);
        if (range.count > 0 && logicalWidth > 0 &&
            SUCCEEDED(sampler->GetRTBlock(INT(range.first * 16), words.data(), UINT(words.size())))) {
            // The input index is clamped to 0..15 so the read stays inside its frame.
            const int word = std::clamp(int(descriptor_->GetInputIndex()), 0, 15);
            QPolygonF trace;
            trace.reserve(int(range.count));
            for (UINT i = 0; i < range.count; ++i) {
                // The frame index becomes logical units at the preview speed, then pixels through
                // the ratio of width to logical width.
                const double x = double(MsToLogical(i, kPreviewSpeed)) * width / logicalWidth;
                const int y = TraceY(words[std::size_t(i) * 16 + std::size_t(word)], descriptor_->GetGain());
                // The scale's 0 sits at the bottom edge and 4096 at the top.
                trace << QPointF(x, height - double(y) * height / kLevelScale);
            }
            painter.setPen(QPen(zave::widgets::ToQColor(CProtocol::ColorFromIndex(descriptor_->GetColorIndex())), 1));
            painter.drawPolyline(trace);
        }
    }
    // A negative level draws no line.
    if (level_ >= 0) {
        painter.setPen(QPen(Qt::white, 1));
        const int row = zave::scan::preview::LevelRow(height, level_);
        painter.drawLine(0, row, width, row);
    }
}

// ---- the dialog ----------------------------------------------------------------------------

CChannelPropertiesDialog::CChannelPropertiesDialog(QWidget* parent) : QDialog(parent), CWnd(this)
{
    // Two columns: the channel's properties on the left, and on the right the trigger panel, which
    // stays hidden until it is opened.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(12);

    auto* left = new QGridLayout;
    left->setHorizontalSpacing(8);
    lead_ = new QComboBox(this);
    label_ = new QLineEdit(this);
    color_ = new CColorComboBox(this);
    color_->AddDefaultColors();
    gain_ = new QSlider(Qt::Horizontal, this);
    gain_->setRange(0, ChannelPropertiesEditor::kGainPositions);
    gain_->setPageStep(2);
    gainText_ = new QLabel(this);
    // Sized to the text "(x 4.00)" plus 4 pixels, so the layout does not shift as the gain text
    // changes.
    gainText_->setMinimumWidth(gainText_->fontMetrics().horizontalAdvance(QStringLiteral("(x 4.00)")) + 4);
    visible_ = new QCheckBox(ResString(2074), this);
    active_ = new QCheckBox(ResString(2075), this);
    clipped_ = new QCheckBox(ResString(2076), this);
    trigger_ = new QPushButton(DlgText(kTriggerTemplate, kTriggerButton, "Trigger >>"), this);
    trigger_->setAutoDefault(false);
    left->addWidget(new QLabel(ResString(2070), this), 0, 0);
    left->addWidget(lead_, 0, 1, 1, 2);
    left->addWidget(new QLabel(ResString(2072), this), 1, 0);
    left->addWidget(label_, 1, 1, 1, 2);
    left->addWidget(new QLabel(ResString(2077), this), 2, 0);
    left->addWidget(color_, 2, 1, 1, 2);
    left->addWidget(new QLabel(ResString(2073), this), 3, 0);
    left->addWidget(gain_, 3, 1);
    left->addWidget(gainText_, 3, 2);
    auto* flags = new QHBoxLayout;
    flags->addWidget(visible_);
    flags->addWidget(active_);
    flags->addWidget(clipped_);
    left->addLayout(flags, 4, 0, 1, 3);
    left->addWidget(trigger_, 5, 2, Qt::AlignRight);
    left->setRowStretch(6, 1);
    outer->addLayout(left);

    triggerPanel_ = new QWidget(this);
    auto* panel = new QGridLayout(triggerPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    preview_ = new CChannelView(triggerPanel_);
    level_ = new QSlider(Qt::Vertical, triggerPanel_);
    level_->setRange(0, ChannelPropertiesEditor::kLevelMax);
    level_->setPageStep(128);
    // Level 0 at the top, as the level line is drawn.
    level_->setInvertedAppearance(true);
    // With inverted controls, the keys and the wheel move the slider in the same direction as its
    // inverted look.
    level_->setInvertedControls(true);
    auto* activate = new QPushButton(DlgText(kTriggerTemplate, kActivateButton, "Activate"), triggerPanel_);
    activate->setAutoDefault(false);
    panel->addWidget(preview_, 0, 0);
    panel->addWidget(level_, 0, 1);
    panel->addWidget(activate, 1, 0, 1, 2, Qt::AlignRight);
    outer->addWidget(triggerPanel_, 1);
    triggerPanel_->hide();

    const std::pair<QObject*, int> ids[] = {{lead_, kLeadCombo},       {label_, kLabelEdit},   {visible_, kVisible},
                                            {active_, kActive},        {clipped_, kClipped},   {color_, kColorCombo},
                                            {gain_, kGainSlider},      {gainText_, kGainText}, {level_, kLevelSlider},
                                            {preview_, kPreview},      {trigger_, kTriggerButton},
                                            {activate, kActivateButton}};
    // Each control gets its numeric id, which lets the control be found by id.
    for (const auto& [control, id] : ids)
        SetControlId(control, id);

    QObject::connect(lead_, &QComboBox::activated, this, [this](int position) { OnLeadChosen(position); });
    // A typed label is kept once the field is left, so choosing another channel never loses it.
    QObject::connect(label_, &QLineEdit::editingFinished, this, [this] { CommitLabel(); });
    QObject::connect(visible_, &QCheckBox::clicked, this, [this](bool on) {
        // Only hiding can be refused, so after a refusal the box is checked again and the reason
        // is shown.
        if (editor_.SetVisible(on)) {
            Changed();
            return;
        }
        visible_->setChecked(true);
        AfxMessageBox(FormatResourceString(ChannelPropertiesEditor::kOneVisibleText), MB_ICONINFORMATION);
    });
    // The controls are passed as a temporary struct; the helper copies the pointers it keeps.
    ConnectChannelControls(this, editor_, {active_, clipped_, color_, gain_, gainText_}, filling_, [this] { Changed(); });
    // While the dialog is filling, the level is not sent. Otherwise the preview stores it in the
    // descriptor through WM_SET_LEVEL.
    QObject::connect(level_, &QSlider::valueChanged, this, [this](int position) {
        if (!filling_)
            preview_->SendUserMessage(CChannelView::WM_SET_LEVEL, WPARAM(position), 0);
    });
    QObject::connect(trigger_, &QPushButton::clicked, this, [this] { SetTriggerPanel(!triggerOpen_); });
    QObject::connect(activate, &QPushButton::clicked, this, [this] { editor_.ActivateTrigger(); });
}

void CChannelPropertiesDialog::SetDocument(CMervaneDoc* document)
{
    // The editor and the preview each hold the document; the editor needs it for its rules and the
    // preview for its sampler.
    editor_.SetDocument(document);
    preview_->SetDocument(document);
}

void CChannelPropertiesDialog::FillForChannel(int channel)
{
    // The fields are read before filling_ is raised. The flag then covers every control update, so
    // the gain and level sliders' valueChanged handlers do not write back.
    const ChannelPropertiesEditor::Fields fields = editor_.FillForChannel(channel);
    filling_ = true;
    lead_->clear();
    for (const std::string& name : fields.leads)
        lead_->addItem(QString::fromStdString(name));
    lead_->setCurrentIndex(fields.leadIndex);
    label_->setText(QString::fromStdString(fields.label));
    // A colour index past the combo box's entries leaves no entry selected.
    color_->setCurrentIndex(fields.colorIndex < color_->count() ? fields.colorIndex : -1);
    visible_->setChecked(fields.visible != 0);
    active_->setChecked(fields.active != 0);
    clipped_->setChecked(fields.clipped != 0);
    gain_->setValue(fields.gainPosition);
    gainText_->setText(QString::fromStdString(fields.gainText));
    // The level is loaded only while the trigger panel is open; SetTriggerPanel loads it when the
    // panel opens.
    if (triggerOpen_) {
        level_->setValue(fields.triggerLevel);
        preview_->SetLevel(fields.triggerLevel);
    }
    filling_ = false;
    // Set after filling ends; the preview skips the repaint if the descriptor is unchanged.
    preview_->SetDescriptor(editor_.GetDescriptor());
}

void CChannelPropertiesDialog::CommitLabel()
{
    if (editor_.CommitLabel(label_->text().toStdString()))
        Changed();
}

void CChannelPropertiesDialog::OnLeadChosen(int position)
{
    if (editor_.SetLead(position))
        Changed();
}

void CChannelPropertiesDialog::SetTriggerPanel(int open)
{
    triggerOpen_ = open ? 1 : 0;
    // Open shows " << "; closed shows the resource text.
    trigger_->setText(open ? QStringLiteral(" << ") : ResString(kTriggerClosedText));
    if (open) {
        const CChannelDescriptor* descriptor = editor_.GetDescriptor();
        // With no descriptor, the panel starts at the default trigger level.
        const int level = descriptor ? descriptor->GetTriggerLevel() : CChannelDescriptor::kDefaultTriggerLevel;
        // filling_ keeps setValue from sending WM_SET_LEVEL back, so opening the panel alone never
        // rewrites the descriptor.
        filling_ = true;
        level_->setValue(level);
        filling_ = false;
        preview_->SetLevel(level);
        preview_->StartTimer();
    } else {
        // The repaint timer runs only while the panel is open.
        preview_->StopTimer();
    }
    triggerPanel_->setVisible(open != 0);
    // The frame shows the panel at full width, or only the channel's properties.
    layout()->activate();
    adjustSize();
    // When the dialog sits inside another top-level window, that window is resized as well.
    if (QWidget* frame = window(); frame != this)
        frame->adjustSize();
}

// With no document this does nothing.
void CChannelPropertiesDialog::Changed() { UpdateAllViews(editor_.GetDocument()); }
