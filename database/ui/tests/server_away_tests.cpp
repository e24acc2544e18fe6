// The New Study dialog, the person editors and the person searches while the database server is
// stopped and once it runs again, offscreen on a PostgreSQL server of the test's own.

#include "dialog_fixture.h"

#include "zave/database/ui/person_dialogs.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/testing/postgres_proxy.h"
#include "zave/testing/private_postgres_server.h"

#include "zave/docview/wnd.h"
#include "zave/grid/grid_ctrl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

using uitest::DialogTest;
using zave::docview::FindControl;

class ServerHost : public CStudyActorsHost {
public:
    explicit ServerHost(CZaveDatabase* db) : db_(db) {}
    CZaveDatabase* GetDatabase() override { return db_; }
    int GetLastAttendantPos() override { return 0; }
    void SetLastAttendantPos(int) override {}
    void RequestOpenStudy() override {}

private:
    CZaveDatabase* db_;
};

// The dialogs work on `program_`; the fixture's own connection (db_) makes and checks the rows.
// Both reach a server of the test's own, which the test stops and starts again.
class ServerAwayTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        password_ = std::make_unique<zave::testing::PasswordFileForAnyPort>(dir_->path().string());
        server_ = std::make_unique<zave::testing::PrivatePostgresServer>();
        ASSERT_TRUE(server_->Error().empty()) << server_->Error();
        settings_ = server_->Settings();
        db_.Close();
        ASSERT_TRUE(db_.Open(settings_)) << db_.LastError().toStdString();
        ASSERT_TRUE(db_.CreateSchema()) << db_.LastError().toStdString();
        ASSERT_TRUE(program_.Open(settings_)) << program_.LastError().toStdString();
        program_.SetPendingFilePath(dir_->path() / "sql_pend.dat");
        AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("BR-9"));
        AddOperator(QStringLiteral("Eva"), QStringLiteral("Paz"), QStringLiteral("OP-1"));
    }
    void TearDown() override
    {
        program_.Close();
        db_.Close();
        server_.reset();
        password_.reset();
        DialogTest::TearDown();
    }
    void StopServer()
    {
        ASSERT_TRUE(server_->Stop()) << server_->Error();
    }
    void StartServer()
    {
        ASSERT_TRUE(server_->Start()) << server_->Error();
    }
    // The fixture's connection, opened again after the server ran again.
    void ReopenOwn()
    {
        db_.Close();
        ASSERT_TRUE(db_.Open(settings_)) << db_.LastError().toStdString();
    }
    // The message told at `index` stood over the window and begins with the text.
    void ExpectTold(std::size_t index, QWidget* over, const std::string& start)
    {
        ASSERT_GT(app_->messages.size(), index) << start;
        const std::string& told = app_->messages[index];
        EXPECT_EQ(app_->shownOver[index], over) << told;
        EXPECT_EQ(told.rfind(start, 0), 0u) << told;
        // The database's own words follow what the user reads first.
        EXPECT_NE(told.find("\n\nThe database reported: "), std::string::npos) << told;
    }
    QComboBox* List(QWidget* dialog, int id) { return FindControl<QComboBox>(dialog, id); }

    std::unique_ptr<zave::testing::PasswordFileForAnyPort> password_;
    std::unique_ptr<zave::testing::PrivatePostgresServer> server_;
    CZaveDatabase program_;
};

