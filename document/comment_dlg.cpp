/*
 * Builds and runs the modal dialog that asks for a comment at a given study time. The dialog shows
 * a caption with the time as minutes and seconds, an edit box limited to kCommentLength
 * characters, and a live character count. DoModal creates the dialog window, runs it, deletes it
 * and maps the result to the OK or Cancel ids. m_Comment both fills the edit box at the start and
 * receives its text, but only when the user accepts.
 */
#include "zave/document/comment_dlg.h"

#include "zave/core/helpers.h"
#include "zave/docview/wnd.h"
#include "zave/widgets/ui_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;

std::string CCommentDlg::FormatCaption() const
{
    // m_Time is shown as minutes and seconds inside the caption resource string.
    return FormatResourceString(kCaptionString, FormatMinutesSeconds(std::uint32_t(m_Time)).c_str());
}

QDialog* CCommentDlg::CreateDialogWindow()
{
    m_Caption = FormatCaption();
    // The caller owns the returned dialog. Its child widgets are parented to it and are deleted
    // along with it.
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(kTemplate, "caption", "New Comment"));
    auto* layout = new QVBoxLayout(dialog);
    auto* caption = new QLabel(QString::fromStdString(m_Caption), dialog);
    SetControlId(caption, kCaptionText);
    layout->addWidget(caption);
    // The edit box starts with whatever m_Comment already holds.
    auto* edit = new QLineEdit(QString::fromStdString(m_Comment), dialog);
    SetControlId(edit, kCommentEdit);
    edit->setMaxLength(kCommentLength);
    edit->setMinimumWidth(260);
    layout->addWidget(edit);
    // The edit takes no more than the comment holds: the count says so as the user types.
    auto* count = new QLabel(dialog);
    SetControlId(count, kCountText);
    const auto showCount = [count](const QString& text) {
        count->setText(DlgText(kTemplate, kCountText, "%1 of %2 characters").arg(text.size()).arg(kCommentLength));
    };
    showCount(edit->text());
    // Using count as the context object ends the connection if the label is destroyed first.
    QObject::connect(edit, &QLineEdit::textChanged, count, showCount);
    layout->addWidget(count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // The buttons get ids 1 and 2, the same values DoModal returns for OK and Cancel.
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    buttons->button(QDialogButtonBox::Ok)->setText(DlgText(kTemplate, 1, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(DlgText(kTemplate, 2, "Cancel"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    edit->setFocus();
    // The text is copied only on acceptance, so Cancel leaves m_Comment unchanged. The lambda
    // captures this, so the dialog must not outlive this object; DoModal deletes it before
    // returning.
    QObject::connect(dialog, &QDialog::accepted, dialog, [this, edit] { m_Comment = edit->text().toStdString(); });
    return dialog;
}

int CCommentDlg::DoModal()
{
    QDialog* dialog = CreateDialogWindow();
    const int result = dialog->exec() == QDialog::Accepted ? 1 : 2;
    delete dialog;
    return result;
}
