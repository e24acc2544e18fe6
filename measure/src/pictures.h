#pragma once
// The dialog's pictures, drawn here rather than shipped as files: the backgrounds of the four
// screens (panels, paper grids of the views, empty check boxes, label fields and buttons) and
// the check image of the check labels.

#include <QImage>

namespace zave::measure {

// Picture numbers: the check image and the backgrounds of the comparison, manual measurement,
// measurement and measurements table screens.
inline constexpr int kCheckPicture = 300;
inline constexpr int kComparisonPicture = 301;
inline constexpr int kManualPicture = 302;
inline constexpr int kMeasurementPicture = 303;
inline constexpr int kTablePicture = 304;

// A background of the client size, or the 26 x 26 check image; null for any other number.
QImage MakePicture(int id);

}  // namespace zave::measure
