/*
 * Implements everything of CMeasurementDlg except the window and the parts in the other
 * measurement source files: construction, initialisation of a run, the events a DialogHost
 * forwards, double-buffered rendering, picture capture and label texts. OnInitDialog does the full
 * set-up only while initialised_ is false, and Reset clears that flag. Render draws the current
 * screen's paint routine into back_ and then swaps it with front_, which OnPaint, PictureCapture
 * and ClipboardCopy read; RequestRepaint and OnTimer merge requests through a host timer. Results
 * come from results_ through Context(), and RefreshSlotText routes each result slot to its label
 * through kSlotLabels.
 */
#include "measurement_dlg.h"

#include "pictures.h"
#include "point_rules.h"

#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"

#include <QPainter>

#include <new>
#include <utility>

using namespace zave::measure;

// captions_ is declared after texts_, so it copies the language-0 texts that texts_ already holds.
// Labels get their rectangles and fonts first, then their captions, and Reset then clears the
// state of a run.
CMeasurementDlg::CMeasurementDlg()
    : texts_(TextsForLanguage(0)), captions_(texts_)
{
    geometry_ = MeasurementGeometry();
    SetUpLabels();
    TakeCaptions();
    Reset();
}

// Every label shares the dialog's button font and hover font and takes its rectangle from the
// layout; both check boxes start unchecked.
void CMeasurementDlg::SetUpLabels()
{
    const CFont* normal = &resources_.buttonFont;
    const CFont* hover = &resources_.buttonHoverFont;
    const auto place = [&](CLabel& label, const RECT& r) {
        label.SetFonts(normal, hover);
        label.SetRect(r.left, r.top, r.right, r.bottom);
    };
    for (int i = 0; i < 8; ++i) {
        place(intervalLabels_[i], IntervalLabel(i));
    }
    for (int i = 0; i < 7; ++i) {
        place(waveLabels_[i], WaveLabel(i));
    }
    for (int i = 0; i < 3; ++i) {
        place(stLabels_[i], StLabel(i));
        place(axisLabels_[i], AxisLabel(i));
    }
    place(heartRateBox_, kHeartRateBox);
    place(amplitudeCheck_, kAmplitudeCheck);
    place(timeCheck_, kTimeCheck);
    amplitudeCheck_.SetChecked(false);
    timeCheck_.SetChecked(false);
}

// Captions come from captions_, not texts_, so SetLanguage alone changes nothing on screen until a
// first-run OnInitDialog copies texts_ into captions_.
void CMeasurementDlg::TakeCaptions()
{
    for (int i = 0; i < 8; ++i) {
        intervalLabels_[i].SetCaption(captions_.intervalLabels[i]);
    }
    for (int i = 0; i < 7; ++i) {
        waveLabels_[i].SetCaption(captions_.waveLabels[i]);
    }
    for (int i = 0; i < 3; ++i) {
        stLabels_[i].SetCaption(captions_.stLabels[i]);
        axisLabels_[i].SetCaption(captions_.axisLabels[i]);
    }
    heartRateBox_.SetCaption(captions_.heartRateCaption);
    amplitudeCheck_.SetCaption(captions_.amplitudeCheck);
    timeCheck_.SetCaption(captions_.timeCheck);
}

// Every lead record goes back to its defaults except previousR, which survives resets. With
// initialised_ false the next OnInitDialog redoes the full set-up, and a jstDistance_ of -1
// selects the automatic J-to-ST distance.
void CMeasurementDlg::Reset()
{
    for (SLeadInformation& lead : leads_) {
        const int previousR = lead.previousR;
        lead = SLeadInformation();
        lead.previousR = previousR;
    }
    for (SLeadDisplay& display : displays_) {
        std::fill(std::begin(display.labelAbove), std::end(display.labelAbove), false);
    }
    basalAnalysis_ = false;
    hoverPreview_ = false;
    initialised_ = false;
    heartRate_ = 60.0f;
    jstDistance_ = -1.0f;
}

