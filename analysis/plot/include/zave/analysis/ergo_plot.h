#pragma once
// CErgoPlot: the plot bar's window. It shows its ErgoPlotRules and forwards to them the frame's
// calls (heart rate, ST, pressures, beats, resets) and its own controls: "Toggle View" (1271)
// and the lead list (2000). The main frame keeps it in a bar of its own ("ZAVE Plot Bar").

#include "zave/analysis/ergo_plot_rules.h"

#include <QWidget>

class QComboBox;

class CErgoPlot : public QWidget {
public:
    static constexpr UINT kTemplateId = 237;
    static constexpr int kToggleViewButton = 1271;
    static constexpr int kLeadCombo = 2000;

    explicit CErgoPlot(zave::analysis::ErgoPlotHost& host, QWidget* parent = nullptr);

    void ResetAll();
    void ResetTrends();
    void ToggleMode();
    void FillLeadCombo(zave::analysis::PlotLeadProtocol* protocol, int lead);
    void AddHeartRate(int rate);
    void AddST(double value);
    void AddPressure(int systolic, int diastolic, int time);
    void SetBeat(DWORD position);

    const zave::analysis::ErgoPlotRules& GetRules() const { return rules_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    zave::analysis::ErgoPlotRules rules_;
    QComboBox* lead_ = nullptr;
};
