#pragma once
// What a print format means for a 12-lead page and its print job: the cells and the channels
// they show, the rhythm strip, and the pages a current-ECG or last-seconds job holds.

#include "zave/core/print_format.h"
#include "zave/print/print_job.h"
#include "zave/wintypes.h"

#include <vector>

namespace zave::print {

constexpr int kChannelCount = 16;  // channel descriptors of the monitoring lead protocol

struct EcgPageLayout {
    int rows = 3;
    int cols = 4;
    // Channel of cell n, the cells numbered column by column (cell rows x i + j sits in column
    // i, row j); -1 for a cell whose channel lies outside the channel protocol.
    std::vector<int> cellChannels;
    bool rhythmStrip = true;
    int rhythmChannel = 1;  // -1 when the strip's channel lies outside the channel protocol
    int speed = 25;         // mm/s
    int mmPermV = 100;      // tenths of a millimetre per millivolt

    int CellCount() const { return rows * cols; }
};

// The three-lead page "D2-V2-V5" (FirstLead 256) shows channels 1, 7 and 10 in one column of
// three rows without rhythm strip, whatever Rows, Colums and RithmCh hold; any other format
// shows Rows x Colums cells from channel FirstLead on and, unless RithmCh is 0xFFFF, a rhythm
// strip of that channel. Values a page cannot be drawn with are made drawable: rows and columns
// are held within 1 to 16 and a speed that is not positive prints at 25 mm/s.
EcgPageLayout EffectiveLayout(const CPrintFormat& format);

// What the pages after the 12-lead page of a current-ECG or last-seconds job show.
enum class FormatPage {
    None,
    TwelveLead,
    MeasurementScreen1,  // the measurement picture of screen 1 (beat measurements)
    MeasurementScreen2,  // the measurement picture of screen 2 (measurement table)
};

// Begins such a job: sets the screen marks from the format and returns the page total,
// 1 + (MeasurementsBeat set) + (MeasurementsTable set).
int BeginFormatJob(TPrintJobState& state, const CPrintFormat& format);
// Page p (from 1) of such a job, by the screen marks set when the job began.
FormatPage FormatJobPage(int page, bool screen1Mark);

// The compressed continuous ECG: 30 strips a page under the header, each of the same number of
// frames, which the page count and the strips' time labels take from the strips' width. A
// speed that is not positive counts as 10 mm/s.
constexpr int kCompressedStrips = 30;
// The strips' rectangle on a page after its binding shift, by the Normal format's layout.
RECT CompressedStripArea(const RECT& page, const CPrintFormat& normal);
// Frames a strip holds: 0.9 of the strip rectangle's width at the speed (at least 1).
int CompressedFramesPerStrip(const RECT& strips, int speed);
// Pages for the frames of the recording, at least 1.
int CountCompressedPages(unsigned int frames, int framesPerStrip);

}  // namespace zave::print
