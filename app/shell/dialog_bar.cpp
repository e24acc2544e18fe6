#include "zave/shell/dialog_bar.h"

#include "zave/docview/frame.h"

#include <QPushButton>

CDialogBar::CDialogBar() : CWnd(this)
{
    setMovable(true);
    setFloatable(true);
}

CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CFrameWnd* parent, UINT templateId, UINT style, UINT barId)
{
    frame_ = parent;
    templateId_ = templateId;
    barId_ = barId;
    style_ = style;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    BuildControls(body_);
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