// An out-of-range language returns false and changes nothing. Otherwise only texts_ changes; the
// labels follow at the next initialisation.
bool CMeasurementDlg::SetLanguage(int language)
{
    if (language < 0 || language >= kLanguageCount) {
        return false;
    }
    language_ = language;
    texts_ = TextsForLanguage(language);
    return true;
}

// The shown value is truncated, not rounded: 72.9 bpm shows as "72" and the unit. jstSamples_
// picks up the new rate only at the next initialisation.
void CMeasurementDlg::SetHeartRate(float bpm)
{
    heartRate_ = bpm;
    heartRateBox_.SetValueText(std::to_string(static_cast<int>(bpm)) + " " + texts_.heartRateUnit);
}

// leads points into this object's own array, so the context shows later edits of the lead records
// and is valid only while the dialog lives.
MeasureContext CMeasurementDlg::Context() const
{
    MeasureContext context;
    context.leads = leads_.data();
    context.period = period_;
    context.qStep = qStep_;
    context.jstSamples = jstSamples_;
    context.slopeStep = slopeStep_;
    context.slopeSpan = slopeSpan_;
    context.signalLength = signalLength_;
    return context;
}

// Only stored here; OnInitDialog uses them on the next run.
void CMeasurementDlg::SetMode(int screenCode, int lead, bool closeAtOnce)
{
    screenCode_ = screenCode;
    currentLead_ = lead;
    closeAtOnce_ = closeAtOnce;
}

void CMeasurementDlg::InitialPlacement()
{
    // The offset is a length in ms used as a count of samples: they agree at the 1 ms period
    // the program uses.
    beatXOffset_ = static_cast<int>((kViewMilliseconds - signalLength_ * period_) / 2);
    // Beat offsets reset to 0 on every initialisation, so no drag of the trace from an earlier run
    // carries over.
    for (SLeadDisplay& display : displays_) {
        display.beatOffset = 0.0f;
    }
    if (!basalAnalysis_) {
        return;
    }
    // The basal offset is averaged over leads that have both an R and a basal R, so that
    // basalXOffset + basalR equals beatXOffset + R for the average lead. With R 600 and 610, basal
    // R 580 and 590, and a beat offset of 100, it is 120. With no such lead, the basal beat is
    // centred like the beat.
    long sum = 0;
    int count = 0;
    for (const SLeadInformation& lead : leads_) {
        if (lead.present[peltrix::kR] && lead.basalRPresent) {
            sum += lead.R - lead.basalR + beatXOffset_;
            ++count;
        }
    }
    basalXOffset_ = count > 0 ? static_cast<int>(sum / count)
                              : static_cast<int>((kViewMilliseconds - basalSignalLength_ * period_) / 2);
    for (SLeadDisplay& display : displays_) {
        display.basalOffset = 0.0f;
    }
}

// The free function has to be named in full, because inside the class the unqualified name finds
// this member instead.
void CMeasurementDlg::ComputeBeatDisplay(int lead)
{
    zave::measure::ComputeBeatDisplay(leads_[lead], signalLength_, transform_, geometry_.largeView,
                                      geometry_.smallViews[lead], displays_[lead]);
}

void CMeasurementDlg::ComputeAllBeatDisplays()
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        ComputeBeatDisplay(lead);
    }
}

void CMeasurementDlg::ComputeBasalDisplay(int lead)
{
    SLeadDisplay& display = displays_[lead];
    // Without basal analysis there is no basal beat to show, whatever the records hold.
    if (!basalAnalysis_) {
        display.basalLargeY.clear();
        display.basalSmallY.clear();
        return;
    }
    zave::measure::ComputeBasalDisplay(leads_[lead], basalSignalLength_, transform_, geometry_.largeView,
                                       geometry_.smallViews[lead], display);
}

void CMeasurementDlg::ComputeAllBasalDisplays()
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        ComputeBasalDisplay(lead);
    }
}

