// Every window, bar, menu and dialog of the program speaks the language chosen at start-up:
// each text it shows comes from that language's library (or is data: a number, a lead or a
// protocol name), and none is left in another of the program's languages.

#include "language_check.h"
#include "shell_fixture.h"

#include "comment_dlg.h"
#include "confirm_mark_dlg.h"
#include "item_dialogs.h"
#include "zave/docview/command.h"
#include "zave/exercise/ui/blood_pressure_dlg.h"
#include "zave/exercise/ui/next_stage_dlg.h"
#include "zave/exercise/ui/protocol_choice.h"
#include "zave/exercise/ui/protocol_editor_dlg.h"
#include "zave/exercise/ui/ramp_editor_dlg.h"
#include "zave/exercise/ui/ui_ids.h"
#include "zave/resources.h"
#include "zave/shell/mervane_app.h"
#include "zave/shell/resource_ids.h"
#include "zave/shell/side_windows.h"
#include "zave/shell/small_dialogs.h"
#include "zave/widgets/position_dialog.h"
#include "zave/widgets/progress_dialog.h"
#include "zave/widgets/small_dialogs.h"
#include "zave/widgets/stim_dialog.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <set>

namespace shell_test {
namespace {

namespace ui = zave::exercise::ui;
namespace ids = zave::shell::ids;

// Words the program's languages write alike: names, units and abbreviations.
const QStringList kShared = {"OK", "Fax", "e-mail", "E-mail", "ECG", "General", "Normal", "Visible", "Color",
                             "Basal", "METs", "MET", "Kgm/min", "ml/min*Kg", "QRS", "QRSd", "XP", "VISTA",
                             "ZAVE", "Ergo", "Zoom", "No", "Full Disclosure", "Blackman", "Hamming", "AVR", "AVL", "AVF", "LPA", "XXX"};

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

class Language : public ShellFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void Inspect(QWidget* window, const QString& name)
    {
        for (const ShownText& shown : CollectTexts(window))
            if (!check->Accepts(shown.text))
                faults.insert(name + QStringLiteral(": ") + shown.where + QStringLiteral(": \"") + shown.text + u'"');
    }

    std::unique_ptr<LanguageCheck> check;
    std::set<QString> faults;
};

TEST_P(Language, EveryWindowBarAndDialogShowsOnlyTheChosenLanguage)
{
    const std::string name = GetParam();
    const auto chosen = zave::resources::LoadLanguageLibrary(name);
    ASSERT_NE(chosen.library, nullptr) << chosen.error;
    check = std::make_unique<LanguageCheck>(*chosen.library);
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
    seeDialog = [this](QWidget* dialog) { Inspect(dialog, QStringLiteral("dialog ") + dialog->windowTitle()); };
    Start(name.c_str());
    ASSERT_NE(frame, nullptr);
    // The names the window shows from data: leads and protocols, the program's version.
    check->AllowData(CAboutDlg().GetVersionText());
    check->AllowData(QStringLiteral("ZAVE"));
    // The late-potential bar and dialog keep their own names in every language.
    for (const char* name : {"Procesar", "Temporal", "Frontal", "Fase",
                             "START PTV", "STOP PTV"})
        check->AllowData(QString::fromUtf8(name));
    for (QComboBox* combo : frame->findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            check->AllowData(combo->itemText(i));
    Inspect(frame, QStringLiteral("main window"));

    for (UINT command : {ids::ID_VIEW_TOOLBARS, UINT(ID_APP_ABOUT), 33921u, 33995u, 1186u, CCapturesFrameWnd::kAddCommand})
        frame->OnCommand(command);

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
