// Every window, bar, menu and dialog of the program speaks the language chosen at start-up:
// each text it shows comes from that language's library (or is data: a number, a lead or a
// protocol name), and none is left in another of the program's languages.

#include "language_check.h"
#include "fast_signal_fixture.h"

#include "zave/testing/foreign_words.h"

#include "zave/document/comment_dlg.h"
#include "zave/document/confirm_mark_dlg.h"
#include "zave/document/item_dialogs.h"
#include "zave/docview/command.h"
#include "zave/docview/wnd.h"
#include "zave/exercise/ergo_bar_rules.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/next_stage_dlg.h"
#include "zave/exercise/ui/protocol_choice.h"
#include "zave/exercise/ui/protocol_editor_dlg.h"
#include "zave/exercise/ui/ramp_editor_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/resources.h"
#include "zave/shell/mervane_app.h"
#include "zave/shell/ptv_ctrl_bar.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/small_dialogs.h"
#include "zave/widgets/position_dialog.h"
#include "zave/widgets/progress_dialog.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/stim_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>

#include <functional>
#include <map>
#include <set>

namespace shell_test {
namespace {

namespace ui = zave::exercise::ui;
namespace ids = zave::shell::ids;

// Texts the program's languages write alike, so one language's library may show another's.
const QStringList kShared = {
    // Lead, wave and interval names: the same notation in every language.
    "AVR", "AVL", "AVF", "QRS", "QRSd", "Pd", "Td", "PRseg", "PRint", "QT", "ECG",
    // Units, and oxygen uptake with its units.
    "METs", "MET", "Kgm/min", "ml/min*Kg", "km/h", "V'O2\n(METs)", "V'O2\n(ml/min*Kg)",
    // Names: the program, the operating systems of the first-run question, the window
    // functions of the late-potential set-up, the late-potential dialog's caption.
    "ZAVE", "XP", "VISTA", "Blackman", "Hamming", "Hanning", "LPA",
    // The identifier column of the patient and attendant searches.
    "ID",
    // The late-potential recording's commands, named alike in every language.
    "START PTV", "STOP PTV",
    // Words spelt alike in English, Spanish and Portuguese.
    "OK", "No", "Fax", "e-mail", "E-mail", "General", "Normal", "Visible", "Color", "Basal", "Zoom", "Ergo",
    "Temporal", "Frontal",
    // Spelt alike in English and Portuguese.
    "Amplitude [mV]",
    // The placeholder of fields the dialog fills when it opens.
    "XXX"};

// The dialogs the program builds while a test runs or on an item of a view, made as it makes them.
const std::vector<std::pair<const char*, std::function<QWidget*()>>> kDialogs = {
    {"blood pressure", [] { return new CBloodPressure; }},
    {"basal pressures", [] { return new CBloodPresureBasal; }},
    {"next stage", [] { return new CNextStageDlg(ui::IDD_NEXT_STAGE); }},
    {"stage end notice", [] { return new CNextStageDlg(ui::IDD_STAGE_END_NOTICE); }},
    {"protocol choice", [] { return new CSelectErgoProtocol; }},
    {"protocol name", [] { return new CErgoNameDlg; }},
    {"ramp editor", [] { return new CErgoProtocolRampaTread_Dlg; }},
    {"save format", [] { return CSavePreference_Dlg().CreateDialogWindow(); }},
    {"operating system", [] { return COperativeSystem().CreateDialogWindow(); }},
    {"stimulation", [] { return CStimDialog().CreateDialogWindow(); }},
    {"position", [] { return new CPositionDialog(1000); }},
    {"saving", [] { return new CProgressDlg(); }},
    {"comment", [] { return CCommentDlg().CreateDialogWindow(); }},
    {"text item", [] { return CTextDialog(LOGFONTA{}, "", 0).CreateDialogWindow(); }},
    {"cut calipers", [] { return CCalipersSelectionDialog().CreateDialogWindow(); }},
    {"mark", [] { return CConfirmMarca().CreateDialogWindow(); }},
    {"protocol name prompt", [] { return CNameDlg().CreateDialogWindow(); }},
    {"bars", [] { return CToolBarsDialog().CreateDialogWindow(); }},
};

namespace ergo_bar = zave::exercise::ergo_bar;
constexpr UINT kScanStart = 32771;
constexpr UINT kScanStop = 32830;
// Enough signal for beats to measure and for the stop to save the study.
constexpr int kFramesBeforeTest = 16000;

// Commands the walk leaves out, each for its reason.
constexpr UINT kOpenStudy = 33908;
const std::map<UINT, const char*> kNotRun = {
    {UINT(ID_APP_EXIT), "ends the program"},
    {kScanStart, "run with the test before the walk; a scan started again would keep the print commands off"},
    {UINT(ID_FILE_NEW), "run after the walk: it replaces the recorded study"},
    {kOpenStudy, "run after the walk: it replaces the recorded study"},
};

// Buttons of a dialog that open another dialog or window: the walk clicks each once, sees
// what it opens and cancels that. Buttons that print, delete, save, quit or open a file
// dialog are not among them.
const std::set<int> kOpeners = {
    1097, 1098,  // the new study's New Patient and New Attendant
    1118, 1119,  // its patient and attendant searches
    1010, 1009,  // a protocol set-up's Create Protocol and Save As: the name prompt
    1650,        // the treadmill ramp's editor
    1562,        // the late-potential analysis' set-up
    1095,        // the patient information's professions
    1285,        // the findings' new tag
    1197,        // New Institution
    1451, 1470,  // the print menu's Generate Menu (the new configuration's name) and Format Options
    1161,        // the print preview's Setup and Print Setup
    1510, 1511, 1512, 1513, 1514, 1548, 1549,  // the report's dialogs on the print preview
    32825,       // the tag list's Add
};

class Language : public FastSignalFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void Inspect(QWidget* window, const QString& name)
    {
        for (const ShownText& shown : CollectTexts(window)) {
            if (!check->Accepts(shown.text))
                faults.insert(name + QStringLiteral(": ") + shown.where + QStringLiteral(": \"") + shown.text + u'"');
            CheckWords(shown.text, name + QStringLiteral(": ") + shown.where);
        }
        // The entries of its lists (the report editor's phrases among them) hold data too: only
        // their words are checked.
        for (const ShownText& shown : CollectListTexts(window))
            CheckWords(shown.text, name + QStringLiteral(": ") + shown.where);
    }

