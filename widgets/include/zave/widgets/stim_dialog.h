#pragma once
// The "Stimulation Setup" dialog: whether stimulation is on and which acquisition channel
// ("i1" to "i16") carries it. The caller sets the two values before the run and reads them
// after OK; Cancel leaves them as they were.

#include "zave/wintypes.h"

#include <QString>

#include <string>

class QDialog;
class QWidget;

class CStimDialog {
public:
    static constexpr UINT kTemplate = 149;
    static constexpr int kEnabledCheck = 1035;
    static constexpr int kChannelCombo = 1036;
    static constexpr int kChannels = 16;

    explicit CStimDialog(QWidget* parent = nullptr) : parent_(parent) {}

    int DoModal();
    // The dialog's window, filled from the members; OK takes the controls back.
    QDialog* CreateDialogWindow();

    // The combo box's item for a channel index: "i1" for 0.
    static QString ChannelText(int channel);

    int m_Enabled = 0;
    int m_Channel = 0;
    std::string m_ChannelText = "No";

private:
    QWidget* parent_;
};
