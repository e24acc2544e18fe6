/*
 * Provides a modal dialog for typing a document position and a toolbar slider that sets it. The
 * dialog holds the position in milliseconds and shows it as text in a short edit. Its up and down
 * arrows step the position one second at a time, and OK accepts only text that parses back into a
 * position. The toolbar's slider is inserted ahead of any actions the bar already has. It sends
 * each new value to the frame it was created for as WM_SET_POSITION, with the value in lParam, and
 * the bar holds no slider until CreatePositionSlider runs.
 */
#include "zave/shell/position.h"

#include "zave/docview/frame.h"
#include "zave/shell/control_rules.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/ui_text.h"
#include "zave/shell/user_messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
namespace ids = zave::shell::ids;

// Builds an edit holding the position's text and a spin made of two tool buttons stacked with no
// margins or spacing. It adds OK and Cancel buttons with control ids 1 and 2, their captions taken
// from the IDD_POSITION template.
CPositionDialog::CPositionDialog(LONG positionMs, QWidget* parent) : QDialog(parent), m_Position(positionMs)
{
    const UINT t = ids::IDD_POSITION;
    setWindowTitle(zave::shell::DlgText(t, "caption", "New Position"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_Edit = new QLineEdit(zave::shell::PositionText(m_Position).c_str(), this);
    SetControlId(m_Edit, ids::IDC_POSITION_EDIT);
    // Five characters is all the edit takes; nothing else limits what is typed, so accept does the
    // checking.
    m_Edit->setMaxLength(5);
    row->addWidget(m_Edit);
    auto* spin = new QWidget(this);
    SetControlId(spin, ids::IDC_POSITION_SPIN);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    auto* up = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName(QStringLiteral("up"));
    auto* down = new QToolButton(spin);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName(QStringLiteral("down"));
    arrows->addWidget(up);
    arrows->addWidget(down);
    // Each arrow click moves the position by one second, up or down.
    connect(up, &QToolButton::clicked, this, [this] { OnSpin(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnSpin(-1); });
    row->addWidget(spin);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    buttons->button(QDialogButtonBox::Ok)->setText(zave::shell::DlgText(t, 1, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(zave::shell::DlgText(t, 2, "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPositionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPositionDialog::reject);
    layout->addWidget(buttons);
}

// Returns the edit's raw text, which can differ from m_Position until accept has parsed it.
QString CPositionDialog::GetPositionText() const { return m_Edit->text(); }

void CPositionDialog::OnSpin(int delta)
{
    // The position itself may go below 0; only its text stops at 00:00.
    m_Position += delta * 1000;
    // The whole text is rewritten from the number, dropping anything typed: 65000 ms with the up
    // arrow becomes 66000 and is shown again.
    m_Edit->setText(QString::fromStdString(zave::shell::PositionText(m_Position)));
}

void CPositionDialog::accept()
{
    // Text that does not parse beeps and leaves the dialog open with m_Position unchanged; only
    // parsed text replaces it before closing.
    const auto position = zave::shell::ParsePositionText(m_Edit->text().toStdString());
    if (!position) {
        QApplication::beep();
        return;
    }
    m_Position = *position;
    QDialog::accept();
}

CPositionToolBar::CPositionToolBar(QWidget* parent) : QToolBar(parent) {}

void CPositionToolBar::CreatePositionSlider(CFrameWnd* frame)
{
    m_Slider = new CMacSliderCtrl(this);
    SetControlId(m_Slider, ids::IDC_POSITION_SLIDER);
    m_Slider->setFixedSize(645, 24);
    // One page step, a click in the groove, moves the value 2000 units.
    m_Slider->setPageStep(2000);
    // insertWidget puts the slider before the bar's first action, or appends it when the bar has
    // none yet.
    QAction* first = actions().isEmpty() ? nullptr : actions().front();
    insertWidget(first, m_Slider);
    // Floating or docked, the bar's frame moves the document.
    connect(m_Slider, &QSlider::valueChanged, this, [frame](int value) {
        // The frame pointer is captured when the slider is made; without one, moving the slider
        // sends nothing.
        if (frame)
            frame->SendUserMessage(zave::shell::WM_SET_POSITION, 0, LPARAM(value));
    });
}