void CMeasurementDlg::OnInitDialog(DialogHost& host)
{
    // The host is kept for the timer, repaint, close and clipboard calls until OnDestroy clears
    // it.
    host_ = &host;
    // Every run has a window of its own, so each one takes the caption.
    host.SetWindowText(title_);
    // A previous run may have ended with a render flag set or a repaint timer that never fired;
    // clearing both lets rendering and RequestRepaint work again.
    rendering_ = false;
    repaintAllowed_ = true;
    if (!initialised_) {
        // Both buffers are allocated and filled white, so front_ holds a frame even before the
        // first render.
        for (QImage& buffer : buffers_) {
            buffer = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
            buffer.setDevicePixelRatio(1.0);
            buffer.fill(Qt::white);
        }
        // Pictures are made once per object; Reset does not clear them, so later first runs reuse
        // them.
        if (checkImage_.isNull()) {
            backgrounds_[kMeasurementScreen] = MakePicture(kMeasurementPicture);
            checkImage_ = MakePicture(kCheckPicture);
            backgrounds_[kComparisonScreen] = MakePicture(kComparisonPicture);
            backgrounds_[kManualScreen] = MakePicture(kManualPicture);
            backgrounds_[kTableScreen] = MakePicture(kTablePicture);
            for (CCheckLabel& label : waveLabels_) {
                label.SetCheckImage(checkImage_);
            }
            amplitudeCheck_.SetCheckImage(checkImage_);
            timeCheck_.SetCheckImage(checkImage_);
        }
        // Calipers start at a third and two thirds of the beat, so 400 and 800 for 1200 samples.
        // The beat cursor starts at a third of the beat and the basal cursor at two thirds of the
        // basal signal.
        calipers_ = {signalLength_ / 3, 2 * signalLength_ / 3};
        draggedIndex_ = 0;
        draggingPoint_ = draggingBeat_ = draggingBasal_ = false;
        hoverPreview_ = false;
        hoveredRow_ = -1;
        cursors_ = {signalLength_ / 3, 2 * basalSignalLength_ / 3};
        for (SLeadDisplay& display : displays_) {
            display.gain = 1.0f;
        }
        InitialPlacement();
        // -1 means automatic: 60 ms from 120 bpm on, 80 ms below it. ms / period gives samples, so
        // 80 ms at a 1 ms period gives 80 samples.
        const float distance = jstDistance_ == -1.0f ? (heartRate_ >= kFastHeartRate ? 60.0f : 80.0f) : jstDistance_;
        jstSamples_ = static_cast<int>(distance / period_);
        slopeStep_ = static_cast<int>(20.0f / period_);
        slopeSpan_ = 20.0f;
        // Measuring comes after the offsets and sample counts are set, because Context() passes
        // jstSamples_ and slopeStep_ to the measurements.
        results_.MeasureAll(Context());
        for (int lead = 0; lead < kLeadCount; ++lead) {
            ApplyLabelSideRule(leads_[lead], displays_[lead]);
        }
        SetUpScreenByCode(screenCode_);
        // Copying the texts here lets a language set since construction reach the labels.
        captions_ = texts_;
        TakeCaptions();
        initialised_ = true;
    } else {
        // A later run on the same object shows the screen and lead it asks for, with the
        // labels of that lead, rather than whatever the previous run left.
        SetUpScreenByCode(screenCode_);
    }
    // ready_ is set only after the first frame exists, so TooltipAt stays empty during
    // initialisation.
    Render();
    host.Invalidate();
    ready_ = true;
    // A non-zero screen code captures the frame just rendered, and a successful capture ends the
    // dialog with kResultPicture.
    if (screenCode_ != 0) {
        PictureCapture();
    }
    if (closeAtOnce_ && host_ != nullptr) {
        host.EndDialog(kResultCancelled);
    }
}

// Clearing host_ keeps later repaint requests, timers and captures away from a window that no
// longer exists.
void CMeasurementDlg::OnDestroy()
{
    ready_ = false;
    host_ = nullptr;
}

void CMeasurementDlg::OnClose()
{
    ready_ = false;
    if (host_ != nullptr) {
        host_->EndDialog(kResultCancelled);
    }
}

// The first request disables further ones and starts the timer; the ones that follow return at
// once until OnTimer allows requests again, so several requests give one render. Without a host
// nothing is requested.
void CMeasurementDlg::RequestRepaint()
{
    if (!repaintAllowed_ || host_ == nullptr) {
        return;
    }
    repaintAllowed_ = false;
    host_->SetDialogTimer(kRepaintTimerId, kRepaintTimerMs);
}

