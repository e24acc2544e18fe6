#include "zave/database/ui/db_dialog.h"

#include "zave/database/ui/texts.h"

#include "zave/docview/app.h"

CDbDialog::CDbDialog(UINT templateId, QWidget* parent) : QDialog(parent), CWnd(this), m_TemplateId(templateId)
{
    setWindowTitle(zave::dbui::DlgText(templateId, "caption", "ZAVE"));
}

int CDbDialog::DoModal()
{
    // A read the preparation could not make has been reported; the dialog opens with the rest.
    if (!m_Prepared)
        OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

BOOL CDbDialog::OnInitDialog()
{
    m_Prepared = true;
    return TRUE;
}

void CDbDialog::OnOK()
{
    QDialog::accept();
}
