#pragma once
// The question or notice an exercise protocol shows at a stage change: "Go to next stage?"
// with Yes and No (template 246), or the 30-second notice with OK (template 270). Its result
// is IDOK for OK or Yes, IDCANCEL for No, Esc or the close box, or the code another caller
// ended it with: the stage-end message ends an open dialog from inside its modal loop.
//
// The study document's ProtocolHost::CreateNextStageDlg returns
// CreateNextStageDialog(templateId, <the main window>).

#include "zave/wintypes.h"
#include "zave/exercise/protocol_host.h"

#include <QDialog>

#include <memory>

class CNextStageDlg : public QDialog, public zave::exercise::NextStageDialog {
public:
    // Template 246.
    explicit CNextStageDlg(QWidget* parent = nullptr);
    // Template 270 or 246.
    CNextStageDlg(UINT templateId, QWidget* parent = nullptr);

    UINT GetTemplateId() const { return m_TemplateId; }

    // Runs the dialog modally on the calling (user-interface) thread.
    int DoModal() override;
    // Ends the dialog with the result; before DoModal it makes DoModal return it at once.
    void EndDialog(int result) override;

private:
    UINT m_TemplateId;
    int m_EndedEarly = 0;
};

namespace zave::exercise::ui {

std::unique_ptr<NextStageDialog> CreateNextStageDialog(UINT templateId, QWidget* parent = nullptr);

}  // namespace zave::exercise::ui
