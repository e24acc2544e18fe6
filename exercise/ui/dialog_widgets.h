#pragma once
// Small pieces the exercise dialogs build their windows from: template texts as Qt strings,
// buttons and fields that carry their control ids, a spin button pair, and the framework's
// dialog results.

#include "zave/wintypes.h"

#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zave::exercise::ui {

QString Text(UINT templateId, int controlId, const char* fallback);
QString Text(UINT templateId, const char* control, const char* fallback);
QString FromStd(const std::string& text);

// A push button with the template's text and its id.
QPushButton* MakeButton(QWidget* parent, UINT templateId, int id, const char* fallback);
// A sunken read-only text that shows a value, with its id.
QLabel* MakeValueText(QWidget* parent, int id, int minimumWidth = 56);
// An edit with its id.
QLineEdit* MakeEdit(QWidget* parent, int id);

// An up-down pair with the id of the spin control. The up arrow reports a delta of -1 and the
// down arrow +1, as the framework's up-down control does with its default range; `changed`
// gets the delta. The arrows are the children named "up" and "down".
QWidget* MakeSpin(QWidget* parent, int id, std::function<void(int delta)> changed);

// The framework's result of a dialog run by QDialog::exec: IDOK for accept, IDCANCEL for a
// rejection (Esc, the close box), else the code it was ended with.
int DialogResult(int execResult);

}  // namespace zave::exercise::ui
