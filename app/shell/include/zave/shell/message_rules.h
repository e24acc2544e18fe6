#pragma once
// The texts and small state that the main frame's messages put into its bars.

#include "zave/wintypes.h"

#include <string>
#include <vector>

namespace zave::shell {

// Code 2001: " %03d" of 60000 / R-R (rounded), the heart rate.
std::string HeartRateText(LPARAM rrInterval);
// Code 1004: "%d mm/s  -  x %.2f " from the speed (low word) and gain x 100 (high word).
std::string SpeedGainText(LPARAM speedAndGain);
// Codes 1005 and 1600: "mm:ss ".
std::string ReviewTimeText(LPARAM positionMs);
// Code 1340: " %d%%".
std::string PercentOfMaximumText(LPARAM percent);
// Code 1020: " TRIGGER [input]" or " FREE [input]".
std::string TriggerModeText(bool triggerMode, const std::string& input);
// Code 1224: " TRIGGER [input]" of string 2141.
std::string TriggerNoticeText(const std::string& input);

// ST levels gathered between two heart-rate notices; three or more become one averaged point.
class StList {
public:
    void Add(double value) { values_.push_back(value); }
    std::size_t Count() const { return values_.size(); }
    // The mean when more than two values are held (they are then dropped).
    bool TakeMean(double& mean);

private:
    std::vector<double> values_;
};

// The elapsed-time pane on a stage review: a time on the printed stage segments is shown on
// the scale of the recording. `segmentEnds` are the ends of the printed segments, `eventTimes`
// the times of the exercise events; without a stage review the time is shown as it is.
LONG ReviewScaleTime(LONG time, bool stageReview, int printWindowMode, const std::vector<DWORD>& segmentEnds,
                     const std::vector<int>& eventTimes);

}  // namespace zave::shell
