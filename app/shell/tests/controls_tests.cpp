// The shell's own controls, the status bar, the splash window and the progress dialog.

#include "shell_fixture.h"

#include "zave/resources.h"
#include "zave/shell/mac_slider.h"
#include "zave/shell/own_controls.h"
#include "zave/shell/status_splash.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>

namespace shell_test {
namespace {

TEST(OwnControls, BitButtonDrawsAtMost19CaptionCharacters)
{
    CBitButton button;
    button.setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY"));
    // A 25-letter caption is drawn as its first 19 letters.
    EXPECT_EQ(button.DrawnCaption(), QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
    EXPECT_TRUE(button.LoadBitmaps(276, 276, 0x00FF00, 47));
    EXPECT_EQ(button.GetImageCount(), 2);
    EXPECT_EQ(button.GetMaskColor(), 0x00FF00u);
    // A pair of resources that cannot be found makes LoadBitmaps fail.
    EXPECT_FALSE(CBitButton().LoadBitmaps(9999, 9999, 0, 16));
}

void Type(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
}

TEST(OwnControls, ComboCompletesTypedTextFromItsEntries)
{
    GoComboBox combo;
    combo.SetHistoryParams(-1, 0, 0, 0);
    combo.addItem(QStringLiteral("Cardio"));
    combo.addItem(QStringLiteral("Clinic"));
    // With no current entry the edit starts empty, so the first key starts the completion.
    combo.setCurrentIndex(-1);
    combo.show();
    QLineEdit* edit = combo.lineEdit();
    Type(&combo, Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(edit->text(), QStringLiteral("Cardio"));  // the first entry that begins with "c"
    Type(&combo, Qt::Key_L, QStringLiteral("l"));
    // "cl" completes to "Clinic". The added "inic" stays selected, so the next key replaces it.
    EXPECT_EQ(edit->text(), QStringLiteral("Clinic"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("inic"));
    Type(&combo, Qt::Key_Backspace, QString());
    EXPECT_EQ(edit->text(), QStringLiteral("Cl"));  // deleting does not complete again
    EXPECT_EQ(combo.GetLastText(), QStringLiteral("Cl"));
}

TEST(OwnControls, ComboHistoryIgnoresCaseAndEmptyTexts)
{
    GoComboBox combo;
    combo.addItem(QStringLiteral("Clinic"));
    // "clinic" counts as the existing "Clinic": the call reports true, yet no entry is added.
    EXPECT_TRUE(combo.AddToHistory(QStringLiteral("clinic")));
    EXPECT_EQ(combo.count(), 1);
    EXPECT_FALSE(combo.AddToHistory(QString()));
    EXPECT_TRUE(combo.AddToHistory(QStringLiteral("Cardio")));
    // A new entry goes to the top of the list.
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Cardio"));
}

TEST(OwnControls, DisplayFieldShowsItsTextOnRedCellsDuringAnAlarm)
{
    CDisplayWnd field;
    field.resize(120, 30);
    field.setText(QStringLiteral("888"));
    field.SetTextColor(0x00FF00);
    field.SetAlarm(1);
    const QImage alarm = field.grab().toImage();
    int red = 0, black = 0;
    for (int x = 0; x < alarm.width(); ++x) {
        // Only the middle row is scanned, across the whole width of the field.
        const QColor c = alarm.pixelColor(x, alarm.height() / 2);
        red += c == QColor(255, 0, 0);
        black += c == QColor(0, 0, 0);
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(black, 0);  // the field around the text stays black
    field.SetAlarm(0);
    const QImage calm = field.grab().toImage();
    for (int x = 0; x < calm.width(); ++x)
        ASSERT_NE(calm.pixelColor(x, calm.height() / 2), QColor(255, 0, 0));
}

TEST(OwnControls, ListBoxMakesTheClickedItemCurrent)
{
    CListBoxEx list;
    list.addItems({QStringLiteral("Standard"), QStringLiteral("Precordial")});
    list.resize(150, 60);
    list.show();
    EXPECT_EQ(list.GetCurrentItem(), 0);
    const QPoint at = list.visualItemRect(list.item(1)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
    EXPECT_EQ(list.GetCurrentItem(), 1);
    EXPECT_FALSE(list.grab().isNull());
}

struct SliderFixture : ::testing::Test {
    // Two zones, 100..500 and 700..800. The range 0..1000 spread over 200 pixels makes 5 positions
    // per pixel, so zone 0 spans pixels 20 to 100.
    SliderFixture()
    {
        document.GetStoreZones().push_back(new CStoreZone(100, 500));
        document.GetStoreZones().push_back(new CStoreZone(700, 800));
        slider.SetDocument(&document);
        slider.setRange(0, 1000);
        slider.resize(200, 24);
        slider.show();
    }
    void Mouse(QEvent::Type type, int x)
    {
        // y 20 lies on the marker strip along the bottom of the 24-pixel slider.
        const QPointF at(x, 20);
        QMouseEvent event(type, at, slider.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }
    CStoreZone& zone() { return *document.GetStoreZones()[0]; }

    // Declared before document, so the data root exists when the document is built.
    zave::testing::TempDataRoot root;
    CMervaneDoc document;
    CMacSliderCtrl slider;
};

TEST_F(SliderFixture, DraggingAZoneStartMovesItAndCountsTheStoredFrames)
{
    Mouse(QEvent::MouseButtonPress, 25);  // the start marker at pixel 20
    EXPECT_EQ(slider.GetDraggedZone(), 0);
    Mouse(QEvent::MouseMove, 10);
    // Pixel 10 is position 50, and the document's stored count follows the moved start.
    EXPECT_EQ(zone().GetStart(), 50u);
    EXPECT_EQ(document.GetStoredSamples(), 50u);
    Mouse(QEvent::MouseMove, 100);  // onto its end: refused
    EXPECT_EQ(zone().GetStart(), 50u);
    Mouse(QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(slider.GetDraggedZone(), -1);
    EXPECT_EQ(slider.value(), 0);  // the slider itself never saw the drag
}

TEST_F(SliderFixture, AZoneEndCannotEnterTheNextZone)
{
    Mouse(QEvent::MouseButtonPress, 90);  // the end marker, 4 to 14 pixels before pixel 100
    ASSERT_EQ(slider.GetDraggedZone(), 0);
    // Pixel 150 is 750, inside the zone 700..800. Pixel 130 is 650, between the zones. Pixel 250
    // is 1250, beyond the range.
    Mouse(QEvent::MouseMove, 150);  // 750: inside the next zone
    EXPECT_EQ(zone().GetEnd(), 500u);
    Mouse(QEvent::MouseMove, 130);  // 650
    EXPECT_EQ(zone().GetEnd(), 650u);
    Mouse(QEvent::MouseMove, 250);  // beyond the slider
    EXPECT_EQ(zone().GetEnd(), 650u);
    Mouse(QEvent::MouseButtonRelease, 130);
}

TEST_F(SliderFixture, RangeShowsOnlyWhileOneIsBeingStored)
{
    EXPECT_FALSE(slider.HasRange());
    slider.BeginRange(300);
    EXPECT_TRUE(slider.HasRange());
    slider.SetRangeEnd(400);
    EXPECT_EQ(slider.GetRangeStart(), 300);
    EXPECT_EQ(slider.GetRangeEnd(), 400);
    slider.ClearRange();
    EXPECT_FALSE(slider.HasRange());
    EXPECT_FALSE(slider.grab().isNull());
}

TEST(StatusBar, BlinkingKeepsOneTimerAndStopsOnTheSecondFrame)
{
    CMervaneStatusBar bar;
    bar.AddIndicatorPane();
    bar.StartBlinking();
    // A second start keeps the single timer.
    bar.StartBlinking();
    bar.OnTimer(1);
    EXPECT_EQ(bar.GetFrameOffset(), 0);
    bar.OnTimer(1);
    // The first tick leaves the offset at 0 and the second sets it to 32.
    EXPECT_EQ(bar.GetFrameOffset(), 32);
    bar.OnTimer(1);
    bar.StopBlinking();
    EXPECT_EQ(bar.GetFrameOffset(), 32);
    EXPECT_FALSE(bar.IsBlinking());
}

TEST(Splash, AKeyHidesItAndIsSwallowed)
{
    QMainWindow owner;
    CSplashWnd::EnableSplashScreen(TRUE);
    CSplashWnd::ShowSplashScreen(&owner);
    ASSERT_NE(CSplashWnd::GetInstance(), nullptr);
    // A second show while one is up makes no new window.
    CSplashWnd::ShowSplashScreen(&owner);  // one at a time
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The key is reported as handled and the splash goes away.
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(&key));
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(&key));  // gone: keys pass again
    CSplashWnd::EnableSplashScreen(FALSE);
    // With the splash disabled, showing it makes none.
    CSplashWnd::ShowSplashScreen(&owner);
    EXPECT_EQ(CSplashWnd::GetInstance(), nullptr);
    // Deferred deletions are delivered before owner goes out of scope.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace shell_test
