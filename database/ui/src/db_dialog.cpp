#include "zave/database/ui/db_dialog.h"

#include "zave/database/ui/texts.h"
#include "dialog_support.h"

#include "zave/docview/app.h"

#include <QEvent>

#include <utility>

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

void CDbDialog::TellOverDialog(const std::string& text)
{
    if (text.empty())
        return;
    m_Waiting += m_Waiting.empty() ? text : "\n\n" + text;
    if (isVisible() && isActiveWindow())
        TellWaiting();
}

bool CDbDialog::event(QEvent* event)
{
    // Told from the dialog's own events once it is the active window, so that the message
    // stands over it; never from inside the activation itself.
    if (event->type() == QEvent::WindowActivate && !m_Waiting.empty())
        QMetaObject::invokeMethod(this, [this] { TellWaiting(); }, Qt::QueuedConnection);
    return QDialog::event(event);
}

void CDbDialog::TellWaiting()
{
    if (m_Waiting.empty())
        return;
    const std::string text = std::exchange(m_Waiting, std::string());
    zave::dbui::MessageBox(QString::fromStdString(text), MB_OK | MB_ICONEXCLAMATION);
}

void CDbDialog::done(int result)
{
    TellWaiting();
    QDialog::done(result);
}
