#pragma once
// A CFont resolved for one mapping: the Qt font and its metrics in device pixels. Metrics
// scale linearly from an unhinted reference size, so a layout does not depend on how a
// particular pixel size happens to be hinted: the recorder, the screen and the printer break
// lines at the same words.

#include "zave/draw/gdi.h"
#include "zave/draw/mapping.h"

#include <QFont>
#include <QString>

namespace zave::draw {

struct DeviceFont {
    QFont font;              // em size set in pixels, for painting at device resolution
    double pixelSize = 0;    // em size, device pixels
    double ascent = 0;       // device pixels
    double descent = 0;
    double averageWidth = 0;
    double maxWidth = 0;
    double escapement = 0;   // degrees, counter-clockwise as seen on the device
    double CellHeight() const { return ascent + descent; }
    double Advance(const QString& text) const;
};

DeviceFont ResolveFont(const CFont& font, const Mapping& mapping, int deviceDpiY);

}  // namespace zave::draw
