/*
 * Lays out the control bar's body: a box with two count labels bound to frame commands, then five
 * command buttons in a row.
 */
#include "zave/shell/ptv_ctrl_bar.h"

#include "zave/docview/frame.h"
#include "zave/widgets/ui_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using zave::docview::SetControlId;
using zave::widgets::DlgText;

void CPtvCtrlBar::BuildControls(QWidget* body)
{
    const UINT t = kTemplateId;
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 2);

    auto* group = new QGroupBox(body);
    SetControlId(group, kGroup);
    auto* counts = new QVBoxLayout(group);
    counts->setContentsMargins(6, 2, 6, 2);
    counts->setSpacing(1);
    QLabel* labels[2] = {};
    // Each label's control id is also the command id it is bound under in the frame.
    const std::pair<int, const char*> texts[2] = {{kBeatsLabel, "Beat process : "}, {kAcceptedLabel, "Beat accept : "}};
    for (int i = 0; i < 2; ++i) {
        labels[i] = new QLabel(DlgText(t, texts[i].first, texts[i].second) + QStringLiteral("0"), group);
        SetControlId(labels[i], texts[i].first);
        // The width is fixed from the starting text plus five more digits, so a count of up to six
        // digits fits without the bar reflowing.
        labels[i]->setMinimumWidth(labels[i]->fontMetrics().horizontalAdvance(labels[i]->text() + "00000"));
        counts->addWidget(labels[i]);
        // The active view gives the labels their counts, as the idle update refreshes them.
        if (CFrameWnd* frame = GetFrame())
            frame->BindCommandWidget(UINT(texts[i].first), labels[i]);
    }
    layout->addWidget(group);

    // The fallback captions follow kCommands' order, and each button's caption is looked up by its
    // command id.
    const char* fallbacks[5] = {"START PTV", "STOP PTV", "PROCESS", "ELECTRODE", "ANALYSIS"};
    for (int i = 0; i < 5; ++i) {
        QPushButton* button = AddCommandButton(body, int(kCommands[i]), DlgText(t, int(kCommands[i]), fallbacks[i]));
        button->setMinimumWidth(90);
        layout->addWidget(button);
    }
}
