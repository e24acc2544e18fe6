// The position, progress, stimulation and small dialogs.

#include "zave/testing/temp_data_root.h"
#include "zave/core/settings.h"
#include "zave/docview/main_thread.h"
#include "zave/docview/wnd.h"
#include "zave/registry.h"
#include "zave/resources.h"
#include "zave/signal/lead_protocol.h"
#include "zave/widgets/color_combo.h"
#include "zave/widgets/position_dialog.h"
#include "zave/widgets/progress_dialog.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/stim_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using zave::docview::FindControl;

// Writes a value straight under the general settings key, where LoadPreferences reads it.
void SetSetting(const char* name, DWORD value)
{
    CRegKey key;
    key.Open(HKEY_LOCAL_MACHINE, zave::settings::kGeneralKey, KEY_ALL_ACCESS);
    key.SetDWORDValue(name, value);
}

TEST(NameDialog, KeepsAtMost60Characters)
{
    CNameDlg name;
    // CreateDialogWindow is used without DoModal, which would delete the dialog, so unique_ptr
    // owns it here.
    std::unique_ptr<QDialog> dialog(name.CreateDialogWindow());
    auto* edit = FindControl<QLineEdit>(dialog.get(), CNameDlg::kNameEdit);
    // Seventy characters go in, the edit's limit keeps 60, and accept copies those 60.
    edit->setText(QString(70, u'x'));
    dialog->accept();
    EXPECT_EQ(name.m_Name, std::string(60, 'x'));
}

