#pragma once
// The rules of the print preview's bars: which controls of the button bar each page kind shows,
// the speed and gain of the compressed ECG, the beat and lead steps of the page on display, and
// the slider that moves the printed window of the 12-lead stage page on display. The preview
// window shows what these say and forwards the user's clicks to them.

#include "zave/print/print_menu_view.h"

#include <map>
#include <string>

namespace zave::print {

// Controls of the button bar, by id.
namespace bar {
inline constexpr int kSetup = 1161;
inline constexpr int kNextBeat = 1508;
inline constexpr int kPreviousBeat = 1509;
inline constexpr int kInterpretation = 1510;
inline constexpr int kPatientInfo = 1511;
inline constexpr int kErgoResults = 1512;
inline constexpr int kReportGenerator = 1513;
inline constexpr int kAdjustment = 1514;
inline constexpr int kNextLead = 1520;
inline constexpr int kPreviousLead = 1521;
inline constexpr int kMedication = 1548;
inline constexpr int kObservations = 1549;
// The speed and gain group: captions and the two values.
inline constexpr int kSpeedCaption = 1586;
inline constexpr int kGainCaption = 1587;
inline constexpr int kSpeedText = 1588;
inline constexpr int kGainText = 1589;
// The slider bar: the slider and the text of its position.
inline constexpr int kSlider = 1517;
inline constexpr int kSliderText = 1519;
// The twelve controls each page kind shows or hides one by one.
inline constexpr int kSwitched[] = {kSetup,          kNextBeat,   kPreviousBeat, kInterpretation,
                                    kPatientInfo,    kErgoResults, kReportGenerator, kAdjustment,
                                    kNextLead,       kPreviousLead, kMedication,     kObservations};
}  // namespace bar

struct PreviewBarState {
    std::map<int, bool> shown;  // each of bar::kSwitched
    bool speedGainShown = false;
    std::string speedText;      // "10 mm/s ", empty while hidden
    std::string gainText;       // "1.0 mV/cm", empty while hidden
    bool sliderShown = false;

    bool operator==(const PreviewBarState&) const = default;
};

PreviewBarState PreviewBarStateFor(PreviewBarSetting setting, PrintStudy& study);

// The page on display: what the dispatcher resolves its number to.
PageSlot DisplayedPage(PrintStudy& study, int page);

// "--->" and "<----" of the beat: the current-ECG beat step, and on a 12-lead stage page the
// stage's, one step up (to 12) or down (to 1). True when the page changed; the stage tables
// then go to the exercise events.
bool StepPrintedBeat(PrintStudy& study, const PageSlot& page, int step);
// "--->" and "<---" of the lead: on a beat-measurement page the current-ECG lead and the
// stage's, on a beat-comparison page the stage's (0 to 11); on a compressed page the
// full-disclosure lead (0 to 14).
bool StepPrintedLead(PrintStudy& study, const PageSlot& page, int step);
// The stage row whose interpretation the page on display prints (a stage page's); null for
// the other pages, which print the study's.
TStageRow* InterpretationRowOfPage(PrintStudy& study, const PageSlot& page);

// The frame of the loaded recording where the 12-lead page on display looks for its selected
// beat (the adjustment of measurements opens that beat); nothing on other pages.
std::optional<unsigned int> PrintedBeatFrame(PrintStudy& study, const PageSlot& page);

// The slider of the printed window: 0 starts the window where the study's save mode starts it,
// 100 at the stage's end. Page steps move it by 20; the thumb moves it anywhere; the arrow keys
// move the thumb but not the window.
class PrintWindowSlider {
public:
    enum class Scroll { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right, EndScroll };

    int GetPosition() const { return position_; }
    const std::string& GetText() const { return text_; }
    // True when the printed window moved (the page is to be drawn again).
    bool OnHScroll(PrintStudy& study, const PageSlot& page, Scroll code, int thumb);
    // Moves the printed window of the 12-lead stage page on display to the position.
    bool ApplyWindow(PrintStudy& study, const PageSlot& page);

private:
    int position_ = 0;
    std::string text_;
};

}  // namespace zave::print
