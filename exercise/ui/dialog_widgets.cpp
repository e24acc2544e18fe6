/*
 * Creates the widgets the exercise dialogs are built from, tagging each with its framework control
 * id through SetControlId and taking its text from the dialog template, with a fallback. Buttons
 * are made without auto-default, so only the button a dialog marks as default answers Enter.
 * MakeSpin builds an up-down pair from two auto-repeating arrow buttons, and DialogResult maps
 * QDialog's exec codes onto IDOK and IDCANCEL.
 */
#include "dialog_widgets.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ui/ui_support.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zave::exercise::ui {

QString Text(UINT templateId, int controlId, const char* fallback)
{
    return QString::fromStdString(TemplateText(templateId, controlId, fallback));
}

QString Text(UINT templateId, const char* control, const char* fallback)
{
    return QString::fromStdString(TemplateText(templateId, control, fallback));
}

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

QPushButton* MakeButton(QWidget* parent, UINT templateId, int id, const char* fallback)
{
    auto* button = new QPushButton(Text(templateId, id, fallback), parent);
    zave::docview::SetControlId(button, id);
    // Left on, any focused push button in a QDialog would become the default and take Enter ahead
    // of OK.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeValueText(QWidget* parent, int id, int minimumWidth)
{
    auto* label = new QLabel(parent);
    zave::docview::SetControlId(label, id);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(minimumWidth);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    zave::docview::SetControlId(edit, id);
    return edit;
}

QWidget* MakeSpin(QWidget* parent, int id, std::function<void(int delta)> changed)
{
    auto* spin = new QWidget(parent);
    zave::docview::SetControlId(spin, id);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // Up reports -1 and down +1; every click, including the repeats while an arrow is held, calls
    // changed once with that delta.
    for (auto [name, arrow, delta] : {std::tuple{"up", Qt::UpArrow, -1}, std::tuple{"down", Qt::DownArrow, 1}}) {
        auto* button = new QToolButton(spin);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFixedSize(18, 11);
        // Each arrow's lambda holds its own copy of changed and of its delta.
        QObject::connect(button, &QToolButton::clicked, spin, [changed, d = delta] { changed(d); });
        arrows->addWidget(button);
    }
    return spin;
}

int DialogResult(int execResult)
{
    if (execResult == QDialog::Accepted)
        return IDOK;
    if (execResult == QDialog::Rejected)
        return IDCANCEL;
    // Other codes, such as one set through QDialog::done when another caller ends the dialog, pass
    // through unchanged.
    return execResult;
}

}  // namespace zave::exercise::ui
