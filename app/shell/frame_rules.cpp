/*
 * Frame rules kept apart from the windows: whether closing may go on, loading the exercise
 * protocols with their added stages, placing the channel buttons down a height, and breaking a row
 * of bars into lines.
 */
#include "zave/shell/frame_rules.h"

#include <algorithm>

namespace zave::shell {

bool RunCloseSteps(const CloseSteps& steps)
{
    // Closing is refused while scanning or printing, and nothing is saved then.
    if (steps.isScanning() || steps.isPrinting())
        return false;
    steps.saveColours();
    steps.saveSettings();
    return steps.askCloseStudy();
}

zave::exercise::ErgoProtocolArray LoadFrameProtocols(const std::filesystem::path& file)
{
    zave::exercise::ErgoProtocolArray protocols = zave::exercise::ReadErgoProtocols(file);
    // Pre-effort stages first for all, then the recovery stages, as the test expects them.
    for (const auto& protocol : protocols)
        protocol->AddPreEffortStage();
    for (const auto& protocol : protocols)
        protocol->AddRecoveryStage();
    return protocols;
}

std::vector<ButtonPlace> ChannelButtonPlaces(int height, int visibleCount)
{
    std::vector<ButtonPlace> places;
    if (visibleCount <= 0)
        return places;
    // The last button takes the remainder: height 100 and 3 buttons give h 33 and places 0/33,
    // 33/33, 66/34.
    const int h = MulDiv(height, 1, visibleCount);
    if (h <= 0)
        return places;
    for (int i = 0; i < visibleCount; ++i)
        places.push_back({h * i, i + 1 < visibleCount ? h : height - h * (visibleCount - 1)});
    return places;
}

std::vector<bool> BarLineBreaks(const std::vector<int>& lengths, int room)
{
    std::vector<bool> breaks(lengths.size(), false);
    int used = 0;
    bool lineHasBar = false;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int length = std::max(lengths[i], 0);
        if (length == 0)
            continue;
        // The first bar of a line never breaks, even when longer than room: room 10 and lengths 6,
        // 5, 4 break only before the 5.
        if (lineHasBar && used + length > room) {
            breaks[i] = true;
            used = 0;
        }
        used += length;
        lineHasBar = true;
    }
    return breaks;
}

}  // namespace zave::shell
