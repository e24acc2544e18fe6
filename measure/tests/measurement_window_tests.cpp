// The dialog on screen (offscreen platform) with a beat of the acquisition library's own
// ECG: the window is grabbed to a PNG beside the test and checked for the trace and points.

#include "lead_points.h"
#include "measurement_dlg.h"
#include "measurement_window.h"
#include "modal_helpers.h"

#include "zave/zanthe/ecg_pipeline.h"
#include "zave/waveform_truth.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::Repeat;
using fixtures::WhenModal;
namespace truth = zave::waveform_truth;

constexpr int kBeatLength = 1000;
constexpr int kRInBuffer = 400;

// Twelve leads of the library's second beat, cut from its output after three loops of its
// table so the filters have settled: R at sample 400, previous R 750 ms before.
class AcquiredBeat {
public:
    AcquiredBeat()
    {
        acquisition::EcgPipeline pipeline = acquisition::CreateEcgPipeline();
        const int rFrame = 3 * truth::kRows + truth::kRPeakRow[1];
        const int first = rFrame - kRInBuffer;
        for (auto& lead : samples_) {
            lead.resize(kBeatLength);
        }
        acquisition::Frame frame{};
        for (int f = 0; f < first + kBeatLength; ++f) {
            acquisition::ProduceFrame(pipeline, frame);
            if (f >= first) {
                for (int lead = 0; lead < kLeadCount; ++lead) {
                    samples_[lead][f - first] = frame.words[lead];
                }
            }
        }
    }

    void FillRecords(SLeadInformation* leads) const
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            SLeadInformation& record = leads[lead];
            record.samples = samples_[lead].data();
            const bool hasQ = lead < kV1 || lead > kV4;
            const std::array<int, kPointCount> offsets = {
                truth::kPOnset, truth::kPPeak,  truth::kPEnd,    hasQ ? truth::kQrsOnset : truth::kROnset,
                truth::kQPeak,  truth::kRPeak,  truth::kSPeak,   truth::kJPoint,
                truth::kTOnset, truth::kTPeak,  truth::kTEnd};
            for (int point = 0; point < kPointCount; ++point) {
                PointIndex(record, point) = kRInBuffer + offsets[point];
                record.present[point] = point != kQ || hasQ;
            }
            // The middle of the PR segment is isoelectric.
            record.baseline = kRInBuffer + (truth::kPEnd + truth::kQrsOnset) / 2;
            record.previousR = kRInBuffer - (truth::kRPeakRow[1] - truth::kRPeakRow[0]);
        }
    }

    // The same beat as a basal beat, its ST-T segment higher and its QRS smaller, as a beat at
    // rest differs from one at peak exercise.
    void FillBasal(SLeadInformation* leads)
    {
        for (int lead = 0; lead < kLeadCount; ++lead) {
            std::vector<float>& basal = basal_[lead];
            basal = samples_[lead];
            SLeadInformation& record = leads[lead];
            const float base = basal[record.baseline];
            for (int i = 0; i < kBeatLength; ++i) {
                const int fromR = i - kRInBuffer;
                const float scale = fromR > truth::kROnset && fromR < truth::kJPoint ? 0.85f : 1.0f;
                const float lift = fromR >= truth::kJPoint && fromR < truth::kTEnd ? 60.0f : 0.0f;
                basal[i] = base + (basal[i] - base) * scale + lift;
            }
            record.basalSamples = basal.data();
            record.basalBaseline = record.baseline;
            record.basalR = kRInBuffer;
            record.basalRPresent = true;
        }
    }

    const std::vector<float>& Samples(int lead) const { return samples_[lead]; }

private:
    std::array<std::vector<float>, kLeadCount> samples_;
    std::array<std::vector<float>, kLeadCount> basal_;
};

bool IsDark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The fill of the point circles, COLORREF 0xFA0000.
bool IsPointFill(QRgb pixel)
{
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) > 200;
}

