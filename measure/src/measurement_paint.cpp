// The paint routine of the measurement screen: everything is drawn into the back buffer.

#include "measurement_dlg.h"

#include <QPainter>

using namespace zave::measure;

bool CMeasurementDlg::PaintMeasurementScreen(QPainter& painter)
{
    DrawBackground(painter);
    DrawBeatTrace(painter);
    DrawFiducialPoints(painter);
    DrawLeadTitle(painter);
    DrawSmallViews(painter);
    DrawLabels(painter);
    DrawHeartRateBox(painter);
    return true;
}

void CMeasurementDlg::DrawBackground(QPainter& painter) const
{
    painter.fillRect(0, 0, kClientWidth, kClientHeight, Qt::white);
}

void CMeasurementDlg::DrawBeatTrace(QPainter&) const {}
void CMeasurementDlg::DrawFiducialPoints(QPainter&) const {}
void CMeasurementDlg::DrawLeadTitle(QPainter&) const {}
void CMeasurementDlg::DrawSmallViews(QPainter&) const {}
void CMeasurementDlg::DrawLabels(QPainter&) const {}
void CMeasurementDlg::DrawHeartRateBox(QPainter&) const {}
