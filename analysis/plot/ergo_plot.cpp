/*
 * Wraps one ErgoPlotRules in a Qt widget, and every public call forwards to the rules and then
 * schedules a repaint with update(), so all plot state lives in the rules. The widget itself keeps
 * only its controls. The constructor leaves the top of the window free for the areas the rules
 * paint and puts the toggle button and lead list in a row below. Each paint in trend mode first
 * lets the rules read the age and target fraction, then wraps a QPainter in a device context and
 * hands it to the rules.
 */
#include "zave/analysis/ergo_plot.h"

#include "zave/docview/wnd.h"
#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"
#include "zave/resources.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looks the control's text up in the bar's dialog template by numeric id; the given text is used
// when the resource has none.
QString TemplateText(int control, const char* fallback)
{
    return QString::fromStdString(zave::resources::DialogText(CErgoPlot::kTemplateId, control).value_or(fallback));
}

QString TemplateText(const char* control, const char* fallback)
{
    return QString::fromStdString(zave::resources::DialogText(CErgoPlot::kTemplateId, control).value_or(fallback));
}

}  // namespace

CErgoPlot::CErgoPlot(zave::analysis::ErgoPlotHost& host, QWidget* parent) : QWidget(parent), rules_(host)
{
    using zave::analysis::ErgoPlotRules;
    // The drawing areas and their labels take the top; the controls sit below them.
    const int areasHeight = ErgoPlotRules::kBeatArea.bottom + 16;
    auto* layout = new QVBoxLayout(this);
    // The top margin is kBeatArea.bottom + 16 = 251 pixels, so the row of controls lies below
    // every area painted straight onto the widget.
    layout->setContentsMargins(4, areasHeight, 4, 4);
    auto* row = new QHBoxLayout;
    auto* toggle = new QPushButton(TemplateText(kToggleViewButton, "Toggle View"), this);
    zave::docview::SetControlId(toggle, kToggleViewButton);
    toggle->setAutoDefault(false);
    // Going through the widget's ToggleMode rather than the rules' makes the switch repaint at
    // once.
    connect(toggle, &QPushButton::clicked, this, [this] { ToggleMode(); });
    row->addWidget(toggle);
    row->addWidget(new QLabel(TemplateText("label_lead", "Lead:"), this));
    lead_ = new QComboBox(this);
    zave::docview::SetControlId(lead_, kLeadCombo);
    // Only the user's choice reaches the document, never the selection the frame makes.
    connect(lead_, &QComboBox::activated, this, [this](int index) { rules_.OnLeadSelected(index); });
    // Stretch factor 1 gives the list all the width the button leaves.
    row->addWidget(lead_, 1);
    layout->addLayout(row);
    // 223 + 20 = 243 pixels wide and 251 + 36 = 287 high, enough for the areas, their labels and
    // the control row.
    setMinimumSize(ErgoPlotRules::kBeatArea.right + 20, areasHeight + 36);
}

void CErgoPlot::ResetAll()
{
    rules_.ResetAll();
    update();
}

void CErgoPlot::ResetTrends()
{
    rules_.ResetTrends();
    update();
}

void CErgoPlot::ToggleMode()
{
    rules_.ToggleMode();
    update();
}

void CErgoPlot::FillLeadCombo(zave::analysis::PlotLeadProtocol* protocol, int lead)
{
    // With a null protocol the list is empty and selected stays -1.
    const zave::analysis::ErgoPlotRules::LeadList list = rules_.FillLeadCombo(protocol, lead);
    lead_->clear();
    for (const std::string& name : list.names)
        lead_->addItem(QString::fromStdString(name));
    // An index of -1 leaves no entry selected, for a lead outside the table.
    lead_->setCurrentIndex(list.selected);
    update();
}

void CErgoPlot::AddHeartRate(int rate)
{
    rules_.AddHeartRate(rate);
    update();
}

void CErgoPlot::AddST(double value)
{
    rules_.AddST(value);
    update();
}

void CErgoPlot::AddPressure(int systolic, int diastolic, int time)
{
    rules_.AddPressure(systolic, diastolic, time);
    update();
}

void CErgoPlot::SetBeat(DWORD position)
{
    rules_.SetBeat(position);
    update();
}

void CErgoPlot::paintEvent(QPaintEvent*)
{
    // Gathering of trend values waits for the age this reads, and Paint is const, so the reading
    // has to happen here, before painting.
    if (rules_.GetMode() == zave::analysis::ErgoPlotRules::kTrendMode)
        rules_.PrepareTrendPaint();
    QPainter painter(this);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForWindow(size(), screen()));
    CDC dc(device);
    rules_.Paint(dc);
}
