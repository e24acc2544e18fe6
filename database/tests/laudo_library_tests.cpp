// Loading the report editor from the program's own Lib folder, once, and running it in
// c:\laudo; and the real editor opened on the files this program writes.

#include "zave/database/laudo_exchange.h"
#include "zave/database/laudo_library.h"
#include "zave/database/study_findings_file.h"
#include "laudo_test_study.h"

#include "zave/testing/temp_data_root.h"
#include "zave/testing/file_bytes.h"

#include <zave/paths.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <iterator>

using zave::testing::ReadFile;

namespace {

namespace fs = std::filesystem;

// Collects each text the library asks the host to show, in order, so a test can compare the whole
// list. Nothing is shown on screen.
struct LaudoHostRecorder : ILaudoLibraryHost {
    void ShowLibraryMessage(const QString& text) override { messages << text; }
    QStringList messages;
};

// With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process, and it
// never loads it. The extra reference that handle takes is dropped at once, so the check leaves
// the load count as it found it.
bool IsLoaded(const fs::path& library)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST(LaudoLibrary, OnlyTheFileNameOfTheSettingCountsAndOnlyAPlainOne)
{
    const fs::path lib = "/opt/zave/Lib";
    // Each setting is paired with the path LibraryPath must build in lib, or with nullptr where it
    // must refuse. Only the last name after a slash or backslash counts, so "../bin/libLodamir.so"
    // gives /opt/zave/Lib/libLodamir.so. An empty name, "..", a trailing backslash and a name with
    // a line break are refused.
    const struct {
        const char* setting;
        const char* file;  // nullptr: refused
    } cases[] = {
        {"libLodamir.so", "/opt/zave/Lib/libLodamir.so"},
        {"c:\\Archivos de programa\\ZAVE\\libLodamir.so", "/opt/zave/Lib/libLodamir.so"},
        {"/tmp/elsewhere/libOther.so", "/opt/zave/Lib/libOther.so"},
        {"../bin/libLodamir.so", "/opt/zave/Lib/libLodamir.so"},
        {"", nullptr},
        {"..", nullptr},
        {"c:\\laudo\\", nullptr},
        {"lib\nLodamir.so", nullptr},
    };
    for (const auto& c : cases) {
        const auto path = CLaudoLibrary::LibraryPath(QString::fromLatin1(c.setting), lib);
        if (c.file)
            EXPECT_EQ(path, fs::path(c.file)) << c.setting;
        else
            EXPECT_EQ(path, std::nullopt) << c.setting;
    }
    // The default library folder is Lib beside the program's own directory. The work folder is
    // c/laudo under the data root.
    EXPECT_EQ(CLaudoLibrary::DefaultFolder(), zave::paths::ProgramDir().parent_path() / "Lib");
    EXPECT_EQ(CLaudoLibrary::DefaultWorkFolder(), zave::paths::DataRoot() / "c" / "laudo");
}

TEST(LaudoLibrary, EditorRunsInTheReportFolderAndStaysLoaded)
{
    zave::testing::TempDir dir;
    const fs::path work = dir.path() / "laudo";
    fs::create_directories(work);
    // FAKE_EDITOR_DIR must be defined at compile time.
    const fs::path folder = FAKE_EDITOR_DIR;
    const fs::path before = fs::current_path();
    LaudoHostRecorder host;

    // The setting is a Windows path, so only its file name picks the library. Each of the two
    // calls must give Ran, leave the current directory as it was, and leave the library loaded.
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(CLaudoLibrary::Open(host, QStringLiteral("c:\\zave\\bin\\libfake_editor.so"), folder, work),
                  CLaudoLibrary::Result::Ran);
        EXPECT_EQ(fs::current_path(), before);
        EXPECT_TRUE(IsLoaded(folder / "libfake_editor.so"));
    }
    // The second call runs the copy the first one loaded.
    const std::string folderName = fs::canonical(work).string();
    EXPECT_EQ(ReadFile(work / "abrir.txt"), folderName + " 1\n" + folderName + " 2\n");

    // A library that lacks the export gives NoExport, and no message is added.
    EXPECT_EQ(CLaudoLibrary::Open(host, QStringLiteral("libfake_editor_without_export.so"), folder, work),
              CLaudoLibrary::Result::NoExport);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(host.messages.isEmpty());

