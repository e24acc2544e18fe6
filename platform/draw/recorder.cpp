/*
 * Records copies of each primitive and of the mapping in force, in two vectors that share an
 * index. Draw appends to both and Clear empties both, so MappingOf(i) always describes
 * Primitives()[i].
 */
#include "zave/draw/recorder.h"

namespace zave::draw {

Recorder::Recorder() : info_(Screen()) {}

Recorder::Recorder(DeviceInfo info) : info_(info) {}

DeviceInfo Recorder::Screen(int width, int height, int dpi)
{
    DeviceInfo info;
    info.width = info.horzRes = width;
    info.height = info.vertRes = height;
    info.dpiX = info.dpiY = dpi;
    return info;
}

DeviceInfo Recorder::Printer(int dpi)
{
    DeviceInfo info;
    // A4 is 21000 by 29700 hundredths of a millimetre and an inch is 2540 of them. At 600 dpi,
    // this gives 4961 by 7016 pixels.
    info.width = info.horzRes = info.physicalWidth = MulDiv(21000, dpi, 2540);
    info.height = info.vertRes = info.physicalHeight = MulDiv(29700, dpi, 2540);
    info.dpiX = info.dpiY = dpi;
    info.printing = true;
    return info;
}

void Recorder::Draw(const Primitive& primitive, const Mapping& mapping)
{
    primitives_.push_back(primitive);
    mappings_.push_back(mapping);
}

std::vector<Primitive> Recorder::OfKind(PrimitiveKind kind) const
{
    std::vector<Primitive> found;
    for (const Primitive& p : primitives_) {
        if (p.kind == kind)
            found.push_back(p);
    }
    return found;
}

// Only primitives with text lines contribute to the list; shapes add nothing.
std::vector<std::string> Recorder::Texts() const
{
    std::vector<std::string> texts;
    for (const Primitive& p : primitives_) {
        for (const TextLine& line : p.lines)
            texts.push_back(line.text);
    }
    return texts;
}

void Recorder::Clear()
{
    primitives_.clear();
    mappings_.clear();
}

}  // namespace zave::draw
