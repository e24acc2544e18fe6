#pragma once
// A study document whose sampler is a fake the test fills (or, on request, the registered
// server's, which loads a stored study), with the save format's and the mark questions' answers
// played by the test; and the fixture that saves it on each engine.

#include "engine_fixture.h"

#include "zave/database/database_settings.h"
#include "zave/testing/fake_sampler.h"

#include "zave/docview/wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSqlQuery>
#include <QTimer>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace document_test {

inline TErgoEvent Row(int time, int stage, const char* name, int heartRate = 0)
{
    TErgoEvent e;
    e.time = time;
    e.stage = stage;
    e.name = name;
    e.heartRate = heartRate;
    e.mets = stage < 0 ? -1 : 0;
    return e;
}

// The words of a recording as the acquisition makes them, its microvolts plus 1024: eight
// channels of slow waves of their own (even microvolts, so that every lead made of them is
// whole) and the seven leads derived from them.
inline SHORT AcquiredWord(std::uint64_t frame, int word)
{
    const auto channel = [frame](int c) {
        return 2 * int(std::lround((60 + 25 * c) * std::sin(double(frame) / (90.0 + 17 * c) + c)));
    };
    const int a0 = channel(0), a1 = channel(1);
    const int leads[16] = {a0,         a1,         a1 - a0,    -(a0 + a1) / 2,          a0 - a1 / 2, a1 - a0 / 2,
                           channel(2), channel(2) - channel(3), channel(4), channel(4) - channel(5),
                           channel(6), channel(6) - channel(7), channel(3), channel(5), channel(7), 0};
    return SHORT(leads[word] + 1024);
}

class SaveDocument : public TestDocument {
public:
    zave::com::ComPtr<zave::testing::FakeSampler> fake = zave::testing::FakeSampler::Make();
    std::vector<int> confirmAnswers;  // answers of the mark questions, in order
    int confirmations = 0;
    int savePreferenceAnswer = IDOK;  // the save format dialog's answer
    std::optional<SHORT> saveFormatChosen;  // and the format it chooses; none: as offered
    std::optional<SHORT> saveSecondsChosen;  // a summary's seconds it chooses; none: as offered
    // The next save format dialogs, run as the program runs them: for each, the controls the user
    // clicks in order, the last one OK (1) or Cancel (2). Once none is left, the answer above.
    std::deque<std::vector<int>> formatDialogs;

    bool openWithServer = false;  // the next sampler is the registered server's, which loads a study

    using CMervaneDoc::SetLastQrsFrame;

protected:
    zave::com::ComPtr<ISampler> CreateSampler() override
    {
        if (openWithServer)
            return CMervaneDoc::CreateSampler();
        zave::com::ComPtr<ISampler> sampler;
        fake.As(sampler);
        return sampler;
    }
    int RunSavePreferenceDialog(CSavePreference_Dlg& format) override
    {
        if (!formatDialogs.empty()) {
            QTimer::singleShot(0, [clicks = formatDialogs.front()] {
                QWidget* window = QApplication::activeModalWidget();
                for (int id : clicks)
                    zave::docview::FindControl<QAbstractButton>(window, id)->click();
            });
            formatDialogs.pop_front();
            return CMervaneDoc::RunSavePreferenceDialog(format);
        }
        if (saveFormatChosen)
            format.m_Mode = *saveFormatChosen;
        if (saveSecondsChosen)
            format.m_Seconds = *saveSecondsChosen;
        return savePreferenceAnswer;
    }
    int RunMarkConfirmDialog() override
    {
        const int answer = confirmations < int(confirmAnswers.size()) ? confirmAnswers[std::size_t(confirmations)] : IDCANCEL;
        ++confirmations;
        return answer;
    }
};

class StudySaveFixture : public EngineDocumentFixture {
protected:
    SaveDocument& Doc()
    {
        if (!document) {
            SetSetting("DataDir", (root.path() / "signal").string().append("/").c_str());
            auto made = std::make_unique<SaveDocument>();
            doc_ = made.get();
            document = std::move(made);
            NewStudy();
        }
        return *doc_;
    }
    // A test of 70 s: basal, a comment, stage 1 and the end.
    void RecordATest()
    {
        SaveDocument& doc = Doc();
        doc.fake->SetSize(70000);
        doc.SetTestStarted();
        std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
        events.push_back(Row(0, 0, "Basal", 70));
        events.push_back(Row(20000, -1, "Dolor"));
        events.push_back(Row(30000, 1, "Stage 1", 120));
        events.push_back(Row(65000, 2, "Test completed"));
        doc.SetLastQrsFrame(69000);
        doc.SetStudyChanged(TRUE);
    }
    // A scan of 70 s stopped in recovery: basal, pre-effort, stage 1 and recovery.
    void ScanFourStages()
    {
        SaveDocument& doc = Doc();
        EXPECT_TRUE(doc.OnCmdMsg(CMervaneDoc::kScanStartCommand, CommandPhase::Execute, nullptr));
        doc.fake->SetSize(70000);
        doc.SetTestStarted();
        std::vector<TErgoEvent>& events = doc.GetErgoEventArray();
        events.push_back(Row(0, 0, "Basal", 70));
        events.push_back(Row(10000, 1, "Pre-Esfuerzo", 90));
        events.push_back(Row(30000, 2, "Etapa 1", 120));
        events.push_back(Row(50000, 3, "Recuperacion", 110));
        doc.SetLastQrsFrame(68800);
        doc.SetStudyChanged(TRUE);
    }
    // The database refuses every new study row (the refusal names "refused by the test"), or
    // takes them again.
    void RefuseNewStudies(bool refuse = true)
    {
        QSqlQuery sql(Doc().GetDatabase().Handle());
        const bool postgres = GetParam() == DatabaseEngine::PostgreSQL;
        if (!refuse) {
            ASSERT_TRUE(sql.exec(postgres ? QStringLiteral("DROP TRIGGER refuse ON Estudios")
                                          : QStringLiteral("DROP TRIGGER refuse")));
            return;
        }
        if (postgres) {
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE OR REPLACE FUNCTION zave_refuse() RETURNS trigger "
                                                "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$")));
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Estudios FOR EACH ROW "
                                                "EXECUTE FUNCTION zave_refuse()")));
        } else {
            ASSERT_TRUE(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Estudios "
                                                "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
        }
    }
    // Opens a stored study through Open Study; the study opened before goes as it was saved.
    void OpenStored(int id)
    {
        SaveDocument& doc = Doc();
        app.questionAnswers = {IDNO};
        doc.searchResult = IDOK;
        doc.searchedStudy = id;
        doc.OnOpenStudy();
        app.questionAnswers.clear();
        ASSERT_EQ(doc.GetStudyId(), id);
        ASSERT_TRUE(doc.IsModified());
    }
    // A patient for the stored studies of a test.
    int AddPatient()
    {
        QSqlQuery patient(Doc().GetDatabase().Handle());
        EXPECT_TRUE(patient.exec(QStringLiteral("INSERT INTO Pacientes (nombre) VALUES ('Ana') RETURNING ID")));
        return patient.next() ? patient.value(0).toInt() : -1;
    }
    int Rows(const char* table)
    {
        QSqlQuery query(Doc().GetDatabase().Handle());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))));
        return query.next() ? query.value(0).toInt() : -1;
    }
    std::string FileBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    SaveDocument* doc_ = nullptr;
};

}  // namespace document_test