// The server is stopped as New Study opens and as a new patient or attendant is added: each
// failure is told once, at once, over the window it concerns, in plain words with the
// database's own; the entries stay; once the server runs again OK adds the person, and both
// lists fill.
TEST_P(ServerAwayTest, NewStudyAndItsNewPersonAreToldOverTheirWindowsAndBothListsRefillOnceTheServerIsBack)
{
    const struct {
        const char* what;
        int list, button;                // the New Study list and the button that adds to it
        int idBox, firstBox, familyBox;  // the editor's boxes
        const char* listUnread;          // the editor's own list, which it cannot read either
        const char* notAdded;
        const char* table;
    } cases[] = {
        {"patient", CStudyActors::kPatientList, CStudyActors::kNewPatient, 1086, 1071, 1072,
         "The professions cannot be read now, so the list of professions is empty.",
         "The new patient could not be added: the database server did not answer.", "Pacientes"},
        {"attendant", CStudyActors::kAttendantList, CStudyActors::kNewAttendant, 1085, 1072, 1073,
         "The titles cannot be read now, so the list of titles is empty.",
         "The new attendant could not be added: the database server did not answer.", "Operadores"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app_->messages.clear();
        app_->shownOver.clear();
        StopServer();
        ServerHost host(&program_);
        CActorsDialog dialog;
        dialog.SetDocument(&host);
        WhenModalOpens(nullptr, [&](QWidget* modal) {
            EXPECT_EQ(modal, &dialog);
            Settle();
            ASSERT_EQ(app_->messages.size(), 1u);
            ExpectTold(0, &dialog,
                       "The patients and the attendants cannot be read now, so both lists are empty.\n"
                       "What you enter here stays. Once the database answers again, the lists fill at your next "
                       "search, new patient or new attendant in this dialog.");
            EXPECT_NE(app_->messages[0].find("cannot be opened again"), std::string::npos) << app_->messages[0];
            for (int id : {CStudyActors::kPatientList, CStudyActors::kAttendantList, CStudyActors::kOperatorList})
                EXPECT_EQ(List(&dialog, id)->count(), 0) << id;
            Grab(&dialog, "new_study_server_away");

            List(&dialog, c.list)->setEditText(QStringLiteral("Costa"));
            FindControl<QPlainTextEdit>(&dialog, CStudyActors::kMedication)->setPlainText(QStringLiteral("Aspirin"));
            WhenModalOpens(&dialog, [&](QWidget* editor) {
                Settle();
                ASSERT_EQ(app_->messages.size(), 2u);
                ExpectTold(1, editor, c.listUnread);
                FindControl<QLineEdit>(editor, c.idBox)->setText(QStringLiteral("PT-3"));
                FindControl<QLineEdit>(editor, c.firstBox)->setText(QStringLiteral("Rui"));
                if (auto* year = FindControl<QSpinBox>(editor, 1164))
                    year->setValue(1970);
                FindControl<QPushButton>(editor, 1)->click();
                EXPECT_TRUE(editor->isVisible());
                ASSERT_EQ(app_->messages.size(), 3u);
                ExpectTold(2, editor,
                           std::string(c.notAdded) +
                               "\nYour entries stay in this window: press OK again once the server answers.\n"
                               "Until then the new entry waits in the pending file and is added at the next start; "
                               "pressing OK here again takes its place.");
                EXPECT_EQ(app_->messages[2].find("check the values"), std::string::npos) << app_->messages[2];
                EXPECT_EQ(PendingRecords().size(), 1u);
                for (const auto& [box, text] :
                     {std::pair{c.idBox, "PT-3"}, {c.firstBox, "Rui"}, {c.familyBox, "Costa"}})
                    EXPECT_EQ(FindControl<QLineEdit>(editor, box)->text(), QString::fromLatin1(text)) << box;

                StartServer();
                FindControl<QPushButton>(editor, 1)->click();
                EXPECT_FALSE(editor->isVisible());
            });
            FindControl<QPushButton>(&dialog, c.button)->click();
            Settle();

            // Both lists were read again, through the connection the program opened anew.
            EXPECT_EQ(app_->messages.size(), 3u) << app_->messages.back();
            auto* patients = List(&dialog, CStudyActors::kPatientList);
            auto* attendants = List(&dialog, CStudyActors::kAttendantList);
            EXPECT_EQ(patients->count(), c.list == CStudyActors::kPatientList ? 2 : 1);
            EXPECT_EQ(attendants->count(), c.list == CStudyActors::kAttendantList ? 2 : 1);
            EXPECT_EQ(List(&dialog, CStudyActors::kOperatorList)->count(), attendants->count());
            EXPECT_EQ(List(&dialog, c.list)->currentText(), QStringLiteral("Costa, Rui"));
            if (c.list == CStudyActors::kPatientList) {
                // The attendant chosen last is chosen, as when the dialog opens with its list.
                EXPECT_EQ(attendants->currentText(), QStringLiteral("Paz, Eva"));
                EXPECT_TRUE(FindControl<QPushButton>(&dialog, 1)->isEnabled());
            } else {
                EXPECT_EQ(patients->currentIndex(), -1);
            }
            EXPECT_EQ(FindControl<QPlainTextEdit>(&dialog, CStudyActors::kMedication)->toPlainText(),
                      QStringLiteral("Aspirin"));
            FindControl<QPushButton>(&dialog, 2)->click();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // The retry took the waiting entry's place: the person is stored once.
        EXPECT_TRUE(PendingRecords().empty());
        ReopenOwn();
        EXPECT_EQ(Count(QString::fromLatin1(c.table), QStringLiteral("dni = ?"), {QStringLiteral("PT-3")}), 1);
        Sql(QStringLiteral("DELETE FROM %1 WHERE dni = 'PT-3'").arg(QString::fromLatin1(c.table)));
    }
    // Nothing was left for the program's database reports, which would tell it after the dialog.
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
}

// The patient search while the server is stopped tells over itself as it opens and at each
// Search; once the server runs again Search lists the patients, and the patient chosen is
// chosen in New Study, whose lists fill.
TEST_P(ServerAwayTest, ASearchWhileTheServerIsAwayIsToldAndThePatientFoundOnceItIsBackIsChosen)
{
    StopServer();
    ServerHost host(&program_);
    CActorsDialog dialog;
    dialog.SetDocument(&host);
    WhenModalOpens(nullptr, [&](QWidget*) {
        Settle();
        ASSERT_EQ(app_->messages.size(), 1u);
        WhenModalOpens(&dialog, [&](QWidget* modal) {
            auto* search = dynamic_cast<CSearchPatient*>(modal);
            ASSERT_NE(search, nullptr);
            Settle();
            ASSERT_EQ(app_->messages.size(), 2u);
            const char* again = "\nPress Search to read the list again once the database answers.";
            ExpectTold(1, search,
                       std::string("The patients cannot be read now, so the list of patients is empty.") + again);
            auto* searchButton = FindControl<QPushButton>(search, 1125);
            searchButton->click();
            ASSERT_EQ(app_->messages.size(), 3u);
            ExpectTold(2, search,
                       std::string("The patients cannot be read now, so this search did not run: the list still "
                                   "shows the patients listed before.") +
                           again);
            EXPECT_EQ(search->GetGrid()->GetRowCount(), 1);

            StartServer();
            searchButton->click();
            ASSERT_EQ(search->GetGrid()->GetRowCount(), 2);
            ClickCell(search->GetGrid(), 1, 1);
            FindControl<QPushButton>(search, 1)->click();
        });
        FindControl<QPushButton>(&dialog, CStudyActors::kSearchPatient)->click();
        Settle();
        EXPECT_EQ(app_->messages.size(), 3u) << app_->messages.back();
        EXPECT_EQ(List(&dialog, CStudyActors::kPatientList)->currentText(), QStringLiteral("Lima, Ana"));
        EXPECT_EQ(List(&dialog, CStudyActors::kAttendantList)->currentText(), QStringLiteral("Paz, Eva"));
        EXPECT_TRUE(FindControl<QPushButton>(&dialog, 1)->isEnabled());
        FindControl<QPushButton>(&dialog, 2)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Server, ServerAwayTest, ::testing::Values(DatabaseEngine::PostgreSQL), dbtest::EngineLabel);

}  // namespace
