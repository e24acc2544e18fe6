#pragma once
// The "Position" toolbar, whose slider moves the document through the recording.

#include "zave/wintypes.h"

#include <QToolBar>

class CFrameWnd;
class CMacSliderCtrl;

class CPositionToolBar : public QToolBar {
public:
    explicit CPositionToolBar(QWidget* parent = nullptr);

    // Puts the 645-pixel slider (id 107) at the start of the bar; its movements go to the
    // frame as user message WM_SET_POSITION.
    void CreatePositionSlider(CFrameWnd* frame);
    CMacSliderCtrl* GetSlider() const { return m_Slider; }

private:
    CMacSliderCtrl* m_Slider = nullptr;
};
