#pragma once
// The live sweep as the benchmarks draw it: a 1920 x 1000 view showing 12 of the 16 channels
// over the whole screen at 25 mm/s, drawn into an off-screen image as the view's paint does.

#include "zave/views/sweep_painter.h"
#include "zave/draw/painter_device.h"

#include <QImage>
#include <QPainter>

namespace sweepbench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1000;
constexpr int kLeads = 12;
constexpr int kChannelHeight = (2 * 19000 + kLeads) / (2 * kLeads);

// What the sweep reads from the settings: all 16 channels, 12 visible leads' height each.
inline SweepSettings ScreenSettings()
{
    SweepSettings settings;
    settings.channelCount = 16;
    for (int c = 0; c < 16; ++c)
        settings.channels[std::size_t(c)] = SweepChannel{c, 1.0f, true};
    settings.channelHeight = kChannelHeight;
    settings.speed = 25;
    settings.widthMs = CSweep::WidthMsOf(20000, 25);  // the whole screen
    return settings;
}

// The page the view draws: the first 12 channels, yellow on the view's blue.
inline SweepPage ScreenPage()
{
    SweepPage page;
    page.background = 0x9C4D00;
    page.channelHeight = kChannelHeight;
    for (int c = 0; c < kLeads; ++c)
        page.channels.push_back(SweepPageChannel{c, 1.0f, COLORREF(0x00FFFF)});
    return page;
}

// A host with nothing but the sweep behind it: never paused, no beep, no main frame, and a
// whole-view invalidation left to the next strip.
class QuietHost : public SweepHost {
public:
    bool IsPaused() override { return false; }
    bool IsPauseRequested() override { return false; }
    void Pause() override {}
    void OnSweepEnd(DWORD) override {}
    void TriggerBeep() override {}
    void NotifyMainFrame(WPARAM, LPARAM) override {}
    void InvalidateAll() override {}
};

// Draws the page's area (logical units) into the image, clipped to its columns.
inline void DrawPage(QImage& image, const SweepPage& page, CSweep& sweep)
{
    QPainter painter(&image);
    zave::draw::PainterDevice device(painter, zave::draw::PainterDevice::ForImage(image));
    CDC dc(device);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(20000, -19000);
    dc.SetViewportExt(kWidth, kHeight);
    const RECT pixels = dc.GetMapping().LPtoDP(page.area);
    painter.setClipRect(QRect(QPoint(pixels.left, 0), QPoint(pixels.right, kHeight)));
    DrawSweepPage(&dc, page, sweep);
}

}  // namespace sweepbench
