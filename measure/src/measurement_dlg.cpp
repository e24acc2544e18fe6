#include "measurement_dlg.h"

#include "measurement_background.h"

#include "zave/draw/dc.h"
#include "zave/draw/painter_device.h"

#include <QPainter>

#include <cmath>
#include <new>
#include <utility>

using namespace zave::measure;

CMeasurementDlg::CMeasurementDlg()
    : texts_(TextsForLanguage(0)), captions_(texts_)
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        smallViews_[lead] = SmallView(lead);
    }
    largeView_ = kLargeView;
    titleBox_ = kTitleBox;
    gainBox_ = kGainBox;
    Reset();
}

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

bool CMeasurementDlg::SetLanguage(int language)
{
    if (language < 0 || language >= kLanguageCount) {
        return false;
    }
    language_ = language;
    texts_ = TextsForLanguage(language);
    return true;
}

void CMeasurementDlg::SetHeartRate(float bpm)
{
    heartRate_ = bpm;
    heartRateText_ = std::to_string(static_cast<int>(bpm)) + " " + texts_.heartRateUnit;
}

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
    for (SLeadDisplay& display : displays_) {
        display.beatOffset = 0.0f;
    }
    if (!basalAnalysis_) {
        return;
    }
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

void CMeasurementDlg::ComputeAllBeatDisplays()
{
    for (int lead = 0; lead < kLeadCount; ++lead) {
        ComputeBeatDisplay(leads_[lead], signalLength_, transform_, largeView_, smallViews_[lead], displays_[lead]);
    }
}

void CMeasurementDlg::SetUpMeasurementScreen()
{
    currentScreen_ = kMeasurementScreen;
    paint_ = &CMeasurementDlg::PaintMeasurementScreen;
    largeView_ = kLargeView;
    titleBox_ = kTitleBox;
    gainBox_ = kGainBox;
    for (int lead = 0; lead < kLeadCount; ++lead) {
        smallViews_[lead] = SmallView(lead);
    }
    draggedIndex_ = 0;
    transform_ = ComputeTransform(largeView_, smallViews_[0], period_, qStep_);
    ComputeAllBeatDisplays();
}

bool CMeasurementDlg::SetUpScreen(int screenCode)
{
    // The comparison, manual measurement and table screens are not part of the dialog yet.
    if (screenCode == 0 || screenCode == 1) {
        SetUpMeasurementScreen();
        return true;
    }
    paint_ = nullptr;
    return false;
}

void CMeasurementDlg::OnInitDialog(DialogHost& host)
{
    host_ = &host;
    // Every run has a window of its own, so each one takes the caption.
    host.SetWindowText(title_);
    rendering_ = false;
    repaintAllowed_ = true;
    if (!initialised_) {
        for (QImage& buffer : buffers_) {
            buffer = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
            buffer.setDevicePixelRatio(1.0);
            buffer.fill(Qt::white);
        }
        if (measurementBackground_.isNull()) {
            measurementBackground_ = MakeMeasurementBackground();
        }
        calipers_ = {signalLength_ / 3, 2 * signalLength_ / 3};
        draggedIndex_ = 0;
        draggingPoint_ = draggingBeat_ = draggingBasal_ = false;
        hoverPreview_ = false;
        beatCursor_ = signalLength_ / 3;
        basalCursor_ = 2 * basalSignalLength_ / 3;
        for (SLeadDisplay& display : displays_) {
            display.gain = 1.0f;
        }
        InitialPlacement();
        const float distance = jstDistance_ == -1.0f ? (heartRate_ >= kFastHeartRate ? 60.0f : 80.0f) : jstDistance_;
        jstSamples_ = static_cast<int>(distance / period_);
        slopeStep_ = static_cast<int>(20.0f / period_);
        slopeSpan_ = 20.0f;
        results_.MeasureAll(Context());
        for (int lead = 0; lead < kLeadCount; ++lead) {
            ApplyLabelSideRule(leads_[lead], displays_[lead]);
        }
        SetUpScreen(screenCode_);
        captions_ = texts_;
        initialised_ = true;
    }
    Render();
    host.Invalidate();
    ready_ = true;
    if (screenCode_ != 0) {
        PictureCapture();
    }
    if (closeAtOnce_ && host_ != nullptr) {
        host.EndDialog(kResultCancelled);
    }
}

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

void CMeasurementDlg::RequestRepaint()
{
    if (!repaintAllowed_ || host_ == nullptr) {
        return;
    }
    repaintAllowed_ = false;
    host_->SetDialogTimer(kRepaintTimerId, kRepaintTimerMs);
}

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
    if (rendering_ || painting_ || back_->isNull()) {
        return;
    }
    rendering_ = true;
    {
        QPainter painter(back_);
        zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(*back_));
        CDC dc(device);
        dc.SetBkMode(TRANSPARENT);
        renderPainter_ = &painter;
        if (paint_ != nullptr) {
            (this->*paint_)(dc);
        }
        renderPainter_ = nullptr;
    }
    std::swap(front_, back_);
    ++renderCount_;
    rendering_ = false;
}

void CMeasurementDlg::OnPaint(QPainter& painter)
{
    painting_ = true;
    if (!front_->isNull()) {
        painter.drawImage(0, 0, *front_);
    }
    painting_ = false;
}

void CMeasurementDlg::OnKeyDown(DialogKey key, bool ctrlDown)
{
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

void CMeasurementDlg::OnLButtonDown(int x, int y)
{
    if (Contains(kAcceptButton, x, y) && host_ != nullptr) {
        host_->EndDialog(kResultAccepted);
    }
    if (Contains(kCancelButton, x, y) && host_ != nullptr) {
        host_->EndDialog(kResultCancelled);
    }
    if (Contains(kPrintButton, x, y)) {
        PictureCapture();
    }
}

void CMeasurementDlg::PictureCapture()
{
    const QImage& frame = *front_;
    printInfo_.picture = DMPicture();
    printInfo_.clientRect = {0, 0, kClientWidth, kClientHeight};
    printInfo_.screen = currentScreen_;
    if (!frame.isNull()) {
        try {
            const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
            DMPicture picture;
            picture.width = rgb.width();
            picture.height = rgb.height();
            picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
            for (int y = 0; y < picture.height; ++y) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
                for (int x = 0; x < picture.width; ++x) {
                    picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = line[x] | 0xFF000000u;
                }
            }
            printInfo_.clientRect = {0, 0, picture.width, picture.height};
            printInfo_.picture = std::move(picture);
        } catch (const std::bad_alloc&) {
            printInfo_.picture = DMPicture();
        }
    }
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
