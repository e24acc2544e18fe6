#include "dialog_support.h"

#include "database/ui/texts.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using zave::docview::FindControl;
using zave::docview::SetControlId;

namespace zave::dbui {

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

void ShowRefusal(QWidget* dialog, const EditorRefusal& refusal)
{
    MessageBox(refusal.message, MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* control = FindControl<QWidget>(dialog, refusal.controlId)) {
        control->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void ReportStatementFailure(const CDBException& e)
{
    ReportDatabaseError(QStringLiteral("%1: %2").arg(e.m_strStatement, e.m_strError), e.m_strStatement);
}

QIcon DialogIcon(const char* name)
{
    return QIcon(QStringLiteral(":/database_ui/%1.svg").arg(QLatin1String(name)));
}

}  // namespace zave::dbui
