// The night's copy of the database and of the data folder, taken while a program saves, and put
// back: every study the copy holds opens with its recording, as the files a save replaced stay a
// day for it.
#include "zave/testing/database/db_test_support.h"

#include "zave/database/database_settings.h"
#include "zave/database/signal_files.h"
#include "zave/database/study_records.h"
#include "database_copies.h"
#include "save_kill_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

using dbtest::DatabaseTest;

namespace {

namespace fs = std::filesystem;

class NightCopyTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            UseDataDir();
    }

    TStudyData NewStudy()
    {
        return savekill::Study(-1, AddPatient(QStringLiteral("Ana"), QStringLiteral("Lima"), QStringLiteral("7")),
                               ReadBaseFileNumber());
    }
    // A save of the study with readings of its own, and the recording `recording` (its own too,
    // unless given).
    void Save(TStudyData& s, int readings, int recording = 0)
    {
        CEstudios writer(&db_);
        writer.SetNewStudy(s.m_nStudyId < 0);
        savekill::Recording store(recording ? recording : readings);
        std::vector<TErgoEvent> events = savekill::Events(1);
        for (TErgoEvent& e : events)
            e.heartRate = 60 + readings + e.stage;
        DWORD lastR = savekill::LastR(1);
        EXPECT_TRUE(writer.SaveStudy(s, events, &store, 0, lastR, lastR, FALSE)) << writer.m_strSaveError.toStdString();
    }

    // What opening a study reads: its recording (empty when it could not be read) and the heart
    // rates of its stages.
    struct Opened {
        std::vector<std::int16_t> recording;
        std::vector<int> rates;
        bool operator==(const Opened&) const = default;
        friend void PrintTo(const Opened& opened, std::ostream* os)
        {
            *os << opened.recording.size() << " words of recording, rates " << ::testing::PrintToString(opened.rates);
        }
    };
    Opened Open(int studyId)
    {
        TStudyData study;
        savekill::Recording store(0);
        Opened opened;
        if (CDB_DataEstudios(&db_).ReadStageFiles(studyId, study, &store))
            opened.recording = store.loaded;
        opened.rates = HeartRates(studyId);
        return opened;
    }

    fs::path Copy(const std::string& name) const { return copies_.path() / name; }
    static void CopyFolder(const fs::path& from, const fs::path& to)
    {
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    static std::string Bytes(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    zave::testing::TempDir copies_;
};

// The README's night copy, taken while a program saves its studies again and again: the
// database's copy between two saves, the data folder's some saves later. Put back, with the
// folder's copy or over the live folder, every study the database's copy holds opens as the copy
// holds it, with its recording and its stages.
TEST_P(NightCopyTest, ACopyTakenWhileAProgramSavesPutsBackEveryStudyItHoldsWithItsRecording)
{
    int saves = 0;
    for (const bool folderToo : {true, false}) {
        SCOPED_TRACE(folderToo ? "the database and the data folder put back" : "the database alone put back");
        const std::string night = folderToo ? "night-1" : "night-2";
        std::vector<TStudyData> studies(3);
        for (TStudyData& s : studies)
            s = NewStudy();
        const auto saveAll = [&] {
            for (TStudyData& s : studies)
                Save(s, ++saves);
        };
        saveAll();
        saveAll();
        Save(studies[0], ++saves);
        ASSERT_EQ(dbtest::CopyDatabase(settings_, Copy(night)), "");
        std::map<int, Opened> held;
        for (const TStudyData& s : studies)
            held[s.m_nStudyId] = Open(s.m_nStudyId);
        Save(studies[1], ++saves);
        saveAll();
        CopyFolder(SignalFolder(), Copy(night + "-signal"));
        saveAll();
        ASSERT_FALSE(HasFailure());

        ASSERT_EQ(dbtest::PutBackDatabase(settings_, Copy(night)), "");
        if (folderToo) {
            fs::remove_all(SignalFolder());
            CopyFolder(Copy(night + "-signal"), SignalFolder());
        }
        for (const auto& [id, opened] : held) {
            ASSERT_FALSE(opened.recording.empty());
            EXPECT_EQ(Open(id), opened) << id;
        }
        EXPECT_TRUE(messages_.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NightCopyTest, ::testing::Values(DatabaseEngine::SQLite, DatabaseEngine::PostgreSQL),
                         dbtest::EngineLabel);

}  // namespace