    // A text holds no word of another of the program's languages.
    void CheckWords(const QString& text, const QString& where)
    {
        if (check->IsData(text) || userText.count(Normalized(text)))
            return;
        QStringList foreign = words.In(text, language);
        foreign.removeIf([this](const QString& word) { return userWords.count(word.toLower()) != 0; });
        if (!foreign.isEmpty())
            faults.insert(where + QStringLiteral(": \"") + text + QStringLiteral("\" has ") +
                          foreign.join(QStringLiteral(", ")));
    }

    static QString Normalized(const QString& text) { return LanguageCheck::Normalize(text); }

    static std::set<QWidget*> OpenWindows()
    {
        std::set<QWidget*> open;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                open.insert(top);
        return open;
    }

    // Runs a command as the menu or a bar sends it: the modal dialogs it opens are seen and
    // answered (seeDialog), its messages are read, and a window it leaves open is seen and closed.
    void Run(UINT command, const QString& name)
    {
        const std::size_t before = app->messages.size();
        const std::set<QWidget*> open = OpenWindows();
        frame->OnCommand(command);
        QCoreApplication::processEvents();
        SeeWhatCame(before, open, name);
    }

    // Clicks the buttons of a dialog or window that open another dialog, each button once for
    // each title and one level deep; each dialog it opens is seen and cancelled, its messages
    // are read, a window it leaves open is seen and closed.
    void OpenInner(QWidget* dialog, const QString& outer)
    {
        if (openingInner)
            return;
        openingInner = true;
        // The answers of the outer dialogs wait while a button's dialog is open.
        answerDialogs->stop();
        const QPointer<QWidget> alive(dialog);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (!alive)
                break;
            const int id = zave::docview::GetControlId(button);
            if (!kOpeners.count(id) || !button->isEnabled() || !button->isVisibleTo(dialog) ||
                !openedInner.emplace(dialog->windowTitle(), id).second)
                continue;
            const QString name = outer + QStringLiteral(" > ") +
                                 (button->text().isEmpty() ? QString::number(id) : Normalized(button->text()));
            const std::size_t before = app->messages.size();
            const std::set<QWidget*> open = OpenWindows();
            std::set<QWidget*> seen;
            QTimer cancel;
            QObject::connect(&cancel, &QTimer::timeout, [&] {
                QWidget* inner = QApplication::activeModalWidget();
                if (!inner || inner == dialog)
                    return;
                if (seen.insert(inner).second && !IsQtDialog(inner))
                    Inspect(inner, QStringLiteral("dialog ") + inner->windowTitle() + QStringLiteral(" from ") + name);
                if (auto* asked = qobject_cast<QDialog*>(inner))
                    asked->reject();
                else
                    inner->close();
            });
            cancel.start(20);
            button->click();
            cancel.stop();
            QCoreApplication::processEvents();
            SeeWhatCame(before, open, name);
        }
        answerDialogs->start(50);
        openingInner = false;
    }

