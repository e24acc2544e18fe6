#pragma once
// The "New Position" dialog, which takes a position in the recording as minutes and seconds.

#include "zave/wintypes.h"

#include <QDialog>

class QLineEdit;

class CPositionDialog : public QDialog {
public:
    static constexpr UINT kTemplate = 132;
    static constexpr int kPositionEdit = 1015;
    static constexpr int kPositionSpin = 1016;

    explicit CPositionDialog(LONG positionMs, QWidget* parent = nullptr);

    LONG GetPosition() const { return m_Position; }
    QString GetPositionText() const;
    // The spin control's change: +1 for its up arrow, -1 for its down arrow.
    void OnSpin(int delta);
    // OK: a text of the form "mm:ss" (00:00 to 59:59) is taken; any other beeps and the
    // dialog stays open.
    void accept() override;

private:
    QLineEdit* m_Edit = nullptr;
    LONG m_Position = 0;
};
