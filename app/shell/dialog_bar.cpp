#include "zave/shell/dialog_bar.h"

#include "zave/docview/frame.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Holds a bar's body: whole where the bar has its length, scrolled along the bar where it has
// less. A scrolled body makes the bar thicker by the scroll bar, so the bar asks for that too.
class BarBodyScroller : public QScrollArea {
public:
    BarBodyScroller(QToolBar* bar, QWidget* body) : QScrollArea(bar), bar_(*bar)
    {
        setFrameShape(QFrame::NoFrame);
        // Takes no more of the bar's line than the body would.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setWidgetResizable(true);
        setWidget(body);
        connect(bar, &QToolBar::orientationChanged, this, [this] { FollowBar(); });
        FollowBar();
    }

    QSize sizeHint() const override
    {
        QSize size = Whole();
        if (squeezed_)
            Across(size) += Across(bar_.orientation() == Qt::Horizontal ? horizontalScrollBar()->sizeHint()
                                                                            : verticalScrollBar()->sizeHint());
        return size;
    }

    QSize minimumSizeHint() const override
    {
        QSize size = sizeHint();
        // Enough along the bar to show a few lines of the body and the scroll bar's arrows.
        Along(size) = std::min(Along(size), 6 * fontMetrics().height());
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        const bool squeezed = Along(event->size()) < Along(Whole());
        if (squeezed != squeezed_) {
            squeezed_ = squeezed;
            updateGeometry();
        }
    }

private:
    QSize Whole() const { return widget()->sizeHint().expandedTo(widget()->minimumSizeHint()); }
    int& Along(QSize& size) const { return bar_.orientation() == Qt::Horizontal ? size.rwidth() : size.rheight(); }
    int Along(const QSize& size) const { return bar_.orientation() == Qt::Horizontal ? size.width() : size.height(); }
    int& Across(QSize& size) const { return bar_.orientation() == Qt::Horizontal ? size.rheight() : size.rwidth(); }
    int Across(const QSize& size) const { return bar_.orientation() == Qt::Horizontal ? size.height() : size.width(); }

    void FollowBar()
    {
        const bool horizontal = bar_.orientation() == Qt::Horizontal;
        setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        squeezed_ = false;
        updateGeometry();
    }

    QToolBar& bar_;
    bool squeezed_ = false;
};

}  // namespace

CDialogBar::CDialogBar() : CWnd(this)
{
    setMovable(true);
    setFloatable(true);
}

CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CFrameWnd* parent, UINT templateId, UINT, UINT)
{
    frame_ = parent;
    templateId_ = templateId;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    BuildControls(body_);
    if (ScrollsItsBody())
        addWidget(new BarBodyScroller(this, body_));
    else
        addWidget(body_);
    return TRUE;
}

BOOL CDialogBar::OnCommand(UINT id) { return frame_ ? frame_->OnCommand(id) : FALSE; }

QPushButton* CDialogBar::AddCommandButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    zave::docview::SetControlId(button, id);
    button->setFocusPolicy(Qt::NoFocus);
    // Bound through the frame, so the button follows its command's state as menus do.
    if (frame_)
        frame_->BindCommandWidget(UINT(id), button);
    return button;
}
