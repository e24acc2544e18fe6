#pragma once
// A device that keeps every primitive drawn on it, in logical coordinates with its pen,
// brush, font and text, so tests check geometry and texts exactly without pixels. It needs no
// display; text calls still need a QGuiApplication for font metrics.

#include "zave/draw/device.h"

#include <string>
#include <vector>

namespace zave::draw {

class Recorder : public DrawDevice {
public:
    Recorder();  // a 1920 x 1080 screen at 96 dots per inch
    explicit Recorder(DeviceInfo info);
    static DeviceInfo Screen(int width = 1920, int height = 1080, int dpi = 96);
    // A page of a printer: A4 portrait at the given resolution, printable to the edges.
    static DeviceInfo Printer(int dpi = 600);

    DeviceInfo Info() const override { return info_; }
    void Draw(const Primitive& primitive, const Mapping& mapping) override;

    const std::vector<Primitive>& Primitives() const { return primitives_; }
    // The mapping in force when primitive i was drawn.
    const Mapping& MappingOf(size_t i) const { return mappings_.at(i); }
    std::vector<Primitive> OfKind(PrimitiveKind kind) const;
    // Every placed line of text, in drawing order.
    std::vector<std::string> Texts() const;
    void Clear();

private:
    DeviceInfo info_;
    std::vector<Primitive> primitives_;
    std::vector<Mapping> mappings_;
};

}  // namespace zave::draw
