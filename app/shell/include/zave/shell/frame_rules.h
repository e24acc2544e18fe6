#pragma once
// What the main frame's commands decide, apart from the windows: whether the program may
// close, the exercise protocols as the frame keeps them, and the black-background toggle.

#include "zave/wintypes.h"
#include "zave/exercise/protocols_file.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace zave::shell {

// The steps of closing the main window, in the order they run.
struct CloseSteps {
    std::function<bool()> isScanning;
    std::function<bool()> isPrinting;
    std::function<void()> saveColours;
    std::function<void()> saveSettings;
    std::function<bool()> askCloseStudy;  // false keeps the program open
};

// True when the frame may close. While the document scans or prints nothing happens at all;
// otherwise the colours and settings are saved before the question.
bool RunCloseSteps(const CloseSteps& steps);

// The protocols of the file with a pre-effort stage first and a recovery stage last in every
// one. Throws zave::exercise::ProtocolsFileError when the file cannot be read.
zave::exercise::ErgoProtocolArray LoadFrameProtocols(const std::filesystem::path& file);

// The scan background of the dark-blue theme, and the toggle between it and black.
constexpr COLORREF kScanBackground = 0x9C4D00;
constexpr COLORREF ToggleBlackBackground(COLORREF current) { return current != 0 ? 0 : kScanBackground; }

// Where the visible channel buttons stand in a bar `height` pixels high: each h = height /
// count high, one under the other from the top, the last taking what is left so the buttons
// fill the bar; nothing when no button is visible or h would not be positive.
struct ButtonPlace {
    int y;
    int height;
    bool operator==(const ButtonPlace&) const = default;
};
std::vector<ButtonPlace> ChannelButtonPlaces(int height, int visibleCount);

// Bars laid one after another along a side of the frame, each `lengths[i]` pixels long (0 for
// a hidden bar), split into lines of at most `room` pixels so that the frame fits its screen:
// true at each bar that begins a new line beside the one before. The first bar never does; a
// bar longer than the room has a line of its own.
std::vector<bool> BarLineBreaks(const std::vector<int>& lengths, int room);

// The program ends with this code when the protocols file cannot be read.
constexpr int kProtocolsFileExitCode = 4;

}  // namespace zave::shell
