// The exported interface as the program uses it, through libPeltrix.so and real modal windows
// on the offscreen platform.

#include "beat_fixture.h"
#include "modal_helpers.h"
#include "zave/peltrix.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zave::measure {
namespace {

using namespace ::peltrix;
using fixtures::HandMadeBeat;
using fixtures::Repeat;
using fixtures::WhenModal;

// Counts the dialogs that became visible while it exists.
class ShowCounter : public QObject {
public:
    // Filters every event of the application while the counter exists; the destructor removes it
    // so later tests are not counted.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    // Counts only Show events on QDialog objects and returns false, so each event still reaches
    // its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched) != nullptr) {
            ++shown;
        }
        return false;
    }
};

// Sends a press without a release through sendEvent, so the window handles the key before this
// function returns.
void PressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &press);
}

// Every test starts with all leads from the complete hand-made beat, a length of 1000, a heart
// rate of 73 and the title the escape test reads back.
class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SLeadInformation* leads = peltrix.GetLeadInformation();
        for (int lead = 0; lead < kLeadCount; ++lead) {
            leads[lead] = beat.Lead(lead);
        }
        peltrix.SetSignalLength(1000);
        peltrix.SetHeartRate(73.0f);
        peltrix.SetDialogTitle("Peak exercise");
    }

    HandMadeBeat beat = HandMadeBeat::Complete();
    CPeltrixInterface peltrix;
};

TEST(Interface, NewInterfaceHoldsTheDefaults)
{
    CPeltrixInterface peltrix;
    EXPECT_EQ(peltrix.GetSignalLength(), 1200);
    EXPECT_EQ(peltrix.GetBasalSignalLength(), 1200);
    EXPECT_EQ(peltrix.GetHearRate(), 60.0f);
    EXPECT_EQ(peltrix.GetJSTDistance(), -1.0f);
    EXPECT_EQ(peltrix.GetQStep(), 1.0f);
    EXPECT_EQ(peltrix.GetFs(), 1.0f);
    EXPECT_TRUE(peltrix.GetPrintInfo().picture.IsNull());
    peltrix.SetFs(2.0f);
    EXPECT_EQ(peltrix.GetFs(), 2.0f);
    EXPECT_TRUE(peltrix.SetLanguage(1));
    EXPECT_FALSE(peltrix.SetLanguage(3));
    EXPECT_FALSE(peltrix.SetLanguage(-1));
}

// With a QApplication, StartClose ends with kResultCancelled without ever showing the dialog,
// unlike the client without one, which gets kResultNoWindow.
TEST_F(InterfaceTest, StartCloseEndsWithTwoWithoutShowingTheWindow)
{
    ShowCounter counter;
    EXPECT_EQ(peltrix.StartClose(), kResultCancelled);
    EXPECT_EQ(counter.shown, 0);
}

// Start does not return until the callback ends the window, so each Start here is ended once by
// closing and once by Escape.
TEST_F(InterfaceTest, StartWaitsForTheUserAndClosingOrEscapeCancels)
{
    ShowCounter counter;
    WhenModal closing([](QWidget* window) { window->close(); });
    EXPECT_EQ(peltrix.Start(), kResultCancelled);
    EXPECT_EQ(counter.shown, 1);

    WhenModal escaping([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), "Peak exercise");
        // The window size matches the 1021 by 679 picture size checked in the print tests.
        EXPECT_EQ(window->size(), QSize(1021, 679));
        PressKey(window, Qt::Key_Escape, Qt::NoModifier);
    });
    EXPECT_EQ(peltrix.Start(), kResultCancelled);
}

