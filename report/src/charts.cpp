/*
 * Paints the form's two charts with QPainter on a shared panel. PaintPanel fills the gradient
 * background and returns the white wall that each chart maps its values into. PaintPressureChart
 * scales its value axis from the readings with NiceStep; PaintHeartRateChart uses a fixed 0 to 250
 * range and spreads time over the points' extent. The widget classes only hold the data, call
 * update() when a setter replaces it, and paint over their whole rect on each paint event.
 */
#include "charts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zave::report {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kSystolic(255, 0, 0);
const QColor kDiastolic(0, 0, 255);

// The panel: a gradient from the light colour to silver, and the white back wall it returns.
QRectF PaintPanel(QPainter& p, const QRectF& area, qreal left, qreal right, qreal top, qreal bottom)
{
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, FormLightColour());
    gradient.setColorAt(1, kSilver);
    p.fillRect(area, gradient);
    const QRectF wall = area.adjusted(left, top, -right, -bottom);
    p.fillRect(wall, Qt::white);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawRect(wall);
    return wall;
}

// A step of 1, 2 or 5 times a power of ten that gives about `wanted` divisions.
double NiceStep(double range, int wanted)
{
    // A zero or negative range gets a step of 1, which also keeps log10 away from a non-positive
    // number.
    if (range <= 0)
        return 1;
    // The step is the smallest of 1, 2, 5 or 10 times the power of ten at or below raw that
    // reaches raw. For a range of 198 and 5 divisions, raw is 39.6 and the power is 10; 20 falls
    // short, so the step is 50.
    const double raw = range / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power)
            return m * power;
    }
    return 10 * power;
}