// The colour list's order when sorted: darker first; equally bright colours by their parts.
TEST(ColorComboBox, DefaultColoursFollowTheChannelTableAndSortDarkerFirst)
{
    CColorComboBox combo;
    combo.AddDefaultColors();
    // Seven default entries, each matching CProtocol's colour for its index; the first entry shows
    // no text.
    ASSERT_EQ(combo.count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(combo.GetColor(i), CProtocol::ColorFromIndex(SHORT(i))) << i;
    EXPECT_TRUE(combo.itemText(0).isEmpty());
    const struct {
        COLORREF first, second;
        int order;
    } cases[] = {{RGB(10, 20, 30), RGB(10, 20, 30), 0}, {RGB(0, 0, 128), RGB(0, 0, 255), -1},
                 {RGB(255, 255, 255), RGB(0, 0, 0), 1}, {RGB(255, 0, 0), RGB(0, 0, 255), -1}};
    for (const auto& c : cases) {
        const int order = CColorComboBox::CompareColors(c.first, c.second);
        // Only the sign of CompareColors is checked. Equal colours give 0, the dark blue sorts
        // before the bright blue, white sorts after black, and red comes before blue.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << std::hex << c.first << " " << c.second;
    }
}

TEST(PositionDialog, TakesMinutesAndSecondsAndRefusesOtherTexts)
{
    // 61 minutes and 5 seconds in milliseconds. The text shows minutes within the hour, so it
    // reads 01:05.
    CPositionDialog dialog((61 * 60 + 5) * 1000);
    EXPECT_EQ(dialog.GetPositionText(), QStringLiteral("01:05"));
    auto* edit = FindControl<QLineEdit>(&dialog, 1015);
    ASSERT_NE(edit, nullptr);
    for (const char* refused : {"60:00", "1:05", "01:5x"}) {
        edit->setText(QString::fromLatin1(refused));
        // Accepting with a refused text keeps the dialog from being accepted. The valid 59:59
        // below is read as 3,599,000 ms.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << refused;
    }
    edit->setText(QStringLiteral("59:59"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPosition(), 3'599'000);
}

TEST(PositionDialog, SpinningBelowZeroShowsZero)
{
    CPositionDialog dialog(1000);
    // The spin control 1016 holds two tool buttons named up and down. Here each down click takes a
    // second off: 1000 ms, then 0, then -1000.
    auto* down = FindControl<QWidget>(&dialog, 1016)->findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(down, nullptr);
    down->click();
    down->click();
    EXPECT_EQ(dialog.GetPositionText(), QStringLiteral("00:00"));
    // Before accept the position may be negative while the text shows 00:00; accept brings it to
    // 0.
    EXPECT_EQ(dialog.GetPosition(), -1000);
    dialog.accept();
    EXPECT_EQ(dialog.GetPosition(), 0);
}

TEST(SavePreference, SpinsStayWithinTheLimitsAndChooseTheSummary)
{
    zave::testing::TempDataRoot root;
    CSavePreference_Dlg preferences;
    preferences.m_Seconds = 60;
    std::unique_ptr<QDialog> dialog(preferences.CreateDialogWindow());
    auto* spin = FindControl<QWidget>(dialog.get(), 404);
    // Up at 60 leaves 60 but still picks the summary format and checks its button.
    spin->findChild<QToolButton*>(QStringLiteral("up"))->click();
    EXPECT_EQ(preferences.m_Seconds, 60);
    EXPECT_EQ(preferences.m_Mode, CSavePreference_Dlg::kSummary);
    EXPECT_TRUE(FindControl<QRadioButton>(dialog.get(), 403)->isChecked());
    EXPECT_EQ(FindControl<QLabel>(dialog.get(), 405)->text(), QStringLiteral("60"));
}

TEST(SavePreference, AStoredStudyIsOfferedNothingFuller)
{
    zave::testing::TempDataRoot root;
    CSavePreference_Dlg standard;
    standard.m_Mode = CSavePreference_Dlg::kStandard;
    standard.m_Restricted = 1;
    std::unique_ptr<QDialog> first(standard.CreateDialogWindow());
    // Of the controls 401 to 406, only the standard button 401 stays enabled; the others are the
    // complete and summary buttons and the seconds controls.
    for (int id : {402, 403, 404, 405, 406})
        EXPECT_FALSE(FindControl<QWidget>(first.get(), id)->isEnabled()) << id;
    EXPECT_TRUE(FindControl<QWidget>(first.get(), 401)->isEnabled());

    CSavePreference_Dlg summary;
    summary.m_Mode = CSavePreference_Dlg::kSummary;
    summary.m_Restricted = 1;
    summary.m_Seconds = 30;
    std::unique_ptr<QDialog> second(summary.CreateDialogWindow());
    EXPECT_FALSE(FindControl<QWidget>(second.get(), 402)->isEnabled());
    // In restricted summary the stored 30 is the maximum, so raising does nothing, and thirty
    // lowerings stop at the minimum of 10.
    summary.OnSpin(-1);
    EXPECT_EQ(summary.m_Seconds, 30);
    for (int i = 0; i < 30; ++i)
        summary.OnSpin(1);
    EXPECT_EQ(summary.m_Seconds, 10);
}

// What the format dialog offers as it opens: the checked format, the enabled choices (the seconds'
// arrows 404 among them) and the seconds shown.
struct FormatOffered {
    // Id of the checked format button, or 0 when none is checked.
    int checked = 0;
    // Enabled ids, in the order 402, 401, 403, 404 in which RunFormatDialog checks them.
    std::vector<int> enabled;
    QString seconds;
    // The defaulted comparison serves EXPECT_EQ, and PrintTo lets gtest print a failing value
    // readably.
    bool operator==(const FormatOffered&) const = default;
    friend void PrintTo(const FormatOffered& o, std::ostream* out)
    {
        *out << "checked " << o.checked << ", enabled {";
        for (int id : o.enabled)
            *out << id << " ";
        *out << "}, seconds " << o.seconds.toStdString();
    }
};

// Runs the format dialog as the program does; the user clicks `control` (none: 0; an arrow: 404
// up, -404 down), then OK (1) or Cancel (2). What it offered as it opened.
FormatOffered RunFormatDialog(CSavePreference_Dlg& format, int control, int answer)
{
    FormatOffered offered;
    // A zero-delay timer fires once DoModal's event loop runs, so the open modal dialog can be
    // inspected and clicked from inside it.
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        for (int id : {402, 401, 403})
            if (FindControl<QRadioButton>(window, id)->isChecked())
                offered.checked = id;
        for (int id : {402, 401, 403, 404})
            if (FindControl<QWidget>(window, id)->isEnabled())
                offered.enabled.push_back(id);
        offered.seconds = FindControl<QLabel>(window, 405)->text();
        // The sign picks the arrow. Only ±404 reaches the arrows; any other non-zero id is clicked
        // as a button.
        const QString arrow = QString::fromLatin1(control > 0 ? "up" : "down");
        if (std::abs(control) == 404)
            FindControl<QWidget>(window, 404)->findChild<QToolButton*>(arrow)->click();
        else if (control)
            FindControl<QAbstractButton>(window, control)->click();
        // Clicking OK or Cancel ends exec, so DoModal returns that id.
        FindControl<QAbstractButton>(window, answer)->click();
    });
    EXPECT_EQ(format.DoModal(), answer);
    return offered;
}

