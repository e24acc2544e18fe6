#include "zave/shell/position_bar.h"

#include "zave/core/frame_messages.h"
#include "zave/docview/frame.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/resource_ids.h"


using zave::docview::SetControlId;
namespace ids = zave::shell::ids;

CPositionToolBar::CPositionToolBar(QWidget* parent) : QToolBar(parent) {}

void CPositionToolBar::CreatePositionSlider(CFrameWnd* frame)
{
    m_Slider = new CMacSliderCtrl(this);
    SetControlId(m_Slider, ids::IDC_POSITION_SLIDER);
    // 645 pixels wide where the screen has room; narrower rather than past a small screen's edge.
    m_Slider->SetPreferredWidth(645);
    m_Slider->setFixedHeight(24);
    m_Slider->setMinimumWidth(240);
    m_Slider->setMaximumWidth(645);
    m_Slider->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_Slider->setPageStep(2000);
    QAction* first = actions().isEmpty() ? nullptr : actions().front();
    insertWidget(first, m_Slider);
    // Floating or docked, the bar's frame moves the document.
    connect(m_Slider, &QSlider::valueChanged, this, [frame](int value) {
        if (frame)
            frame->SendUserMessage(zave::frame::WM_SET_POSITION, 0, LPARAM(value));
    });
}
