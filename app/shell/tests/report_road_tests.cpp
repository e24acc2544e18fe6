// The report road in the running program: the report editor opened at a new study, on a
// stored study by the report command and by the Print menu, with what the physician writes kept
// in the findings file of the study's own id; and the dialogs of the Study menu.

#include "shell_fixture.h"

#include "zave/database/ui/findings_dialogs.h"
#include "zave/database/ui/institution_dialogs.h"
#include "zave/database/ui/study_dialogs.h"
#include "zave/views/mervane_view.h"
#include "zave/codepage.h"
#include "zave/database/database_error.h"
#include "zave/grid/grid_ctrl.h"
#include "zave/paths.h"
#include "zave/shell/resource_ids.h"
#include "zave/signal/measurements_file.h"
#include "zave/testing/stored_study.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>

#include <fstream>
#include <iterator>

namespace shell_test {
namespace {

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SavePicture(QWidget* window, const char* name)
{
    EXPECT_TRUE(window->grab().save(QStringLiteral(ZAVE_TEST_OUTPUT_DIR "/") + QLatin1String(name)));
}

class ReportRoadTest : public ShellFixture {
protected:
    // The program started, with the test answering its windows from here on: `act` gets each
    // modal window once, as it comes, and closes it. The fixture answers them again at the end.
    void StartAnswering()
    {
        Start();
        answerDialogs->stop();
        answers_.start(20);
        QObject::connect(&answers_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == handled_)
                return;
            handled_ = modal;
            if (act)
                act(modal);
            // A window the test did not expect (or a check that failed) never holds the test up.
            if (QApplication::activeModalWidget() == modal) {
                ADD_FAILURE() << "a window was left open: " << modal->windowTitle().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
    }
    ~ReportRoadTest() override
    {
        answers_.stop();
        answerDialogs->start(50);
    }

    // The shared stored study, of patient "Lima, Ana" (BR-9, born 20 June 1983), with its
    // measurements as Stop saves them (no beat measured).
    int StoreStudy()
    {
        CZaveDatabase& db = document->GetDatabase();
        QSqlQuery patient(db.Handle());
        EXPECT_TRUE(patient.exec(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni, sexo, nacimiento) "
                                                "VALUES ('Ana', 'Lima', 'BR-9', 'Female', '1983-06-20') RETURNING ID")));
        EXPECT_TRUE(patient.next());
        zave::testing::StoredStudy study;
        study.patientId = patient.value(0).toInt();
        study.firstFile = 700;
        const int id = zave::testing::SaveStoredStudy(db, study, recorded_);
        zave::testing::StoreSideKind(db, id, StudySideKind::Measurements,
                                     {{QString(), QByteArray::fromStdString(zave::scan::EncodeMeasurements({}))}});
        return id;
    }

    // Opens the study as the user does: Open Study, the study chosen in the search.
    void OpenStoredStudy()
    {
        act = [](QWidget* modal) {
            auto* search = dynamic_cast<CSearchTest*>(modal);
            ASSERT_NE(search, nullptr) << modal->metaObject()->className();
            CGridCtrl* grid = search->GetGrid();
            ASSERT_EQ(grid->GetRowCount(), 2);
            grid->SetSelectedRange(1, 0, 1, grid->GetColumnCount() - 1);
            search->OnOK();
        };
        QMenu* file = TopMenu(frame, "popup_file");
        Open(file);
        ItemOf(file, CMervaneDoc::kOpenStudyCommand)->trigger();
        act = nullptr;
    }