QString AxisNumber(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

QColor FormLightColour()
{
    return QColor(235, 235, 210);
}

void PaintPressureChart(QPainter& p, const QRectF& area, const std::vector<PressureBar>& bars,
                        const PressureLegend& names)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetricsF fm(p.font());
    const qreal legendWidth =
        std::max(fm.horizontalAdvance(names.systolic), fm.horizontalAdvance(names.diastolic)) + 40;
    // The left margin fits a four-digit axis number, the right one the legend, and the bottom one
    // the reading numbers under the bars.
    const QRectF wall = PaintPanel(p, area, fm.horizontalAdvance(QStringLiteral("0000")) + 12, legendWidth + 12,
                                   fm.height() + 8, fm.height() + 10);

    int top = 0;
    for (const PressureBar& bar : bars)
        top = std::max({top, bar.systolic, bar.diastolic});
    // Both use at least 10 plus a tenth of headroom. No readings give 11, a step of 5 and a top of
    // 15; a highest reading of 180 gives 198, a step of 50 and a top of 200.
    const double step = NiceStep(std::max(top, 10) * 1.1, 5);
    const double maximum = std::ceil(std::max(top, 10) * 1.1 / step) * step;
    int bottomValue = 0;
    for (const PressureBar& bar : bars)
        bottomValue = std::min({bottomValue, bar.systolic, bar.diastolic});
    // The axis starts at 0 unless a reading is negative; it then starts at the multiple of the
    // step at or below the lowest reading.
    const double minimum = bottomValue < 0 ? std::floor(bottomValue / step) * step : 0.0;
    const auto y = [&](double v) { return wall.bottom() - (v - minimum) / (maximum - minimum) * wall.height(); };

    // Value axis with its grid.
    for (double v = minimum; v <= maximum + step / 2; v += step) {
        // The loop bound has half a step of slack, so the top line is still drawn when repeated
        // adding drifts just past maximum.
        const qreal yy = y(v);
        p.setPen(QPen(QColor(220, 220, 220), 1, Qt::DotLine));
        p.drawLine(QPointF(wall.left(), yy), QPointF(wall.right(), yy));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), yy - fm.height() / 2, wall.left() - area.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, AxisNumber(v));
    }

    // Bars: one slot per reading, the systolic and the diastolic bar side by side.
    const int n = static_cast<int>(bars.size());
    if (n > 0) {
        // Each reading gets an equal slot. Each bar is 35% of it and at least one pixel wide, so a
        // pair fills 70% of the slot and leaves a gap between readings.
        const qreal slot = wall.width() / n;
        const qreal barWidth = std::max<qreal>(1.0, slot * 0.35);
        for (int i = 0; i < n; ++i) {
            const qreal centre = wall.left() + slot * (i + 0.5);
            const int values[2] = {bars[i].systolic, bars[i].diastolic};
            const QColor colours[2] = {kSystolic, kDiastolic};
            for (int s = 0; s < 2; ++s) {
                // The systolic bar (s 0) ends at the slot's centre and the diastolic bar starts
                // there.
                const qreal x = centre - barWidth + s * barWidth;
                // A bar runs from the zero line to its value; normalized() turns the upside-down
                // rectangle of a negative value into a valid one.
                const QRectF bar(QPointF(x, y(values[s])), QPointF(x + barWidth, y(0))) ;
                p.fillRect(bar.normalized(), colours[s]);
                p.setPen(Qt::black);
                p.drawRect(bar.normalized());
                // Value marks on the bars, as small labelled boxes.
                const QString mark = QString::number(values[s]);
                const qreal w = fm.horizontalAdvance(mark) + 6;
                // The value box is drawn only when its text fits the slot width, so crowded charts
                // show bars without marks. It sits centred just above the bar.
                if (w <= slot) {
                    const QRectF box(x + barWidth / 2 - w / 2, bar.normalized().top() - fm.height() - 3, w,
                                     fm.height());
                    p.fillRect(box, QColor(255, 255, 225));
                    p.drawRect(box);
                    p.drawText(box, Qt::AlignCenter, mark);
                }
            }
            // Readings are numbered from 0 under their slots.
            p.drawText(QRectF(centre - slot / 2, wall.bottom() + 2, slot, fm.height()), Qt::AlignCenter,
                       QString::number(i));
        }
    }

    // Legend with the series titles.
    const QRectF legend(wall.right() + 8, wall.top(), legendWidth, fm.height() * 2 + 12);
    // The legend sits in the right margin, level with the wall's top, with one row and colour
    // swatch per series.
    p.fillRect(legend, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(legend);
    const QString titles[2] = {names.systolic, names.diastolic};
    const QColor colours[2] = {kSystolic, kDiastolic};
    for (int s = 0; s < 2; ++s) {
        const qreal yy = legend.top() + 6 + s * fm.height();
        p.fillRect(QRectF(legend.left() + 6, yy + 3, 14, fm.height() - 6), colours[s]);
        p.drawText(QRectF(legend.left() + 26, yy, legend.width() - 28, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titles[s]);
    }
    p.restore();
}

void PaintHeartRateChart(QPainter& p, const QRectF& area, const std::vector<QPointF>& points)
{
    p.save();
    const QFontMetricsF fm(p.font());
    // The bottom margin holds two rows: the minute labels and the "min" caption.
    const QRectF wall = PaintPanel(p, area, fm.horizontalAdvance(QStringLiteral("000")) + 12, 12, fm.height(),
                                   fm.height() * 2 + 10);
    constexpr double kMinimum = 0;
    constexpr double kMaximum = 250;
    // Without points, time spans 0 to 1. Otherwise it spans the smallest to the largest x,
    // whatever order the points come in.
    double first = 0;
    double last = 1;
    if (!points.empty()) {
        first = points.front().x();
        last = points.back().x();
        for (const QPointF& pt : points) {
            first = std::min(first, pt.x());
            last = std::max(last, pt.x());
        }
        // Points that all share one time would give a zero span and a division by zero in x, so
        // the span is widened by a sixtieth.
        if (last - first < 1e-9)
            last = first + 1.0 / 60.0;
    }
    const auto x = [&](double v) { return wall.left() + (v - first) / (last - first) * wall.width(); };
    const auto y = [&](double v) { return wall.bottom() - (v - kMinimum) / (kMaximum - kMinimum) * wall.height(); };

    for (double v = kMinimum; v <= kMaximum; v += 50) {
        p.setPen(QPen(QColor(220, 220, 220), 1, Qt::DotLine));
        p.drawLine(QPointF(wall.left(), y(v)), QPointF(wall.right(), y(v)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y(v) - fm.height() / 2, wall.left() - area.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, AxisNumber(v));
    }
    // The time axis in steps of one minute; labels thinned out only when they would overlap.
    const double span = last - first;
    const qreal labelWidth = fm.horizontalAdvance(QStringLiteral("000")) + 6;
    // every is how many minutes one label needs. A wall 600 pixels wide over 30 minutes gives 20
    // pixels a minute; with labels 24 pixels wide, ceil(1.2) puts a label every 2 minutes.
    const int every = std::max(1, static_cast<int>(std::ceil(labelWidth / (wall.width() / std::max(span, 1e-9)))));
    // Labels start at the first multiple of every at or after the earliest time; the 1e-9 slack
    // keeps a label that falls exactly on the last time.
    for (double m = std::ceil(first / every) * every; m <= last + 1e-9; m += every) {
        const qreal xx = x(m);
        p.setPen(QPen(QColor(220, 220, 220), 1, Qt::DotLine));
        p.drawLine(QPointF(xx, wall.top()), QPointF(xx, wall.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(xx - labelWidth / 2, wall.bottom() + 2, labelWidth, fm.height()), Qt::AlignCenter,
                   AxisNumber(m));
    }
    p.setPen(Qt::black);
    p.drawText(QRectF(wall.left(), wall.bottom() + fm.height() + 4, wall.width(), fm.height()), Qt::AlignCenter,
               QStringLiteral("min"));

    if (!points.empty()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // Clipping to the wall cuts off any rate outside 0 to 250 rather than drawing over the
        // margins. Antialiasing is turned on only for this line.
        p.setClipRect(wall);
        QPainterPath path(QPointF(x(points.front().x()), y(points.front().y())));
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo(x(points[i].x()), y(points[i].y()));
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    p.restore();
}

PressureChart::PressureChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chPressao"));
    setMinimumHeight(160);
}

void PressureChart::SetBars(std::vector<PressureBar> bars)
{
    bars_ = std::move(bars);
    // update() schedules a repaint instead of painting at once.
    update();
}

void PressureChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintPressureChart(p, rect(), bars_, legend_);
}

void PressureChart::SetLegend(PressureLegend legend)
{
    legend_ = std::move(legend);
    update();
}

HeartRateChart::HeartRateChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chFrequencia"));
    setMinimumHeight(160);
}

void HeartRateChart::SetPoints(std::vector<QPointF> points)
{
    points_ = std::move(points);
    update();
}

void HeartRateChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintHeartRateChart(p, rect(), points_);
}

}  // namespace zave::report
