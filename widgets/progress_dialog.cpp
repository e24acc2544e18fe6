/*
 * Shows a modeless progress window with a bar, a percentage label and an optional Cancel button,
 * and disables the owning top-level window while it is up. Create builds the widgets and applies
 * any range given earlier through SetRange. SetPos then moves the bar, refreshes the label and
 * runs pending events, so the window repaints and a Cancel click can set cancelled_.
 * DestroyWindow, which the destructor also runs, hides the window and re-enables the owner only if
 * Create disabled it.
 */
#include "zave/widgets/progress_dialog.h"

#include "zave/docview/app.h"
#include "zave/docview/frame.h"
#include "zave/widgets/dialog_rules.h"
#include "zave/widgets/ui_text.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using zave::docview::SetControlId;

CProgressDlg::CProgressDlg(UINT captionId, BOOL cancellable)
    : captionId_(captionId != 0 ? captionId : kSavingDataText), cancellable_(cancellable)
{
}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

BOOL CProgressDlg::Create(QWidget* parent)
{
    // The owner is the given widget's top-level window, or the main window when none is given.
    // Only an owner that was enabled gets disabled and remembered, so DestroyWindow never enables
    // a window this dialog did not disable.
    parent_ = parent ? parent->window() : static_cast<QWidget*>(AfxGetMainWnd());
    if (parent_ && parent_->isEnabled()) {
        parent_->setEnabled(false);
        parentDisabled_ = TRUE;
    }
    // Built without a Qt parent, so disabling the owner leaves the dialog usable.
    const UINT t = kTemplate;
    auto* layout = new QVBoxLayout(this);
    progress_ = new QProgressBar(this);
    SetControlId(progress_, kProgressBar);
    progress_->setTextVisible(false);
    progress_->setMinimumWidth(260);
    percent_ = new QLabel(zave::widgets::DlgText(t, kPercentText, " 0 %"), this);
    SetControlId(percent_, kPercentText);
    percent_->setAlignment(Qt::AlignCenter);
    layout->addWidget(progress_);
    layout->addWidget(percent_);
    if (cancellable_) {
        auto* cancel = new QPushButton(zave::widgets::DlgText(t, 2, "Cancel"), this);
        SetControlId(cancel, 2);
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = TRUE; });
        layout->addWidget(cancel, 0, Qt::AlignCenter);
    }
    // Applies the range stored by any SetRange call made before Create.
    progress_->setRange(lower_, upper_);
    progress_->setValue(lower_);
    setWindowTitle(zave::widgets::ResString(captionId_));
    setModal(false);
    show();
    return TRUE;
}

void CProgressDlg::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    if (progress_)
        progress_->setRange(lower, upper);
    update();
}

int CProgressDlg::SetPos(int position)
{
    // Runs pending events first, so during a long loop the window repaints and a Cancel click
    // reaches cancelled_.
    QCoreApplication::processEvents();
    const int previous = progress_ ? progress_->value() : lower_;
    if (progress_)
        progress_->setValue(std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_)));
    // The percentage uses the unclamped position, so past the range it wraps: 300 in 0 to 200
    // shows 50%.
    const int percent = zave::widgets::ProgressPercent(position, lower_, upper_);
    const QString text = QString::fromStdString(zave::widgets::ProgressText(percent));
    if (percent_ && percent_->text() != text)
        percent_->setText(text);
    return previous;
}

QString CProgressDlg::GetPercentText() const { return percent_ ? percent_->text() : QString(); }

void CProgressDlg::DestroyWindow()
{
    if (parentDisabled_ && parent_)
        parent_->setEnabled(true);
    // Cleared so that a second call, such as the destructor's after an explicit one, leaves the
    // owner alone.
    parentDisabled_ = FALSE;
    hide();
}