    std::function<void(QWidget*)> act;

private:
    QTimer answers_;
    QPointer<QWidget> handled_;
    zave::testing::FakeSamplerBlocks recorded_{3000};
};

TEST_F(ReportRoadTest, TheEditorOpensOnAStoredStudyAndKeepsTheFindingsUnderTheStudysId)
{
    StartAnswering();
    // The new study of the start opened the editor on files of its own: its findings under a
    // name of their own until the study is saved.
    const int newStudy = document->GetReportId();
    EXPECT_LT(newStudy, 0);
    const std::filesystem::path exchange = zave::paths::MapWindowsPath("c:\\laudo\\comunica.dat");
    EXPECT_NE(ReadBytes(exchange).find("\r\nid=" + std::to_string(newStudy) + "\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(CMervaneDoc::FindingsFilePath(newStudy)));

    const int id = StoreStudy();
    OpenStoredStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    ASSERT_EQ(document->GetStudyId(), id);
    EXPECT_EQ(document->GetReportId(), id);
    EXPECT_FALSE(std::filesystem::exists(CMervaneDoc::FindingsFilePath(newStudy)));

    // The report command: the editor shows the study; the physician writes and closes it.
    const QString written = QStringLiteral("Dolor precordial típico al esfuerzo máximo");
    int shown = 0;
    act = [&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("FrmStress"));
        ++shown;
        modal->setWindowState(Qt::WindowNoState);
        modal->resize(1005, 712);
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lb_NomePacienteErgo"))->text(), QStringLiteral("Lima, Ana"));
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lb_PatIDErgo"))->text(), QStringLiteral("BR-9"));
        EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lb_IdadeErgo"))->text(), QStringLiteral("40"));
        SavePicture(modal, "report_editor_on_stored_study.png");
        modal->findChild<QPlainTextEdit*>(QStringLiteral("dbm_Motivo"))->setPlainText(written);
        modal->findChild<QAbstractButton*>(QStringLiteral("sp_Next"))->click();
    };
    ASSERT_TRUE(frame->OnCmdMsg(zave::shell::ids::ID_REPORT_GENERATOR, CommandPhase::Execute, nullptr));
    EXPECT_EQ(shown, 1);
    const std::string exchanged = ReadBytes(exchange);
    for (const std::string& line : {"id=" + std::to_string(id), std::string("nombrePaciente=Lima, Ana"),
                                   std::string("PatID=BR-9"), std::string("PAPoints=1"), std::string("PASist0=122")})
        EXPECT_NE(exchanged.find("\r\n" + line + "\r\n"), std::string::npos) << line;
    const std::string findings = ReadBytes(CMervaneDoc::FindingsFilePath(id));
    EXPECT_EQ(findings.substr(0, 19), "[Laudo]\r\nSave=Yes\r\n");
    EXPECT_NE(findings.find("\r\nMotivo0=" + zave::Utf8ToCp1252(written.toStdString()) + "\r\n"), std::string::npos)
        << findings;

    // The Print menu's report item opens it again, on what was written.
    QMenu* print = TopMenu(frame, "popup_print");
    Open(print);
    QAction* advanced = ItemOf(print, CMervaneView::kReportEditorCommand);
    ASSERT_NE(advanced, nullptr);
    ASSERT_TRUE(advanced->isEnabled());
    QString shownAgain;
    act = [&](QWidget* modal) {
        if (auto* memo = modal->findChild<QPlainTextEdit*>(QStringLiteral("dbm_Motivo")))
            shownAgain = memo->toPlainText();
        modal->close();
    };
    advanced->trigger();
    EXPECT_EQ(shownAgain, written);
    EXPECT_EQ(ReadBytes(CMervaneDoc::FindingsFilePath(id)), findings);
    EXPECT_TRUE(app->messages.empty()) << app->messages.front();
}

TEST_F(ReportRoadTest, EveryStudyMenuItemOpensItsDialog)
{
    StartAnswering();
    QMenu* study = TopMenu(frame, "popup_study");
    ASSERT_NE(study, nullptr);
    const struct {
        UINT id;
        const char* caption;
        const char* picture;
        std::string (CMervaneDoc::*text)() const;
    } texts[] = {
        {CMervaneDoc::kEcgInterpretationCommand, "ECG Interpretation", "study_ecg_interpretation.png",
         &CMervaneDoc::GetInterpretation},
        {CMervaneDoc::kZaveInterpretationCommand, "ZAVE Interpretation", "study_zave_interpretation.png",
         &CMervaneDoc::GetObservations},
        {CMervaneDoc::kMedicationCommand, "Medication", "study_medication.png", &CMervaneDoc::GetMedication},
        {CMervaneDoc::kAdditionalInformationCommand, "Additional Information", "study_additional_information.png",
         &CMervaneDoc::GetAdditionalInfo},
    };
    for (const auto& entry : texts) {
        SCOPED_TRACE(entry.caption);
        document->SetModifiedFlag(FALSE);
        const QString typed = QStringLiteral("%1: sin cambios del ST").arg(QLatin1String(entry.caption));
        act = [&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QLatin1String(entry.caption));
            modal->findChild<QPlainTextEdit*>()->setPlainText(typed);
            SavePicture(modal, entry.picture);
            zave::docview::FindControl<QPushButton>(modal, IDOK)->click();
        };
        Open(study);
        QAction* item = ItemOf(study, entry.id);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ((document->*entry.text)(), typed.toStdString());
        EXPECT_TRUE(document->IsModified());
    }

    const struct {
        UINT id;
        const char* caption;
        const char* picture;
        bool (*isIt)(QWidget*);
    } dialogs[] = {
        {33945, "Findings", "study_findings.png", [](QWidget* w) { return dynamic_cast<CLaudoDlg*>(w) != nullptr; }},
        {33924, "Institution Info", "study_institution.png",
         [](QWidget* w) { return dynamic_cast<CInstitutionInfoDlg*>(w) != nullptr; }},
    };
    for (const auto& entry : dialogs) {
        SCOPED_TRACE(entry.caption);
        bool shown = false;
        act = [&](QWidget* modal) {
            shown = entry.isIt(modal);
            EXPECT_EQ(modal->windowTitle(), QLatin1String(entry.caption));
            SavePicture(modal, entry.picture);
            static_cast<QDialog*>(modal)->reject();
        };
        Open(study);
        QAction* item = ItemOf(study, entry.id);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(app->messages.empty()) << app->messages.front();
}

// File > Open Study while the stored studies cannot be read: the search tells it once, over
// itself, in the database's words; nothing is left for the program's database reports to tell
// after Close, and the stored study that was open stays as it was.
TEST_F(ReportRoadTest, AStudySearchThatCannotReadTheStudiesTellsItOnceAndKeepsTheStudy)
{
    StartAnswering();
    const int id = StoreStudy();
    OpenStoredStudy();
    ASSERT_TRUE(document->IsStoredStudy());
    ASSERT_EQ(document->GetStudyId(), id);
    const std::string patient = document->GetPatientName();
    const UINT frames = document->GetRecordedFrames();
    const std::size_t events = document->GetErgoEventArray().size();
    const BOOL modified = document->IsModified();
    ASSERT_TRUE(app->messages.empty()) << app->messages.front();

    // What reaches the program's database reports is counted on its way there.
    struct CountedReports {
        CountedReports()
        {
            board = SetDatabaseMessageHandler(nullptr);
            SetDatabaseMessageHandler([this](const QString& text) {
                ++count;
                if (board)
                    board(text);
            });
        }
        ~CountedReports() { SetDatabaseMessageHandler(board); }
        DatabaseMessageHandler board;
        int count = 0;
    } reports;
    QSqlQuery(document->GetDatabase().Handle()).exec(QStringLiteral("ALTER TABLE Estudios RENAME TO EstudiosAparte"));

    std::size_t toldWhileUp = 0;
    act = [&](QWidget* modal) {
        auto* search = dynamic_cast<CSearchTest*>(modal);
        ASSERT_NE(search, nullptr) << modal->metaObject()->className();
        EXPECT_TRUE(WaitFor([&] { return !app->messages.empty(); }));
        toldWhileUp = app->messages.size();
        EXPECT_EQ(search->GetGrid()->GetRowCount(), 1);
        search->reject();
    };
    QMenu* file = TopMenu(frame, "popup_file");
    Open(file);
    ItemOf(file, CMervaneDoc::kOpenStudyCommand)->trigger();
    act = nullptr;
    // Whatever was posted for the frame has its turn.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(toldWhileUp, 1u);
    ASSERT_EQ(app->messages.size(), 1u) << app->messages.back();
    EXPECT_EQ(app->messages.front().rfind("The stored studies cannot be read now", 0), 0u) << app->messages.front();
    EXPECT_NE(app->messages.front().find("no such table: Estudios"), std::string::npos) << app->messages.front();
    EXPECT_EQ(reports.count, 0);
    EXPECT_TRUE(document->IsStoredStudy());
    EXPECT_EQ(document->GetStudyId(), id);
    EXPECT_EQ(document->GetPatientName(), patient);
    EXPECT_EQ(document->GetRecordedFrames(), frames);
    EXPECT_EQ(document->GetErgoEventArray().size(), events);
    EXPECT_EQ(document->IsModified(), modified);
    QSqlQuery(document->GetDatabase().Handle()).exec(QStringLiteral("ALTER TABLE EstudiosAparte RENAME TO Estudios"));
}

// The print preview's Patient Info does what the Study menu's Patient Information does: it edits
// the study's own patient, found by her mark wherever the database keeps her now, never whoever
// took her number; where the database lost her, it says so and edits nobody.
TEST_F(ReportRoadTest, ThePreviewsPatientInfoEditsTheStudysOwnPatientAsTheStudyMenusDoes)
{
    StartAnswering();
    StoreStudy();
    OpenStoredStudy();
    const int ana = document->GetPatientId();
    QSqlQuery marked(document->GetDatabase().Handle());
    ASSERT_TRUE(marked.exec(QStringLiteral("SELECT PatientMark FROM Pacientes WHERE ID = %1").arg(ana)));
    ASSERT_TRUE(marked.next());
    const QString mark = marked.value(0).toString();
    marked.finish();
    // The database lost her (as when it is put back from an older copy) and gave her number to
    // Eva Souza; then another workstation stores her again, under a number of her own.
    const auto sql = [this](const QString& statement, const QVariantList& values = {}) {
        QSqlQuery query(document->GetDatabase().Handle());
        EXPECT_TRUE(query.prepare(statement)) << statement.toStdString();
        for (const QVariant& value : values)
            query.addBindValue(value);
        EXPECT_TRUE(query.exec()) << statement.toStdString();
        const int key = query.next() ? query.value(0).toInt() : 0;
        query.finish();
        return key;
    };
    sql(QStringLiteral("UPDATE Pacientes SET nombre = 'Eva', apellido = 'Souza', dni = 'ES-1', PatientMark = 'hers' "
                       "WHERE ID = ?"),
        {ana});
    const std::string lost = FormatResourceString(CMervaneDoc::kPatientNotStoredText, "Lima, Ana");
    for (const bool storedAgain : {false, true}) {
        if (storedAgain)
            sql(QStringLiteral("INSERT INTO Pacientes (nombre, apellido, dni, sexo, nacimiento, PatientMark) "
                               "VALUES ('Ana', 'Lima', 'BR-9', 'Female', '1983-06-20', ?) RETURNING ID"),
                {mark});
        for (const UINT command : {UINT(zave::shell::ids::ID_PATIENT_INFO), CMervaneDoc::kPatientInformationCommand}) {
            SCOPED_TRACE(std::string(storedAgain ? "stored again" : "lost") + ", command " + std::to_string(command));
            app->messages.clear();
            std::string shown;
            act = [&](QWidget* modal) {
                const auto box = [modal](int id) {
                    auto* edit = zave::docview::FindControl<QLineEdit>(modal, id);
                    return edit ? edit->text().toStdString() : std::string("<no box>");
                };
                shown = box(1071) + " " + box(1072);
                static_cast<QDialog*>(modal)->reject();
            };
            ASSERT_TRUE(frame->SendCommand(command));
            act = nullptr;
            if (storedAgain) {
                EXPECT_EQ(shown, "Ana Lima");
                EXPECT_TRUE(app->messages.empty()) << app->messages.front();
            } else {
                EXPECT_EQ(shown, "");
                EXPECT_EQ(app->messages, std::vector<std::string>{lost});
            }
        }
    }
}

}  // namespace
}  // namespace shell_test
