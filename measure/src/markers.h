#pragma once
// Where the parts of a measurement marker go: the guide lines, the arrow, the text and the end
// labels of an interval marker (a horizontal arrow between two times) and of an amplitude
// marker (a vertical arrow between two levels), laid out inside the large view.

#include "zave/wintypes.h"

#include <string>
#include <vector>

namespace zave::measure {

// The two ends of a marker in screen pixels, end 1 on the left, with their labels and text.
struct MarkerRecord {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    std::string label1;
    std::string label2;
    std::string text;
};

struct MarkerLine {
    POINT from{};
    POINT to{};
    friend bool operator==(const MarkerLine&, const MarkerLine&) = default;
};

struct MarkerShape {
    std::vector<MarkerLine> guides;  // guide pen
    std::vector<MarkerLine> arrow;   // arrow pen: the shaft first, then the heads
    RECT textBox{};
    UINT textFormat = 0;  // DrawText format of the text
    RECT labelBoxes[2]{};  // end labels, interval markers only
};

MarkerShape IntervalMarkerShape(const MarkerRecord& marker, const RECT& view);
MarkerShape AmplitudeMarkerShape(const MarkerRecord& marker, const RECT& view);

}  // namespace zave::measure
