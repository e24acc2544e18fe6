/*
 * Asks whether the exercise test should go on to its next stage, or warns that the stage will end
 * in 30 seconds, as one dialog class whose template id picks the texts and buttons. EndDialog can
 * end it before or while it is shown. A result given while the window is hidden is kept, and the
 * next DoModal returns it without showing anything.
 */
#include "zave/exercise/ui/next_stage_dlg.h"

#include "dialog_widgets.h"
#include "zave/docview/app.h"
#include "zave/exercise/ui/ui_ids.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zave::exercise::ui;

CNextStageDlg::CNextStageDlg(QWidget* parent) : CNextStageDlg(IDD_NEXT_STAGE, parent) {}

CNextStageDlg::CNextStageDlg(UINT templateId, QWidget* parent)
    : QDialog(parent), m_TemplateId(templateId == IDD_STAGE_END_NOTICE ? IDD_STAGE_END_NOTICE : IDD_NEXT_STAGE)
{
    const bool notice = m_TemplateId == IDD_STAGE_END_NOTICE;
    const UINT t = m_TemplateId;
    setWindowTitle(Text(t, "caption", notice ? "30 seconds advise" : "Next Stage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(14);
    auto* question = new QLabel(
        Text(t, "label_question",
             notice ? "In 30 seconds the stage will be automatically ended and the ECG confirmed.\n Do you confirm the ECG?"
                    : "Go to next stage?"),
        this);
    question->setAlignment(Qt::AlignCenter);
    question->setMinimumWidth(notice ? 360 : 200);
    layout->addWidget(question);

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = MakeButton(this, t, IDC_OK, notice ? "OK" : "Yes");
    ok->setDefault(true);
    ok->setMinimumWidth(80);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(ok);
    // The notice offers only OK; the question adds No, which rejects.
    if (!notice) {
        QPushButton* no = MakeButton(this, t, IDC_CANCEL, "No");
        no->setMinimumWidth(80);
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(no);
    }
    row->addStretch();
    layout->addLayout(row);
}

int CNextStageDlg::DoModal()
{
    // A result stored by EndDialog while hidden is returned once and then cleared, so a later
    // DoModal shows the dialog again.
    if (m_EndedEarly != 0) {
        const int result = m_EndedEarly;
        m_EndedEarly = 0;
        return result;
    }
    return DialogResult(exec());
}

void CNextStageDlg::EndDialog(int result)
{
    if (!isVisible()) {
        m_EndedEarly = result;
        return;
    }
    // Only IDOK maps to Accepted; any other result goes to done unchanged.
    done(result == IDOK ? QDialog::Accepted : result);
}

namespace zave::exercise::ui {

std::unique_ptr<NextStageDialog> CreateNextStageDialog(UINT templateId, QWidget* parent)
{
    return std::make_unique<CNextStageDlg>(templateId, parent);
}

}  // namespace zave::exercise::ui
