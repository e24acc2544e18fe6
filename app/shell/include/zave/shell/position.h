#pragma once
// The "New Position" dialog, which takes a position as minutes and seconds, and the
// "Position" toolbar, whose slider moves the document through the recording.

#include "wintypes.h"

#include <QDialog>
#include <QToolBar>

class CFrameWnd;
class CMacSliderCtrl;
class QLineEdit;

class CPositionDialog : public QDialog {
public:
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

class CPositionToolBar : public QToolBar {
public:
    explicit CPositionToolBar(QWidget* parent = nullptr);

    // Puts the 645-pixel slider (id 107) at the start of the bar; its movements go to the
    // frame as user message 0x503.
    void CreatePositionSlider(CFrameWnd* frame);
    CMacSliderCtrl* GetSlider() const { return m_Slider; }

private:
    CMacSliderCtrl* m_Slider = nullptr;
};
