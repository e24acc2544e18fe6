#include "zave/print/ui/print_preview_wnd.h"

#include "zave/core/helpers.h"
#include "zave/docview/screen_room.h"
#include "zave/docview/wnd.h"
#include "zave/print/page_output.h"
#include "zave/print/ui/print_output.h"
#include "zave/print/ui/print_preview_bars.h"
#include "zave/resources.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace zave::print;

namespace {

// The page is drawn at the resolution that fits it in the view, times the zoom; never below
// this, so that a small window still shows a readable page.
constexpr int kSmallestDpi = 30;

// The window's size where the screen has room for it.
constexpr QSize kPreferredSize(1200, 850);

QString Text(int id, const char* fallback)
{
    return QString::fromStdString(zave::resources::DialogText(CPrintPreviewWnd::kTemplate, id).value_or(fallback));
}

// The button bar's commands that the main window carries out.
constexpr int kMainWindowCommands[] = {bar::kSetup,           bar::kInterpretation, bar::kPatientInfo, bar::kErgoResults,
                                       bar::kReportGenerator, bar::kAdjustment,     bar::kMedication,  bar::kObservations};

}  // namespace

// The dispatcher sets the bars before each page it draws.
class CPrintPreviewWnd::BarFollower : public PreviewBarControl {
public:
    explicit BarFollower(CPrintPreviewWnd& window) : window_(window) {}
    void ShowBarFor(PreviewBarSetting setting) override
    {
        const PreviewBarState state = PreviewBarStateFor(setting, window_.study_);
        window_.buttonBar_->Apply(state);
        // The editors are the main window's: a button is offered only while it carries it out.
        for (int id : kMainWindowCommands)
            window_.buttonBar_->EnableControl(id, window_.host_.IsCommandEnabled(static_cast<UINT>(id)));
        if (state.sliderShown)
            window_.sliderBar_->ShowSlider();
        else
            window_.sliderBar_->HideSlider();
    }

private:
    CPrintPreviewWnd& window_;
};

// The page's picture, drawn as it was rendered, in the middle of the view.
class CPrintPreviewWnd::PageView : public QWidget {
public:
    explicit PageView(QWidget* parent) : QWidget(parent)
    {
        setBackgroundRole(QPalette::Dark);
        setAutoFillBackground(true);
    }
    void SetImage(const QImage& image)
    {
        image_ = image;
        setMinimumSize(image.size() + QSize(2 * kMargin, 2 * kMargin));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPoint((width() - image_.width()) / 2, (height() - image_.height()) / 2), image_);
    }

private:
    static constexpr int kMargin = 10;
    QImage image_;
};

