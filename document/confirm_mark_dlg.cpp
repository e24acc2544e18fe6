/*
 * Builds a yes/no dialog that confirms a mark. The first button has the accept role and the second
 * has the reject role. DoModal runs the dialog modally, deletes it and returns IDOK for yes or
 * IDCANCEL for no.
 */
#include "zave/document/confirm_mark_dlg.h"

#include "zave/docview/app.h"
#include "zave/docview/wnd.h"
#include "zave/widgets/ui_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;

QDialog* CConfirmMarca::CreateDialogWindow()
{
    auto* dialog = new QDialog(parent_);
    dialog->setWindowTitle(DlgText(kTemplate, "caption", "Desea confirmar la marca"));
    auto* layout = new QVBoxLayout(dialog);
    auto* buttons = new QDialogButtonBox(dialog);
    // The button roles drive the box's accepted and rejected signals, which are wired to the
    // dialog below.
    auto* yes = buttons->addButton(DlgText(kTemplate, IDOK, "Si"), QDialogButtonBox::AcceptRole);
    auto* no = buttons->addButton(DlgText(kTemplate, IDCANCEL, "No"), QDialogButtonBox::RejectRole);
    SetControlId(yes, IDOK);
    SetControlId(no, IDCANCEL);
    yes->setDefault(true);
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(260);
    return dialog;
}

int CConfirmMarca::DoModal()
{
    QDialog* dialog = CreateDialogWindow();
    // Closing the dialog any way other than yes also counts as IDCANCEL.
    const int result = dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    delete dialog;
    return result;
}
