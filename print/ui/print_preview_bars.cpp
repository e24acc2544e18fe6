/*
 * Builds the two control bars of the print preview: a column of command buttons with beat and lead
 * arrow pairs and a speed/gain readout, and a horizontal slider with its text. Labels come from
 * the dialog template's texts, with built-in English when the resources have none. User actions
 * leave only through the onCommand and onScrolled callbacks that the owner sets. State comes back
 * in through Apply, EnableControl, ShowSpeedGain and SetPosition. Buttons are kept by id in
 * controls_, and only those buttons are reached by Apply and EnableControl.
 */
#include "zave/print/ui/print_preview_bars.h"

#include "zave/docview/wnd.h"
#include "zave/resources.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace zave::print;
using zave::docview::SetControlId;

namespace {

// Looks up the control's text by template and id; the literal given here is shown when the
// resources hold none.
QString BarText(unsigned templateId, int id, const char* fallback)
{
    return QString::fromStdString(zave::resources::DialogText(templateId, id).value_or(fallback));
}

}  // namespace

CPrintMenuBarra::CPrintMenuBarra(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Each button made here is entered in controls_ under its id, which is how EnableControl,
    // Apply and UpdateGroups find it; a click while onCommand is unset does nothing.
    const auto button = [&](QWidget* owner, int id, const char* fallback) {
        auto* b = new QPushButton(BarText(kTemplate, id, fallback), owner);
        SetControlId(b, id);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, id] {
            if (onCommand)
                onCommand(id);
        });
        controls_[id] = b;
        return b;
    };
    // A captioned group holding a previous and a next button; the group is returned so
    // UpdateGroups can hide it together with its arrows.
    const auto pair = [&](int caption, const char* captionText, int previous, const char* previousText, int next,
                          const char* nextText) {
        auto* group = new QGroupBox(BarText(kTemplate, caption, captionText), this);
        SetControlId(group, caption);
        auto* row = new QHBoxLayout(group);
        row->addWidget(button(group, previous, previousText));
        row->addWidget(button(group, next, nextText));
        layout->addWidget(group);
        return group;
    };
    layout->addWidget(button(this, bar::kSetup, "Setup"));
    beatGroup_ = pair(1503, "Beat", bar::kPreviousBeat, "  <----", bar::kNextBeat, "--->");
    leadGroup_ = pair(1504, "Lead", bar::kPreviousLead, "<---", bar::kNextLead, "--->");
    for (auto [id, text] : {std::pair{bar::kInterpretation, "Interpretation"}, {bar::kPatientInfo, "Patient Info"},
                            {bar::kErgoResults, "Ergo Results"}, {bar::kReportGenerator, "Report Generator"},
                            {bar::kAdjustment, "Adjustment of measurements "}, {bar::kMedication, "Medication"},
                            {bar::kObservations, "Observaciones"}})
        layout->addWidget(button(this, id, text));

    // The compressed ECG's speed and gain, shown with its pages. Its arrows change nothing, so
    // they stay disabled.
    speedGain_ = new QWidget(this);
    auto* grid = new QVBoxLayout(speedGain_);
    grid->setContentsMargins(0, 0, 0, 0);
    // One speed or gain row: a caption, two arrow buttons and a value label, which is returned;
    // none of these enter controls_, so Apply and EnableControl never change them.
    const auto value = [&](int caption, const char* captionText, int less, int more, int textId) {
        auto* rowWidget = new QWidget(speedGain_);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(BarText(kTemplate, caption, captionText), rowWidget);
        SetControlId(label, caption);
        row->addWidget(label);
        for (auto [id, arrow] : {std::pair{less, "<"}, {more, ">"}}) {
            auto* b = new QPushButton(BarText(kTemplate, id, arrow), rowWidget);
            SetControlId(b, id);
            b->setEnabled(false);
            row->addWidget(b);
        }
        auto* text = new QLabel(rowWidget);
        SetControlId(text, textId);
        row->addWidget(text);
        grid->addWidget(rowWidget);
        return text;
    };
    speed_ = value(bar::kSpeedCaption, "Speed", 1576, 1575, bar::kSpeedText);
    gain_ = value(bar::kGainCaption, "Gain", 1581, 1582, bar::kGainText);
    layout->addWidget(speedGain_);
    layout->addStretch(1);
    // With a fixed vertical policy the groups keep their own height, and the stretch added above
    // takes the bar's spare room.
    for (QGroupBox* group : {beatGroup_, leadGroup_})
        group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The panel starts hidden and empty until Apply or ShowSpeedGain fills it.
    HideSpeedGain();
}