// With printing off, Ctrl+P leaves the dialog open and the picture empty, so a timer sends Escape
// 20 ms later to end it; with printing on, Ctrl+P alone ends it with kResultPicture.
TEST_F(InterfaceTest, PrintKeyEndsWithAPictureOnlyWhenPrintingIsAllowed)
{
    peltrix.SetPrintingState(false);
    WhenModal refused([](QWidget* window) {
        PressKey(window, Qt::Key_P, Qt::ControlModifier);
        QTimer::singleShot(20, window, [window] {
            PressKey(window, Qt::Key_Escape, Qt::NoModifier);
        });
    });
    EXPECT_EQ(peltrix.Start(), kResultCancelled);
    EXPECT_TRUE(peltrix.GetPrintInfo().picture.IsNull());

    peltrix.SetPrintingState(true);
    WhenModal printing([](QWidget* window) { PressKey(window, Qt::Key_P, Qt::ControlModifier); });
    EXPECT_EQ(peltrix.Start(), kResultPicture);
    EXPECT_EQ(peltrix.GetPrintInfo().picture.width, 1021);
}

// A plain C copies nothing; Ctrl+C copies the 1021 by 679 frame but does not end the dialog, so
// the callback has to close the window itself.
TEST_F(InterfaceTest, CtrlCPutsTheFrameOnTheClipboardAndTheDialogStaysOpen)
{
    QGuiApplication::clipboard()->clear();
    WhenModal whenModal([](QWidget* window) {
        PressKey(window, Qt::Key_C, Qt::NoModifier);
        EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
        PressKey(window, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1021, 679));
        window->close();
    });
    EXPECT_EQ(peltrix.Start(), kResultCancelled);
}

// StartPrint renders without showing anything; screen 0 is the measurement screen, and the client
// rectangle's right and bottom equal the picture's size.
TEST_F(InterfaceTest, StartPrintRendersTheMeasurementScreenWithoutShowingIt)
{
    ShowCounter counter;
    peltrix.StartPrint(kPrintMeasurementScreen, kAVL);
    EXPECT_EQ(counter.shown, 0);
    const DMPrintInfo avl = peltrix.GetPrintInfo();
    ASSERT_FALSE(avl.picture.IsNull());
    EXPECT_EQ(avl.screen, 0);
    EXPECT_EQ(avl.picture.width, 1021);
    EXPECT_EQ(avl.picture.height, 679);
    EXPECT_EQ(avl.clientRect.right, 1021);
    EXPECT_EQ(avl.clientRect.bottom, 679);

    // Another lead gives another picture (the same beat, another lead name).
    peltrix.StartPrint(kPrintMeasurementScreen, kI);
    ASSERT_FALSE(peltrix.GetPrintInfo().picture.IsNull());
    EXPECT_NE(peltrix.GetPrintInfo().picture.pixels, avl.picture.pixels);
}

TEST_F(InterfaceTest, StartPrintRefusesUnknownScreensAndLeadsWithoutAPicture)
{
    peltrix.StartPrint(kPrintMeasurementScreen, kI);
    ASSERT_FALSE(peltrix.GetPrintInfo().picture.IsNull());
    ShowCounter counter;
    // Pairs of screen code and lead: screens 4 and -1, leads 12 and -1, and the table screen with
    // lead 12. Each refused call must clear the picture made just before, which the ASSERT above
    // shows was not empty.
    const int refused[][2] = {{4, 0}, {-1, 0}, {1, 12}, {1, -1}, {kPrintTableScreen, 12}};
    for (const auto& arguments : refused) {
        peltrix.StartPrint(arguments[0], arguments[1]);
        EXPECT_TRUE(peltrix.GetPrintInfo().picture.IsNull()) << arguments[0] << ", " << arguments[1];
    }
    EXPECT_EQ(counter.shown, 0);
}

// Dark means all three channels are below 90.
bool IsDark(QRgb pixel)
{
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// Pixels of the picture inside a rectangle that pass the test.
int CountPixels(const DMPicture& picture, const DMRect& r, bool (*test)(QRgb))
{
    // Walks the half-open rectangle row by row, from top to bottom - 1 and left to right - 1, and
    // indexes the row-major pixels as y * width + x in size_t. The rectangle is not clipped to the
    // picture.
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            count += test(picture.pixels[std::size_t(y) * picture.width + x]) ? 1 : 0;
        }
    }
    return count;
}

