/*
 * Builds the controls of the database dialogs and shows their messages. Each control gets its id
 * through SetControlId, and FindControl looks a control up by that id, as ShowRefusal does to
 * focus it. Labels can take the colour of a required field and can name the edit they belong to.
 * The date boxes follow the user's date order, and messages go through the application's message
 * box.
 */
#include "dialog_support.h"

#include "zave/database/ui/texts.h"

#include "zave/core/dates.h"
#include "zave/docview/app.h"
#include "zave/docview/wnd.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zave::docview::FindControl;
using zave::docview::SetControlId;

namespace zave::dbui {

// A negative id leaves the label without one. A required label is painted red, the colour the
// editors' "fields in red" note speaks of.
QLabel* Label(QWidget* parent, const QString& text, int id, bool required)
{
    auto* label = new QLabel(text, parent);
    if (id >= 0)
        SetControlId(label, id);
    if (required) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
        label->setPalette(palette);
    }
    return label;
}

QLabel* NamingLabel(QWidget* parent, const QString& text, QWidget* edit)
{
    QLabel* label = Label(parent, text);
    label->setBuddy(edit);
    edit->setAccessibleName(text);
    return label;
}

// In month-day-year order the boxes are month, day, year; in every other order they are day,
// month, year. Only the first caption takes captionId. The labels' parent is the grid's widget, or
// the box's own parent when the grid is not yet installed in a widget.
void AddDateBoxes(QGridLayout* grid, int row, int column, QWidget* day, QWidget* month, QWidget* year,
                  int captionId, bool required)
{
    struct Box {
        QWidget* field;
        UINT caption;
    };
    const Box dayBox{day, kStrDateDay}, monthBox{month, kStrDateMonth}, yearBox{year, kStrDateYear};
    const bool monthFirst = zave::core::CurrentDateOrder() == zave::core::DateOrder::MonthDayYear;
    const Box order[] = {monthFirst ? monthBox : dayBox, monthFirst ? dayBox : monthBox, yearBox};
    for (int k = 0; k < 3; ++k) {
        QWidget* parent = grid->parentWidget() ? grid->parentWidget() : order[k].field->parentWidget();
        grid->addWidget(Label(parent, ResText(order[k].caption), k == 0 ? captionId : -1, required), row, column + k);
        grid->addWidget(order[k].field, row + 1, column + k);
    }
}

QLineEdit* Edit(QWidget* parent, int id, int limit)
{
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, id);
    if (limit > 0)
        edit->setMaxLength(limit);
    return edit;
}

QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    // With auto-default off, Enter presses only the button made the default, not whichever button
    // has the focus.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* OkCancelRow(QDialog* dialog, UINT templateId, const char* ok, const char* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* okButton = Button(dialog, 1, DlgText(templateId, 1, ok));
    QPushButton* cancelButton = Button(dialog, 2, DlgText(templateId, 2, cancel));
    okButton->setDefault(true);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}

int MessageBox(const QString& text, UINT type)
{
    return AfxMessageBox(text.toStdString(), type);
}

// An empty message shows no box but still moves the focus. A line edit gets all its text selected,
// so typing replaces the refused value.
void ShowRefusal(QWidget* dialog, const EditorRefusal& refusal)
{
    if (!refusal.message.isEmpty())
        MessageBox(refusal.message, MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* control = FindControl<QWidget>(dialog, refusal.controlId)) {
        control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void ReportStatementFailure(const CDBException& e)
{
    // The message reads "statement: error".
    ReportDatabaseError(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError), e.m_strStatement);
}

QIcon DialogIcon(const char* name)
{
    return QIcon(QStringLiteral(":/database_ui/%1.svg").arg(QLatin1String(name)));
}

}  // namespace zave::dbui