void CPrintMenuBarra::EnableControl(int id, bool enabled)
{
    // An id that names no registered button is ignored.
    if (const auto it = controls_.find(id); it != controls_.end())
        it->second->setEnabled(enabled);
}

void CPrintMenuBarra::ShowSpeedGain(const std::string& speed, const std::string& gain)
{
    speed_->setText(QString::fromStdString(speed));
    gain_->setText(QString::fromStdString(gain));
    speedGain_->setVisible(true);
}

void CPrintMenuBarra::HideSpeedGain()
{
    speed_->clear();
    gain_->clear();
    speedGain_->setVisible(false);
}

void CPrintMenuBarra::Apply(const PreviewBarState& state)
{
    // Ids without a button are skipped, and buttons the state does not name keep their current
    // visibility.
    for (const auto& [id, shown] : state.shown) {
        if (const auto it = controls_.find(id); it != controls_.end())
            it->second->setVisible(shown);
    }
    // The groups are settled after the buttons, so they follow the arrows' new visibility.
    UpdateGroups();
    if (state.speedGainShown)
        ShowSpeedGain(state.speedText, state.gainText);
    else
        HideSpeedGain();
}

// A group whose arrows are both hidden goes with them.
void CPrintMenuBarra::UpdateGroups()
{
    // isHidden reads the button's own hidden flag rather than whether it is on screen, so this
    // works before the window is shown; at() relies on the constructor having registered all four
    // arrow ids.
    const auto shown = [&](int id) { return !controls_.at(id)->isHidden(); };
    beatGroup_->setVisible(shown(bar::kNextBeat) || shown(bar::kPreviousBeat));
    leadGroup_->setVisible(shown(bar::kNextLead) || shown(bar::kPreviousLead));
}

CPrintMenuBarraDesp::CPrintMenuBarraDesp(QWidget* parent) : QWidget(parent)
{
    using Scroll = PrintWindowSlider::Scroll;
    auto* layout = new QHBoxLayout(this);
    slider_ = new QSlider(Qt::Horizontal, this);
    SetControlId(slider_, bar::kSlider);
    // The slider does not move the study itself: its actions are reported, and the owner sets the
    // resulting position back through SetPosition.
    slider_->setRange(0, 100);
    slider_->setPageStep(20);
    slider_->setMinimumWidth(400);
    text_ = new QLabel(this);
    SetControlId(text_, bar::kSliderText);
    // The label is kept at least as wide as "1000", so the slider does not shift as the text grows
    // or shrinks.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QStringLiteral("1000")));
    layout->addWidget(slider_);
    layout->addWidget(text_);
    layout->addStretch();
    const auto report = [this](PrintWindowSlider::Scroll code, int thumb) {
        if (onScrolled)
            onScrolled(code, thumb);
    };
    // Each slider action becomes a scroll code. Only a drag passes a thumb position, and at that
    // point sliderPosition already holds the new place. Other actions pass 0.
    connect(slider_, &QSlider::actionTriggered, this, [this, report](int action) {
        switch (action) {
        case QAbstractSlider::SliderPageStepAdd: report(Scroll::PageRight, 0); break;
        case QAbstractSlider::SliderPageStepSub: report(Scroll::PageLeft, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: report(Scroll::LineRight, 0); break;
        case QAbstractSlider::SliderSingleStepSub: report(Scroll::LineLeft, 0); break;
        case QAbstractSlider::SliderToMinimum: report(Scroll::Left, 0); break;
        case QAbstractSlider::SliderToMaximum: report(Scroll::Right, 0); break;
        case QAbstractSlider::SliderMove: report(Scroll::ThumbTrack, slider_->sliderPosition()); break;
        default: break;
        }
    });
    // Releasing the thumb reports its final place as ThumbPosition, after the ThumbTrack reports
    // of the drag.
    connect(slider_, &QSlider::sliderReleased, this,
            [this, report] { report(Scroll::ThumbPosition, slider_->sliderPosition()); });
}

void CPrintMenuBarraDesp::ShowSlider() { slider_->setVisible(true); }

void CPrintMenuBarraDesp::HideSlider() { slider_->setVisible(false); }

void CPrintMenuBarraDesp::SetPosition(int position, const std::string& text)
{
    // Every signal of the slider is blocked while the owner sets its position, so the change is
    // not reported back as a user's move.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(position);
    text_->setText(QString::fromStdString(text));
}