// The three screens are rendered one after another without showing the dialog, and each record
// keeps its own screen number: table 3, comparison 1, measurement 0.
TEST_F(InterfaceTest, StartPrintRendersTheTableAndComparisonScreensWithTheirScreenNumbers)
{
    ShowCounter counter;
    peltrix.StartPrint(kPrintTableScreen, kI);
    const DMPrintInfo table = peltrix.GetPrintInfo();
    peltrix.StartPrint(kPrintComparisonScreen, kI);
    const DMPrintInfo comparison = peltrix.GetPrintInfo();
    peltrix.StartPrint(kPrintMeasurementScreen, kI);
    const DMPrintInfo measurement = peltrix.GetPrintInfo();
    EXPECT_EQ(counter.shown, 0);
    ASSERT_FALSE(table.picture.IsNull());
    ASSERT_FALSE(comparison.picture.IsNull());
    ASSERT_FALSE(measurement.picture.IsNull());
    EXPECT_EQ(table.screen, 3);
    EXPECT_EQ(comparison.screen, 1);
    EXPECT_EQ(measurement.screen, 0);

    // The table's lead names in their purple header cells.
    const auto purple = [](QRgb p) { return qRed(p) > qGreen(p) + 40 && qBlue(p) > qGreen(p) + 40 && qGreen(p) < 120; };
    const DMRect header{163, 101, 216, 120};
    EXPECT_GT(CountPixels(table.picture, header, purple), 5);
    EXPECT_EQ(CountPixels(comparison.picture, header, purple), 0);
    // The comparison screen names the lead at the top left of its wide view, where the
    // measurement screen has its panel of wave labels.
    const DMRect wideTitle{39, 112, 84, 122};
    // More than five dark pixels count as text being drawn there; on the other two screens the
    // same rectangle has none.
    EXPECT_GT(CountPixels(comparison.picture, wideTitle, IsDark), 5);
    EXPECT_EQ(CountPixels(measurement.picture, wideTitle, IsDark), 0);
    EXPECT_EQ(CountPixels(table.picture, wideTitle, IsDark), 0);
}

// Print code zero shows the dialog once, and Ctrl+F1 ends it with a picture.
TEST_F(InterfaceTest, StartPrintWithCodeZeroWaitsForTheUserLikeStart)
{
    ShowCounter counter;
    WhenModal whenModal([](QWidget* window) { PressKey(window, Qt::Key_F1, Qt::ControlModifier); });
    peltrix.StartPrint(kPrintInteractive, kV3);
    EXPECT_EQ(counter.shown, 1);
    EXPECT_FALSE(peltrix.GetPrintInfo().picture.IsNull());
}

// The copy is taken before a second capture and the destruction of the interface, so neither may
// change the pixels it holds.
TEST(InterfacePicture, StaysValidAfterTheInterfaceIsDestroyed)
{
    HandMadeBeat beat = HandMadeBeat::Complete();
    DMPrintInfo kept;
    {
        auto peltrix = std::make_unique<CPeltrixInterface>();
        for (int lead = 0; lead < kLeadCount; ++lead) {
            peltrix->GetLeadInformation()[lead] = beat.Lead(lead);
        }
        peltrix->SetSignalLength(1000);
        peltrix->StartPrint(kPrintMeasurementScreen, kII);
        kept = peltrix->GetPrintInfo();
        // A second capture replaces the record inside, not the copy outside.
        peltrix->StartPrint(kPrintMeasurementScreen, kV1);
    }
    // One 32-bit value per pixel of the 1021 by 679 frame.
    ASSERT_EQ(kept.picture.pixels.size(), std::size_t(1021) * 679);
    // QImage wraps the buffer without copying it; matching the first pixel shows the stored values
    // use the QRgb layout of Format_RGB32.
    const QImage image(reinterpret_cast<const uchar*>(kept.picture.pixels.data()), kept.picture.width,
                       kept.picture.height, QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(0, 0), kept.picture.pixels[0]);
}

}  // namespace
}  // namespace zave::measure
