#pragma once
// Building blocks of the database dialogs: controls that carry their ids and their template's
// texts, messages, and the reports of a read the database refused.

#include "zave/database/database_error.h"
#include "zave/database/ui/person_editors.h"
#include "zave/wintypes.h"
#include "zave/docview/app.h"

#include <QIcon>
#include <QString>

class QComboBox;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zave::dbui {

QLabel* Label(QWidget* parent, const QString& text, int id = -1, bool required = false);
// The label of an edit, which also names the edit for assistive technology (a screen reader, a
// test driving the window by name), in the user's language.
QLabel* NamingLabel(QWidget* parent, const QString& text, QWidget* edit);
// The day, month and year boxes of a date side by side in the user's date order, each under its
// caption: captions in row `row`, boxes in row `row + 1`, from `column` on. The first caption
// takes `captionId` and, when `required`, the colour of a required field.
void AddDateBoxes(QGridLayout* grid, int row, int column, QWidget* day, QWidget* month, QWidget* year,
                  int captionId = -1, bool required = false);
// A one-line edit that takes at most `limit` characters (0: no limit).
QLineEdit* Edit(QWidget* parent, int id, int limit = 0);
QPushButton* Button(QWidget* parent, int id, const QString& text);
// OK (id 1) and Cancel (id 2) at the right, with the template's texts; OK is the default.
QHBoxLayout* OkCancelRow(QDialog* dialog, UINT templateId, const char* ok = "OK", const char* cancel = "Cancel");

// A message box of the program (the application's, so tests can answer it).
int MessageBox(const QString& text, UINT type = 0);
// Shows why a dialog stays open, where it says, and puts the focus on the control concerned.
void ShowRefusal(QWidget* dialog, const EditorRefusal& refusal);
// A read or write the database refused and nobody handles: the message names the statement.
void ReportStatementFailure(const CDBException& e);

// The dialogs' own small pictures.
QIcon DialogIcon(const char* name);

}  // namespace zave::dbui
