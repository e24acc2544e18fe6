#pragma once
// CPtvCtrlBar: the late-potential bar (template 338). Its buttons are the only source of the
// late-potential commands START PTV, STOP PTV, PROCESS and ELECTRODE, and of the command that
// opens the analysis dialog; the active signal view handles them. Its two labels show the beats
// of the late-potential recording so far and the beats the last processing accepted. The main
// frame makes it hidden at the bottom; the Toolbars dialog shows it.

#include "zave/shell/dialog_bar.h"

class CPtvCtrlBar : public CDialogBar {
public:
    static constexpr UINT kTemplateId = 338;
    static constexpr int kBeatsLabel = 1559;
    static constexpr int kAcceptedLabel = 1560;
    static constexpr int kGroup = 1561;
    static constexpr UINT kCommands[5] = {33991, 33992, 33993, 33994, 33996};

    CPtvCtrlBar() = default;

protected:
    void BuildControls(QWidget* body) override;
    bool ScrollsItsBody() const override { return true; }
};