// Killing the timer makes it fire once per request cycle.
void CMeasurementDlg::OnTimer(int id)
{
    if (id != kRepaintTimerId) {
        return;
    }
    if (host_ != nullptr) {
        host_->KillDialogTimer(id);
    }
    repaintAllowed_ = true;
    Render();
    if (host_ != nullptr) {
        host_->Invalidate();
    }
}

void CMeasurementDlg::Render()
{
    // The frame is not redrawn while a render is already running or while OnPaint is copying the
    // front buffer.
    if (rendering_ || painting_ || back_->isNull()) {
        return;
    }
    rendering_ = true;
    {
        // The painter lives in its own block so it finishes with back_ before the swap makes that
        // buffer the visible one. renderPainter_ is set only for the duration of the paint
        // routine.
        QPainter painter(back_);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(*back_));
        CDC dc(device);
        renderPainter_ = &painter;
        PaintScreen(dc);
        renderPainter_ = nullptr;
    }
    // Only the pointers are swapped; the images stay in buffers_.
    std::swap(front_, back_);
    ++renderCount_;
    rendering_ = false;
}

bool CMeasurementDlg::PaintScreen(CDC& dc)
{
    // Returns false when no screen has set a paint routine yet, or when the routine itself returns
    // false.
    dc.SetBkMode(TRANSPARENT);
    return routines_.paint != nullptr && (this->*routines_.paint)(dc);
}

void CMeasurementDlg::OnPaint(QPainter& painter)
{
    // While this flag is set, Render returns at once, so the front buffer does not change during
    // the copy.
    painting_ = true;
    if (!front_->isNull()) {
        painter.drawImage(0, 0, *front_);
    }
    painting_ = false;
}

void CMeasurementDlg::OnKeyDown(DialogKey key, bool ctrlDown)
{
    // Every shortcut needs Ctrl: C or keypad 3 copies, F1 captures, and P captures only while
    // printing is allowed.
    if (!ctrlDown) {
        return;
    }
    switch (key) {
    case DialogKey::C:
    case DialogKey::Keypad3: ClipboardCopy(); break;
    case DialogKey::F1: PictureCapture(); break;
    case DialogKey::P:
        if (printingState_) {
            PictureCapture();
        }
        break;
    case DialogKey::Other: break;
    }
}

std::string CMeasurementDlg::TooltipAt(int x, int y) const
{
    // The first tool in tools_ that contains the point wins; a tool with an empty text gives an
    // empty string.
    if (!ready_ || rebuildingTooltips_) {
        return {};
    }
    for (const Tool& tool : tools_) {
        if (Contains(tool.rect, x, y)) {
            return tool.text;
        }
    }
    return {};
}

void CMeasurementDlg::PictureCapture()
{
    const QImage& frame = *front_;
    // The old picture is cleared first, so a null frame or a failed allocation leaves no picture
    // and no dialog end.
    printInfo_.picture = DMPicture();
    printInfo_.clientRect = {0, 0, kClientWidth, kClientHeight};
    printInfo_.screen = currentScreen_;
    if (!frame.isNull()) {
        try {
            const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
            DMPicture picture;
            picture.width = rgb.width();
            picture.height = rgb.height();
            // The size is multiplied in size_t, so a large frame cannot overflow int.
            picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
            for (int y = 0; y < picture.height; ++y) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
                for (int x = 0; x < picture.width; ++x) {
                    // The alpha byte is forced to FF on every pixel.
                    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = line[x] | 0xFF000000u;
                }
            }
            printInfo_.clientRect = {0, 0, picture.width, picture.height};
            printInfo_.picture = std::move(picture);
        } catch (const std::bad_alloc&) {
            printInfo_.picture = DMPicture();
        }
    }
    // Only a picture that was actually captured, with a window still present, ends the dialog.
    if (!printInfo_.picture.IsNull() && host_ != nullptr) {
        host_->EndDialog(kResultPicture);
    }
}

