/*
 * Lays out a bar of trend charts: each chart is a TendencyChart owned by TendenciesBarRules, shown
 * through a CErgoPlotTendenciesWnd that passes Qt paint and mouse events to it. Below the charts
 * sit a parameter list, a time label and two zoom buttons. Control texts come from the dialog
 * template resource, falling back to built-in strings. The rules object holds the state; the bar's
 * public methods pass tendencies, time or a chosen parameter into it, then copy its selection or
 * time text back into the widgets.
 */
#include "zave/analysis/ergo_plot_tendencies.h"

#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"
#include "zave/resources.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

using zave::analysis::TendenciesBarRules;

namespace {

// Looks up a text by a string key; the overload below takes a numeric control id.
std::string TemplateText(const std::string& control, const std::string& fallback)
{
    return zave::resources::DialogText(CErgoPlotTendencies::kTemplateId, control).value_or(fallback);
}

QString TemplateText(int control, const char* fallback)
{
    return QString::fromStdString(zave::resources::DialogText(CErgoPlotTendencies::kTemplateId, control).value_or(fallback));
}

}  // namespace

// ---- one chart ----------------------------------------------------------------------------------

CErgoPlotTendenciesWnd::CErgoPlotTendenciesWnd(zave::analysis::TendencyChart& chart,
                                               zave::analysis::TendencyChartOwner& owner, QWidget* parent)
    : QWidget(parent), CWnd(this), chart_(chart)
{
    // The chart is tied to its owner and to this widget here, before any event can reach it.
    chart_.SetOwner(&owner);
    chart_.SetWindow(this);
    // Qt skips erasing the background before painting, so whatever Paint leaves undrawn keeps its
    // old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CErgoPlotTendenciesWnd::OnTimer(UINT_PTR id) { chart_.OnTimer(UINT(id)); }

void CErgoPlotTendenciesWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(size(), screen()));
    CDC dc(device);
    chart_.Paint(dc);
}

void CErgoPlotTendenciesWnd::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is passed on, here and on release.
    if (event->button() == Qt::LeftButton)
        chart_.OnLButtonDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void CErgoPlotTendenciesWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is not turned on, so Qt sends moves only while a button is held.
    chart_.OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void CErgoPlotTendenciesWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        chart_.OnLButtonUp();
}

// ---- the bar ------------------------------------------------------------------------------------

CErgoPlotTendencies::CErgoPlotTendencies(zave::analysis::TendenciesBarHost& host, QWidget* parent)
    : QWidget(parent), rules_(host)
{
    using zave::docview::SetControlId;
    auto* frame = new QFrame(this);
    SetControlId(frame, kGroupBox);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);

    // The defaults in Titles serve as fallbacks when the template has no text.
    TendenciesBarRules::Titles titles;
    titles.heartRate = TemplateText("chart_hr", titles.heartRate);
    titles.systolic = TemplateText("label_ps", titles.systolic);
    titles.diastolic = TemplateText("label_pd", titles.diastolic);
    // Lead titles use keys lead_1 to lead_12.
    for (int k = 0; k < 12; ++k)
        titles.leads[k] = TemplateText("lead_" + std::to_string(k + 1), titles.leads[k]);
    // CreateCharts must run before rules_.Chart(k) is called below.
    rules_.CreateCharts(titles);
    for (int k = 0; k < TendenciesBarRules::kCharts; ++k) {
        // Chart 0 takes the heart-rate rectangle; every other index takes its lead rectangle.
        const RECT r = k == 0 ? TendenciesBarRules::kHeartRateChart : TendenciesBarRules::LeadChartRect(k);
        charts_[k] = new CErgoPlotTendenciesWnd(rules_.Chart(k), rules_, this);
        charts_[k]->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // The list, the cursor's time and the zoom buttons below the charts.
    const int row = TendenciesBarRules::LeadChartRect(12).bottom + 8;
    parameter_ = new QComboBox(this);
    SetControlId(parameter_, kParameterCombo);
    for (int i = 0; i < zave::analysis::kTrendParameterCount; ++i)
        parameter_->addItem(QString::fromStdString(
            TemplateText("parameter_" + std::to_string(i), zave::analysis::kTrendParameters[i].text)));
    // No item is shown as selected until ShowSelection copies the rules' choice.
    parameter_->setCurrentIndex(-1);
    parameter_->setGeometry(10, row, 150, 24);
    // activated fires only on a user choice, not on setCurrentIndex.
    connect(parameter_, &QComboBox::activated, this, [this](int index) { OnSelectParameter(index); });

    time_ = new QLabel(TemplateText(kTimeDisplay, "00:00  "), this);
    SetControlId(time_, kTimeDisplay);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time_->setAutoFillBackground(true);
    QPalette palette = time_->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    time_->setPalette(palette);
    time_->setGeometry(168, row, 60, 24);

    // The zoom buttons carry no command.
    int x = 236;
    for (const auto& [id, text] : {std::pair{kZoomInButton, "Zoom In"}, std::pair{kZoomOutButton, "Zoom Out"}}) {
        auto* button = new QPushButton(TemplateText(id, text), this);
        SetControlId(button, id);
        // Disabled, since they carry no command.
        button->setEnabled(false);
        button->setGeometry(x, row, 70, 24);
        x += 74;
    }
    // With row at 500, the bar is 532 units high and the frame, inset 2 on each side, is 528 high.
    const int width = TendenciesBarRules::kHeartRateChart.right + 10;
    const int height = row + 24 + 8;
    frame->setGeometry(2, 2, width - 4, height - 4);
    // Puts the frame behind the charts and controls created before it.
    frame->lower();
    setMinimumSize(width, height);
}

void CErgoPlotTendencies::SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies)
{
    rules_.SetTendencies(std::move(tendencies));
    ShowSelection();
}

void CErgoPlotTendencies::SetCurrentTime(DWORD position)
{
    rules_.SetCurrentTime(position);
    // The label shows the text the rules derive from the new position.
    time_->setText(QString::fromStdString(rules_.GetTimeText()));
}

void CErgoPlotTendencies::OnSelectParameter(int index)
{
    rules_.OnSelectParameter(index);
    ShowSelection();
}

void CErgoPlotTendencies::ShowSelection()
{
    // Signals are blocked so copying the rules' selection is not taken for a user change.
    const QSignalBlocker blocker(parameter_);
    parameter_->setCurrentIndex(rules_.GetSelectedParameter());
}
