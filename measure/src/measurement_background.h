#pragma once
// The background of the measurement screen, drawn here rather than shipped as a picture: the
// panels, the paper grid of the large and small views, the empty check boxes and the buttons.

#include <QImage>

namespace zave::measure {

// A client-sized image; needs a QGuiApplication.
QImage MakeMeasurementBackground();

}  // namespace zave::measure