// Every format the dialog opens on, of a study stored or not, and every choice clicked: Cancel
// leaves the format and the seconds as they were, so that the next run offers what this one did;
// OK keeps what an enabled choice chose. A stored study is offered nothing fuller than it keeps.
TEST(SavePreference, CancelLeavesTheFormatAsItWasAndOkKeepsTheChoice)
{
    zave::testing::TempDataRoot root;
    using D = CSavePreference_Dlg;
    const std::vector<int> all = {402, 401, 403, 404};
    const struct {
        short mode;
        BYTE restricted;
        int checked;
        std::vector<int> enabled;
        short up;  // the seconds after the up arrow, from 30
    } opens[] = {
        {D::kComplete, 0, 402, all, 31},   {D::kComplete, 1, 402, all, 31},
        {D::kStandard, 0, 401, all, 31},   {D::kStandard, 1, 401, {401}, 30},
        {D::kSummary, 0, 403, all, 31},    {D::kSummary, 1, 403, {401, 403, 404}, 30},
    };
    const struct {
        int control;
        short mode;  // the format it chooses
        int checked;
    } choices[] = {{402, D::kComplete, 402}, {401, D::kStandard, 401}, {403, D::kSummary, 403},
                   {404, D::kSummary, 403},  {-404, D::kSummary, 403}};
    for (const auto& o : opens)
        for (const auto& c : choices)
            for (int answer : {2, 1}) {  // Cancel, OK
                SCOPED_TRACE("format " + std::to_string(o.mode) + (o.restricted ? " stored" : "") + ", control " +
                             std::to_string(c.control) + (answer == 1 ? ", OK" : ", Cancel"));
                D format;
                format.m_Mode = o.mode;
                format.m_Seconds = 30;
                format.m_Restricted = o.restricted;
                const FormatOffered first = RunFormatDialog(format, c.control, answer);
                EXPECT_EQ(first, (FormatOffered{o.checked, o.enabled, QStringLiteral("30")}));
                // A click on a disabled control changes nothing, so a choice counts only when its
                // control was enabled and OK was pressed.
                const bool enabled = std::count(o.enabled.begin(), o.enabled.end(), std::abs(c.control)) > 0;
                const bool taken = answer == 1 && enabled;
                // The seconds stay 30 unless an arrow was taken. Up gives o.up: 31, or 30 in
                // restricted summary. Down gives 29.
                const short seconds = !taken || std::abs(c.control) != 404 ? 30 : c.control > 0 ? o.up : 29;
                EXPECT_EQ(format.m_Mode, taken ? c.mode : o.mode);
                EXPECT_EQ(format.m_Seconds, seconds);
                // A second run, cancelled without clicks, shows what the next opening offers.
                // After Cancel or an ignored click that matches the first run; after a taken
                // choice, the chosen button is checked.
                const FormatOffered next = RunFormatDialog(format, 0, 2);
                if (!taken)
                    EXPECT_EQ(next, first);
                else
                    EXPECT_EQ(next.checked, c.checked);
                EXPECT_EQ(next.seconds, QString::number(seconds));
            }
}

TEST(SavePreference, OnlyTheSummaryWritesItsSeconds)
{
    zave::testing::TempDataRoot root;
    SetSetting("TimeResume", DWORD(25));
    CSavePreference_Dlg preferences;
    preferences.LoadPreferences();
    EXPECT_EQ(preferences.m_Seconds, 25);
    preferences.m_Seconds = 40;
    // Formats 0 and 1 must not write TimeResume, so the stored 25 survives while SaveFormat
    // follows the mode.
    for (short mode : {short(0), short(1)}) {
        preferences.m_Mode = mode;
        preferences.SavePreferences();
        CRegKey key;
        key.Open(HKEY_LOCAL_MACHINE, "Software\\Quenvar\\ZAVE\\General");
        // format starts at 9, so a missing value cannot pass for mode 0.
        DWORD seconds = 0, format = 9;
        key.QueryDWORDValue("TimeResume", seconds);
        key.QueryDWORDValue("SaveFormat", format);
        EXPECT_EQ(seconds, 25u);
        EXPECT_EQ(format, DWORD(mode));
    }
    // Format 2 is the one that writes the seconds, so a fresh object reads 40 back.
    preferences.m_Mode = 2;
    preferences.SavePreferences();
    CSavePreference_Dlg reread;
    reread.LoadPreferences();
    EXPECT_EQ(reread.m_Seconds, 40);
    EXPECT_EQ(reread.m_Mode, 2);
}

TEST(OperatingSystem, ButtonsChooseAndTheCloseBoxChoosesNothing)
{
    COperativeSystem choice;
    std::unique_ptr<QDialog> dialog(choice.CreateDialogWindow());
    // Button 1584 stores choice 2 and accepts the dialog.
    FindControl<QPushButton>(dialog.get(), 1584)->click();
    EXPECT_EQ(choice.m_Choice, 2);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    std::unique_ptr<QDialog> again(choice.CreateDialogWindow());
    again->show();
    // Closing a shown dialog rejects it, which resets the choice to 0.
    again->close();  // the close box
    EXPECT_EQ(choice.m_Choice, 0);
}