CPrintPreviewWnd::CPrintPreviewWnd(PrintStudy& study, PrintHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      study_(study),
      host_(host),
      run_(host.GetPrintSteps()),
      follower_(std::make_unique<BarFollower>(*this)),
      pageSize_(QPageSize::A4)
{
    setWindowTitle(QString::fromStdString(
        zave::resources::DialogText(kTemplate, std::string_view("caption")).value_or("Print Preview")));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout();
    const auto button = [&](int id, const char* fallback, auto slot) {
        auto* b = new QPushButton(Text(id, fallback), this);
        zave::docview::SetControlId(b, id);
        connect(b, &QPushButton::clicked, this, slot);
        buttons_[id] = b;
        toolbar->addWidget(b);
    };
    button(kPrintButton, "&Print...", [this] { PrintJob(); });
    button(kNextButton, "&Next Page", [this] { NextPage(); });
    button(kPrevButton, "Pre&v Page", [this] { PrevPage(); });
    button(kZoomInButton, "Zoom &In", [this] { ZoomIn(); });
    button(kZoomOutButton, "Zoom &Out", [this] { ZoomOut(); });
    button(kCloseButton, "&Close", [this] { close(); });
    pageLabel_ = new QLabel(this);
    toolbar->addWidget(pageLabel_);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    auto* middle = new QHBoxLayout();
    scroll_ = new QScrollArea(this);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(true);
    scroll_->setAlignment(Qt::AlignCenter);
    middle->addWidget(scroll_, 1);
    buttonBar_ = new CPrintMenuBarra(this);
    middle->addWidget(buttonBar_);
    layout->addLayout(middle, 1);
    sliderBar_ = new CPrintMenuBarraDesp(this);
    layout->addWidget(sliderBar_);

    buttonBar_->onCommand = [this](int id) { OnBarCommand(id); };
    sliderBar_->onScrolled = [this](PrintWindowSlider::Scroll code, int thumb) { OnSliderScrolled(code, thumb); };
    follower_->ShowBarFor(PreviewBarSetting::None);
    sliderBar_->HideSlider();
    FitToScreen();
}

CPrintPreviewWnd::~CPrintPreviewWnd()
{
    // A window destroyed without being closed still ends its job.
    EndPreview();
}

void CPrintPreviewWnd::Open(const QPageSize& pageSize, std::optional<bool> portrait)
{
    pageSize_ = pageSize;
    portrait_ = portrait;
    layout()->activate();  // the view's size, which the page is fitted to
    host_.SetPrinting(true);
    // The pages are counted on the sheet they are drawn on, turned across when the user chose so.
    RECT sheet = UprightPageRect(pageSize_);
    if (portrait_ == false)
        sheet = RECT{0, 0, -sheet.bottom, -sheet.right};
    run_.Begin(sheet);
    open_ = true;
    page_ = 1;
    barsLent_ = true;
    host_.ShowPreviewBars(*this, true);
    Render();
}

void CPrintPreviewWnd::GoToPage(int page)
{
    const int target = std::clamp(page, 1, GetPageTotal());
    if (target == page_ && !image_.isNull())
        return;
    page_ = target;
    Render();
}

void CPrintPreviewWnd::ZoomIn()
{
    if (zoom_ >= kMaxZoom)
        return;
    ++zoom_;
    Render();
}

void CPrintPreviewWnd::ZoomOut()
{
    if (zoom_ <= 1)
        return;
    --zoom_;
    Render();
}

int CPrintPreviewWnd::FitDpi(bool portrait) const
{
    QSizeF inches = pageSize_.size(QPageSize::Inch);
    if (portrait != (inches.height() >= inches.width()))
        inches.transpose();
    const QSize room = scroll_->viewport()->size() - QSize(20, 20);
    if (inches.isEmpty() || room.isEmpty())
        return kSmallestDpi;
    const double dpi = std::min(room.width() / inches.width(), room.height() / inches.height());
    return std::max(kSmallestDpi, static_cast<int>(dpi));
}

void CPrintPreviewWnd::Render()
{
    slot_ = DisplayedPage(study_, page_);
    const bool portrait = portrait_.value_or(run_.IsPortrait(page_));
    renderedDpi_ = FitDpi(portrait) * zoom_;
    image_ = RenderPage(pageSize_, portrait, renderedDpi_, page_, GetPageTotal(),
                        [this](CDC& dc, CPrintInfo& info) { run_.PrintPage(dc, info, follower_.get()); });
    view_->SetImage(image_);
    pageLabel_->setText(QString::fromStdString(FormatResourceString(2175, page_, GetPageTotal())));
    UpdateButtons();
    if (onPageRendered)
        onPageRendered(page_);
}

// A button that could do nothing is not enabled.
void CPrintPreviewWnd::UpdateButtons()
{
    buttons_[kNextButton]->setEnabled(page_ < GetPageTotal());
    buttons_[kPrevButton]->setEnabled(page_ > 1);
    buttons_[kZoomInButton]->setEnabled(zoom_ < kMaxZoom);
    buttons_[kZoomOutButton]->setEnabled(zoom_ > 1);
}

void CPrintPreviewWnd::OnBarCommand(int id)
{
    switch (id) {
    case bar::kNextBeat: StepPrintedBeat(study_, slot_, 1); break;
    case bar::kPreviousBeat: StepPrintedBeat(study_, slot_, -1); break;
    case bar::kNextLead: StepPrintedLead(study_, slot_, 1); break;
    case bar::kPreviousLead: StepPrintedLead(study_, slot_, -1); break;
    default: host_.SendCommand(static_cast<UINT>(id)); break;
    }
    if (open_ && !ended_)
        Render();
}

void CPrintPreviewWnd::OnSliderScrolled(PrintWindowSlider::Scroll code, int thumb)
{
    using Scroll = PrintWindowSlider::Scroll;
    const bool moved = slider_.OnHScroll(study_, slot_, code, thumb);
    if (code == Scroll::PageLeft || code == Scroll::PageRight || code == Scroll::ThumbTrack ||
        code == Scroll::ThumbPosition || code == Scroll::EndScroll)
        sliderBar_->SetPosition(slider_.GetPosition(), slider_.GetText());
    if (moved)
        Render();
}

void CPrintPreviewWnd::PrintJob()
{
    // The job ends with its printing; the preview goes without ending it again.
    ended_ = true;
    host_.SetPrinting(false);
    hide();
    PrintJobToPrinter(study_, host_, true);
    close();
}

void CPrintPreviewWnd::FitToScreen()
{
    // Until the window system has framed the preview, the main window's frame stands for its own.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    QMargins frame = zave::docview::FrameMargins(*this);
    if (frame.isNull() && main)
        frame = zave::docview::FrameMargins(*main);
    const bool shown = isVisible();
    QScreen* on = shown || !main ? screen() : main->screen();
    if (!on) {
        resize(kPreferredSize);
        return;
    }
    // It first opens over the middle of the main window; once shown it keeps its place.
    const QSize wanted = shown ? size() : kPreferredSize;
    const QPoint middle = main ? main->geometry().center() : on->availableGeometry().center();
    const QPoint at = shown ? geometry().topLeft() : middle - QPoint(wanted.width() / 2, wanted.height() / 2);
    setGeometry(zave::docview::FitOnScreen(on->availableGeometry(), frame, wanted, at));
}

void CPrintPreviewWnd::showEvent(QShowEvent* event)
{
    // Bars lent by the main window since may have made it larger.
    FitToScreen();
    QWidget::showEvent(event);
}

// A page fitted to the view is drawn again for the view's new size.
void CPrintPreviewWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (open_ && !ended_ && !resizePending_) {
        resizePending_ = true;
        QTimer::singleShot(0, this, [this] {
            resizePending_ = false;
            if (open_ && !ended_ && renderedDpi_ != FitDpi(run_.IsPortrait(page_)) * zoom_)
                Render();
        });
    }
}

void CPrintPreviewWnd::AddBar(QWidget* bar)
{
    // The lent bars share a row under the window's own buttons.
    if (!lentBars_) {
        auto* box = qobject_cast<QVBoxLayout*>(layout());
        if (!box)
            return;
        lentBars_ = new QHBoxLayout();
        lentBars_->addStretch();
        box->insertLayout(1, lentBars_);
    }
    lentBars_->insertWidget(lentBars_->count() - 1, bar);
}

void CPrintPreviewWnd::EndPreview()
{
    if (barsLent_) {
        barsLent_ = false;
        host_.ShowPreviewBars(*this, false);
    }
    if (open_ && !ended_) {
        ended_ = true;
        const EndPrintingAction action = run_.End();
        host_.SetPrinting(false);
        FollowEndOfJob(study_, host_, action);
    }
}

void CPrintPreviewWnd::closeEvent(QCloseEvent* event)
{
    EndPreview();
    event->accept();
}