TEST(MeasurementWindow, ShowsTheAcquiredBeatWithItsPointsAndAcceptsWithTheAcceptButton)
{
    AcquiredBeat beat;
    CMeasurementDlg dialog;
    beat.FillRecords(dialog.GetLeadInformation());
    dialog.SetSignalLength(kBeatLength);
    dialog.SetHeartRate(80.0f);
    dialog.SetTitle("Acquired beat");
    dialog.SetMode(0, kII, false);

    QImage grabbed;
    WhenModal whenModal([&grabbed](QWidget* window) {
        grabbed = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Accept button, in the top row.
        const QPointF at(540, 43);
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window, &press);
    });
    EXPECT_EQ(RunMeasurementDialog(dialog), kResultAccepted);

    ASSERT_FALSE(grabbed.isNull());
    grabbed.setDevicePixelRatio(1.0);
    ASSERT_EQ(grabbed.size(), QSize(kClientWidth, kClientHeight));
    EXPECT_TRUE(grabbed.save(QStringLiteral(PELTRIX_TEST_OUTPUT_DIR "/measurement_screen.png")));
    EXPECT_EQ(grabbed, dialog.FrontBuffer());

    const SLeadInformation& lead = dialog.GetLeadInformation()[kII];
    const std::vector<float>& s = beat.Samples(kII);
    const RECT view = dialog.GetLargeView();
    const double xScale = (view.right - view.left) / 1200.0;
    const double yScale = (view.bottom - view.top) / 4000.0;
    const int xOffset = (1200 - kBeatLength) / 2;
    const auto xOf = [&](int i) { return static_cast<int>(view.left + (i + xOffset) * xScale); };
    const auto yOf = [&](int i) {
        return static_cast<int>(view.top + (view.bottom - view.top) / 2 - (s[i] - s[lead.baseline]) * yScale);
    };

    // Whether a pixel of the kind lies within `reach` pixels of a place.
    const auto near = [&grabbed](int x, int y, int reach, bool (*kind)(QRgb)) {
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                if (kind(grabbed.pixel(x + dx, y + dy))) {
                    return true;
                }
            }
        }
        return false;
    };

    // The trace passes within a pixel of every sample's place (where a point's circle covers
    // it, the circle is there instead).
    for (int i = 5; i < kBeatLength - 5; i += 25) {
        EXPECT_TRUE(near(xOf(i), yOf(i), 1, IsDark) || near(xOf(i), yOf(i), 2, IsPointFill)) << "sample " << i;
    }
    // Every point of lead II is a filled circle on its sample.
    for (int point = 0; point < kPointCount; ++point) {
        const int i = PointIndex(lead, point);
        EXPECT_TRUE(near(xOf(i), yOf(i), 2, IsPointFill)) << "point " << point;
    }
    // Nothing marks the samples between the points.
    EXPECT_FALSE(near(xOf(300), yOf(300), 2, IsPointFill));
    // R stands about 0.88 mV above the baseline: well above the middle of the view.
    EXPECT_LT(yOf(lead.R), view.top + (view.bottom - view.top) / 2 - 80);
    // Outside the views nothing of a trace: the window's own background.
    EXPECT_FALSE(IsDark(grabbed.pixel(200, 580)));
}


TEST(MeasurementWindow, TenRepaintRequestsRenderOnceOnTheWindowTimer)
{
    AcquiredBeat beat;
    CMeasurementDlg dialog;
    beat.FillRecords(dialog.GetLeadInformation());
    dialog.SetSignalLength(kBeatLength);

    int before = -1;
    int after = -1;
    QWidget* window = nullptr;
    Repeat untilRendered([&] {
        if (dialog.GetRenderCount() == before) {
            return false;
        }
        // Let the loop run a while longer: a second render would show up here.
        QTimer::singleShot(30, window, [&] {
            after = dialog.GetRenderCount();
            window->close();
        });
        return true;
    });
    WhenModal whenModal([&](QWidget* modal) {
        window = modal;
        before = dialog.GetRenderCount();
        for (int i = 0; i < 10; ++i) {
            dialog.RequestRepaint();
        }
        untilRendered.Start();
    });
    EXPECT_EQ(RunMeasurementDialog(dialog), kResultCancelled);
    EXPECT_EQ(after, before + 1);
}