void CMeasurementDlg::ClipboardCopy()
{
    if (host_ != nullptr && !front_->isNull()) {
        host_->CopyToClipboard(*front_);
    }
}

// Label texts -------------------------------------------------------------------------------

namespace {

// The label showing each results slot: interval labels Pd, RR, QRSd, QT, Td, QTc, PR Seg.,
// PR Int.; wave check labels P, Qi, Q, R, S, J, T; ST labels; axis labels.
enum class LabelGroup { None, Interval, Wave, St, Axis };
struct SlotLabel {
    LabelGroup group;
    int index;
};
// Indexed by result slot: the label group and index that show it. The interval slots do not follow
// label order; slot 10 goes to interval label 6 and slot 12 to label 3. The last two slots have no
// label.
constexpr SlotLabel kSlotLabels[kSlotCount] = {
    {LabelGroup::Wave, 0},     {LabelGroup::Wave, 2},     {LabelGroup::Wave, 3},     {LabelGroup::Wave, 4},
    {LabelGroup::Wave, 6},     {LabelGroup::St, 0},       {LabelGroup::St, 1},       {LabelGroup::St, 2},
    {LabelGroup::Interval, 0}, {LabelGroup::Interval, 1}, {LabelGroup::Interval, 6}, {LabelGroup::Interval, 7},
    {LabelGroup::Interval, 3}, {LabelGroup::Interval, 5}, {LabelGroup::Interval, 2}, {LabelGroup::Interval, 4},
    {LabelGroup::Axis, 0},     {LabelGroup::Axis, 1},     {LabelGroup::Axis, 2},     {LabelGroup::None, 0},
    {LabelGroup::None, 0},
};

}  // namespace

void CMeasurementDlg::RefreshSlotText(int slot)
{
    // Slots out of range are ignored; the text is formatted from the current lead's result.
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    const SlotLabel where = kSlotLabels[slot];
    const std::string text = FormatSlot(slot, results_.Result(currentLead_, slot));
    switch (where.group) {
    case LabelGroup::Interval: intervalLabels_[where.index].SetValueText(text); break;
    case LabelGroup::Wave: waveLabels_[where.index].SetValueText(text); break;
    case LabelGroup::St: stLabels_[where.index].SetValueText(text); break;
    case LabelGroup::Axis: axisLabels_[where.index].SetValueText(text); break;
    case LabelGroup::None: break;
    }
}

void CMeasurementDlg::RefreshIntervalTexts()
{
    // Covers each slot from kSlotPDuration through kSlotTDuration, in slot order.
    for (int slot = kSlotPDuration; slot <= kSlotTDuration; ++slot) {
        RefreshSlotText(slot);
    }
}

void CMeasurementDlg::RefreshAmplitudeTexts()
{
    for (int slot = kSlotPAmplitude; slot <= kSlotStSlope; ++slot) {
        RefreshSlotText(slot);
    }
}

void CMeasurementDlg::RefreshAxisTexts()
{
    for (int slot = kSlotPAxis; slot <= kSlotTAxis; ++slot) {
        RefreshSlotText(slot);
    }
}

void CMeasurementDlg::RefreshWaveChecks()
{
    for (int i = 0; i < 7; ++i) {
        // Each wave check shows whether its point, mapped through kWaveLabelPoints, is present in
        // the current lead.
        waveLabels_[i].SetChecked(leads_[currentLead_].present[kWaveLabelPoints[i]]);
    }
}

void CMeasurementDlg::RemeasureAfterPointChange(int point)
{
    // Only the slots that the results report as changed by the moved point are refreshed.
    for (int slot : results_.RemeasureAfterPointChange(Context(), currentLead_, point)) {
        RefreshSlotText(slot);
    }
}

void CMeasurementDlg::RemeasureAmplitudes()
{
    // After remeasuring, the amplitude slots through kSlotStLevel and all the axis labels are
    // refreshed.
    results_.RemeasureAmplitudes(Context(), currentLead_);
    for (int slot = kSlotPAmplitude; slot <= kSlotStLevel; ++slot) {
        RefreshSlotText(slot);
    }
    RefreshAxisTexts();
}