    // Qt's own file, font and print dialogs speak Qt's language, not the libraries'.
    static bool IsQtDialog(QWidget* dialog)
    {
        return qobject_cast<QFileDialog*>(dialog) || qobject_cast<QPrintDialog*>(dialog) ||
               qobject_cast<QPageSetupDialog*>(dialog) || qobject_cast<QFontDialog*>(dialog);
    }

    // The messages shown since `before`, and the windows opened besides `open`, which are closed.
    void SeeWhatCame(std::size_t before, const std::set<QWidget*>& open, const QString& name)
    {
        for (std::size_t i = before; i < app->messages.size(); ++i) {
            const QString text = QString::fromStdString(app->messages[i]);
            if (!check->Accepts(text))
                faults.insert(QStringLiteral("message after ") + name + QStringLiteral(": \"") + text + u'"');
            CheckWords(text, QStringLiteral("message after ") + name);
        }
        // A window closed may let a print that waited for it open the next one: those are seen
        // and closed too.
        for (int round = 0; round < 5; ++round) {
            bool closed = false;
            // A button of one window may close others: each is checked before it is used.
            std::vector<QPointer<QWidget>> tops;
            for (QWidget* top : QApplication::topLevelWidgets())
                tops.emplace_back(top);
            for (const QPointer<QWidget>& top : tops) {
                if (!top || !top->isVisible() || open.count(top) || qobject_cast<QMenu*>(top))
                    continue;
                Inspect(top, QStringLiteral("window after ") + name);
                OpenInner(top, QStringLiteral("window ") + top->windowTitle());
                if (top)
                    top->close();
                closed = true;
            }
            if (!closed)
                break;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    void Walk(QMenu* menu, const QString& path)
    {
        Open(menu);
        for (QAction* action : menu->actions()) {
            const QString name = path + QStringLiteral(" > ") + Normalized(action->text());
            if (action->menu()) {
                Walk(action->menu(), name);
                continue;
            }
            const int id = zave::docview::GetControlId(action);
            if (id <= 0 || kNotRun.count(UINT(id)))
                continue;
            Open(menu);  // a command before may have changed what is enabled
            if (action->isEnabled())
                Run(UINT(id), name);
        }
    }

    std::unique_ptr<LanguageCheck> check;
    zave::testing::ForeignWords words;
    zave::testing::Language language = zave::testing::Language::English;
    std::set<QString> userText;   // texts the user writes, whose words are not checked
    std::set<QString> userWords;  // words of the protocols' names, descriptions and kinds
    std::set<QString> faults;
    QPointer<QWidget> lastDialog;
    std::set<std::pair<QString, int>> openedInner;
    bool openingInner = false;
};

TEST_P(Language, EveryWindowBarAndDialogShowsOnlyTheChosenLanguage)
{
    const std::string name = GetParam();
    const auto chosen = zave::resources::LoadLanguageLibrary(name);
    ASSERT_NE(chosen.library, nullptr) << chosen.error;
    check = std::make_unique<LanguageCheck>(*chosen.library);
    words = zave::testing::ForeignWords::FromLanguageLibraries();
    language = zave::testing::ForeignWords::OfLibrary(name);
    // The program was first written in Spanish and Portuguese: English shows none of their
    // texts, and they show no English text but the names all libraries keep alike.
    const bool english = name == "ZAVE-Eng";
    for (const char* otherName : english ? std::vector<const char*>{"ZAVE-Esp", "ZAVE-Por"}
                                         : std::vector<const char*>{"ZAVE-Eng"}) {
        const auto other = zave::resources::LoadLanguageLibrary(otherName);
        ASSERT_NE(other.library, nullptr) << other.error;
        check->RefuseTextsOf(*other.library, kShared,
                             english ? LanguageCheck::Copies::Refused : LanguageCheck::Copies::Kept);
    }

    // Dialogs the program opens itself: the basal pressures at the end of start-up, and those of
    // the commands below.
    // The report editor translates its own captions; its history page is "Histórico" in
    // Spanish as in Portuguese.
    if (name == "ZAVE-Esp")
        check->AllowData(QStringLiteral("Histórico"));
    seeDialog = [this](QWidget* dialog) {
        // Qt's own file and print dialogs speak Qt's language, not the libraries'; they are
        // left with Cancel, as a dialog that refuses OK is.
        auto* asked = qobject_cast<QDialog*>(dialog);
        if (asked && (IsQtDialog(dialog) || dialog == lastDialog)) {
            asked->reject();
            return;
        }
        lastDialog = dialog;
        Inspect(dialog, QStringLiteral("dialog ") + dialog->windowTitle());
        // The dialogs its buttons open, seen once for each dialog.
        OpenInner(dialog, QStringLiteral("dialog ") + dialog->windowTitle());
    };
    Start(name.c_str());
    ASSERT_NE(frame, nullptr);
    // The names the window shows from data: leads and protocols, the program's version.
    check->AllowData(CAboutDlg().GetVersionText());
    check->AllowData(QStringLiteral("ZAVE"));
    for (QComboBox* combo : frame->findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            check->AllowData(combo->itemText(i));
    // The protocols' descriptions, and the stage names the protocol editor edits as they are
    // stored: text the user writes, shipped in English. Their words may be of any language.
    for (const auto& protocol : frame->GetErgoProtocols()) {
        // A protocol's name and description are kept as written: their words are data. Its kind
        // is a key, shown in the chosen language.
        for (const std::string& text : {protocol->GetName(), protocol->GetDescription()})
            for (const QString& word : zave::testing::ForeignWords::Words(QString::fromStdString(text)))
                userWords.insert(word.toLower());
        for (int i = 0; i < protocol->GetStageCount(); ++i)
            if (const CErgoProtocolStage* stage = protocol->GetStage(i))
                userText.insert(Normalized(QString::fromStdString(stage->GetDescription())));
    }
    Inspect(frame, QStringLiteral("main window"));

    for (UINT command : {ids::ID_VIEW_TOOLBARS, UINT(ID_APP_ABOUT), 33921u, 33995u, 1186u, CCapturesFrameWnd::kAddCommand})
        Run(command, QStringLiteral("command %1").arg(command));
    // A test as a user runs one, so that the commands of a recorded study open to the walk
    // below: the scan, Start Test, the next stage, a comment, the recovery and the end of the
    // test, the wave-measurement dialog, the scan's stop.
    Run(kScanStart, QStringLiteral("Scan > Start"));
    ASSERT_TRUE(WaitFor([this] { return document->GetRecordedFrames() >= kFramesBeforeTest; }, 120000));
    for (int command : {ergo_bar::kStartButton, ergo_bar::kNextButton, ergo_bar::kCommentButton,
                        ergo_bar::kStartButton, ergo_bar::kStartButton})
        Run(UINT(command), QStringLiteral("test command %1").arg(command));
    // The wave-measurement dialog on a beat of the test.
    const LONG beat = LONG(document->GetRecordedFrames()) - 5000;
    ASSERT_TRUE(WaitFor([&] { return document->GetBeatAt(DWORD(beat)) != nullptr; })) << "the beat is measured";
    document->ShowBeatMeasurements(beat, 1);
    app->yesNoAnswer = IDYES;  // the scan's stop is confirmed
    Run(kScanStop, QStringLiteral("Scan > Stop"));
    app->yesNoAnswer = IDOK;
    ASSERT_TRUE(WaitFor([this] { return !document->IsScanning(); }, 60000));
    // The late-potential bar's commands: the recording, the outside programs (missing here:
    // their messages), the analysis dialog.
    for (UINT command : CPtvCtrlBar::kCommands)
        Run(command, QStringLiteral("late-potential command %1").arg(command));
    // Every command of the main menu that is enabled, with the dialogs, windows and messages
    // it brings up.
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            Walk(top->menu(), Normalized(top->text()));
    Run(kOpenStudy, QStringLiteral("File > Open Study"));
    Run(UINT(ID_FILE_NEW), QStringLiteral("File > New"));

    for (const auto& [title, make] : kDialogs) {
        std::unique_ptr<QWidget> dialog(make());
        Inspect(dialog.get(), QString::fromLatin1(title));
    }
    QStringList list(faults.begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts not in " << name << ":\n"
                                << list.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Libraries, Language, ::testing::Values("ZAVE-Eng", "ZAVE-Esp", "ZAVE-Por"));

}  // namespace
}  // namespace shell_test