void SendMouse(QWidget* window, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::NoButton)
{
    const QPointF at(x, y);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

// Every screen of the dialog as the user reaches it with the mouse, grabbed from the window to
// PNG files beside the test, so they can be looked at.
TEST(MeasurementWindow, ScreensAreReachedByTheirButtonsAndGrabbedToPictures)
{
    AcquiredBeat beat;
    CMeasurementDlg dialog;
    beat.FillRecords(dialog.GetLeadInformation());
    beat.FillBasal(dialog.GetLeadInformation());
    dialog.SetSignalLength(kBeatLength);
    dialog.SetBasalSignalLength(kBeatLength);
    dialog.SetBasalAnalysis(true);
    dialog.SetHeartRate(80.0f);
    dialog.SetTitle("Acquired beat");
    dialog.SetMode(0, kV5, false);

    std::vector<std::pair<std::string, QImage>> grabs;
    std::vector<QString> tooltips;
    WhenModal whenModal([&](QWidget* window) {
        const auto grab = [&](const char* name) {
            dialog.Render();
            grabs.emplace_back(name, window->grab().toImage().convertToFormat(QImage::Format_RGB32));
        };
        const auto click = [&](int x, int y) {
            SendMouse(window, QEvent::MouseButtonPress, x, y, Qt::LeftButton);
            SendMouse(window, QEvent::MouseButtonRelease, x, y, Qt::LeftButton);
        };
        // The measurement screen while T is dragged to the right.
        const int tX = dialog.LargeX(dialog.GetLeadInformation()[kV5].T);
        SendMouse(window, QEvent::MouseButtonPress, tX, 300, Qt::LeftButton);
        SendMouse(window, QEvent::MouseMove, tX + 8, 300, Qt::LeftButton);
        grab("measurement_screen_dragging");
        SendMouse(window, QEvent::MouseButtonRelease, tX + 8, 300, Qt::LeftButton);
        // The measurement screen with the QT marker previewed from its label.
        const RECT qt = IntervalLabel(3);
        SendMouse(window, QEvent::MouseMove, qt.left + 20, qt.top + 10);
        grab("measurement_screen_qt_marker");
        // The comparison screen with both checks on and a cursor moved.
        click(320, 43);
        click(kAmplitudeCheck.left + 10, kAmplitudeCheck.top + 10);
        click(kTimeCheck.left + 10, kTimeCheck.top + 10);
        grab("comparison_screen");
        // The manual measurement screen, zoomed in once.
        click(265, 43);
        const RECT zoomIn = dialog.GetGeometry().zoomIn;
        click(zoomIn.left + 5, zoomIn.top + 5);
        grab("manual_screen");
        // The measurements table with a row under the mouse.
        click(210, 43);
        SendMouse(window, QEvent::MouseMove, 600, TableRowNameBox(kSlotQt).top + 9);
        grab("table_screen");
        // The window shows the dialog's tooltips; the print button has none.
        for (const QPoint at : {QPoint(430, 43), QPoint(540, 43)}) {
            QHelpEvent help(QEvent::ToolTip, at, window->mapToGlobal(at));
            QCoreApplication::sendEvent(window, &help);
            tooltips.push_back(QToolTip::isVisible() ? QToolTip::text() : QString());
        }
        window->close();
    });
    EXPECT_EQ(RunMeasurementDialog(dialog), kResultCancelled);

    ASSERT_EQ(grabs.size(), 5u);
    for (auto& [name, image] : grabs) {
        image.setDevicePixelRatio(1.0);
        EXPECT_EQ(image.size(), QSize(kClientWidth, kClientHeight)) << name;
        EXPECT_TRUE(image.save(QString::fromStdString(std::string(PELTRIX_TEST_OUTPUT_DIR "/") + name + ".png")));
    }
    EXPECT_EQ(dialog.GetCurrentScreen(), kTableScreen);
    EXPECT_EQ(dialog.GetHoveredRow(), kSlotQt + 1);
    EXPECT_GT(dialog.GetLeadInformation()[kV5].T, kRInBuffer + truth::kTPeak);
    EXPECT_EQ(dialog.GetDisplay(kV5).gain, 2.0f);
    EXPECT_EQ(tooltips, (std::vector<QString>{"", "Accept changes and exit"}));
}

}  // namespace
}  // namespace zave::measure
