/*
 * Builds the position dialog in code: a five-character edit holding the position as mm:ss, a pair
 * of arrow buttons standing in for the spin control, and OK and Cancel. Texts come from the
 * language library, and control ids match the template. The arrows change m_Position by one second
 * and rewrite the edit. OK reparses the edit, so a typed text overrides any spins.
 */
#include "zave/widgets/position_dialog.h"

#include "zave/docview/wnd.h"
#include "zave/widgets/dialog_rules.h"
#include "zave/widgets/ui_text.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;

CPositionDialog::CPositionDialog(LONG positionMs, QWidget* parent) : QDialog(parent), m_Position(positionMs)
{
    const UINT t = kTemplate;
    setWindowTitle(zave::widgets::DlgText(t, "caption", "New Position"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_Edit = new QLineEdit(zave::widgets::PositionText(m_Position).c_str(), this);
    SetControlId(m_Edit, kPositionEdit);
    // Five characters is exactly the mm:ss form that the parser accepts.
    m_Edit->setMaxLength(5);
    row->addWidget(m_Edit);
    auto* spin = new QWidget(this);
    // The arrows sit in one widget that carries the spin control's id; up adds a second and down
    // takes one away.
    SetControlId(spin, kPositionSpin);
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
    connect(up, &QToolButton::clicked, this, [this] { OnSpin(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnSpin(-1); });
    row->addWidget(spin);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    buttons->button(QDialogButtonBox::Ok)->setText(zave::widgets::DlgText(t, 1, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(zave::widgets::DlgText(t, 2, "Cancel"));
    // Routed to the overridden accept, so OK runs the text check before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CPositionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPositionDialog::reject);
    layout->addWidget(buttons);
}

QString CPositionDialog::GetPositionText() const { return m_Edit->text(); }

void CPositionDialog::OnSpin(int delta)
{
    // The position itself may go below 0; only its text stops at 00:00.
    m_Position += delta * 1000;
    // A position below 0 shows as 00:00 here, so OK then stores the parsed 0 rather than the
    // negative value.
    m_Edit->setText(QString::fromStdString(zave::widgets::PositionText(m_Position)));
}

void CPositionDialog::accept()
{
    const auto position = zave::widgets::ParsePositionText(m_Edit->text().toStdString());
    if (!position) {
        QApplication::beep();
        return;
    }
    // Only a valid parse replaces the position; Cancel leaves m_Position at its last spin value.
    m_Position = *position;
    QDialog::accept();
}
