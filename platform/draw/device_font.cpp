/*
 * Resolves a CFont into a Qt font with metrics in device pixels. MetricsOf measures each
 * combination of face, weight and italic once per thread, at a fixed 1000-pixel em. ResolveFont
 * scales those numbers to the pixel size that the LOGFONT height and the mapping ask for, and
 * Advance measures text the same way. MapFaceName turns Windows face names into the faces used
 * here before the Qt font is built.
 */
#include "device_font.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace zave::draw {

namespace {

// The em size, in pixels, at which every face is measured; metrics at any other size are these
// scaled by pixelSize / 1000.
constexpr double kReferenceSize = 1000.0;

QFont MakeQFont(const LOGFONTA& lf)
{
    QFont font;
    const std::string face = MapFaceName(lf.lfFaceName);
    // The mapped face comes first, then Liberation Sans if the mapped face is not installed; the
    // SansSerif hint covers the case where neither is.
    font.setFamilies({QString::fromStdString(face), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    // A weight of 0 or less means FW_NORMAL; any other weight is clamped to 1..1000 and passed on.
    font.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Kerning and hinting are off so that advances scale linearly with size and match the
    // reference measurement.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont ReferenceFont(const QFont& font)
{
    QFont reference = font;
    // Underline and strike-out are not part of the cache key, so they are cleared before
    // measuring.
    reference.setPixelSize(int(kReferenceSize));
    reference.setUnderline(false);
    reference.setStrikeOut(false);
    return reference;
}

struct ReferenceMetrics {
    double ascent;
    double descent;
    double averageWidth;
    double maxWidth;
};

// Metrics at a large em size, per face and style. Only numbers are kept, per thread since any
// thread may paint into an image, so nothing of Qt's font machinery outlives the application.
const ReferenceMetrics& MetricsOf(const QFont& font)
{
    using Key = std::tuple<QString, int, bool>;
    thread_local std::map<Key, ReferenceMetrics> cache;
    // Families, weight and italic form the key. The pixel size is left out because measuring
    // always happens at the reference size.
    const Key key{font.families().join(u','), int(font.weight()), font.italic()};
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QFontMetricsF metrics(ReferenceFont(font));
        it = cache.emplace(key, ReferenceMetrics{metrics.ascent(), metrics.descent(), metrics.averageCharWidth(),
                                                 metrics.maxWidth()}).first;
    }
    // A reference into a std::map stays valid as other entries are added.
    return it->second;
}

}  // namespace

std::string MapFaceName(const char* windowsFace)
{
    // strnlen stops at LF_FACESIZE, so a face array without a terminator is read no further than
    // its size; a null pointer gives an empty name.
    const std::string face = windowsFace ? std::string(windowsFace, strnlen(windowsFace, LF_FACESIZE)) : std::string();
    std::string lower = face;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const std::map<std::string, std::string> faces = {
        {"", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
    };
    const auto it = faces.find(lower);
    // Matching ignores case. An empty name maps to Liberation Sans, and an unknown face is
    // returned as given, in its own case.
    return it != faces.end() ? it->second : face;
}

double DeviceFont::Advance(const QString& text) const
{
    // Measured at the reference size and scaled: an advance of 5000 at 1000 pixels becomes 60 at a
    // 12-pixel em.
    return QFontMetricsF(ReferenceFont(font)).horizontalAdvance(text) * pixelSize / kReferenceSize;
}

DeviceFont ResolveFont(const CFont& cfont, const Mapping& mapping, int deviceDpiY)
{
    const LOGFONTA& lf = cfont.GetLogFont();
    DeviceFont result;
    result.font = MakeQFont(lf);
    const ReferenceMetrics& reference = MetricsOf(result.font);
    const double cellRatio = (reference.ascent + reference.descent) / kReferenceSize;

    // Device fonts are sized in pixels; logical fonts follow the mapping's vertical scale.
    const double scale = cfont.IsDeviceFont() ? 1.0 : std::abs(mapping.ScaleY());
    // A negative lfHeight is the em size itself. A positive one is the cell height, divided by the
    // face's cell-to-em ratio: with ascent plus descent of 1150 at the reference size, lfHeight 23
    // at scale 1 gives a 20-pixel em. Zero asks for ten points, which is 13.33 pixels at 96 dpi.
    if (lf.lfHeight < 0)
        result.pixelSize = -double(lf.lfHeight) * scale;
    else if (lf.lfHeight > 0)
        result.pixelSize = double(lf.lfHeight) * scale / cellRatio;
    else
        result.pixelSize = 10.0 * deviceDpiY / 72.0;  // ten points when no size is asked for
    // The lower bound keeps the em size positive for the scaling below.
    result.pixelSize = std::max(result.pixelSize, 0.01);

    const double k = result.pixelSize / kReferenceSize;
    result.ascent = reference.ascent * k;
    result.descent = reference.descent * k;
    result.averageWidth = reference.averageWidth * k;
    result.maxWidth = reference.maxWidth * k;
    // lfEscapement is given in tenths of a degree.
    result.escapement = lf.lfEscapement / 10.0;
    // Qt takes a whole pixel size of at least 1; the metrics above keep the fractional size.
    result.font.setPixelSize(std::max(1, int(std::lround(result.pixelSize))));
    return result;
}

}  // namespace zave::draw
