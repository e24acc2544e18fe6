#pragma once
// The tendencies bar (template 282) and its chart windows. CErgoPlotTendencies shows the
// thirteen charts of its TendenciesBarRules, the parameter list (1378), the elapsed time of
// the cursor (1600) and the two zoom buttons (1377, 1379), which have no command and are shown
// disabled. CErgoPlotTendenciesWnd is one chart: it paints its TendencyChart and forwards the
// mouse and its timers to it. The main frame keeps the bar in a bar of its own ("ZAVE Trends
// Bar") and calls it on the main thread only.

#include "zave/analysis/tendencies_bar_rules.h"

#include "zave/docview/wnd.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;

class CErgoPlotTendenciesWnd : public QWidget, public CWnd, private zave::analysis::TendencyChartWindow {
public:
    CErgoPlotTendenciesWnd(zave::analysis::TendencyChart& chart, zave::analysis::TendencyChartOwner& owner,
                           QWidget* parent);

    void OnTimer(UINT_PTR id) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // TendencyChartWindow
    void SetTimer(UINT id, UINT elapseMs) override { CWnd::SetTimer(id, elapseMs); }
    void KillTimer(UINT id) override { CWnd::KillTimer(id); }
    void Invalidate() override { update(); }

    zave::analysis::TendencyChart& chart_;
};

class CErgoPlotTendencies : public QWidget {
public:
    static constexpr UINT kTemplateId = 282;
    static constexpr int kZoomInButton = 1377;
    static constexpr int kParameterCombo = 1378;
    static constexpr int kZoomOutButton = 1379;
    static constexpr int kTimeDisplay = 1600;
    static constexpr int kGroupBox = 283;

    explicit CErgoPlotTendencies(zave::analysis::TendenciesBarHost& host, QWidget* parent = nullptr);

    // The frame's calls (the document is the host given at construction).
    void SetTendencies(std::shared_ptr<const CErgoTendencies> tendencies);
    void SetCurrentTime(DWORD position);

    zave::analysis::TendenciesBarRules& GetRules() { return rules_; }

private:
    void OnSelectParameter(int index);
    void ShowSelection();

    zave::analysis::TendenciesBarRules rules_;
    std::array<CErgoPlotTendenciesWnd*, zave::analysis::TendenciesBarRules::kCharts> charts_{};
    QComboBox* parameter_ = nullptr;
    QLabel* time_ = nullptr;
};
