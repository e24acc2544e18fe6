/*
 * Builds the status-pane texts from packed message parameters, averages a collected list of
 * values, and maps a review time onto stage event times.
 */
#include "zave/shell/message_rules.h"

#include "zave/core/frame_messages.h"
#include "zave/core/helpers.h"


namespace zave::shell {

std::string HeartRateText(LPARAM rrInterval)
{
    // The RR interval in milliseconds is the low 16 bits, and 60000 divided by it gives beats per
    // minute: 800 ms gives 75, shown as " 075".
    const int rr = int(rrInterval & 0xFFFF);
    if (rr == 0)
        return " ---";  // no beat for too long: no number
    return FormatCLocale(" %03d", ::MulDiv(60000, 1, rr));
}

std::string SpeedGainText(LPARAM speedAndGain)
{
    const int speed = int(speedAndGain & 0xFFFF);
    // The gain is the high 16 bits, in hundredths: 150 shows as "x 1.50".
    const int gain = int((DWORD(speedAndGain) >> 16) & 0xFFFF);
    return FormatCLocale("%d mm/s  -  x %.2f ", speed, gain / 100.0);
}

std::string ReviewTimeText(LPARAM positionMs)
{
    return FormatCLocale("%-s ", FormatMinutesSeconds(std::uint32_t(positionMs)).c_str());
}

std::string PercentOfMaximumText(LPARAM percent)
{
    if (percent == zave::frame::kNoRatePercent)
        return " ---";  // as the rate beside it
    return FormatCLocale(" %d%%", int(percent));
}

std::string TriggerModeText(bool triggerMode, const std::string& input)
{
    const std::string mode = FormatResourceString(triggerMode ? 2138 : 2139);
    return FormatCLocale(" %s [%-s]", mode.c_str(), input.c_str());
}

std::string TriggerNoticeText(const std::string& input) { return FormatResourceString(2141, input.c_str()); }

bool StList::TakeMean(double& mean)
{
    // Two values or fewer give no mean and stay in the list; taking a mean empties the list for
    // the next round.
    if (values_.size() <= 2)
        return false;
    double sum = 0;
    for (double value : values_)
        sum += value;
    mean = sum / double(values_.size());
    values_.clear();
    return true;
}

LONG ReviewScaleTime(LONG time, bool stageReview, int printWindowMode, const std::vector<DWORD>& segmentEnds,
                     const std::vector<int>& eventTimes)
{
    if (!stageReview || printWindowMode == 0)
        return time;
    // Walk the segments to the one that holds the time; without the segments and events to
    // map onto, the time stays as it is.
    const std::size_t events = eventTimes.size();
    if (events < 2)
        return time;
    std::size_t k = 0;
    for (;; ++k) {
        if (k >= segmentEnds.size())
            return time;
        // Stops at the first segment that ends at or after the time, at a zero end, or at the last
        // segment the events can map. The time keeps its distance before the next event time: an
        // end of 5000, a time of 4200 and an event time of 9000 give 8200.
        if (LONG(segmentEnds[k]) >= time || segmentEnds[k] == 0 || k + 1 >= events - 1)
            break;
    }
    return LONG(eventTimes[k + 1]) - (LONG(segmentEnds[k]) - time);
}

}  // namespace zave::shell
