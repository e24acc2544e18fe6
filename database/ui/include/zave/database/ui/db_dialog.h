#pragma once
// The base of the database dialogs: a dialog built from its template's texts whose controls
// carry their ids, prepared once as it opens and run modally.

#include "zave/docview/wnd.h"
#include "zave/wintypes.h"

#include <QDialog>

#include <string>

class CDbDialog : public QDialog, public CWnd {
public:
    CDbDialog(UINT templateId, QWidget* parent);

    UINT GetTemplateId() const { return m_TemplateId; }

    // Prepares the dialog if it was not prepared yet and runs it; IDOK or IDCANCEL.
    int DoModal();
    // Prepares the members and controls as the dialog opens. DoModal calls it once; a caller
    // that shows the dialog itself calls it first.
    virtual BOOL OnInitDialog();

    // The OK button (id 1), Enter on the default button and accept() come here; the base closes
    // the dialog with IDOK.
    void accept() override { OnOK(); }
    virtual void OnOK();

    // A text still untold when the dialog ends is told before it goes.
    void done(int result) override;

protected:
    // Tells the user in a message box that stands over this dialog: at once while the dialog is
    // the active window, otherwise as soon as it is (a dialog still being prepared, or one that
    // a window opened from it has just left). Texts that wait together are told in one box. A
    // dialog that ends before it was ever active tells them as it ends.
    void TellOverDialog(const std::string& text);
    // The dialog's activation tells what waits.
    bool event(QEvent* event) override;

private:
    void TellWaiting();

    UINT m_TemplateId;
    bool m_Prepared = false;
    std::string m_Waiting;  // untold, empty once told
};