TEST(StimDialog, ShowsTheChannelAndTakesTheChoiceOnlyOnOk)
{
    EXPECT_EQ(CStimDialog::ChannelText(0), QStringLiteral("i1"));
    CStimDialog stim;
    stim.m_Channel = 3;
    QDialog* window = stim.CreateDialogWindow();
    auto* combo = FindControl<QComboBox>(window, CStimDialog::kChannelCombo);
    auto* enabled = FindControl<QCheckBox>(window, CStimDialog::kEnabledCheck);
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(enabled, nullptr);
    // Sixteen channels, shown i1 to i16, with channel 3 preselected as i4.
    EXPECT_EQ(combo->count(), 16);
    EXPECT_EQ(combo->currentText(), QStringLiteral("i4"));
    EXPECT_EQ(combo->itemText(15), QStringLiteral("i16"));

    combo->setCurrentIndex(15);
    enabled->setChecked(true);
    // Reject copies nothing back, so the new index and the check are dropped.
    window->reject();
    EXPECT_EQ(stim.m_Channel, 3);
    EXPECT_EQ(stim.m_Enabled, 0);
    // Accepting the same window copies index 15, the check and the text i16.
    window->accept();
    EXPECT_EQ(stim.m_Channel, 15);
    EXPECT_EQ(stim.m_Enabled, 1);
    EXPECT_EQ(stim.m_ChannelText, "i16");
    // The window came from CreateDialogWindow without DoModal, so the test deletes it.
    delete window;
}

TEST(MessageDialog, RunsOnTheMainThreadOneAtATime)
{
    CMsgDialog message("Error: No device found", "No ECG device has been found.", nullptr, TRUE);
    std::thread runner = CMsgDialog::RunInThread(&message);
    ASSERT_TRUE(runner.joinable());
    CMsgDialog second("second", "second");
    // A second start while the first is running returns a thread that is not joinable.
    std::thread refused = CMsgDialog::RunInThread(&second);
    EXPECT_FALSE(refused.joinable());
    // The dialog appears on the main thread, modal; closing it ends its thread.
    QString title, text;
    bool okEnabled = false;
    QTimer closer;
    // Every 10 ms, looks for the modal message dialog on the main thread, records what it shows
    // and accepts it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = shown->windowTitle();
            text = FindControl<QLabel>(shown, 1063)->text();
            okEnabled = FindControl<QPushButton>(shown, 1)->isEnabled();
            shown->accept();
        }
    });
    closer.start(10);
    // Waits up to 60 seconds for the worker's DoModal to return and clear the running flag. The
    // dialog itself is run on the main thread, so this wait has to serve main-thread requests.
    EXPECT_TRUE(zave::docview::WaitServingMainThreadRequests([] { return !CMsgDialog::IsRunningInThread(); },
                                                             std::chrono::seconds(60)));
    closer.stop();
    EXPECT_EQ(title, QStringLiteral("Error: No device found"));
    EXPECT_EQ(text, QStringLiteral("No ECG device has been found."));
    EXPECT_TRUE(okEnabled);
    // A joinable std::thread must be joined before it is destroyed.
    runner.join();
}

TEST(Progress, ShowsThePercentageAndFreesItsParent)
{
    // Loads the English texts so that the caption resolves to Saving Data; the library is reset to
    // none at the end.
    zave::resources::SetResourceLibrary(zave::resources::LoadLanguageLibrary("ZAVE-Eng").library);
    QWidget parent;
    parent.show();
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create(&parent));
    // Create disables the owner but leaves the progress window itself enabled.
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_TRUE(progress.isEnabled());
    progress.SetRange(0, 200);
    progress.SetPos(100);
    EXPECT_EQ(progress.GetPercentText(), QStringLiteral("50%"));
    progress.SetPos(200);
    EXPECT_EQ(progress.GetPercentText(), QStringLiteral("100%"));
    progress.SetPos(300);
    // 300 lies beyond 0 to 200, so the percentage wraps to 50%.
    EXPECT_EQ(progress.GetPercentText(), QStringLiteral("50%"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Saving Data"));
    progress.DestroyWindow();
    // DestroyWindow re-enables the owner that Create disabled.
    EXPECT_TRUE(parent.isEnabled());
    zave::resources::SetResourceLibrary(nullptr);
}

}  // namespace
