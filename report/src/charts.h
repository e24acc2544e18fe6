#pragma once
// The two charts of the form, drawn with QPainter: the blood-pressure bars of the readings and
// the heart-rate trend against time in minutes.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace zave::report {

// The charts' panel colour, the light colour of the form (red 235, green 235, blue 210).
QColor FormLightColour();

struct PressureBar {
    int systolic;
    int diastolic;
};

// The legend names the two series (systolic, diastolic) in the editor's language.
struct PressureLegend {
    QString systolic = QStringLiteral("Sys.");
    QString diastolic = QStringLiteral("Dia.");
};

void PaintPressureChart(QPainter& painter, const QRectF& area, const std::vector<PressureBar>& bars,
                        const PressureLegend& legend = {});
void PaintHeartRateChart(QPainter& painter, const QRectF& area, const std::vector<QPointF>& points);

// The blood-pressure chart `chPressao`: series systolic (red) and diastolic (blue), values on
// the bars, a legend.
class PressureChart : public QWidget {
public:
    explicit PressureChart(QWidget* parent = nullptr);
    void SetBars(std::vector<PressureBar> bars);
    const std::vector<PressureBar>& Bars() const { return bars_; }
    void SetLegend(PressureLegend legend);
    const PressureLegend& Legend() const { return legend_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PressureBar> bars_;
    PressureLegend legend_;
};

// The heart-rate chart `chFrequencia`: one black line "F.C.", 0 to 250 bpm, minutes below.
class HeartRateChart : public QWidget {
public:
    explicit HeartRateChart(QWidget* parent = nullptr);
    void SetPoints(std::vector<QPointF> points);
    const std::vector<QPointF>& Points() const { return points_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPointF> points_;
};

}  // namespace zave::report