    // A missing file and "..", which LibraryPath refuses, both give NotLoaded. Each adds exactly
    // one message: the loader's description with the full path, then NotLoadedText of the setting
    // itself.
    EXPECT_EQ(CLaudoLibrary::Open(host, QStringLiteral("libMissing.so"), folder, work), CLaudoLibrary::Result::NotLoaded);
    EXPECT_EQ(CLaudoLibrary::Open(host, QStringLiteral(".."), folder, work), CLaudoLibrary::Result::NotLoaded);
    EXPECT_EQ(host.messages,
              (QStringList{QStringLiteral("The report editor library could not be opened.\n\nDescription: Impossible to "
                                          "open file '%1'")
                               .arg(QString::fromStdString((folder / "libMissing.so").string())),
                           CLaudoLibrary::NotLoadedText(QStringLiteral(".."))}));
    EXPECT_EQ(fs::current_path(), before);
}

// The program's way to the report editor, short of the program: the study's exchange files,
// the findings file of a new study, the editor from the build's Lib folder, opened twice.
TEST(LaudoLibrary, TheEditorTheBuildPutsInTheLibFolderOpensOnTheFilesWrittenHere)
{
    // This test needs the editor the build places in the default Lib folder.
    ASSERT_TRUE(fs::exists(CLaudoLibrary::DefaultFolder() / CLaudoLibrary::kDefaultName));
    laudotest::FakeStudy study;
    CStudyFindingsFiles findings;
    // The findings file is begun for a new study, and its id becomes the study's report id before
    // the exchange files are written.
    const std::optional<int> reportId = findings.BeginNewStudy();
    ASSERT_TRUE(reportId.has_value());
    study.reportId = *reportId;
    study.medication = QStringLiteral("Atenolol 50 mg\nAAS 100 mg");
    study.additionalInfo = QStringLiteral("Marcapasos desde 2019");
    QString error;
    ASSERT_TRUE(CLaudoExchange::Write(study, FALSE, LaudoExchangePaths::FromSettings(), &error)) << error.toStdString();

    QStringList shown;
    int forms = 0;
    QTimer closer;
    // Open does not return while the editor's form is up, so this 20 ms poll runs inside its modal
    // loop. A message box is recorded and dismissed, while a window with an sp_Next button counts
    // as a form: its name label and two memos are recorded before the button closes it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown << box->text();
            box->done(QMessageBox::Ok);
        } else if (auto* close = modal->findChild<QAbstractButton*>(QStringLiteral("sp_Next"))) {
            ++forms;
            shown << modal->findChild<QWidget*>(QStringLiteral("lb_NomePacienteErgo"))->property("text").toString();
            // What New Study took reaches the editor's memos, and stays after its first save.
            for (const char* memo : {"dbm_MedicamentosUsos", "dbm_Comentarios"})
                shown << modal->findChild<QWidget*>(QString::fromLatin1(memo))->property("plainText").toString();
            close->click();
        }
    });
    closer.start(20);
    LaudoHostRecorder host;
    // Each call must show one form and no message box, so the recorded texts are the three form
    // texts twice.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(CLaudoLibrary::Open(host, QString::fromLatin1(CLaudoLibrary::kDefaultName)), CLaudoLibrary::Result::Ran);
    closer.stop();
    EXPECT_EQ(forms, 2);
    EXPECT_TRUE(host.messages.isEmpty());
    const QStringList form{QStringLiteral("João D'Ávila"), QStringLiteral("Atenolol 50 mg\nAAS 100 mg"),
                           QStringLiteral("Marcapasos desde 2019")};
    EXPECT_EQ(shown, form + form);
    // The findings the editor saved lie under the new study's own name, and follow it to its id.
    EXPECT_EQ(ReadFile(findings.PathOf(*reportId)).substr(0, 19), "[Laudo]\r\nSave=Yes\r\n");
    // StudySaved must succeed, and the saved findings must then be found under id 61.
    ASSERT_TRUE(findings.StudySaved(61));
    EXPECT_EQ(ReadFile(findings.PathOf(61)).substr(0, 19), "[Laudo]\r\nSave=Yes\r\n");
}

}  // namespace
