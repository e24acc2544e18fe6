#pragma once
// The device that draws with a QPainter: on a widget, an image or a printer. Shapes are drawn
// in device pixels without smoothing, as the program's drawings were designed; text is
// placed by the device context and drawn upright at its device size.

#include "zave/draw/device.h"

class QPainter;
class QPrinter;
class QScreen;
class QSize;

namespace zave::draw {

class PainterDevice : public DrawDevice {
public:
    PainterDevice(QPainter& painter, DeviceInfo info);

    // Device facts of a window of this size on this screen (HORZRES is the screen's width).
    static DeviceInfo ForWindow(const QSize& size, const QScreen* screen);
    static DeviceInfo ForImage(const QImage& image);
    // The printable area of the printer's current page; painting starts at its corner.
    static DeviceInfo ForPrinter(const QPrinter& printer);

    DeviceInfo Info() const override { return info_; }
    void Draw(const Primitive& primitive, const Mapping& mapping) override;

private:
    void DrawText(const Primitive& primitive, const Mapping& mapping);

    QPainter& painter_;
    DeviceInfo info_;
};

}  // namespace zave::draw
